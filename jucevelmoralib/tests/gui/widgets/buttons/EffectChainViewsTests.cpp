// The stomp view and the module columns: swapped duplicates, empty slots filled at the end of a load with the
// unused effects reset, the chosen view's button outside a load; modules placed in columns, one column each,
// and announced through "ModuleChanged"; the builds that fail on too few parameters.
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/effects/ModuleManager.h"
#include "jucevelmoralib/src/widgets/effects/Stomps.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::ModuleManager;
using JuceVelmoraLib::Stomps;

namespace
{
// Two slots over the items none, A, B, C; each view ends with its button, the views of the first slot hold a
// bound control of their effect.
struct StompsFixture
{
    // Declares the parameters before building the description that names them. The ids are 1 and 2
    // for the slots, 10 and 11 for the start and stop of a load, and 21 to 23 for the gains.
    StompsFixture()
    {
        for (int slot : {1, 2})
            gui.AddParameter("Slot" + std::to_string(slot), slot, 0.0f).items = {"none", "A", "B", "C"};
        gui.AddParameter("Start Loading Stomps", 10, 0.0f);
        gui.AddParameter("Stop Loading Stomps", 11, 0.0f);
        for (int effect = 1; effect <= 3; ++effect)
        {
            // The value 0.7 differs from the default 0.25, so a reset to defaults shows up in the
            // value.
            auto& gain = gui.AddParameter("Gain" + std::to_string(effect), 20 + effect, 0.7f);
            gain.defaultValue = 0.25f;
        }
        std::string views;
        for (int slot : {1, 2})
            for (const char* effect : {"none", "A", "B", "C"})
            {
                const std::string name = std::string("Effect ") + effect + " " + std::to_string(slot);
                // The number of the gain comes from the letter's place in "ABC": B is found at 1,
                // so its control is bound to Gain2. The "none" view gets no control.
                const std::string gain = std::string(effect) == "none"
                                             ? std::string()
                                             : R"(<buttoncontrolled title=")" + name +
                                                   R"( Gain" x="0" y="0" w="5" h="5" param="Gain)" +
                                                   std::to_string(std::string("ABC").find(effect[0]) + 1) + R"("/>)";
                // The title carries the effect and the slot number, as in "Effect A 1". The button
                // comes last in each view, after the gain where there is one.
                views += R"(<smartcomponent title=")" + name + R"(" x="0" y="0" w="20" h="20">)" +
                         (slot == 1 ? gain : std::string()) + R"(<button title=")" + name +
                         R"( On" x="0" y="0" w="5" h="5"/></smartcomponent>)";
            }
        built = gui.Build(
            R"(<stomps title="s" x="0" y="0" w="100" h="40" nb-effects="2" empty-index="0">)"
            R"(<multiple_params title="Slot1" param="Slot1"/><multiple_params title="Slot2" param="Slot2"/>)"
            R"(<multiple_params title="Start Loading Stomps" param="Start Loading Stomps"/><multiple_params title="Stop Loading Stomps" param="Stop Loading Stomps"/>)" +
            views + "</stomps>");
        stomps = gui.Find<Stomps>("s");
    }
    // Writing the value does not tell the view anything by itself, so the update is called by
    // hand, as for a change that comes from the model.
    void Set(int id, float value)
    {
        gui.Parameter(id).value = value;
        stomps->UpdateViewFromModel(id);
    }
    // The index of the view shown in the slot, -1 for none.
    int Shown(int slot)
    {
        const auto& views = stomps->GetSlotViews()[static_cast<size_t>(slot)];
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i]->isVisible())
                return static_cast<int>(i);
        return -1;
    }
    // Takes the view's title and adds the suffix the fixture gave to its button. The view must
    // exist, since the result of Find is used directly.
    bool ButtonOn(const std::string& view) { return gui.Find<JuceVelmoraLib::Button>(view + " On")->GetToggleState(); }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    Stomps* stomps = nullptr;
};
} // namespace

TEST(Stomps, SwapsDuplicatesAndSwitchesTheChosenViewOn)
{
    StompsFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.stomps->GetSlotViews().size(), 2u);
    EXPECT_EQ(f.stomps->GetSlotViews()[1].size(), 4u);
    // With four items each choice covers a quarter of the range: 0.3 falls in the second quarter
    // (A), 0.55 in the third (B) and 0.8 in the fourth (C).
    f.Set(1, 0.3f); // A
    f.Set(2, 0.8f); // C
    EXPECT_EQ(f.Shown(0), 1);
    EXPECT_EQ(f.Shown(1), 3);
    EXPECT_TRUE(f.ButtonOn("Effect A 1"));

    f.Set(1, 0.8f); // slot 1 takes C: slot 2 gets A back, without a notification
    EXPECT_EQ(f.Shown(0), 3);
    EXPECT_EQ(f.Shown(1), 1);
    // Slot 2 receives the very value slot 1 held before, 0.3, and not one recomputed from the
    // index, which would be 1/3.
    EXPECT_FLOAT_EQ(f.gui.Parameter(2).value, 0.3f);
    EXPECT_EQ(f.gui.mParameters.mJournal.back(), "set Slot2 0.3000");

    f.Set(2, 0.0f); // the empty index never moves another slot
    EXPECT_FLOAT_EQ(f.gui.Parameter(1).value, 0.8f);
    EXPECT_EQ(f.Shown(1), 0);

    // While loading, a choice leaves the view's button alone.
    f.stomps->UpdateViewFromModel(10);
    // The update for the start parameter is enough to enter the loading state; its value stays 0.
    EXPECT_TRUE(f.stomps->IsLoading());
    f.Set(2, 0.55f);
    EXPECT_FALSE(f.ButtonOn("Effect B 2"));
}

TEST(Stomps, FillsEmptySlotsAtTheEndOfALoadAndResetsUnusedEffects)
{
    StompsFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.stomps->UpdateViewFromModel(10);
    // Both slots may hold the empty item during the load; they are filled when the stop parameter
    // arrives.
    f.Set(1, 0.0f);
    f.Set(2, 0.0f);
    f.stomps->UpdateViewFromModel(11);
    EXPECT_FALSE(f.stomps->IsLoading());
    // The unused effects are handed out in item order, A to slot 1 and B to slot 2. The value
    // written is the index over the last index, so 1/3 and 2/3 for four items.
    EXPECT_NEAR(f.gui.Parameter(1).value, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(f.gui.Parameter(2).value, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(f.Shown(0), 1);
    EXPECT_EQ(f.Shown(1), 2);
    // Every effect left unused, and each one given to an empty slot, starts from its defaults.
    EXPECT_FLOAT_EQ(f.gui.Parameter(21).value, 0.25f);
    // B went to slot 2, whose views hold no gain control. Gain2 is reset all the same, although
    // the control bound to it sits in the first slot's view of B.
    EXPECT_FLOAT_EQ(f.gui.Parameter(22).value, 0.25f);
    EXPECT_FLOAT_EQ(f.gui.Parameter(23).value, 0.25f);
}

TEST(Stomps, BuildsFailWithTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // Each description breaks one rule: a required attribute left out, two effects for a single
    // parameter, a manager without modules, and in the last case a view title that holds no
    // number.
    const Case cases[] = {
        {R"(<stomps title="s" x="0" y="0" w="10" h="10" param="Slot1"/>)",
         "Attribute (nb-effects) required not defined"},
        {R"(<stomps title="s" x="0" y="0" w="10" h="10" param="Slot1" nb-effects="2"/>)",
         "Stomps s: nb-effects is larger than the parameter list"},
        {R"(<stomp-cable title="c" x="0" y="0" w="10" h="10" to-slot="1"/>)",
         "Attribute (from-slot) required not defined"},
        {R"(<modulemanager title="m" x="0" y="0" w="10" h="10" param="Slot1"/>)",
         "Module Manager - This component must contain at least two modules"},
        {R"(<stomps title="s" x="0" y="0" w="10" h="10" param="Slot1" nb-effects="1">)"
         R"(<smartcomponent title="EffectX" x="0" y="0" w="5" h="5"/></stomps>)",
         "invalid stoi argument"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("Slot1", 1).items = {"a", "b"};
        EXPECT_FALSE(gui.Build(c.xml)) << c.xml;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
    testkit::gui::WidgetFromXml gui;
    // A slot number is read up to the first character that is not a digit, so "2x" is accepted as
    // 2.
    ASSERT_TRUE(gui.Build(R"(<stomp-cable title="c" x="0" y="0" w="10" h="10" from-slot="1" to-slot="2x"/>)"))
        << gui.Error();
    EXPECT_EQ(gui.Find<JuceVelmoraLib::StompCable>("c")->mToSlot, 2);
}

TEST(ModuleManager, PlacesModulesInColumnsOneColumnEach)
{
    testkit::gui::WidgetFromXml gui;
    // The values are 0.25, 0.55 and 0.85, which over four items select 1, 2 and 3, so column n
    // starts with module n.
    for (int column = 1; column <= 3; ++column)
        gui.AddParameter("Column" + std::to_string(column), column, 0.3f * column - 0.05f).items = {"e", "1", "2", "3"};
    std::vector<std::pair<int, int>> heard;
    std::string modules;
    for (int i = 0; i < 4; ++i)
        modules += R"(<smartcomponent title="Module )" + std::to_string(i) + R"(" x="0" y="5" w="30" h="20"/>)";
    ASSERT_TRUE(gui.Build(
        R"(<modulemanager title="m" x="0" y="0" w="90" h="40" empty-index="0">)"
        R"(<multiple_params param="Column1"/><multiple_params param="Column2"/><multiple_params param="Column3"/>)" +
        modules + "</modulemanager>"))
        << gui.Error();
    auto* manager = gui.Find<ModuleManager>("m");
    ASSERT_NE(manager, nullptr);
    const auto& m = manager->GetModules();
    ASSERT_EQ(m.size(), 4u);
    // A module is moved to its column's x, in steps of the module width of 30, and keeps the y of
    // its description. Module 0 stands for the empty index and is not checked.
    EXPECT_EQ(m[1]->getX(), 0);
    EXPECT_EQ(m[2]->getX(), 30);
    EXPECT_EQ(m[3]->getX(), 60);
    EXPECT_EQ(m[1]->getY(), 5);
    EXPECT_TRUE(m[1]->isVisible() && m[2]->isVisible() && m[3]->isVisible());

    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(manager->GetSignal("ModuleChanged", entry));
    // The signal is looked up by name and comes back untyped, so the signature given here has to
    // match the one it was registered with.
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t, std::int32_t)>(entry)->connect(
        [&](std::int32_t module, std::int32_t shown) { heard.emplace_back(module, shown); });
    gui.Parameter(1).value = 0.8f; // column 1 takes module 3
    manager->UpdateViewFromModel(1);
    // Column 3 held module 3 until now. It is set to the empty index and does not receive module 1
    // in exchange, unlike the slots of the stomp view, which swap.
    EXPECT_FLOAT_EQ(gui.Parameter(3).value, 0.0f) << "column 3 is emptied";
    EXPECT_FALSE(m[1]->isVisible());
    EXPECT_EQ(m[3]->getX(), 0);
    // Each pair is a module and whether it is shown. Module 1, now in no column, is announced as
    // hidden first, then the modules still placed follow in column order, including module 2,
    // which did not move.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {3, 1}, {2, 1}};
    EXPECT_EQ(heard, expected);

    // An index with no module changes nothing and says so, located in the handler.
    gui.AddParameter("Column1", 1).items = {"e", "1", "2", "3", "4", "5"};
    gui.Parameter(1).value = 0.9f;
    heard.clear();
    // The capture starts just before the update, so the single line expected below comes from that
    // call.
    testkit::LogCapture log("parameters debug\n");
    manager->UpdateViewFromModel(1);
    EXPECT_TRUE(heard.empty());
    // Module 3 stays in column 1: the refused index neither hides nor moves what was there.
    EXPECT_EQ(m[3]->getX(), 0);
    const auto lines = log.Containing("Module Manager - Incorrect index value");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "error");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the source file's name.
    EXPECT_EQ(lines[0].message.rfind("ModuleManager.cpp:", 0), 0u) << lines[0].message;
    EXPECT_NE(lines[0].message.find(" [UpdateViewFromModel] Module Manager - Incorrect index value"), std::string::npos)
        << lines[0].message;
}
