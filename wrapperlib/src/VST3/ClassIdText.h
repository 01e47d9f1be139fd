#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace WrapperLib
{
// Class ids as hosts print them: bytes 0-3 as a little-endian 32-bit number, bytes 4-5 and 6-7 as
// little-endian 16-bit numbers, then bytes 8-15 one by one; 32 upper-case hexadecimal digits.
std::string FormatClassId(const Steinberg::TUID id);

// The reverse of FormatClassId; false (and id untouched) unless the text is 32 hexadecimal digits.
bool ParseClassId(std::string_view text, Steinberg::TUID id);

// The class id a VST3 host gives a VST2 plug-in: "VST", the VST2 unique id, then the first nine bytes of
// the lower-cased plug-in name (zero past its end). All zero when the text does not come to 32 digits.
void MakeVst2CompatibleClassId(std::string_view pluginName, uint32_t vst2UniqueId, Steinberg::TUID id);
} // namespace WrapperLib
