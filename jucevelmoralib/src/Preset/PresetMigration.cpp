// Brings records of older instrument versions up to the current parameter format.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include "basictools/CLog.h"
#include "basictools/Versions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Top bit of a mapped id. RebaseMappedIds and RemapMacroMappedIds set it on the ids they write, so
// a converted id differs from an old plain number.
constexpr uint32_t kInternal = 0x80000000u;

// Major, minor, patch: each the decimal digits at the start of its piece, 0 when absent.
std::array<int64_t, 3> TextVersion(const std::string& text)
{
    // A fourth piece never counts: "0.90.5.B" gives {0, 90, 5}, and "4.90" gives {4, 90, 0}.
    std::array<int64_t, 3> numbers {0, 0, 0};
    size_t pos = 0;
    for (size_t part = 0; part < 3; ++part)
    {
        if (part > 0)
        {
            pos = text.find('.', pos);
            if (pos == std::string::npos)
                break;
            ++pos;
        }
        int64_t value = 0;
        // The bound on value stops the loop after at most ten digits, so the multiplication cannot
        // overflow; digits left over are skipped by the next search for a dot.
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && value < 1000000000)
            value = value * 10 + (text[pos++] - '0');
        numbers[part] = value;
    }
    return numbers;
}

bool TextLessOrEqual(const std::string& a, const std::string& b)
{
    // Arrays compare element by element, so "0.90.1.C" also counts as less than or equal to
    // "0.90.1.B".
    return TextVersion(a) <= TextVersion(b);
}

bool TextLess(const std::string& a, const std::string& b)
{
    return TextVersion(a) < TextVersion(b);
}

bool ParsedLessOrEqual(const std::string& a, const std::string& b)
{
    return CompareVersions(ParseVersion(a), ParseVersion(b));
}

bool ReadMapped(const std::string& bytes, uint32_t& value)
{
    // Ids are stored as four raw bytes, lowest first: 01 02 00 00 reads as 513. With another
    // length value stays untouched.
    if (bytes.size() != 4)
        return false;
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return true;
}

std::string WriteMapped(uint32_t value)
{
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// False too when the multiple does not fit in 64 bits.
bool WholeMultiple(float v, float factor, int64_t& k)
{
    // The product is formed in double so that rounding to float cannot make it look whole: 0.5 *
    // 32 gives k = 16, while 0.5 * 31 = 15.5 is refused. The negated bound also turns away
    // infinity, which passes the floor test.
    const double scaled = static_cast<double>(v) * factor;
    if (scaled != std::floor(scaled) || !(std::fabs(scaled) < 9223372036854775808.0))
        return false;
    k = static_cast<int64_t>(scaled);
    return true;
}
} // namespace

void PresetData::RebaseMappedIds(uint32_t lower, uint32_t upper)
{
    for (auto& [key, value] : mStringValues)
    {
        uint32_t d = 0;
        if (key.compare(0, 10, "__Mapped__") != 0 || !ReadMapped(value, d) || d == 0xFFFFFFFFu)
            continue;
        // Read as signed, an id that already carries kInternal is negative and falls outside the
        // range. That makes repeated runs harmless, which matters because R6 runs again for each
        // occupied slot.
        const int32_t signedD = static_cast<int32_t>(d);
        if (static_cast<int64_t>(lower) <= signedD && signedD <= static_cast<int64_t>(upper))
            value = WriteMapped((d - lower) | kInternal);
    }
}

// Renumbers the listed internal ids of one macro by their distance from ids[0], not by their place
// in the list: {10566, 10567, 10579} with base 0 become 0, 1 and 13. The first id must be the
// smallest, or the subtraction wraps.
void PresetData::RemapMacroMappedIds(const std::string& macro, std::vector<uint32_t> ids, uint32_t base,
                                     const std::string& prefix)
{
    if (ids.empty())
        return;
    for (int i = 1; i <= 36; ++i)
    {
        const auto it = mStringValues.find(prefix + macro + "_Mapped" + std::to_string(i));
        uint32_t e = 0;
        if (it == mStringValues.end() || !ReadMapped(it->second, e) || e == 0xFFFFFFFFu)
            continue;
        for (uint32_t id : ids)
            if (e == (id | kInternal))
            {
                it->second = WriteMapped((base + (id - ids[0])) | kInternal);
                break;
            }
    }
}

// Moves a macro's ids up past inserted numbers. It is not repeatable: with threshold 92 and offset
// 2 a second run would take 94 on to 96, so a record must pass through once.
void PresetData::ShiftMacroMappedIds(const std::string& macro, const std::vector<uint32_t>& thresholds,
                                     const std::vector<uint32_t>& offsets, const std::string& prefix)
{
    if (thresholds.size() != offsets.size())
        return;
    for (int i = 1; i <= 36; ++i)
    {
        const auto it = mStringValues.find(prefix + macro + "_Mapped" + std::to_string(i));
        uint32_t f = 0;
        if (it == mStringValues.end() || !ReadMapped(it->second, f) || f == 0xFFFFFFFFu)
            continue;
        uint32_t g = f;
        // Each threshold is compared with the id as shifted so far, so the later ones count in the
        // partly shifted numbering: with {92, 136, 269, 402} and {2, 1, 1, 1}, 134 first becomes
        // 136 and then 137.
        for (size_t j = 0; j < thresholds.size(); ++j)
            if (g >= thresholds[j])
                g += offsets[j];
        if (g != f && g != 0xFFFFFFFFu)
            it->second = WriteMapped(g);
    }
}

// Runs the record's own pass first, then drops children that do not apply, then migrates the
// remaining ones. The result is true on every return; a failure such as the missing key in R1
// leaves as an exception, with earlier changes kept.
bool PresetData::Migrate()
{
    mId.ConvertLegacyTaxonomy();
    MigrateSlotParameters(0);
    for (PresetDataId& child : mChildren)
        child.ConvertLegacyTaxonomy();
    if (mId.mInstrumentId == 58 && mId.mMode == PresetDataId::eMode_Single)
    {
        // Both lists go before the slot loop below reads mChildren.size(), so no pass runs for a
        // dropped child.
        mChildrenOfChildren.clear();
        mChildren.clear();
    }
    else if (mId.mInstrumentId == 60 && mId.mMode == PresetDataId::eMode_Multi && mChildren.size() > 1 &&
             mChildrenOfChildren.size() > 1)
    {
        if (mChildren[0].mInstrumentId == 58)
            mChildrenOfChildren[0].clear();
        if (mChildren[1].mInstrumentId == 58)
            mChildrenOfChildren[1].clear();
    }
    for (size_t n = 1; n <= mChildren.size(); ++n)
        MigrateSlotParameters(static_cast<int>(n));
    return true;
}

// Slot 0 is the record itself, slot n is mChildren[n - 1] with its parameters under "_Slot<n>_".
// Rules testing ownId or ownVersion look at the record, those testing id or version at the slot. A
// slot number without a child throws from at().
bool PresetData::MigrateSlotParameters(int slot)
{
    const PresetDataId& slotId = slot == 0 ? mId : mChildren.at(static_cast<size_t>(slot - 1));
    const int32_t ownId = mId.mInstrumentId;
    const std::string ownVersion = mId.mInstrumentVersion;
    const int32_t id = slotId.mInstrumentId;
    const std::string version = slotId.mInstrumentVersion;
    if (slot > 0 && id == 0)
        return true;
    const std::string prefix = slot > 0 ? "_Slot" + std::to_string(slot) + "_" : std::string();
    // Creates a missing parameter with value 0, unlike the find calls in the other rules.
    auto param = [this](const std::string& name) -> float& { return mParamValues[name]; };

    // R1
    if (id == 25)
    {
        const auto found = mParamValues.find(prefix + "Algorithm");
        // A missing algorithm parameter ends the whole migration here instead of being filled in.
        if (found == mParamValues.end())
            throw std::out_of_range("invalid map<K, T> key");
        float& value = found->second;
        const float before = value;
        int64_t k = 0;
        // Moves steps of 1/32 to steps of 1/31: 0.5 is step 16 and becomes about 0.516.
        if (WholeMultiple(before, 32.0f, k))
            value = static_cast<float>(k) * 0.032258064f;
        // Tests the old value again and wins over the result above. Without it 1.0, which is step
        // 32 of 32, would end at about 1.032; as step 31 of 31 it stays at about 1.
        if (WholeMultiple(before, 31.0f, k))
            value = static_cast<float>(k) * 0.032258064f;
    }
    // R2
    if (id == 51)
    {
        if (TextLessOrEqual(ownVersion, "0.90.1.B"))
            for (const char* name :
                 {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"})
            {
                float& v = param(name);
                // Stretches the middle half over the full range: 0.25 becomes 0, 0.6 becomes 0.7
                // and 0.75 becomes 1.
                v = std::clamp(2.0f * v - 0.5f, 0.0f, 1.0f);
            }
        if (TextLessOrEqual(ownVersion, "0.90.5.B"))
        {
            float& q = param("Vibrato_Depth");
            // Undoes the old curve, two exponential halves mirrored around 0.5, and applies a
            // logarithmic one. The ends stay put and the middle moves: 0 stays about 0, 0.5
            // becomes about 0.894, 1 stays about 1.
            const double r = q > 0.5f ? (std::exp((2.0 * q - 1.0) * -3.5) - 1.0) * 342.41077
                                      : (std::exp((1.0 - 2.0 * q) * -3.5) - 1.0) * -342.41077;
            q = static_cast<float>(std::log(332.07083 - r + 1.0) * 0.15384616);
        }
    }
    // R3
    if ((ownId == 60 || ownId == 1) && TextLess(ownVersion, "4.90.0"))
        for (int n = 1; n <= 4; ++n)
        {
            const std::string macro = "Macro" + std::to_string(n);
            if (auto it = mParamValues.find(macro); it != mParamValues.end())
            {
                // The value is copied out before erase, which invalidates the iterator. Later slot
                // passes find no old key and change nothing.
                const float value = it->second;
                mParamValues.erase(it);
                mParamValues["__" + macro] = value;
            }
            if (auto it = mStringValues.find(macro + "_Name"); it != mStringValues.end())
            {
                std::string value = std::move(it->second);
                mStringValues.erase(it);
                mStringValues["__" + macro + "_Name"] = std::move(value);
            }
        }
    // R4
    if (ownId == 60 && slot == 0 && mId.mMode == PresetDataId::eMode_Multi && !mId.IsTwoPartMulti())
    {
        CLOG("common", LogLevel::Notice, "Remove macros on slot 0 on tonarium single preset");
        RemoveMacroMappedKeys();
    }
    // R5
    if (mId.mIsFactory)
        ApplyFactoryCorrections(id);
    // R6
    if (!mId.mIsFactory)
    {
        if (ownId == 38 && ParsedLessOrEqual(ownVersion, "2.1.1"))
            RebaseMappedIds(369, 386);
        else if (ownId == 4 && ParsedLessOrEqual(ownVersion, "3.5.1"))
            RebaseMappedIds(1004, 1009);
        else if (ownId == 11 && ParsedLessOrEqual(ownVersion, "2.5.1"))
            RebaseMappedIds(108, 132);
        else if (ownId == 27 && ParsedLessOrEqual(ownVersion, "1.5.1"))
            RebaseMappedIds(254, 256);
    }
    // R7
    if (id == 15 && ParsedLessOrEqual(version, "2.8.0"))
        RemapMacroMappedIds("Macro3", {10514}, 0, prefix);
    else if (id == 25 && ParsedLessOrEqual(version, "1.8.0"))
        RemapMacroMappedIds("Macro1", {11390}, 0, prefix);
    else if (id == 35 && ParsedLessOrEqual(version, "1.4.0"))
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i <= 23; ++i)
            ids.push_back(10448 + 18 * i);
        // Steps of 18 are kept: 10448 becomes 6, 10466 becomes 24 and the last, 10862, becomes
        // 420.
        RemapMacroMappedIds("Macro3", ids, 6, prefix);
    }
    else if (id == 36 && ParsedLessOrEqual(version, "1.4.0"))
        RemapMacroMappedIds("Macro4", {11030, 11031, 11032, 11033}, 20, prefix);
    else if (id == 52 && ParsedLessOrEqual(version, "1.1.1"))
    {
        RemapMacroMappedIds("Macro1", {10566, 10567, 10579}, 0, prefix);
        std::vector<uint32_t> ids {10444};
        for (uint32_t i = 0; i <= 10; ++i)
        {
            ids.push_back(10445 + 9 * i);
            ids.push_back(10446 + 9 * i);
            ids.push_back(10453 + 9 * i);
        }
        ids.push_back(10544);
        ids.push_back(10545);
        // The list starts at 10444, which becomes 22; 10453 becomes 31 and the last, 10545,
        // becomes 123.
        RemapMacroMappedIds("Macro4", ids, 22, prefix);
    }
    else if (id == 68 && ParsedLessOrEqual(version, "0.90.0.B"))
    {
        for (int n = 1; n <= 4; ++n)
            ShiftMacroMappedIds("Macro" + std::to_string(n), {92, 136, 269, 402}, {2, 1, 1, 1}, prefix);
    }
    else if (id == 75 && ParsedLessOrEqual(version, "0.90.1.2234"))
    {
        for (int n = 1; n <= 4; ++n)
            ShiftMacroMappedIds("Macro" + std::to_string(n), {91}, {5}, prefix);
    }
    // R8
    if (ownId == 60 && mId.mMode == PresetDataId::eMode_Multi && ParsedLessOrEqual("5.4.1", version) &&
        ParsedLessOrEqual(version, "5.4.3.B"))
    {
        for (const auto& [selector, dryWet] :
             {std::pair {"FX1_SELECTOR", "FX1_Dry_Wet"}, std::pair {"FX2_SELECTOR", "FX2_Dry_Wet"}})
        {
            const auto s = mParamValues.find(selector);
            const auto d = mParamValues.find(dryWet);
            if (s == mParamValues.end() || d == mParamValues.end())
                continue;
            // The selector is cut into 13 steps, and the clamp puts 1.0 into step 12. A selector
            // of 0.7 gives 9.1 and so step 9, where a dry/wet of 0.3 becomes 0.6 and 0.7 is capped
            // at 1.
            const int step = std::clamp(static_cast<int>(13.0f * s->second), 0, 12);
            if (step == 9)
                d->second = std::min(d->second * 2.0f, 1.0f);
        }
    }
    return true;
}
} // namespace JuceVelmoraLib
