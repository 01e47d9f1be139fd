// The partial selector built from small descriptions: row states from the selection, "on", disable and
// exclusive parameters in colour and image mode, what opening and picking a partial write, hovering, the
// remembered colours of the alpha mode, blinking on the timer with the flasher, and description errors.
#include "jucevelmoralib/src/widgets/containers/PartialSelector.h"

#include "jucevelmoralib/src/widgets/misc/ComponentFlasher.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using JuceVelmoraLib::PartialSelector;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// Four plainly different colours, so that Bg() alone tells the state of a row: black default, blue
// hover, green on, red active.
constexpr const char* kColours = R"(partial-default-color="FF000000" partial-hover-color="FF0000FF" )"
                                 R"(partial-selected-color="FF00FF00" partial-active-color="FFFF0000" )";

// Adds a selector to the fixture, but with parameters of its own: they live in mNotifying, which
// records the widget's writes in a journal and passes them back to the widget. Add() and Make()
// create them, Host() plays the host, Slot() calls the widget, and mStatus and Writes() show what
// came out.
struct Selector : gui::WidgetFromXml
{
    Selector() : gui::WidgetFromXml(200, 200) { mGui.mBuilder.GetContext().mParamControllerGenerator = &mNotifying; }
    // The members of this struct are destroyed before its base, which holds the component tree.
    // Clearing the tree here takes the selector down while mNotifying, whose address the builder
    // context was given, still exists.
    ~Selector() { mGui.mRoot.ClearNamedChildren(); }

    gui::FakeParameter& Add(const std::string& name, std::int32_t id, float value = 0.0f)
    {
        mIds[name] = id;
        gui::FakeParameter& parameter = mNotifying.mParameters[id];
        parameter.name = name;
        parameter.value = value;
        return parameter;
    }
    gui::FakeParameter& P(const std::string& name) { return mNotifying.mParameters[mIds.at(name)]; }

    // nb rows of 10 pixels; the selection parameter has 13 values. groups: 0 none, 1 disable, 2 both.
    bool Make(int nb, const std::string& attributes, int groups = 0, const std::string& rowAttributes = {},
              bool declareCount = true)
    {
        // A parameter the test has already added keeps its value; Make() creates just those not
        // there yet. That is how a test sets the state a selector opens with.
        if (mIds.count("sel") == 0)
            Add("sel", 1);
        // Index 0 means that no partial is active, and index n makes row n - 1 active. With 13
        // values index n is stored as n / 12.
        P("sel").items.assign(13, "x");
        std::string children = R"(<multiple_params param="sel"/>)";
        const auto list = [&](const std::string& prefix, std::int32_t base) {
            for (int i = 0; i < nb; ++i)
            {
                const std::string name = prefix + std::to_string(i);
                if (mIds.count(name) == 0)
                    Add(name, base + i);
                children += R"(<multiple_params param=")" + name + R"("/>)";
            }
        };
        // The place in the list gives a parameter its meaning, so the groups follow the selection
        // in this order, and the exclusive group cannot be had without the disable group.
        list("on", 10);
        if (groups >= 1)
            list("dis", 30);
        if (groups >= 2)
            list("exc", 50);
        // Titles count from 1 while Row(), mStatus and the slots count from 0: P_Item_1 is row 0.
        for (int n = 1; n <= nb; ++n)
            children += R"(<smartcomponent title="P_Item_)" + std::to_string(n) + R"(" x="0" y=")" +
                        std::to_string(10 * (n - 1)) + R"(" w="100" h="10" )" + rowAttributes + "/>";
        const bool built = Build(R"(<partialselector title="P" x="0" y="0" w="100" h="200" )" + attributes +
                                 (declareCount ? R"( nb-partial=")" + std::to_string(nb) + R"(")" : std::string()) +
                                 ">" + children + "</partialselector>");
        selector = Find<PartialSelector>("P");
        if (selector != nullptr)
        {
            SignalSlotEntry entry;
            EXPECT_TRUE(selector->GetSignal("PartialSelect_ItemStatus", entry));
            // Connected after Build, so a status sent while building is not in mStatus; a test
            // that wants the opening state asks for it with PartialSelect_SendAllStatus.
            mStatusConnection = GetSignalObject<void(std::int32_t, std::int32_t)>(entry)->connect(
                [this](std::int32_t row, std::int32_t status) { mStatus[row] = status; });
        }
        return built;
    }
    SmartComponent& Row(int i) { return *selector->GetItems()[static_cast<size_t>(i)].mComponent; }
    juce::Colour Bg(int i) { return Row(i).Background().GetColour(); }
    std::string Image(int i)
    {
        const std::string path = Row(i).GetImagePath("bg-image");
        const auto slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The slot is looked up as exactly void(Args...), so a test must name the types where
    // deduction would give others: "P" would be deduced as const char*, not const std::string&.
    template <class... Args>
    void Slot(const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(selector->GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<void(Args...)>())(args...);
    }
    // Sets a parameter as the host would and tells the selector.
    void Host(const std::string& name, float value)
    {
        P(name).value = value;
        selector->UpdateViewFromModel(mIds.at(name));
    }
    std::vector<std::string> Writes(const std::string& name) const
    {
        std::vector<std::string> lines;
        // The space after the name keeps on1 from also matching on10; rfind at 0 tests for a
        // prefix.
        for (const std::string& line : mNotifying.mJournal)
            if (line.rfind("set " + name + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    gui::NotifyingParameterControllerGenerator mNotifying;
    PartialSelector* selector = nullptr;
    // Latest status by row: 0 normal, 1 on, 2 hovered, 3 active.
    std::map<int, int> mStatus;
    // Declared last and so destroyed first: the lambda behind it writes to mStatus and must be cut
    // off before the map goes.
    boost::signals2::scoped_connection mStatusConnection;
};
} // namespace

TEST(PartialSelector, ShowsTheActiveTheOnAndTheOtherPartialsAndOpensWithoutLosingTheOnStates)
{
    Selector s;
    // Index 3 of 13: partial 2 is active.
    s.Add("sel", 1, 3.0f / 12.0f);
    s.Add("on0", 10, 1.0f);
    s.Add("on4", 14, 1.0f);
    ASSERT_TRUE(s.Make(6, kColours)) << s.Error();
    s.Slot("PartialSelect_SendAllStatus");
    EXPECT_EQ(s.mStatus, (std::map<int, int> {{0, 1}, {1, 0}, {2, 3}, {3, 0}, {4, 1}, {5, 0}}));
    EXPECT_EQ(s.Bg(0), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(s.Bg(1), juce::Colour(0xFF000000u));
    EXPECT_EQ(s.Bg(2), juce::Colour(0xFFFF0000u));
    // The partials that were on stay on; the active one is on now.
    EXPECT_EQ(s.P("on0").value, 1.0f);
    EXPECT_EQ(s.P("on4").value, 1.0f);
    EXPECT_TRUE(s.Writes("on0").empty());
    // Opening turns the active partial on, with a single write; on0 held 1.0 already and is not
    // written again.
    EXPECT_EQ(s.Writes("on2"), (std::vector<std::string> {"set on2 1.0000 notify"}));
    EXPECT_TRUE(s.Writes("sel").empty()) << "the selection already held the active partial";

    std::vector<int> lastActive;
    SignalSlotEntry entry;
    ASSERT_TRUE(s.selector->GetSignal("PartialSelect_LastActiveSignal", entry));
    boost::signals2::scoped_connection connection = GetSignalObject<void(std::int32_t)>(entry)->connect(
        [&](std::int32_t row) { lastActive.push_back(row); });
    // Row 4 is index 5 of the selection. The signal, the write and the redraw all follow from this
    // one call.
    s.Slot<const std::string&, std::int32_t>("PartialSelect_LastActive", "P", 4);
    EXPECT_EQ(lastActive, (std::vector<int> {4}));
    EXPECT_EQ(s.Writes("sel"), (std::vector<std::string> {"set sel 0.4167 notify"})) << "5/12";
    EXPECT_EQ(s.mStatus[4], 3) << "the write came back and redrew the new active partial";
    // Six rows make 5 the last valid one, so 6 is turned away without a signal.
    s.Slot<const std::string&, std::int32_t>("PartialSelect_LastActive", "P", 6);
    EXPECT_EQ(lastActive.size(), 1u) << "no partial 6 of 6";

    // A change of the selection parameter from the host redraws the partial it names.
    s.Host("sel", 2.0f / 12.0f);
    EXPECT_EQ(s.mStatus[1], 3);
    s.Host("on1", 0.0f);
    s.Host("on3", 1.0f);
    EXPECT_EQ(s.mStatus[3], 1);
    EXPECT_EQ(s.Bg(3), juce::Colour(0xFF00FF00u));
}

TEST(PartialSelector, HoverShowsOnNormalRowsOnly)
{
    Selector s;
    ASSERT_TRUE(s.Make(3, kColours)) << s.Error();
    const auto event = gui::MakeMouseEvent(s.Row(1), {1.0f, 1.0f});
    s.selector->onMouseEnter(&s.Row(1), event);
    EXPECT_EQ(s.mStatus[1], 2);
    EXPECT_EQ(s.Bg(1), juce::Colour(0xFF0000FFu));
    s.selector->onMouseExit(&s.Row(1), event);
    EXPECT_EQ(s.mStatus[1], 0);
    EXPECT_EQ(s.Bg(1), juce::Colour(0xFF000000u));

    s.Host("on2", 1.0f);
    s.selector->onMouseEnter(&s.Row(2), gui::MakeMouseEvent(s.Row(2), {1.0f, 1.0f}));
    EXPECT_EQ(s.mStatus[2], 1) << "a selected row keeps its state under the mouse";
}

TEST(PartialSelector, DisableAndExclusiveParametersInImageMode)
{
    // The pictures are all the same red square, as just their file names are compared, through
    // Image().
    gui::ImageFixtures images;
    for (int n = 1; n <= 3; ++n)
        for (const char* suffix : {"_def", "_sel", "_dis", "_act"})
            images.WritePng("img/partials/" + std::to_string(n) + suffix + ".png",
                            gui::ImageFixtures::Solid(juce::Colours::red, 4, 4));
    const std::string attributes = R"(partial-img-path=")" + images.Resources().string() +
                                   R"(/img/partials" partial-default-img="_def" partial-selected-img="_sel" )"
                                   R"(partial-disabled-img="_dis" partial-active-img="_act")";
    struct Case
    {
        const char* what;
        int groups;
        std::map<std::string, float> values;
        std::vector<std::string> images;
    };
    // In the third case exc1 at 1.0 disables row 0, leaves its own row 1 normal, and row 2 escapes
    // because it is on. In the fourth, 0.5 disables no other row, and row 1 shows normal although
    // dis1 is 1.0.
    const std::vector<Case> cases = {
        {"without the optional groups nothing is disabled",
         0,
         {{"on0", 1.0f}},
         {"1_sel.png", "2_def.png", "3_def.png"}},
        {"a disable parameter disables its partial", 1, {{"dis1", 1.0f}}, {"1_def.png", "2_dis.png", "3_def.png"}},
        {"an exclusive 1.0 disables every other partial that is neither active nor on",
         2,
         {{"exc1", 1.0f}, {"on2", 1.0f}},
         {"1_dis.png", "2_def.png", "3_sel.png"}},
        {"0.5 sets no exclusivity but shows its partial normal although disabled",
         2,
         {{"exc1", 0.5f}, {"dis1", 1.0f}},
         {"1_def.png", "2_def.png", "3_def.png"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Selector s;
        // Gives the ids that Make() would: 10, 30 or 50 by the first letter plus the last digit,
        // so exc1 is 51. Make() does not add a name twice, so a wrong id would stay.
        for (const auto& [name, value] : c.values)
            s.Add(name, (name[0] == 'o' ? 10 : name[0] == 'd' ? 30 : 50) + (name.back() - '0'), value);
        ASSERT_TRUE(s.Make(3, attributes, c.groups)) << s.Error();
        // Just a full 1.0 counts as exclusive, so the 0.5 case expects false. count is asked first
        // because at throws for an absent key.
        EXPECT_EQ(s.selector->AnyExclusive(), c.values.count("exc1") != 0 && c.values.at("exc1") == 1.0f);
        EXPECT_EQ((std::vector<std::string> {s.Image(0), s.Image(1), s.Image(2)}), c.images);
    }
}

TEST(PartialSelector, AlphaModeRestoresTheRememberedColoursOnTheActiveAndOnPartials)
{
    Selector s;
    s.Add("on1", 11, 1.0f);
    // The row colours given here are the ones the selector remembers and has to bring back below.
    ASSERT_TRUE(s.Make(3, R"(uses-alphas="1")", 0, R"(fg-color="FF336699" bg-color="FF202020")")) << s.Error();
    // No partial is active at first: every foreground is transparent white.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.Row(i).Foreground().GetColour(), juce::Colour(0x00FFFFFFu)) << i;
    EXPECT_EQ(s.Bg(1), juce::Colour(0xFF202020u)) << "the remembered background of an on partial";

    s.Host("sel", 1.0f / 12.0f);
    SmartComponent& active = s.Row(0);
    EXPECT_EQ(s.mStatus[0], 3);
    EXPECT_EQ(active.Foreground().GetColour(), juce::Colour(0xFF336699u));
    EXPECT_TRUE(active.Foreground().GetUseGradient());
    // The active row's background becomes a gradient with one stop, made from the remembered
    // foreground and not from the old background: 336699 with alpha 191.25, rounded to 191 or
    // 0xBF.
    const auto gradient = active.Background().GetGradient();
    ASSERT_EQ(gradient.mStops.size(), 1u);
    EXPECT_EQ(gradient.mStops[0].mPosition, 1.0f);
    EXPECT_EQ(gradient.mStops[0].mColour, 0xBF336699u) << "alpha 255 * 0.75, rounded";
    EXPECT_EQ(gradient.mDirection.y1, 1.0f);

    s.Host("sel", 2.0f / 12.0f);
    // Row 1 is active now, so row 0 must lose both the gradient and the foreground it had been
    // given back.
    s.Slot("PartialSelect_SendAllStatus");
    EXPECT_FALSE(s.Row(0).Foreground().GetUseGradient());
    EXPECT_EQ(s.Row(0).Foreground().GetColour(), juce::Colour(0x00FFFFFFu));
}

TEST(PartialSelector, BlinksOnItsTimerAndFlashesTheRow)
{
    gui::ImageFixtures images;
    for (int n = 1; n <= 3; ++n)
        for (const char* suffix : {"_def", "_dis", "_act"})
            images.WritePng("p/" + std::to_string(n) + suffix + ".png",
                            gui::ImageFixtures::Solid(juce::Colours::red, 4, 4));
    Selector s;
    ASSERT_TRUE(s.Make(
        3,
        R"(partial-img-path=")" + images.Resources().string() +
            R"(/p" partial-default-img="_def" partial-disabled-img="_dis" partial-active-img="_act" flash-partial="1")"))
        << s.Error();
    ASSERT_NE(s.selector->GetFlasher(), nullptr);
    EXPECT_EQ(s.selector->GetFlasher()->GetListenerName(), "flash-box-opt-P");
    EXPECT_EQ(s.selector->GetFlasher()->mFadeInSteps, 2u);
    EXPECT_EQ(s.selector->GetFlasher()->mFadeOutSteps, 4u);

    EXPECT_FALSE(s.selector->isTimerRunning());
    s.Slot<std::int32_t>("PartialSelect_Blink", 2);
    EXPECT_TRUE(s.selector->isTimerRunning());
    EXPECT_EQ(s.selector->getTimerInterval(), 200);
    std::vector<std::string> shown;
    for (int tick = 0; tick < 5; ++tick)
    {
        // The callback is called by hand and no messages are pumped, so the ticks are counted
        // exactly and the test does not wait 200 ms for each.
        s.selector->timerCallback();
        shown.push_back(s.Image(2));
        if (tick == 0)
        {
            EXPECT_TRUE(s.selector->GetFlasher()->FindEntry(&s.Row(2))->mActive);
        }
    }
    // Four ticks switch between the disabled and the active picture; the fifth shows the row's own
    // state and stops the timer.
    EXPECT_EQ(shown, (std::vector<std::string> {"3_dis.png", "3_act.png", "3_dis.png", "3_act.png", "3_def.png"}));
    EXPECT_FALSE(s.selector->isTimerRunning());

    // BlinkActive takes no row, so a partial has to be active first: index 1 is row 0.
    s.Host("sel", 1.0f / 12.0f);
    s.Slot("PartialSelect_BlinkActive");
    EXPECT_EQ(s.selector->getTimerInterval(), 300);
    // 900 is three intervals of 300 ms: three ticks switch pictures and the fourth settles on the
    // row's state.
    EXPECT_EQ(s.selector->GetBlinkCounter(0), 900);
    shown.clear();
    for (int tick = 0; tick < 4; ++tick)
    {
        s.selector->timerCallback();
        shown.push_back(s.Image(0));
    }
    EXPECT_EQ(shown, (std::vector<std::string> {"1_act.png", "1_dis.png", "1_act.png", "1_act.png"}))
        << "the last picture is the active partial's own state";
    // Stopped by hand, so that the check below is about the two refused rows alone.
    s.selector->stopTimer();

    // Valid rows are 0 to 11, so 12 and -1 are the nearest values outside.
    s.Slot<std::int32_t>("PartialSelect_Blink", 12);
    s.Slot<std::int32_t>("PartialSelect_Blink", -1);
    EXPECT_FALSE(s.selector->isTimerRunning()) << "the blink table has twelve rows";
}

TEST(PartialSelector, DescriptionErrorsAndDefaults)
{
    {
        Selector s;
        // An image path alone is refused: without the default suffix there is no file name for a
        // normal row.
        EXPECT_FALSE(s.Make(2, R"(partial-img-path="p")"));
        EXPECT_NE(s.Error().find("Partial Editor - Missing default image suffix"), std::string::npos) << s.Error();
    }
    {
        Selector s;
        s.Add("sel", 1);
        s.Add("on0", 10);
        // Written out by hand because Make() adds a matching number of parameters. Two partials
        // need 1 + 2 = 3, and two are given.
        EXPECT_FALSE(s.Build(R"(<partialselector title="P" x="0" y="0" w="10" h="10" nb-partial="2">)"
                             R"(<multiple_params param="sel"/><multiple_params param="on0"/></partialselector>)"));
        EXPECT_NE(s.Error().find("needs 1 + nb-partial parameters"), std::string::npos) << s.Error();
    }
    {
        Selector s;
        // The selection and twelve on parameters make the 13 that twelve partials need, so the
        // build succeeds with the count left out.
        ASSERT_TRUE(s.Make(12, "", 0, {}, false)) << s.Error();
        EXPECT_EQ(s.selector->GetPartialCount(), 12) << "nb-partial absent";
        EXPECT_FALSE(s.selector->getWantsKeyboardFocus());
    }
}
