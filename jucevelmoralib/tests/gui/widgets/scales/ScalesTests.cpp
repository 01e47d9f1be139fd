// The scale chooser: its checks, the mask both ways, the preset scales with their weights, and hand edits that
// switch the preset to the custom scale.
#include "jucevelmoralib/src/widgets/scales/Scales.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::ButtonBase;
using JuceVelmoraLib::Scales;
namespace gui = testkit::gui;

namespace
{
// Drives the scale chooser through its three kinds of parameter: a 12-bit note mask, an optional
// preset choice and optional weights per note. The Chooser fixture writes the XML with twelve note
// buttons and the requested weight bars, then plays both sides: SetMask and SetPreset change a
// parameter and notify the view, while ClickButton edits from the user's side. Results are read
// back as button states, parameter values and the journal of edits. Bit k of the mask belongs to
// note k in this order, with C as bit 0.
const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::int32_t kMask = 1;
constexpr std::int32_t kPreset = 2;
// The weight of note k has parameter number 10 + k, so 10 to 21 are taken and must stay clear of
// the mask and preset numbers.
constexpr std::int32_t kWeight0 = 10;

struct Chooser : gui::WidgetFromXml
{
    Chooser() : gui::WidgetFromXml(600, 200) {}
    ~Chooser() { mGui.mRoot.ClearNamedChildren(); }

    // With presetItems empty there is no "scale-preset"; with sliders 0 no weight bars.
    bool BuildChooser(const std::vector<std::string>& presetItems, int sliders = 12, const std::string& attributes = {},
                      int maskSteps = 4096, int weightSteps = 6, bool lastIsButton = true)
    {
        // The number of items is the number of steps: 4096 gives one step for each 12-bit mask.
        // The start value 1.0 is the top step, 4095, with all notes on.
        AddParameter("mask", kMask, 4095.0f / 4095.0f).items.assign(static_cast<size_t>(maskSteps), "m");
        if (!presetItems.empty())
            AddParameter("preset", kPreset).items = presetItems;
        std::string children;
        for (int k = 0; k < 12; ++k)
        {
            // With lastIsButton false the component titled sc_B still exists but is of another
            // kind, which triggers the button check rather than a missing name.
            const bool button = k < 11 || lastIsButton;
            children += std::string(button ? "<button monostable=\"0\"" : "<smartcomponent") + " title=\"sc_" +
                        kNames[k] + "\" x=\"" + std::to_string(k * 40) + "\" y=\"0\" w=\"38\" h=\"30\"/>";
        }
        for (int k = 0; k < sliders; ++k)
        {
            const std::string name = "w" + std::to_string(k);
            AddParameter(name, kWeight0 + k).items.assign(static_cast<size_t>(weightSteps), "w");
            children += "<softbar title=\"bar" + std::to_string(k) + "\" param=\"" + name + "\" x=\"" +
                        std::to_string(k * 40) + "\" y=\"40\" w=\"38\" h=\"100\"/>";
        }
        return Build(
            R"(<scales title="sc" x="0" y="0" w="500" h="150" )" + attributes + R"(>
              <multiple_params title="user-scale-data" param="mask"/>)" +
            std::string(presetItems.empty() ? "" : R"(<multiple_params title="scale-preset" param="preset"/>)") +
            children + "</scales>");
    }
    Scales& S() { return *Find<Scales>("sc"); }
    // Writes note 0 first, so the text runs from the lowest bit up, the reverse of a binary
    // number: mask 129 reads 100000010000. It needs all twelve buttons to exist.
    std::string Buttons()
    {
        std::string out;
        for (int k = 0; k < 12; ++k)
            out += S().GetButton(k)->GetToggleState() ? '1' : '0';
        return out;
    }
    void SetMask(int mask)
    {
        // Aims at the middle of the step, so rounding cannot reach a neighbour. The chooser itself
        // writes mask / 4095, and both forms select the same step: 2743 / 4095 x 4096 is 2743.67,
        // still step 2743.
        Parameter(kMask).value = (static_cast<float>(mask) + 0.5f) / 4096.0f;
        S().UpdateViewFromModel(kMask);
    }
    void SetPreset(int index)
    {
        auto& p = Parameter(kPreset);
        // Same centring over the preset's own item count: index 1 of 4 gives 0.375.
        p.value = (static_cast<float>(index) + 0.5f) / static_cast<float>(p.items.size());
        S().UpdateViewFromModel(kPreset);
    }
    void ClickButton(int k)
    {
        ButtonBase& b = *S().GetButton(k);
        // Hover is forced only around the click and released afterwards, so no button stays
        // hovered for the next one.
        b.SetForcedHover(true);
        gui::Click(b, {5.0f, 5.0f});
        b.SetForcedHover(false);
    }
};
} // namespace

TEST(ScalesTests, TheDescriptionIsChecked)
{
    struct Case
    {
        int maskSteps, sliders, weightSteps;
        bool lastIsButton;
        std::vector<std::string> presets;
        std::string attributes;
        std::string message;
    };
    // An empty message marks a description that must build. No weight bars at all is accepted, but
    // 11 are not. Without scales-to-use the preset's item names are looked up as scales, except
    // the final "Custom", which is why "Gypsy" is refused.
    const Case cases[] = {
        {4096, 12, 6, true, {}, "", ""},
        {4096, 0, 6, true, {}, "", ""},
        {128, 12, 6, true, {}, "", "[Scales] : ScaleData parameter has not a valid size."},
        {4096, 11, 6, true, {}, "", "[Scales] : if using weights, 12 weight sliders must be defined"},
        {4096, 12, 5, true, {}, "", "[Scales] : weights sliders must use a discrete parameter with 6 values"},
        {4096, 12, 6, false, {}, "", "[Scales] : component sc_B is not a button."},
        {4096,
         12,
         6,
         true,
         {"Major", "Custom"},
         R"(scales-to-use="Major, Nowhere")",
         "[Scales] : Scale Nowhere does not exist"},
        {4096, 12, 6, true, {"Major", "Gypsy", "Custom"}, "", "[Scales] : Scale Gypsy does not exist"},
    };
    for (const Case& c : cases)
    {
        Chooser f;
        // The argument order differs from the field order of Case, and several arguments are plain
        // integers, so a swap would still compile.
        const bool built = f.BuildChooser(c.presets, c.sliders, c.attributes, c.maskSteps, c.weightSteps,
                                          c.lastIsButton);
        EXPECT_EQ(built, c.message.empty()) << c.message << " / " << f.Error();
        if (!c.message.empty())
        {
            EXPECT_NE(f.Error().find(c.message), std::string::npos) << f.Error();
        }
    }
}

TEST(ScalesTests, TheMaskShowsOnTheButtonsWithCAlwaysOn)
{
    Chooser f;
    ASSERT_TRUE(f.BuildChooser({}, 0)) << f.Error();
    EXPECT_EQ(f.Buttons(), "111111111111");
    f.SetMask(2740); // Major without C
    EXPECT_EQ(f.Buttons(), "101011010101");
    // Clicking buttons writes the mask, C included.
    f.ClickButton(1);
    // 2740 gains 1 for C, which is always on, and 2 for the clicked C#, giving 2743. The next
    // click takes D away, 2743 - 4 = 2739.
    EXPECT_EQ(f.S().Mask(), 2743);
    EXPECT_NEAR(f.Parameter(kMask).value, 2743.0f / 4095.0f, 1e-6);
    f.ClickButton(2);
    EXPECT_EQ(f.S().Mask(), 2739);
}

TEST(ScalesTests, AClickOnANoteWritesTheMaskInOneGesture)
{
    Chooser f;
    ASSERT_TRUE(f.BuildChooser({}, 0)) << f.Error();
    f.SetMask(0);
    // Drops the entries recorded so far, so that the journal holds only what the click causes.
    f.mParameters.mJournal.clear();
    f.ClickButton(2);
    std::vector<std::string> edits;
    for (const std::string& line : f.mParameters.mJournal)
        if (line.rfind("select", 0) != 0)
            edits.push_back(line);
    ASSERT_EQ(edits.size(), 3u) << ::testing::PrintToString(f.mParameters.mJournal);
    EXPECT_EQ(edits[0], "begin mask");
    EXPECT_EQ(edits[1].rfind("set mask", 0), 0u) << edits[1];
    EXPECT_EQ(edits[2], "end mask");
    // C and D are bits 0 and 2, so 1 + 4 = 5.
    EXPECT_NEAR(f.Parameter(kMask).value, 5.0f / 4095.0f, 1e-6);
}

TEST(ScalesTests, PresetScalesSetButtonsAndWeights)
{
    Chooser f;
    ASSERT_TRUE(f.BuildChooser({"Chromatic", "Major", "Blues", "Custom"})) << f.Error();
    // Four preset items give three scales, because "Custom" is not a scale of the list.
    ASSERT_EQ(f.S().GetScaleList().size(), 3u);
    f.SetPreset(1);
    EXPECT_EQ(f.Buttons(), "101011010101");
    // Weights run from 0 to 5 and are stored as fifths, so D with weight 2 reads 0.4. Notes
    // outside Major get 0.
    const float expected[12] = {1, 0, 0.4f, 0, 0.6f, 0.2f, 0, 0.6f, 0, 0.2f, 0, 0.4f};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(f.Parameter(kWeight0 + k).value, expected[k], 1e-6) << k;
    // Every preset of the table loads its mask.
    for (const auto& scale : JuceVelmoraLib::BuiltInScales())
    {
        Chooser g;
        ASSERT_TRUE(g.BuildChooser({std::string(scale.name), "Custom"}, 0)) << g.Error();
        g.SetPreset(0);
        std::string bits;
        for (int k = 0; k < 12; ++k)
            bits += ((scale.mask >> k) & 1) != 0 ? '1' : '0';
        EXPECT_EQ(g.Buttons(), bits) << scale.name;
    }

    // A hand edit switches the preset to the custom scale and writes the edited mask.
    f.mParameters.mJournal.clear();
    f.ClickButton(1);
    // 1.0 selects the last item, "Custom". The journal check below also requires this write to
    // come before the one of the mask.
    EXPECT_EQ(f.Parameter(kPreset).value, 1.0f);
    EXPECT_EQ(f.S().Mask(), 2743);
    EXPECT_NEAR(f.Parameter(kMask).value, 2743.0f / 4095.0f, 1e-6);
    ASSERT_FALSE(f.mParameters.mJournal.empty());
    EXPECT_EQ(f.mParameters.mJournal.front(), "set preset 1.0000");
    // The custom weights come from the bars: one at its top reads 5.
    f.Parameter(kWeight0 + 3).value = 1.0f;
    // The bar value was written without notifying the view, so a click is needed to make the
    // chooser read the weights again. C stays on whatever the click does.
    f.ClickButton(0);
    EXPECT_EQ(f.S().GetCustomWeights()[3], 5);
    EXPECT_EQ(f.S().GetCustomWeights()[0], 5);
    EXPECT_EQ(f.S().GetCustomWeights()[2], 2);
    // The custom scale shows the custom weights again.
    f.SetPreset(1);
    // Loading Major first overwrites the bars, setting D# back to 0. Only D# can then prove the
    // restore, since D is 0.4 in both scales.
    f.SetPreset(3);
    EXPECT_NEAR(f.Parameter(kWeight0 + 3).value, 1.0f, 1e-6);
    EXPECT_NEAR(f.Parameter(kWeight0 + 2).value, 0.4f, 1e-6);
}

TEST(ScalesTests, ScalesToUseChooseTheListedScalesInOrder)
{
    Chooser f;
    // The item names a, b and c match no scale: the attribute supplies the scales in its own
    // order, and the third step is left for the custom one.
    ASSERT_TRUE(f.BuildChooser({"a", "b", "c"}, 0, R"(scales-to-use="Minor Pentatonic,Blues")")) << f.Error();
    f.SetPreset(0);
    EXPECT_EQ(f.Buttons(), "100101010010");
    f.SetPreset(1);
    EXPECT_EQ(f.Buttons(), "100101110010");
    // Step 2 is the custom scale: the buttons show the mask as it is.
    f.SetMask(129);
    f.SetPreset(2);
    EXPECT_EQ(f.Buttons(), "100000010000");
}

TEST(ScalesTests, DeletedButtonsAreForgotten)
{
    Chooser f;
    ASSERT_TRUE(f.BuildChooser({}, 0)) << f.Error();
    f.S().DeleteNamedChild(f.S().GetButton(4));
    // Deleting button 4 also clears button 0: the chooser lets go of the whole set, not just the
    // deleted one.
    EXPECT_EQ(f.S().GetButton(0), nullptr);
    f.SetMask(2741);
    // The mask still follows its parameter without buttons. Buttons() cannot be used here, as it
    // would dereference null.
    EXPECT_EQ(f.S().Mask(), 2741);
}
