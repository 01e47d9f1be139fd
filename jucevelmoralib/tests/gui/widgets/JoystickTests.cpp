// Joysticks built from small descriptions: the strip frame of the two values on a plain and a turned grid,
// drags moving both values from the press point, the double-click centre, one gesture pair per press also when
// disabled or destroyed mid-drag, the learn overlay and the load errors.
#include "jucevelmoralib/src/widgets/Joystick.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Joystick;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// Frame k (1-based) is a square of red k * 10.
juce::Colour FrameColour(int k)
{
    // The cast keeps 8 bits, so k may go up to 25, which gives red 250; frame 26 would wrap from
    // 260 to 4 and look like a darker frame.
    return juce::Colour(static_cast<juce::uint8>(k * 10), 0, 0);
}

// X has id 5 and starts at 0.0, Y has id 6 and starts at 0.5. Their defaults, 0.2 and 0.9, differ
// from the 0.5 centre on purpose for the tests: a double click that went to the defaults could not
// pass for one that centres.
struct Joysticks : gui::WidgetFromXml
{
    Joysticks()
    {
        AddParameter("x", 5, 0.0f).defaultValue = 0.2f;
        AddParameter("y", 6, 0.5f).defaultValue = 0.9f;
    }
    // Writes a strip of 20 by 20 frames into the GUI's folder, where the image attribute finds it
    // by name. The count comes from the argument alone and need not agree with a number in the
    // file name. Call it before the build, which looks the image up.
    void WriteStrip(const std::string& name, int frames)
    {
        std::vector<juce::MemoryBlock> blocks;
        juce::PNGImageFormat png;
        for (int k = 1; k <= frames; ++k)
        {
            juce::Image image(juce::Image::ARGB, 20, 20, true);
            image.clear(image.getBounds(), FrameColour(k));
            blocks.push_back(gui::EncodeImage(image, png));
        }
        gui::WriteImageStrip(mGui.mFolder.Path() / name, 20, 20, blocks);
    }
    // The attributes land inside the opening tag, after param="x", so they must be plain
    // name="value" pairs. X is the element's own parameter and Y comes from the nested element,
    // which fixes their order.
    bool BuildJoystick(const std::string& attributes = {})
    {
        return Build(R"(<joystick title="j" x="0" y="0" w="40" h="40" param="x" )" + attributes +
                     R"(><multiple_params param="y"/></joystick>)");
    }
    // Needs a build that succeeded: the expectation records a failed lookup but does not stop the
    // test before the dereference.
    Joystick& Get()
    {
        auto* joystick = Find<Joystick>("j");
        EXPECT_NE(joystick, nullptr);
        return *joystick;
    }
    // Keeps the journal's begin and end lines in their order and drops the rest, such as value
    // writes. Searching backwards from position 0 can match only at the start of a line, so this
    // is a prefix test.
    Lines Gestures()
    {
        Lines lines;
        for (const auto& line : mParameters.mJournal)
            if (line.rfind("begin", 0) == 0 || line.rfind("end", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

// Both gestures open before either closes, X ahead of Y, so the two values change inside one
// shared span.
const Lines kOneGesture = {"begin x", "begin y", "end x", "end y"};
} // namespace

// The 25 frames form a 5 by 5 grid counted row by row from the top left. Plain, the column is x *
// 4 and the row (1 - y) * 4: values 0, 0 give row 4, column 0 and frame 21. Turned, the column
// follows x + y and the row y - x, so corners land on the middles of the edges: values 0, 1 give
// row 4, column 2 and frame 23.
TEST(JoystickTests, TheFrameFollowsBothValuesOnAPlainAndATurnedGrid)
{
    struct Case
    {
        float x;
        float y;
        int plain;
        int turned;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1, 23}, {1.0f, 0.0f, 25, 3}, {0.5f, 0.5f, 13, 13}, {0.0f, 0.0f, 21, 11}, {1.0f, 1.0f, 5, 15}};
    for (const bool rotate : {false, true})
    {
        Joysticks joysticks;
        joysticks.WriteStrip("pad_25.astr", 25);
        ASSERT_TRUE(
            joysticks.BuildJoystick(std::string(R"(image="pad_25.astr" rotate=")") + (rotate ? "1" : "0") + "\""))
            << joysticks.Error();
        Joystick& joystick = joysticks.Get();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (rotate ? " turned" : " plain"));
            joysticks.Parameter(5).value = c.x;
            joysticks.Parameter(6).value = c.y;
            // Both values have changed, yet only the X id is refreshed; the frame must take in Y
            // from the same call.
            joystick.UpdateViewFromModel(5);
            const int expected = rotate ? c.turned : c.plain;
            EXPECT_EQ(joystick.GetCurrentFrame(), expected);
            const juce::Image painted = gui::PaintComponent(joystick);
            // Each frame has its own red, so the painted pixel shows that the frame drawn is the
            // one reported, not just that the number is right.
            EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 20, 20), FrameColour(expected)));
        }
    }
}

// A plain drag covers the whole range in 250 pixels, while control or the right button stretches
// that to 4000. The 250 pixels to the right thus move X by 1.0 or by 0.0625.
TEST(JoystickTests, ADragMovesBothValuesFromThePressPointOverItsSensitivity)
{
    struct Case
    {
        juce::ModifierKeys mods;
        float x;
        float y;
    };
    const Case cases[] = {
        // Without rotation a horizontal drag also moves Y by one step.
        {{}, 1.0f, 0.5f + 1.0f / 250.0f},
        {juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 250.0f / 4000.0f, 0.5f + 1.0f / 4000.0f},
        {juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 250.0f / 4000.0f, 0.5f + 1.0f / 4000.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mods.getRawFlags());
        Joysticks joysticks;
        ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
        Joystick& joystick = joysticks.Get();
        // Five drag steps still leave Y just one step higher. The offset is measured from the
        // press point at each move; adding up per move would give five steps.
        gui::Drag(joystick, {10, 10}, {260, 10}, 5, c.mods);
        EXPECT_NEAR(joysticks.Parameter(5).value, c.x, 1e-5f);
        EXPECT_NEAR(joysticks.Parameter(6).value, c.y, 1e-5f);
        // However many moves a drag has, it opens and closes one gesture per parameter.
        EXPECT_EQ(joysticks.Gestures(), kOneGesture);
    }
    // Without an image nothing is drawn, but the values still follow.
    Joysticks joysticks;
    ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
    Joystick& joystick = joysticks.Get();
    EXPECT_EQ(joystick.GetCurrentFrame(), 1);
    gui::Drag(joystick, {10, 10}, {10, -90}, 3);
    // Going from 10 up to -90 is 100 pixels, and the extra step makes 101, so Y ends at 0.5 +
    // 0.404 = 0.904.
    EXPECT_NEAR(joysticks.Parameter(6).value, 0.5f + 101.0f / 250.0f, 1e-5f);
    EXPECT_EQ(gui::PixelAt(gui::PaintComponent(joystick), 20, 20).getAlpha(), 0);
}

// Each drag step is traced as two unlocated entries, X then Y, each the value line and its three figures.
TEST(JoystickTests, EachDragStepIsTracedAsOneEntryPerAxis)
{
    Joysticks joysticks;
    ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
    // The capture has to exist before the drag, as it is the drag that produces the entries.
    testkit::LogCapture log("gui_event notice\n");
    // A single drag step keeps the expected count at two, one entry for each axis.
    gui::Drag(joysticks.Get(), {10, 10}, {60, 10}, 1);
    const auto entries = log.Containing("Joystick::MouseDrag");
    ASSERT_EQ(entries.size(), 2u);
    const char* axes[] = {"X", "Y"};
    for (size_t i = 0; i < 2; ++i)
    {
        const std::string axis = axes[i];
        const std::string& m = entries[i].message;
        EXPECT_EQ(m.rfind("Joystick::MouseDrag mGuiOldValueNormalized" + axis + "=", 0), 0u) << m;
        // This position is the start of the search for the offset below, so the offset must follow
        // the mouse difference. The sensitivity may stand anywhere in the entry.
        const size_t diff = m.find("\n[LOG] ## mouseDiff" + axis + " = ");
        EXPECT_NE(m.find("\n[LOG] ## sensitivity = "), std::string::npos) << m;
        EXPECT_NE(diff, std::string::npos) << m;
        EXPECT_NE(m.find("\n[LOG] ## offset" + axis + " = ", diff), std::string::npos) << m;
    }
    // The count is of entries, not of matches inside them. Two entries hold six figures; figures
    // logged separately would raise the count.
    EXPECT_EQ(log.Containing("[LOG] ## ").size(), 2u) << "no figure has an entry of its own";
}

TEST(JoystickTests, ADoubleClickCentresBothValuesAndWithControlKeepsThem)
{
    Joysticks joysticks;
    ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
    Joystick& joystick = joysticks.Get();
    gui::MouseOptions control;
    control.modifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    // With control held the click must leave X at 0.0. Y already sits at 0.5, so at this point
    // only X can show an unwanted centring.
    joystick.mouseDoubleClick(gui::MakeMouseEvent(joystick, {5, 5}, control));
    EXPECT_FLOAT_EQ(joysticks.Parameter(5).value, 0.0f);
    EXPECT_FLOAT_EQ(joysticks.Parameter(6).value, 0.5f);
    // Without control both values go to 0.5, not to the defaults of 0.2 and 0.9.
    joystick.mouseDoubleClick(gui::MakeMouseEvent(joystick, {5, 5}));
    EXPECT_FLOAT_EQ(joysticks.Parameter(5).value, 0.5f);
    EXPECT_FLOAT_EQ(joysticks.Parameter(6).value, 0.5f);
    // A parameter that refuses resets keeps both where they are.
    joysticks.Parameter(5).value = 0.1f;
    // Only Y refuses, but it is X that is checked: one refusal blocks the pair, so X is not
    // centred alone.
    joysticks.Parameter(6).resettable = false;
    joystick.mouseDoubleClick(gui::MakeMouseEvent(joystick, {5, 5}));
    EXPECT_FLOAT_EQ(joysticks.Parameter(5).value, 0.1f);
}

// An open gesture must be closed on each of these paths, or the parameters would stay marked as
// being edited after the press is over.
TEST(JoystickTests, EveryPressEndsItsGesturesWhenDisabledOrDestroyed)
{
    {
        Joysticks joysticks;
        ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
        Joystick& joystick = joysticks.Get();
        gui::MouseDown(joystick, {10, 10});
        // Disabling comes between press and release, so the release reaches a disabled joystick
        // and still has to end both gestures.
        joystick.setEnabled(false);
        gui::MouseUp(joystick, {10, 10});
        EXPECT_EQ(joysticks.Gestures(), kOneGesture);
        EXPECT_FALSE(joystick.IsGestureOpen());
    }
    Joysticks joysticks;
    ASSERT_TRUE(joysticks.BuildJoystick()) << joysticks.Error();
    gui::MouseDown(joysticks.Get(), {10, 10});
    // Deleting the joystick with the button down leaves its destruction to send the two ends. The
    // journal belongs to the fixture and outlives the widget; Get() must not be called after this.
    joysticks.mGui.mRoot.DeleteNamedChild(&joysticks.Get());
    EXPECT_EQ(joysticks.Gestures(), kOneGesture);
}

TEST(JoystickTests, InLearnModeAPressSelectsAndADragWritesNothing)
{
    Joysticks joysticks;
    joysticks.WriteStrip("pad_4.astr", 4);
    ASSERT_TRUE(joysticks.BuildJoystick(R"(image="pad_4.astr")")) << joysticks.Error();
    Joystick& joystick = joysticks.Get();
    // GetEntries gives const access, so the cast is what lets the test switch the flags of the
    // first entry's record by hand.
    auto& record = const_cast<JuceVelmoraLib::MidiAssignable&>(joystick.GetEntries().front().mMidiAssignable);
    record.mLearnModeOn = true;
    gui::Drag(joystick, {10, 10}, {200, 10}, 2, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ(joysticks.Parameter(5).value, 0.0f);
    // The whole journal is compared, not just the gestures: any value write during the drag would
    // add a line and fail here. The gesture pair stays, with the selection of Y inside it.
    EXPECT_EQ(joysticks.mParameters.mJournal, (Lines {"begin x", "begin y", "select y", "end x", "end y"}));
    // With shift the press goes to the Y parameter's hook.
    EXPECT_EQ(joysticks.Parameter(6).mousePresses, 1);
    EXPECT_EQ(joysticks.Parameter(5).mousePresses, 0);
    // The learn overlay tints the frame in the colour of an unassigned parameter and frames the selected joystick.
    record.mSelected = true;
    const juce::Image painted = gui::PaintComponent(joystick);
    // Values 0.0 and 0.5 on the 2 by 2 grid give column 0 and row 0.5, which counts as row 1, so
    // frame 3 with red 30. The overlay is about half opaque and mixes to roughly 84, 22, 113.
    const juce::Colour expected = FrameColour(3).overlaidWith(juce::Colour(0x808A2BE2u));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 20, 20), expected)) << gui::PixelAt(painted, 20, 20).toString();
    // One pixel from the left edge the selection border is black under the same overlay, so the
    // border is drawn first and tinted with the frame.
    EXPECT_TRUE(
        gui::NearlyEqual(gui::PixelAt(painted, 1, 20), juce::Colours::black.overlaidWith(juce::Colour(0x808A2BE2u))));
}

TEST(JoystickTests, BadDescriptionsFailWithTheirMessages)
{
    struct Case
    {
        std::string xml;
        // The frame count is compared only for descriptions that build; the failing ones carry 0.
        int frames;
        // An empty text marks a description that must build. Otherwise it is a part of the
        // message, since the check looks for it anywhere in the error.
        std::string error;
    };
    const Case cases[] = {
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x"/>)", 0,
         "[Joystick] j: needs two parameters (X then Y)"},
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x" image="pad.astr"><multiple_params param="y"/></joystick>)",
         0, "Attribute (image-nb) required not defined"},
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x" mapping-min="0"><multiple_params param="y"/></joystick>)",
         0, "Attribute (mapping-max) required not defined"},
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x" image="gone_4.astr"><multiple_params param="y"/></joystick>)",
         0, "Can't find image gone_4.astr for joystick j"},
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x" image="pad_16.astr" image-nb="25"><multiple_params param="y"/></joystick>)",
         16, ""},
        {R"(<joystick title="j" x="0" y="0" w="4" h="4" param="x" image="pad.astr" image-nb="25"><multiple_params param="y"/></joystick>)",
         25, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Joysticks joysticks;
        // Both strips hold 4 frames, so a count of 16 or 25 can only come from the description.
        // The number in the name pad_16 wins over image-nb="25", and image-nb counts where the
        // name has no number. With neither, the build fails.
        joysticks.WriteStrip("pad.astr", 4);
        joysticks.WriteStrip("pad_16.astr", 4);
        const bool built = joysticks.Build(c.xml);
        EXPECT_EQ(built, c.error.empty()) << joysticks.Error();
        if (!built)
            EXPECT_NE(joysticks.Error().find(c.error), std::string::npos) << joysticks.Error();
        else
            EXPECT_EQ(joysticks.Get().GetFrameCount(), c.frames);
    }
}

TEST(JoystickTests, TheDisplayInfoShowsBothPlainValuesAndTheValueTextsReadTheirAxis)
{
    Joysticks joysticks;
    ASSERT_TRUE(joysticks.BuildJoystick(R"(mapping-min="0" mapping-max="10" mapping-precision="1")"))
        << joysticks.Error();
    Joystick& joystick = joysticks.Get();
    joysticks.Parameter(5).value = 0.25f;
    joysticks.Parameter(6).value = 1.0f;
    // Three rows go in and one must come out, so the call replaces what the vector held instead of
    // adding to it.
    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos(3);
    joystick.GetParamDisplayInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    // Both axes share one row under the X id. The mapping to 0..10 turns 0.25 into 2.5, and this
    // text shows three decimals although the precision is 1; the single value texts below follow
    // the precision.
    EXPECT_EQ(infos[0].mValueText, "X:2.500, Y:10.000");
    EXPECT_EQ(infos[0].mParamId, 5);
    // The index 1 or the Y id read Y, anything else X.
    EXPECT_EQ(joystick.GetParamValueText(1), "10.0");
    EXPECT_EQ(joystick.GetParamValueText(6), "10.0");
    EXPECT_EQ(joystick.GetParamValueText(5), "2.5");
    EXPECT_EQ(joystick.GetParamValueText(-1), "2.5");
}
