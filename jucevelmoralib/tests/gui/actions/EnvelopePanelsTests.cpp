// The envelope panel switches (selector and per-envelope choices, ignored changes, missing panels, their errors),
// the envelope tab group with and without its sync switch, and the unison polyphony constraint (limits, disabled
// items, the user's choice restored, its errors).
#include "jucevelmoralib/src/actions/EnvelopePanels.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::EnvelopePanelManager;
using JuceVelmoraLib::EnvelopeTabbedGroup;
using JuceVelmoraLib::MsegPanelManager;
using JuceVelmoraLib::UnisonPolyConstrainer;
using namespace actiontest;

namespace
{
// Fixture for the two-way switch: parameter 1 selects an envelope, parameters 2 to 4 hold the
// states of the three envelopes, and four components form an edit pair and a presets pair. Item n
// of the selector stands for envelope index n - 1, so item 0 means no envelope and reads back as
// -1.
class Panels : public ActionFixture
{
protected:
    Panels()
    {
        // The order fixes the indices the tests use: 0 and 1 are the edit panels, 2 and 3 the
        // presets. State 0 shows 0 and 2, state 1 shows 1 and 3.
        for (const char* name : {"Edit A", "Edit B", "Presets A", "Presets B"})
        {
            children.push_back(std::make_unique<SmartComponent>(name));
            // Everything starts visible, so a component that reads as hidden was hidden by the
            // action.
            root.addAndMakeVisible(*children.back());
            root.AddNamedChild(children.back().get());
        }
        context.mRootComponent = &root;
        generator.mParameters[1] = {"selector", 0.0f};
        // Five items against nb-envs="3" leave item 4 without an envelope, which gives the first
        // test a selection to be ignored.
        generator.mParameters[1].items = {"none", "one", "two", "three", "four"};
        for (std::int32_t id = 2; id <= 4; ++id)
            generator.mParameters[id].name = "state" + std::to_string(id - 1);
    }

    // The parameter holds the XML of the child elements and hides the member vector of the same
    // name. With nb-envs="3" the element needs four parameters: the selector and one state per
    // envelope.
    std::unique_ptr<MsegPanelManager> Make(const std::string& children = kPairs)
    {
        return MsegPanelManager::Create(Parse(R"(<msegpanelmanager param="selector" nb-envs="3">
            <multiple_params param="state1"/><multiple_params param="state2"/><multiple_params param="state3"/>)" +
                                              children + "</msegpanelmanager>"),
                                        "panels", context);
    }
    // Writing the field of the generator notifies no one, so the action learns of the value
    // through the explicit update. Tests that write the field without Set prepare a value the
    // action reads later.
    void Set(MsegPanelManager& action, std::int32_t id, float value)
    {
        generator.mParameters[id].value = value;
        action.UpdateViewFromModel(id);
    }
    bool Shown(size_t i) const { return children[i]->isVisible(); }

    // The unknown element at the end is part of the default XML, so each test that uses it also
    // checks that such a child raises no error.
    static constexpr const char* kPairs = R"(<panel name="Edit A"/><panel name="Edit B"/><presets name="Presets A"/>
        <presets name="Presets B"/><other/>)";

    // The children go first and leave the root's named children as they go.
    SmartComponent root {"root"};
    std::vector<std::unique_ptr<SmartComponent>> children;
};
} // namespace

TEST_F(Panels, TheSelectedEnvelopesStateChoosesThePair)
{
    auto action = Make();
    // Written without an update: the action has to fetch this state from the model when the
    // selector moves to envelope 2.
    generator.mParameters[3].value = 1.0f;
    Set(*action, 1, 0.5f); // item 2: the second envelope
    EXPECT_EQ(action->GetCurrentEnvelope(), 1);
    EXPECT_EQ(action->GetShownState(), 1);
    EXPECT_FALSE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_TRUE(Shown(3));
    // Another envelope's state changes nothing; the current one's does.
    Set(*action, 2, 0.0f);
    EXPECT_TRUE(Shown(1));
    Set(*action, 3, 0.0f);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(3));
    // Item 0 reads the selector's own value; an item past the envelopes is ignored.
    Set(*action, 1, 0.1f);
    // 0.1 of five items is 0.5, rounded down to item 0. The selector's value is above zero, which
    // counts as state 1 and shows the second panel again.
    EXPECT_EQ(action->GetCurrentEnvelope(), -1);
    EXPECT_TRUE(Shown(1));
    // 0.9 of five items is 4.5, so item 4 and envelope index 3, while the valid indices are 0 to
    // 2. Both the current envelope and the visible pair stay as they were.
    Set(*action, 1, 0.9f);
    EXPECT_EQ(action->GetCurrentEnvelope(), -1);
    EXPECT_TRUE(Shown(1));
}

TEST_F(Panels, OnePanelNeverChangesVisibility)
{
    auto action = Make(R"(<panel name="Edit A"/>)");
    // State 1 would pick the second panel of a pair, and the selector value 0.25 picks item 1, the
    // envelope that holds this state. With a single panel there is no pair to switch, so even Edit
    // A stays visible.
    generator.mParameters[2].value = 1.0f;
    Set(*action, 1, 0.25f);
    action->onAllGUILoaded();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Shown(i)) << i;
}

TEST_F(Panels, DescriptionErrors)
{
    // The last two entries repeat a component that exists, so they fail on the count, at most two
    // of each kind, and not on the lookup.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<panel name="Nowhere"/>)", "[Mseg Panel Manager] Component Nowhere does not exist."},
        {R"(<panel/>)", "Attribute (name) required not defined"},
        {R"(<presets/>)", "Attribute (name) required not defined"},
        {R"(<panel name="Edit A"/><panel name="Edit B"/><panel name="Edit A"/>)",
         "[Mseg Panel Manager] Too many panel children"},
        {R"(<presets name="Edit A"/><presets name="Edit B"/><presets name="Edit A"/>)",
         "[Mseg Panel Manager] Too many presets children"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] { Make(xml); }), message) << xml;
    // Three parameters are the selector plus one for each of the two envelopes; the element names
    // the selector alone.
    EXPECT_EQ(testkit::MessageOf([&] {
                  MsegPanelManager::Create(Parse(R"(<msegpanelmanager param="selector" nb-envs="2"/>)"), "p", context);
              }),
              "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 1");
}

namespace
{
// Panels "P0" to "P2" and tabs "T0" to "T4" under the root.
class Switchers : public ActionFixture
{
protected:
    Switchers()
    {
        for (const char* name : {"P0", "P1", "P2", "T0", "T1", "T2", "T3", "T4"})
        {
            children.push_back(std::make_unique<SmartComponent>(name));
            root.addAndMakeVisible(*children.back());
            root.AddNamedChild(children.back().get());
        }
        context.mRootComponent = &root;
        generator.mParameters[1] = {"selector", 0.0f};
        // Item 0 stands for no envelope, items 1 and 2 for the two envelopes.
        generator.mParameters[1].items = {"none", "one", "two"};
        for (std::int32_t id = 2; id <= 3; ++id)
        {
            generator.mParameters[id].name = "choice" + std::to_string(id - 1);
            // Four items are one more than the three panels a manager accepts, so choice 3 is a
            // valid value that matches no panel.
            generator.mParameters[id].items = {"a", "b", "c", "d"};
        }
        generator.mParameters[10].name = "tab";
        generator.mParameters[10].items = {"0", "1", "2", "3"};
        generator.mParameters[11].name = "sync";
    }

    // Within this fixture and its tests the name means this method, which hides the fixture class
    // Panels declared above.
    std::unique_ptr<EnvelopePanelManager> Panels(const std::string& panels = kPanels)
    {
        return EnvelopePanelManager::Create(Parse(R"(<envelopepanelmanager param="selector" nb-env="2">
            <multiple_params param="choice1"/><multiple_params param="choice2"/>)" +
                                                  panels + "</envelopepanelmanager>"),
                                            "panels", context);
    }
    // Builds a group over the first count tabs. Only a synced group gets the second parameter,
    // because the number of parameters has to match synced-param exactly.
    std::unique_ptr<EnvelopeTabbedGroup> Tabs(bool synced, int count)
    {
        std::string xml = std::string(R"(<env_tabbed_group param="tab" synced-param=")") + (synced ? "1" : "0") +
                          R"(">)";
        if (synced)
            xml += R"(<multiple_params param="sync"/>)";
        for (int i = 0; i < count; ++i)
            xml += R"(<envelope component="T)" + std::to_string(i) + R"("/>)";
        return EnvelopeTabbedGroup::Create(Parse(xml + "</env_tabbed_group>"), "tabs", context);
    }
    // A template because the two action types are driven the same way and need no common base
    // here; it asks only for UpdateViewFromModel.
    template <class Action>
    void Set(Action& action, std::int32_t id, float value)
    {
        generator.mParameters[id].value = value;
        action.UpdateViewFromModel(id);
    }
    // "P0", "P1"... for the shown components among the first n of the name prefix.
    std::string Shown(char prefix, int n) const
    {
        // Names are one letter and one digit, and they are joined in the order of construction, so
        // "P0P2" would mean that only P1 is hidden. An empty string means that none of the first n
        // is shown.
        std::string shown;
        for (const auto& child : children)
            if (child->GetNameUtf8()[0] == prefix && child->GetNameUtf8()[1] - '0' < n && child->isVisible())
                shown += child->GetNameUtf8();
        return shown;
    }

    static constexpr const char* kPanels = R"(<panel name="P0"/><panel name="P1"/><panel name="P2"/>)";
    SmartComponent root {"root"};
    std::vector<std::unique_ptr<SmartComponent>> children;
};
} // namespace

TEST_F(Switchers, ThePanelFollowsTheCurrentEnvelopesChoice)
{
    auto action = Panels();
    generator.mParameters[3].value = 0.25f; // envelope 2 chooses panel 1
    // A value times the number of items, rounded down, gives the item: 2/3 of three is item 2,
    // envelope index 1. Rounding to the nearest of the two steps between the items would give item
    // 1 instead.
    Set(*action, 1, 2.0f / 3.0f);           // the second envelope
    EXPECT_EQ(action->GetCurrentEnvelope(), 1);
    EXPECT_EQ(Shown('P', 3), "P1");
    Set(*action, 2, 0.5f);
    EXPECT_EQ(Shown('P', 3), "P1") << "another envelope's choice changes nothing";
    Set(*action, 3, 0.0f);
    EXPECT_EQ(Shown('P', 3), "P0");
    // 0.8 of four items is 3.2, so item 3. The manager hides all its panels here and doesn't keep
    // the last one.
    Set(*action, 3, 0.8f);
    EXPECT_EQ(Shown('P', 3), "") << "a choice of 3 hides the three panels";

    // Selector on 0: no current envelope, and the selector's own index picks panel 0.
    generator.mParameters[1].value = 0.0f;
    // The selector was changed without an update, so this call has to read the model afresh.
    action->onAllGUILoaded();
    EXPECT_EQ(action->GetCurrentEnvelope(), -1);
    EXPECT_EQ(Shown('P', 3), "P0");

    auto two = Panels(R"(<panel name="P0"/><panel name="P1"/>)");
    // Undoes what the first manager hid; otherwise a panel hidden earlier could not be told from
    // one hidden by the second manager.
    for (auto& child : children)
        child->setVisible(true);
    // 0.5 of three items is 1.5, so item 1, the first envelope, whose choice was left at 0.5, item
    // 2. With three panels that would hide P0 and P1.
    Set(*two, 1, 0.5f);
    EXPECT_EQ(Shown('P', 3), "P0P1P2") << "with fewer than three panels nothing is shown or hidden";
}

TEST_F(Switchers, SyncedTabsShowTheFreeOrTheSyncedThirdTab)
{
    auto action = Tabs(true, 4);
    // Both values are in place before the action looks at them, so the first view has to combine
    // them: tab 2 with sync on gives the fourth component.
    generator.mParameters[11].value = 1.0f;
    generator.mParameters[10].value = 0.5f; // tab 2
    action->onAllGUILoaded();
    EXPECT_EQ(Shown('T', 4), "T3");
    EXPECT_EQ(action->GetCurrentTab(), 3);
    Set(*action, 11, 0.0f);
    EXPECT_EQ(Shown('T', 4), "T2");
    Set(*action, 10, 0.0f);
    EXPECT_EQ(Shown('T', 4), "T0");
    Set(*action, 11, 1.0f);
    EXPECT_EQ(Shown('T', 4), "T0") << "the sync switch changes nothing on the first tabs";
    // 0.8 of four items is 3.2, so tab 3. In a synced group the fourth component is reached
    // through tab 2 with sync on, and the parameter's own item 3 leaves the view alone.
    Set(*action, 10, 0.8f);
    EXPECT_EQ(Shown('T', 4), "T0") << "tab 3 of the synced group is not handled";

    // Free group: a fifth child is ignored, and with only two tabs the missing third is never touched.
    auto free = Tabs(false, 5);
    // Four is the upper limit of a group, so T4 is left out.
    EXPECT_EQ(free->GetTabCount(), 4u);
    Set(*free, 10, 0.5f);
    EXPECT_EQ(Shown('T', 3), "T2");
    auto small = Tabs(false, 2);
    // T2 is visible from the group before. This group holds only T0 and T1, so tab 2 has no
    // component here, and T2 stays as the other group left it.
    Set(*small, 10, 0.5f);
    EXPECT_EQ(Shown('T', 3), "T2");
}

TEST_F(Switchers, DescriptionErrors)
{
    // Callables and not XML strings, since the cases build two different actions and some call
    // Create directly. The panel T0 in the third case does exist, so that case fails on the limit
    // of three and not on the lookup.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { Panels(R"(<panel name="Nowhere"/>)"); }, "[Env Panel Manager] Component Nowhere does not exist."},
        {[&] { Panels(R"(<panel/>)"); }, "Attribute (name) required not defined"},
        {[&] { Panels(std::string(kPanels) + R"(<panel name="T0"/>)"); },
         "[Envelope Panel Manager] Trying to have more than 3 panels."},
        {[&] {
             EnvelopePanelManager::Create(Parse(R"(<envelopepanelmanager param="selector" nb-env="2"/>)"), "p",
                                          context);
         },
         "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 1"},
        {[&] { EnvelopeTabbedGroup::Create(Parse(R"(<env_tabbed_group param="tab"/>)"), "t", context); },
         "[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : 1"},
        {[&] {
             // With synced-param="0" the tab parameter must stand alone. The case before, without
             // the attribute, expects two parameters, so a group counts as synced unless the XML
             // says otherwise.
             EnvelopeTabbedGroup::Create(
                 Parse(
                     R"(<env_tabbed_group param="tab" synced-param="0"><multiple_params param="sync"/></env_tabbed_group>)"),
                 "t", context);
         },
         "[Envelope tabbed group] Wrong number of parameters, expected : 1, actual : 2"},
        {[&] {
             EnvelopeTabbedGroup::Create(
                 Parse(
                     R"(<env_tabbed_group param="tab" synced-param="0"><envelope component="X"/></env_tabbed_group>)"),
                 "t", context);
         },
         "[EnvTabbedGroup] Component X does not exist."},
        {[&] {
             EnvelopeTabbedGroup::Create(
                 Parse(R"(<env_tabbed_group param="tab" synced-param="0"><envelope/></env_tabbed_group>)"), "t",
                 context);
         },
         "Attribute (component) required not defined"},
    };
    // The whole text is compared, with the prefix in brackets, which differs between the lookup
    // and the count errors of the same action.
    for (const auto& [make, message] : cases)
        EXPECT_EQ(testkit::MessageOf(make), message);
}

namespace
{
// Fixture for the constraint between unison voices and polyphony. Parameter 1 switches between
// poly and mono, 2 holds the unison voices, 3 the polyphony. The action writes a limited polyphony
// back into parameter 3 and reports items to disable through its DisableItem signal, which a
// recorder turns into journal lines.
class Unison : public ActionFixture
{
protected:
    Unison()
    {
        generator.mParameters[1].name = "poly";
        generator.mParameters[2].name = "voices";
        generator.mParameters[2].items = {"1", "2", "3", "8"};
        generator.mParameters[3].name = "polyphony";
        // The numbers are not evenly spaced, so an item index is not a voice count: index 7 is 8
        // voices, index 8 is 16 and index 9 is 32.
        generator.mParameters[3].items = {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"};
        generator.mParameters[4].name = "unison";
    }
    // The recorder is connected once the action is built, so the journal has only what later
    // updates send. If Create throws, no recorder is added.
    std::unique_ptr<UnisonPolyConstrainer> Make(const std::string& attributes = "")
    {
        auto action = UnisonPolyConstrainer::Create(
            Parse("<unisonpolyconstrainer param=\"poly\" " + attributes +
                  R"(><multiple_params param="voices"/><multiple_params param="polyphony"/>
                  <multiple_params param="unison"/></unisonpolyconstrainer>)"),
            "unison", context);
        Recorder& recorder = AddRecorder("items");
        // EXPECT and not ASSERT: a fatal assertion returns without a value and would not compile
        // in a function that returns one.
        EXPECT_TRUE(SignalConnector(*action, recorder).Connect("DisableItem", "IntInt"));
        return action;
    }
    void Set(UnisonPolyConstrainer& action, std::int32_t id, float value)
    {
        generator.mParameters[id].value = value;
        action.UpdateViewFromModel(id);
    }
    // The disabled items of the last constraint.
    std::vector<int> Disabled()
    {
        // Reads the item from the number after the first space of a line and takes the line only
        // if it ends in 1, the flag for disabled. Taking the journal empties it, so a second call
        // sees only what was sent since; call it once after each change.
        std::vector<int> disabled;
        for (const std::string& line : TakeJournal())
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " 1") == 0)
                disabled.push_back(std::stoi(line.substr(line.find(' ') + 1)));
        return disabled;
    }
};
} // namespace

TEST_F(Unison, VoicesLimitThePolyphonyAndUnisonOffRestoresIt)
{
    auto action = Make();
    Set(*action, 1, 1.0f);  // poly
    Set(*action, 3, 0.85f); // 16 voices
    EXPECT_EQ(action->GetCurrentPolyphony(), 16);
    EXPECT_TRUE(Disabled().empty());

    // 0.8 of four items is 3.2, so item 3, "8". The limit is the largest polyphony divided by the
    // unison voices: 32 / 8 = 4.
    Set(*action, 2, 0.8f); // 8 unison voices: limit 4
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
    EXPECT_EQ(action->GetUserPolyphony(), 16);
    // The action writes the parameter as index over last index: 4 voices are item 3 of 0 to 9, so
    // 3/9. Items 4 to 9, that is 5 voices and up, are disabled.
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 3.0f / 9.0f);
    EXPECT_EQ(Disabled(), (std::vector<int> {4, 5, 6, 7, 8, 9}));

    // 32 / 3 is 10, rounded down, and the largest listed number within it is 8, so only 16 and 32
    // are disabled. The polyphony stays at 4: a looser limit does not raise it, and the user's 16
    // is still remembered.
    Set(*action, 2, 0.5f); // 3 voices: limit 10, allowed 8
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
    EXPECT_EQ(Disabled(), (std::vector<int> {8, 9}));

    Set(*action, 2, 0.0f); // unison off: the user's 16 comes back, nothing disabled
    EXPECT_EQ(action->GetCurrentPolyphony(), 16);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 8.0f / 9.0f);
    EXPECT_TRUE(Disabled().empty());
}

TEST_F(Unison, MonoIgnoresPolyphonyChangesButNotUnisonChanges)
{
    auto action = Make(R"(invert-poly-mode="true")");
    Set(*action, 1, 1.0f); // inverted: high means mono
    // Drops what the mode change sent, so the check below sees the polyphony change alone.
    TakeJournal();
    Set(*action, 3, 0.95f);
    EXPECT_TRUE(TakeJournal().empty());
    // Mono skips only the reaction to the polyphony parameter. A new voice count still applies the
    // limit, 32 / 8 = 4.
    Set(*action, 2, 0.8f);
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
}

// The values a preset load writes are taken as they come: no polyphony is limited or restored meanwhile.
TEST_F(Unison, APresetLoadLeavesThePolyphonyAsThePresetSetsIt)
{
    auto action = Make();
    Set(*action, 1, 1.0f);
    Set(*action, 3, 0.85f); // 16 voices
    TakeJournal();
    // All four parameters are flagged, as in a load that writes them together.
    for (const std::int32_t id : {1, 2, 3, 4})
        generator.mParameters[id].loading = true;
    Set(*action, 2, 0.8f); // 8 unison voices
    EXPECT_EQ(action->GetCurrentPolyphony(), 16);
    // The exact 0.85 shows that nothing was written back: a restored 16 would read 8/9.
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 0.85f);
    EXPECT_TRUE(TakeJournal().empty());

    for (const std::int32_t id : {1, 2, 3, 4})
        generator.mParameters[id].loading = false;
    // The same value is sent again. The update during the load was dropped and not kept for later,
    // so the limit arrives only with this one.
    Set(*action, 2, 0.8f);
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
}

TEST_F(Unison, ListsAndTheirErrors)
{
    // The attribute replaces the numbers taken from the parameter's items. Empty entries are
    // dropped, the space before 4 does no harm, text that is no number counts as 0, and the result
    // is sorted.
    auto sorted = Make(R"(poly-voices="8,,2, 4,x")");
    EXPECT_EQ(sorted->GetPolyphonies(), (std::vector<int> {0, 2, 4, 8}));
    EXPECT_EQ(sorted->GetUnisonVoiceCounts(), (std::vector<int> {1, 2, 3, 8}));
    // A limit below the smallest entry keeps the first one.
    auto small = Make(R"(poly-voices="4,8")");
    Set(*small, 1, 1.0f);
    Set(*small, 3, 0.9f);
    // The largest listed polyphony is now 8, so eight unison voices give 8 / 8 = 1, below both
    // entries.
    Set(*small, 2, 0.8f); // limit 1
    EXPECT_EQ(small->GetCurrentPolyphony(), 4);

    const std::string conversion = "[UnisonPolyConstrainer] Error converting unison voices parameter list to number, "
                                   "ensure strings can be cast to integers.";
    struct Case
    {
        std::vector<std::string> items;
        std::string attributes;
        std::string message;
    };
    // The voices list has to hold numbers from 1 that fit an int: a word, a zero and a number of
    // eleven digits get the same message. The last case has valid voices, so that only the empty
    // polyphony list can fail.
    const Case cases[] = {
        {{}, "", "[UnisonPolyConstrainer] Unison voices parameter must be discrete."},
        {{"1", "two"}, "", conversion},
        {{"1", "0"}, "", conversion},
        {{"1", "99999999999"}, "", conversion},
        {{"1", "2"}, R"(poly-voices=",,")", "[UnisonPolyConstrainer] poly-voices must list at least one value."},
    };
    for (const Case& c : cases)
    {
        generator.mParameters[2].items = c.items;
        EXPECT_EQ(testkit::MessageOf([&] { Make(c.attributes); }), c.message) << c.attributes;
    }
}

TEST_F(Unison, TheFactoryKnowsBothElements)
{
    // The caller owns the returned pointer, so it goes straight into a unique_ptr. The cast below
    // checks the concrete type and would also catch a null result.
    std::unique_ptr<ISmartComponentListener> action(
        JuceVelmoraLib::CreateUIAction(Parse(R"(<unisonpolyconstrainer param="poly"><multiple_params param="voices"/>
                 <multiple_params param="polyphony"/><multiple_params param="unison"/></unisonpolyconstrainer>)"),
                                       "unisonpolyconstrainer", "u", context, nullptr));
    EXPECT_NE(dynamic_cast<UnisonPolyConstrainer*>(action.get()), nullptr);
}
