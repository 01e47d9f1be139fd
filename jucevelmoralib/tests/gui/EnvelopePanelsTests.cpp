// The envelope panel switch (selector and state parameters, ignored changes, a missing pair, its errors) and the
// unison polyphony constraint (limits, disabled items, the user's choice restored, its errors).
#include "jucevelmoralib/src/actions/EnvelopePanels.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::MsegPanelManager;
using JuceVelmoraLib::UnisonPolyConstrainer;
using namespace actiontest;

namespace
{
// Parameter 1 selects the envelope and parameters 2 to 4 hold the states of envelopes 0 to 2, so
// envelope n reads parameter n + 2. The four components must exist before an action is made,
// because it looks them up by name.
class Panels : public ActionFixture
{
protected:
    Panels()
    {
        for (const char* name : {"Edit A", "Edit B", "Presets A", "Presets B"})
        {
            children.push_back(std::make_unique<SmartComponent>(name));
            root.addAndMakeVisible(*children.back());
            root.AddNamedChild(children.back().get());
        }
        context.mRootComponent = &root;
        generator.mParameters[1] = {"selector", 0.0f};
        // Five items for three envelopes: item 0 selects none, items 1 to 3 the envelopes, and
        // item 4 lies past them. The values used below agree with value times item count, rounded
        // down: 0.5 x 5 = 2.5 gives item 2.
        generator.mParameters[1].items = {"none", "one", "two", "three", "four"};
        for (std::int32_t id = 2; id <= 4; ++id)
            generator.mParameters[id].name = "state" + std::to_string(id - 1);
    }

    std::unique_ptr<MsegPanelManager> Make(const std::string& children = kPairs)
    {
        return MsegPanelManager::Create(Parse(R"(<msegpanelmanager param="selector" nb-envs="3">
            <multiple_params param="state1"/><multiple_params param="state2"/><multiple_params param="state3"/>)" +
                                              children + "</msegpanelmanager>"),
                                        "panels", context);
    }
    // Changing the stored value does not tell the action anything; the second call does. Tests
    // that write to generator directly rely on that difference.
    void Set(MsegPanelManager& action, std::int32_t id, float value)
    {
        generator.mParameters[id].value = value;
        action.UpdateViewFromModel(id);
    }
    // The index follows the order of creation: 0 and 1 are the edit panels A and B, 2 and 3 the
    // presets A and B.
    bool Shown(size_t i) const { return children[i]->isVisible(); }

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
    // The second envelope's state is written without a notification, so the action has to read it
    // when the selector changes.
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
    // Parameter 2 belongs to the first envelope while the second is selected, so pair B stays.
    EXPECT_TRUE(Shown(1));
    Set(*action, 3, 0.0f);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(3));
    // Item 0 reads the selector's own value; an item past the envelopes is ignored.
    Set(*action, 1, 0.1f);
    // 0.1 x 5 = 0.5 gives item 0, which means no envelope, hence -1. The selector's 0.1 then
    // serves as the state and, not being zero, shows pair B.
    EXPECT_EQ(action->GetCurrentEnvelope(), -1);
    EXPECT_TRUE(Shown(1));
    Set(*action, 1, 0.9f);
    // 0.9 x 5 = 4.5 gives item 4, beyond the three envelopes, so the previous choice and the
    // panels are kept.
    EXPECT_EQ(action->GetCurrentEnvelope(), -1);
    EXPECT_TRUE(Shown(1));
}

TEST_F(Panels, OnePanelNeverChangesVisibility)
{
    // Switching needs two panels. With one, even a selected envelope whose state is 1 must hide
    // nothing, neither on an update nor once the GUI has loaded.
    auto action = Make(R"(<panel name="Edit A"/>)");
    generator.mParameters[2].value = 1.0f;
    Set(*action, 1, 0.25f);
    action->onAllGUILoaded();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Shown(i)) << i;
}

TEST_F(Panels, DescriptionErrors)
{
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
    EXPECT_EQ(testkit::MessageOf(
                  [&]
                  {
                      MsegPanelManager::Create(Parse(R"(<msegpanelmanager param="selector" nb-envs="2"/>)"), "p",
                                               context);
                  }),
              "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 1");
}

namespace
{
// Sets up four parameters: poly mode, unison voices, polyphony and unison. The limit on polyphony
// is the largest polyphony divided by the unison voices, rounded down, so with 32 at the top, 8
// voices allow 4 and 3 voices allow 10.
class Unison : public ActionFixture
{
protected:
    Unison()
    {
        generator.mParameters[1].name = "poly";
        generator.mParameters[2].name = "voices";
        generator.mParameters[2].items = {"1", "2", "3", "8"};
        generator.mParameters[3].name = "polyphony";
        generator.mParameters[3].items = {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"};
        generator.mParameters[4].name = "unison";
    }
    std::unique_ptr<UnisonPolyConstrainer> Make(const std::string& attributes = "")
    {
        auto action = UnisonPolyConstrainer::Create(
            Parse("<unisonpolyconstrainer param=\"poly\" " + attributes +
                  R"(><multiple_params param="voices"/><multiple_params param="polyphony"/>
                  <multiple_params param="unison"/></unisonpolyconstrainer>)"),
            "unison", context);
        Recorder& recorder = AddRecorder("items");
        // The recorder is connected before any value is set, so the journal holds the DisableItem
        // calls from the first constraint on.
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
        std::vector<int> disabled;
        // Taking the journal also empties it, so a call sees only what came since the last one. A
        // line that ends in " 1" disables an item, and stoi reads the index after the first space,
        // stopping at the next.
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
    // 0.85 x 10 = 8.5 gives index 8, the item "16".
    Set(*action, 3, 0.85f); // 16 voices
    EXPECT_EQ(action->GetCurrentPolyphony(), 16);
    EXPECT_TRUE(Disabled().empty());

    Set(*action, 2, 0.8f); // 8 unison voices: limit 4
    // The 16 is above the new limit of 4, so the current value drops while the user's choice is
    // remembered apart from it.
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
    EXPECT_EQ(action->GetUserPolyphony(), 16);
    // The action writes its choice back as index divided by the last index: "4" is index 3 of 0 to
    // 9.
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 3.0f / 9.0f);
    // Indexes 4 to 9 are the items 5, 6, 7, 8, 16 and 32, all above 4.
    EXPECT_EQ(Disabled(), (std::vector<int> {4, 5, 6, 7, 8, 9}));

    Set(*action, 2, 0.5f); // 3 voices: limit 10, allowed 8
    // A looser limit does not raise the polyphony again: 4 is still allowed and stays. Only 16 and
    // 32 exceed 10 now.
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
    // The result is dropped on purpose, to empty the journal so that the next check sees only the
    // polyphony change.
    TakeJournal();
    Set(*action, 3, 0.95f);
    EXPECT_TRUE(TakeJournal().empty());
    Set(*action, 2, 0.8f);
    // The unison change is applied even in mono: 32 / 8 gives 4.
    EXPECT_EQ(action->GetCurrentPolyphony(), 4);
}

TEST_F(Unison, ListsAndTheirErrors)
{
    auto sorted = Make(R"(poly-voices="8,,2, 4,x")");
    // Empty entries are skipped, the blank before 4 does no harm, "x" counts as 0, and the list
    // comes out sorted.
    EXPECT_EQ(sorted->GetPolyphonies(), (std::vector<int> {0, 2, 4, 8}));
    EXPECT_EQ(sorted->GetUnisonVoiceCounts(), (std::vector<int> {1, 2, 3, 8}));
    // A limit below the smallest entry keeps the first one.
    auto small = Make(R"(poly-voices="4,8")");
    Set(*small, 1, 1.0f);
    Set(*small, 3, 0.9f);
    // 8 voices against a largest entry of 8 give a limit of 1, below both entries, so the first
    // one, 4, is kept instead of leaving no choice.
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
    // The voice counts serve as divisors, so 0 is refused like text and like a number too large
    // for an int. A list of commas alone yields no entry at all, and an empty item list means the
    // parameter is not discrete.
    const Case cases[] = {
        {{}, "", "[UnisonPolyConstrainer] Unison voices parameter must be discrete."},
        {{"1", "two"}, "", conversion},
        {{"1", "0"}, "", conversion},
        {{"1", "99999999999"}, "", conversion},
        {{"1", "2"}, R"(poly-voices=",,")", "[UnisonPolyConstrainer] poly-voices must list at least one value."},
    };
    for (const Case& c : cases)
    {
        // The fixture's parameter keeps the items of the previous case, so each case sets its own
        // before the action is made.
        generator.mParameters[2].items = c.items;
        EXPECT_EQ(testkit::MessageOf([&] { Make(c.attributes); }), c.message) << c.attributes;
    }
}

TEST_F(Unison, TheFactoryKnowsBothElements)
{
    // The factory returns a raw pointer to the listener interface. The unique_ptr takes it over,
    // and the cast below checks which class was made.
    std::unique_ptr<ISmartComponentListener> action(JuceVelmoraLib::CreateUIAction(
        Parse(R"(<unisonpolyconstrainer param="poly"><multiple_params param="voices"/>
                 <multiple_params param="polyphony"/><multiple_params param="unison"/></unisonpolyconstrainer>)"),
        "unisonpolyconstrainer", "u", context, nullptr));
    EXPECT_NE(dynamic_cast<UnisonPolyConstrainer*>(action.get()), nullptr);
}
