#pragma once
// Attribute readers of the screen descriptions (texts through the tree's constants, booleans and integer
// expressions over its numeric constants, colours), the tag hash and the file reader.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WrapperLib::SysexUIBuilderUtils
{
using Node = rapidxml::xml_node<char>;

// 64-bit djb2 of the bytes, each taken as a signed 8-bit value.
constexpr uint64_t HashTag(std::string_view tag)
{
    uint64_t hash = 5381;
    for (const char c : tag)
        hash = hash * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return hash;
}

std::string_view NameOf(const Node* node);
const rapidxml::xml_attribute<char>* FindOwnAttribute(const Node* node, std::string_view name);
// The value with constants substituted; empty when absent.
std::optional<std::string> OptionalText(const Node* node, std::string_view name, const SysexShared& context);
// Throws "Attribute (<name>) required not defined" when absent.
std::string RequiredText(const Node* node, std::string_view name, const SysexShared& context);
// "0", "false", "1", "true" or a numeric constant's name; absent: the default.
bool OptionalBool(const Node* node, std::string_view name, const SysexShared& context, bool defaultValue);
// An integer expression over the numeric constants, at most 2147483647; absent: none.
std::optional<int> OptionalInt(const Node* node, std::string_view name, const SysexShared& context);
int RequiredInt(const Node* node, std::string_view name, const SysexShared& context);
// A colour of the description's syntax; absent: none.
std::optional<uint32_t> OptionalColour(const Node* node, std::string_view name, const SysexShared& context);

// Reads a regular file of at most 1 MiB without blocking on FIFOs or devices; false with the reason.
bool ReadScreenDescription(const std::string& path, std::string& text, std::string& error);
} // namespace WrapperLib::SysexUIBuilderUtils
