// The modulable button: its parameter checks, the click that toggles the modulation amount while modulated
// (at press or release, never both), "HasModulation", and the feedback parameter's enablement and texts.
#include "jucevelmoralib/src/widgets/buttons/ModulableButton.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::ModulableButton;

namespace
{
// Builds one "modbutton" over five fake parameters and records what its "HasModulation" signal
// sends. The child elements passed in choose the parameters by name, and their order gives the
// roles: on/off value, modulation amount, optional feedback. "Amount" starts at 1, so switching
// modulation on is heard at once. Some tests expect the build to fail, so built and button are
// left for the test to check, and the signal is connected only if there is a button.
struct ModFixture
{
    explicit ModFixture(const std::string& params, const std::string& attributes = {})
    {
        gui.AddParameter("On", 1, 0.0f).items = {"Off", "On"};
        gui.AddParameter("Amount", 2, 1.0f).items = {"Off", "On"};
        gui.AddParameter("Three", 3, 0.0f).items = {"a", "b", "c"};
        gui.AddParameter("Feedback", 4, 0.0f).items = {"Off", "Assigned Off", "Assigned On", "On"};
        gui.AddParameter("Two", 5, 0.0f).items = {"a", "b"};
        built = gui.Build(R"(<modbutton title="m" x="0" y="0" w="20" h="20" )" + attributes + ">" + params +
                          "</modbutton>");
        button = gui.Find<ModulableButton>("m");
        if (button != nullptr)
        {
            JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
            if (button->GetSignal("HasModulation", entry))
                JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t)>(entry)->connect(
                    [this](std::int32_t v) { heard.push_back(v); });
        }
    }
    // A click, then the change report the parameter manager sends for the amount.
    void Click()
    {
        button->SetForcedHover(true);
        testkit::gui::Click(*button, {5.0f, 5.0f});
        button->UpdateViewFromModel(2);
    }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    ModulableButton* button = nullptr;
    std::vector<std::int32_t> heard;
};

// Order matters: {"On", "Amount"} gives two elements, with the second one taken as the modulation
// amount.
std::string Params(std::initializer_list<const char*> names)
{
    std::string out;
    for (const char* name : names)
        out += std::string(R"(<multiple_params param=")") + name + R"("/>)";
    return out;
}
} // namespace

// The shapes are told by the number of values: "Three" has one too many for an amount, and "Two"
// has 2 where feedback needs 4. The first case lacks the amount altogether.
TEST(ModulableButton, RefusesParametersOfTheWrongShape)
{
    struct Case
    {
        std::vector<const char*> names;
        const char* message;
    };
    const Case cases[] = {
        {{"On"}, "ModulableButton need a param for the on/off value and a param for the modulation."},
        {{"On", "Three"}, "ModulableButton: Mod Amount must be a On/Off parameter."},
        {{"On", "Amount", "Two"}, "ModulableButton: Feedback param must have 4 discrete values"},
    };
    for (const Case& c : cases)
    {
        std::string params;
        // Params takes an initializer list and can't be given the vector of a case, so the same
        // text is put together here.
        for (const char* name : c.names)
            params += std::string(R"(<multiple_params param=")") + name + R"("/>)";
        ModFixture f(params);
        EXPECT_FALSE(f.built);
        EXPECT_NE(f.gui.Error().find(c.message), std::string::npos) << f.gui.Error();
    }
}

// Runs once with the toggle at release and once at press. If both ends of a click toggled, the
// amount would return to its old value and the first check after the click would fail. The signal
// tells whether modulation is active and the amount is on, so either of them going off sends 0.
TEST(ModulableButton, WhileModulatedAClickTogglesTheAmountOnce)
{
    for (const bool onDown : {false, true})
    {
        ModFixture f(Params({"On", "Amount"}), onDown ? R"(istrigonmousedown="1")" : "");
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.button->SetModulationActive(true);
        EXPECT_EQ(f.heard, (std::vector<std::int32_t> {1}));
        f.button->SetModulationActive(true);
        EXPECT_EQ(f.heard.size(), 1u) << "the same flag emits nothing";
        f.Click();
        EXPECT_FLOAT_EQ(f.gui.Parameter(2).value, 0.0f) << onDown;
        // The button's own on/off parameter must stay untouched while modulated.
        EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.0f);
        EXPECT_EQ(f.heard.back(), 0);
        f.Click();
        EXPECT_FLOAT_EQ(f.gui.Parameter(2).value, 1.0f);
        EXPECT_EQ(f.heard.back(), 1);
        // Painted with the modulation colour while the amount is on.
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(*f.button), 10, 10),
                                              juce::Colour(0xFFE88723u), 8));
        // Counted relative to this point, because the checks above look at the last number heard
        // and not at how many were sent.
        const size_t before = f.heard.size();
        f.button->SetModulationActive(false);
        EXPECT_EQ(f.heard.size(), before + 1);
        // The amount is still 1 here; the 0 comes from the flag alone.
        EXPECT_EQ(f.heard.back(), 0);
        f.Click();
        EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 1.0f) << "not modulated: the button's own parameter";
        EXPECT_FLOAT_EQ(f.gui.Parameter(2).value, 1.0f);
    }
}

// Feedback steps 1 and 2 mean that an assign source holds the value, so the button is disabled and
// its text says so. Active modulation enables it again, since a click then has the amount to
// toggle. Step 3 is not an assigned one and leaves the button enabled.
TEST(ModulableButton, FeedbackDisablesAndNamesTheAssignSource)
{
    ModFixture f(Params({"On", "Amount", "Feedback"}));
    ASSERT_TRUE(f.built) << f.gui.Error();
    // With 4 values the steps lie at 0, 1/3, 2/3 and 1. 0.6 is nearest to 2/3, as 0.3 is to 1/3
    // and 0.9 to 1 further down.
    f.gui.Parameter(4).value = 0.6f; // step 2
    f.button->UpdateViewFromModel(4);
    EXPECT_EQ(f.button->GetFeedbackValue(), 2);
    EXPECT_FALSE(f.button->isEnabled());
    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos;
    f.button->GetParamDisplayInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    // Parameter 1 is still at 0, so "On" reflects the feedback step and not the button's own
    // value.
    EXPECT_EQ(infos[0].mValueText, "On (Controlled by an ASSIGN source)");
    // Without "img-assigned-on" the button paints with an empty image.
    testkit::gui::PaintComponent(*f.button);

    f.button->SetModulationActive(true);
    EXPECT_TRUE(f.button->isEnabled());
    f.button->GetParamDisplayInfos(infos);
    // The same vector is passed again and holds 2 entries, not 3: each call replaces the old
    // content. The second entry describes the amount, parameter 2.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].mValueText, "On");
    EXPECT_EQ(infos[1].mParamId, 2);
    EXPECT_EQ(infos[1].mValueText, "On");

    // Modulation has to go off first, as it would keep the button enabled whatever the feedback
    // says.
    f.button->SetModulationActive(false);
    f.gui.Parameter(4).value = 0.3f; // step 1
    f.button->UpdateViewFromModel(4);
    EXPECT_FALSE(f.button->isEnabled());
    f.button->GetParamDisplayInfos(infos);
    EXPECT_EQ(infos[0].mValueText, "Off (Controlled by an ASSIGN source)");
    f.gui.Parameter(4).value = 0.9f;
    f.button->UpdateViewFromModel(4);
    EXPECT_TRUE(f.button->isEnabled());
}
