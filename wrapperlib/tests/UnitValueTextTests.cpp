// Value texts by unit: seconds and milliseconds, hertz and kilohertz with their precisions, other units.
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

using WrapperLib::FormatUnitValueText;

TEST(UnitValueText, FollowsTheUnitRules)
{
    struct Case
    {
        const char* raw;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {"0.25", "s-ms", "250 ms"},
        {"1.5", "s-ms", "1.50 s"},
        {"1", "s-ms", "1.00 s"},
        {"2.5", "s-ms-prec-3-1", "2.500 s"},
        {"0.0125", "s-ms-prec-3-1", "12.5 ms"},
        {"1234.5", "ms-s-prec-1-2", "1.2 s"},
        {"12.5", "ms-s-prec-1-2", "12.50 ms"},
        {"999.94", "Hz-kHz", "999.9 Hz"},
        {"1500", "Hz-kHz", "1.50 kHz"},
        {"440", "Hz-kHz-prec-0-3", "440 Hz"},
        {"12345", "Hz-kHz-prec-0-3", "12.345 kHz"},
        {"-3.0", "dB", "-3.0 dB"},
        {"0.42", "", "0.42"},
        // A precision that is not a digit keeps the default.
        {"1.5", "s-ms-prec-x-1", "1.50 s"},
        // A raw text that is no number keeps its text and the unit.
        {"off", "Hz-kHz", "off Hz-kHz"},
        {"", "s-ms", " s-ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatUnitValueText(c.raw, c.unit), c.text) << c.raw << " " << c.unit;
}

// The MIDI prefix and the sample-object flag come from the descriptor the controller was made with.
TEST(GuiParamControllerDescriptor, AnswersTheMidiPrefixAndTheSampleObjectFlag)
{
    using WrapperLib::JucedGuiParamController;
    WrapperLib::ParamDescriptor sample;
    sample.mName = "Sample";
    sample.mMidiPrefixName = "Osc 1 ";
    sample.mFlags = WrapperLib::ParamFlags::AudioSampleObject | WrapperLib::ParamFlags::VariableSize;
    WrapperLib::ParamDescriptor plain;
    plain.mName = "Cutoff";
    plain.mFlags = WrapperLib::ParamFlags::AudioSamplePath;

    const JucedGuiParamController sampleController(nullptr, 1, nullptr, &sample, nullptr);
    const JucedGuiParamController plainController(nullptr, 2, nullptr, &plain, nullptr);
    EXPECT_EQ(sampleController.GetMidiPrefixName(), "Osc 1 ");
    EXPECT_TRUE(sampleController.IsAudioSampleObject());
    EXPECT_EQ(plainController.GetMidiPrefixName(), "");
    EXPECT_FALSE(plainController.IsAudioSampleObject());
}

// A reset sets the description's reset value ("resetvalnorm"), which may differ from the default.
TEST(GuiParamControllerDescriptor, AnswersTheResetValueApartFromTheDefault)
{
    WrapperLib::ParamDescriptor level;
    level.mName = "Level";
    level.mDefaultValue = WrapperLib::ParamValue(0.75f);
    level.mResetable = true;
    level.mResetValue = 0.25f;
    const WrapperLib::JucedGuiParamController controller(nullptr, 1, nullptr, &level, nullptr);
    EXPECT_TRUE(controller.IsResetable());
    EXPECT_FLOAT_EQ(controller.GetResetValue(), 0.25f);
}
