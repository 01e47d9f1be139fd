// Number preferences kept as slot texts: written with a decimal point whatever the host's locale, and read
// back in that form or in the decimal-comma form a comma host stored before.
#include "jucevelmoralib/src/Preset/PresetPreferences.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using JuceVelmoraLib::GetPreferenceValue;
using JuceVelmoraLib::SetPreferenceValue;

namespace
{
// Runs one table of stored texts under whatever locale the caller has set, so the C locale and a
// decimal-comma locale are held to the same results.
void ExpectReads(testkit::gui::FakePresetManager& presets)
{
    struct Case
    {
        const char* stored;
        // No value marks a text that must be refused whole, as "0.5x" is for its tail.
        std::optional<float> read;
    };
    const Case cases[] = {
        {"0.500000", 0.5f},      {"-2.25", -2.25f},       {"1", 1.0f},           {"0,500000", 0.5f},
        {"-3,75", -3.75f},       {"", std::nullopt},      {"abc", std::nullopt}, {"0.5x", std::nullopt},
        {"1,2,3", std::nullopt}, {"1,5.0", std::nullopt}, {",", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        presets.SetSlotValue("Zoom", std::string(c.stored), false, 0);
        // 42 is stored by no case, so a refused text must leave it as it was: "abc" returns false
        // and value is still 42.
        float value = 42.0f;
        EXPECT_EQ(GetPreferenceValue(presets, "Zoom", value, 0), c.read.has_value());
        EXPECT_FLOAT_EQ(value, c.read.value_or(42.0f));
    }
}
} // namespace

TEST(PresetPreferences, ReadsPointAndEarlierCommaTextsInTheCLocale)
{
    testkit::gui::FakePresetManager presets;
    ExpectReads(presets);
}

TEST(PresetPreferences, WritesAndReadsTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    testkit::gui::FakePresetManager presets;
    SetPreferenceValue(presets, "Zoom", 0.5f, false, 3);
    std::string text;
    ASSERT_TRUE(presets.FindSlotValue("Zoom", text, 3));
    // The raw text is compared because a round trip alone would also pass with "0,500000", which
    // the reader accepts too.
    EXPECT_EQ(text, "0.500000");
    float value = 0.0f;
    ASSERT_TRUE(GetPreferenceValue(presets, "Zoom", value, 3));
    EXPECT_FLOAT_EQ(value, 0.5f);
    ExpectReads(presets);
}
