/*
 * Copies a text through snprintf into a zeroed 256-byte buffer and derives the kept length by
 * clamping the printed count, so a text of 300 bytes keeps 255.
 */
#include "jucevelmoralib/src/Preset/FixedString.h"

#include <cstdio>
#include <cstring>

namespace JuceVelmoraLib
{
void FixedString::Assign(const std::string& text)
{
    std::memset(mText, 0, sizeof(mText));
    mLength = 0;
    if (text.empty())
        return;
    const int printed = std::snprintf(mText, sizeof(mText), "%s", text.c_str());
    if (printed < 0)
    {
        std::memset(mText, 0, sizeof(mText));
        return;
    }
    mLength = static_cast<uint64_t>(printed) < kCapacity - 1 ? static_cast<uint64_t>(printed) : kCapacity - 1;
}
} // namespace JuceVelmoraLib
