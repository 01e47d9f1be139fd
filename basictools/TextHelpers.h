#pragma once

// Text helpers of the foundation library: drive letters, named values in formulas, hexadecimal texts,
// random names and fast decimal appending.

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "basictools/stlutils.h"

// Paths here have no drive letters: the path is left as it is.
void NormalizeDriveLetter(std::string& path);

// For each entry of the map (in the map's order) whose name is not excluded and occurs in the text, every
// occurrence of the name is replaced by the value written with the default stream format (six significant
// digits). Names that are empty are skipped.
template <class NamedValues, class Names>
std::string SubstituteNamedValues(const std::string& text, const NamedValues& values, const Names& excluded)
{
    std::string result = text;
    for (const auto& [name, value] : values)
    {
        if (name.empty() || std::find(std::begin(excluded), std::end(excluded), name) != std::end(excluded))
            continue;
        if (result.find(name) == std::string::npos)
            continue;
        std::ostringstream written;
        written << value;
        stlutils::ReplaceAllInPlace(result, name, written.str());
    }
    return result;
}

// Pairs of hexadecimal digits as bytes; a text of odd length gives no bytes, a pair that does not start
// with a hexadecimal digit gives 0.
std::vector<std::uint8_t> HexToBytes(const std::string& text);

// Every '%' of the template replaced by a random character of "0123456789abcdef". The first form seeds
// from the system's random device, the second from the given seed.
std::string RandomizeTemplate(const std::string& pattern);
std::string RandomizeTemplate(const std::string& pattern, std::uint32_t seed);

// Appends the number in decimal.
void AppendDecimal(std::string& text, std::uint64_t number);
