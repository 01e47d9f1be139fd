// The product's editor over the real controller: the main tabs switch between the play page and the sequencer
// page and the play page comes back with its lower page as it was left; every switch and choice of the
// sequencer page and the sub-oscillator moves its parameter in one gesture; a pattern tool acts on a press and
// the host sees the pattern it made; the sub-oscillator's level knob raised is heard.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "testkit/SignalAnalysis.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Steinberg;
using WrapperLib::ParamId;

namespace
{
// Each test here works in two directions. Mouse events sent to components found by title must come
// out as begins, ends and edits in mHandler and as normalized values in the controller. Values set
// as a host sets them go in through HostSets. Render ties both to the sound: it is given
// mHandler.mEdits along with the controller, so a test that needs the processor to act on an edit
// has to render before it reads a result.
class ProductSequencerPage : public producttest::ProductControllerTest, protected producttest::HostBlocks
{
protected:
    void SetUp() override
    {
        ProductControllerTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // asked for here. Without this check OpenEditor would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(OpenEditor(), nullptr);
        mController->SetGuiVisible(true);
    }

    // The left channel's RMS over blocks rendered as a host renders them.
    double Render(int blocks) { return testkit::Rms(RenderBlocks(*mController, mHandler.mEdits, blocks)); }
    // The value goes to two places: the controller, so that Value reads it at once, and mChanges,
    // at offset 0. Values are normalized, so a caller divides a position by the last position
    // itself.
    void HostSets(const std::string& name, double value)
    {
        const ParamId id = Id(name);
        mController->setParamNormalized(id, value);
        mChanges.Add(id, 0, value);
    }
    ParamId Id(const std::string& name)
    {
        // The lookup is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value. An unknown name marks the test failed, yet the caller goes on with
        // kNoParamId.
        const ParamId id = mController->IdOf(name);
        EXPECT_NE(id, WrapperLib::kNoParamId) << name;
        return id;
    }
    double Value(const std::string& name) { return mController->getParamNormalized(Id(name)); }
    JuceVelmoraLib::DeclarativeUI::SmartComponent* Find(const std::string& title)
    {
        // A title that is not found fails the test with the builder's last error and still returns
        // null, so a caller must check the pointer before using it.
        auto* component = mBuilder->FindComponent(title);
        EXPECT_NE(component, nullptr) << title << ": " << mBuilder->GetLastError();
        return component;
    }
    void ClickOn(const std::string& title)
    {
        auto* component = Find(title);
        // This leaves only ClickOn. The test is marked failed, but its body runs on with the next
        // statement.
        ASSERT_NE(component, nullptr);
        // The hover is forced for the length of the click only and taken back afterwards, so no
        // component stays hovered when the next one is clicked.
        component->SetForcedHover(true);
        testkit::gui::Click(*component, {4.0f, 4.0f});
        component->SetForcedHover(false);
    }
    // Gestures and edits of one parameter since the given counts of begins, ends and edits.
    struct Marks
    {
        // These are positions in the handler's growing lists, not copies of them. They stay
        // meaningful only as long as nothing shortens the lists after Mark.
        size_t begins, ends, edits;
    };
    Marks Mark() const { return {mHandler.mBegins.size(), mHandler.mEnds.size(), mHandler.mEdits.size()}; }
    // Only the given parameter is counted, so a gesture that some other parameter makes in the
    // same span goes unnoticed here.
    int Count(const std::vector<Vst::ParamID>& list, size_t from, ParamId id) const
    {
        return static_cast<int>(std::count(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), id));
    }
    // The values keep the order in which they were made, so a test can compare a whole press and
    // release, such as 1.0 followed by 0.0.
    std::vector<double> EditsOf(const Marks& m, ParamId id) const
    {
        std::vector<double> values;
        for (size_t i = m.edits; i < mHandler.mEdits.size(); ++i)
            if (mHandler.mEdits[i].id == id)
                values.push_back(mHandler.mEdits[i].value);
        return values;
    }
    bool Visible(const std::string& title)
    {
        auto* component = Find(title);
        // isVisible is the component's own flag and ignores its parents: a section can count as
        // visible while the page around it is hidden. A wrong title cannot slip through an
        // EXPECT_FALSE, because Find has already recorded a failure.
        return component != nullptr && component->isVisible();
    }
};
} // namespace

TEST_F(ProductSequencerPage, TheTabsSwitchPagesAndThePlayPageKeepsTheLowerPageItWasLeftWith)
{
    EXPECT_TRUE(Visible("PlayPage"));
    EXPECT_FALSE(Visible("SequencerPage"));
    // Choosing a lower page by hand before leaving gives the round trip something to lose. The
    // checks at the end want this section back and the two others still hidden.
    ClickOn("FX2PageTab");
    ASSERT_TRUE(Visible("FX2Section"));

    ClickOn("SequencerPageTab");
    EXPECT_TRUE(Visible("SequencerPage"));
    EXPECT_FALSE(Visible("PlayPage"));

    ClickOn("PlayPageTab");
    EXPECT_TRUE(Visible("PlayPage"));
    EXPECT_FALSE(Visible("SequencerPage"));
    EXPECT_TRUE(Visible("FX2Section")) << "the lower page left open comes back";
    EXPECT_FALSE(Visible("DriveSection"));
    EXPECT_FALSE(Visible("FX1Section"));
}

TEST_F(ProductSequencerPage, EachSwitchMovesItsParameterInOneGesture)
{
    ClickOn("SequencerPageTab");
    struct Case
    {
        const char* title;
        const char* param;
        double value;
    };
    // The order of the rows matters. The arpeggiator row sets the play mode to 1.0, so the
    // sequencer row after it has a real change to 0.0 to make. The rows starting with Sub come
    // last because the loop goes to the play page for them and nothing leads back to the sequencer
    // page.
    const Case cases[] = {
        {"SeqModeArpeggiator", "Sequencer_PlayMode", 1.0},
        {"SeqModeSequencer", "Sequencer_PlayMode", 0.0},
        {"SeqPageOn", "Sequencer_OnOff", 1.0},
        {"SeqForceAccent", "Sequencer_ForceAccent", 1.0},
        {"SeqForceSlide", "Sequencer_ForceSlide", 1.0},
        {"SeqForceVibrato", "Sequencer_ForceVibrato", 1.0},
        {"SeqPolymetryOn", "Sequencer_PolyMetryOn", 1.0},
        {"SeqStep3Vibrato", "Sequencer_ArpSeq_Vibrato3", 1.0},
        {"SeqGenerate", "Sequencer_ArpSeq_Generate", 1.0},
        {"SeqRandomizeSlides", "Sequencer_ArpSeq_RandomizeSlide", 1.0},
        {"SubInvert", "Osc303_SubOsc_InvertSinus", 1.0},
        {"SubPhase", "Osc303_SubOsc_OffsetRmpSqr", 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        if (std::string(c.title).rfind("Sub", 0) == 0)
            ClickOn("PlayPageTab");
        const ParamId id = Id(c.param);
        // The mark is taken after the tab click, so whatever that click caused is left out of the
        // counts.
        const Marks m = Mark();
        ClickOn(c.title);
        EXPECT_EQ(Count(mHandler.mBegins, m.begins, id), 1);
        EXPECT_EQ(Count(mHandler.mEnds, m.ends, id), 1);
        const auto edits = EditsOf(m, id);
        // The count is checked fatally because front() on an empty vector is undefined. The value
        // is then checked twice: as the edit the host received and as what the controller now
        // holds.
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_NEAR(edits.front(), c.value, 1e-6);
        EXPECT_NEAR(Value(c.param), c.value, 1e-6);
    }
}

TEST_F(ProductSequencerPage, AChoicePickedInAMenuIsOneGestureOfItsItem)
{
    struct Case
    {
        const char* title;
        const char* param;
        const char* item;
        double value;
    };
    // Each value is the item's position counted from zero, divided by the last position. A length
    // of 12 is position 11 of 0 to 15, so 11/15, about 0.733; "1/8" is position 3 of 0 to 5, so
    // 0.6.
    const Case cases[] = {
        {"SeqRateType", "Sequencer_RateControlType", "Free", 0.0},
        {"SeqStepRate", "Sequencer_RateSynced", "1/8", 3.0 / 5.0},
        {"SeqArpMode", "Sequencer_ArpSeq_ArpMode", "Up", 2.0 / 6.0},
        {"SeqLaneSlideLength", "Sequencer_PolyMetrySeqLengthSlide", "12", 11.0 / 15.0},
        {"SubWaveform", "Osc303_SubOsc_Waveform", "Square", 1.0},
        {"SubOctave", "Osc303_SubOsc_Octave", "-1", 0.5},
    };
    testkit::gui::ScriptedModalRunner runner;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // The tab is chosen anew for each row, so these rows can stand in any order.
        ClickOn(std::string(c.title).rfind("Sub", 0) == 0 ? "PlayPageTab" : "SequencerPageTab");
        auto* box = Find(c.title);
        ASSERT_NE(box, nullptr);
        // The runner keeps the menus of earlier rows. Without this count, a box that opened
        // nothing would be tested against the previous row's menu, since back() would still return
        // one.
        const size_t menus = runner.mMenus.size();
        testkit::gui::MouseDown(*box, {5.0f, 5.0f});
        testkit::gui::MouseUp(*box, {5.0f, 5.0f});
        ASSERT_GT(runner.mMenus.size(), menus) << "the menu opens";
        const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
        const auto item = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.mText == c.item; });
        ASSERT_NE(item, items.end());
        const ParamId id = Id(c.param);
        // Marking after the menu is open and before it is answered ties the gesture to the choice
        // itself, not to the press that opened the menu.
        const Marks m = Mark();
        runner.AnswerMenu(item->mId);
        EXPECT_EQ(Count(mHandler.mBegins, m.begins, id), 1);
        EXPECT_EQ(Count(mHandler.mEnds, m.ends, id), 1);
        EXPECT_NEAR(Value(c.param), c.value, 1e-4);
    }
}

TEST_F(ProductSequencerPage, TheMorePanelOpensOverTheMiddleRowAndEachOfItsControlsMovesItsParameterInOneGesture)
{
    ClickOn("SequencerPageTab");
    EXPECT_FALSE(Visible("SeqMorePanel"));
    // The panel stays open for all the controls below. They are reached without another tab click,
    // so a new case belongs before the click on SeqMoreClose.
    ClickOn("SeqMoreOpen");
    ASSERT_TRUE(Visible("SeqMorePanel"));

    // The switches: one click, one gesture, one edit to the other state.
    struct Switch
    {
        const char* title;
        const char* param;
    };
    for (const Switch& c : {Switch {"SeqHold", "Sequencer_ArpSeq_Hold"},
                            Switch {"SeqRepeatedKeys", "Sequencer_ArpSeq_AllowDuplicatedNotes"}})
    {
        SCOPED_TRACE(c.title);
        const ParamId id = Id(c.param);
        // The starting state is read, not assumed: a switch at 0 must send 1, and one at 1 must
        // send 0.
        const double before = Value(c.param);
        const Marks m = Mark();
        ClickOn(c.title);
        EXPECT_EQ(Count(mHandler.mBegins, m.begins, id), 1);
        EXPECT_EQ(Count(mHandler.mEnds, m.ends, id), 1);
        const auto edits = EditsOf(m, id);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_NEAR(edits.front(), 1.0 - before, 1e-6);
    }

    // The menus: the item picked is the value, in one gesture.
    struct Choice
    {
        const char* title;
        const char* param;
        const char* item;
        double value;
    };
    // Positions over the last position again: "Minor Pentatonic" is 11 of 0 to 24, about 0.458,
    // and "User" is the last, so 1.0. A divider of "2" is position 1 of 0 to 15, and "16" is
    // position 15, so 1.0.
    const Choice choices[] = {
        {"SeqScale", "Sequencer_ArpSeq_PitchScale", "Minor Pentatonic", 11.0 / 24.0},
        {"SeqScale", "Sequencer_ArpSeq_PitchScale", "User", 1.0},
        {"SeqRealign", "Sequencer_ArpSeq_Realign", "Off", 0.0},
        {"SeqRealign", "Sequencer_ArpSeq_Realign", "32", 2.0 / 16.0},
        {"SeqDivider1", "Sequencer_ArpSeq_ClockDivider1", "2", 1.0 / 15.0},
        {"SeqDivider8", "Sequencer_ArpSeq_ClockDivider8", "16", 1.0},
    };
    testkit::gui::ScriptedModalRunner runner;
    for (const Choice& c : choices)
    {
        SCOPED_TRACE(std::string(c.title) + " " + c.item);
        auto* box = Find(c.title);
        ASSERT_NE(box, nullptr);
        const size_t menus = runner.mMenus.size();
        testkit::gui::MouseDown(*box, {5.0f, 5.0f});
        testkit::gui::MouseUp(*box, {5.0f, 5.0f});
        ASSERT_GT(runner.mMenus.size(), menus) << "the menu opens";
        const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
        const auto item = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.mText == c.item; });
        ASSERT_NE(item, items.end());
        const ParamId id = Id(c.param);
        const Marks m = Mark();
        runner.AnswerMenu(item->mId);
        EXPECT_EQ(Count(mHandler.mBegins, m.begins, id), 1);
        EXPECT_EQ(Count(mHandler.mEnds, m.ends, id), 1);
        EXPECT_NEAR(Value(c.param), c.value, 1e-4);
    }

    // A note of the user scale: one click writes the scale with C and that note.
    {
        const ParamId scale = Id("Sequencer_ArpSeq_UserScale");
        const Marks m = Mark();
        ClickOn("SeqUserScale_D");
        EXPECT_EQ(Count(mHandler.mBegins, m.begins, scale), 1);
        EXPECT_EQ(Count(mHandler.mEnds, m.ends, scale), 1);
        // The scale is a mask of twelve bits, one per semitone, and 4095 is all of them set. C is
        // bit 0 and D is bit 2, so the two together are 1 + 4 = 5.
        EXPECT_NEAR(Value("Sequencer_ArpSeq_UserScale"), 5.0 / 4095.0, 1e-6);
    }

    // The knob: a drag down is one gesture that lowers the share of the key's velocity.
    auto* knob = Find("SeqKeyVelocity");
    ASSERT_NE(knob, nullptr);
    const ParamId velocity = Id("Sequencer_ArpSeq_VelocityAmount");
    const Marks m = Mark();
    const auto centre = knob->getLocalBounds().getCentre().toFloat();
    // The drag is sent in eight moves and may make many edits, so only the begin, the end and the
    // final value are checked. The 400 pixels are meant to bring the knob close to its bottom.
    testkit::gui::Drag(*knob, centre, centre.translated(0.0f, 400.0f), 8);
    EXPECT_EQ(Count(mHandler.mBegins, m.begins, velocity), 1);
    EXPECT_EQ(Count(mHandler.mEnds, m.ends, velocity), 1);
    EXPECT_LT(Value("Sequencer_ArpSeq_VelocityAmount"), 0.1);

    ClickOn("SeqMoreClose");
    EXPECT_FALSE(Visible("SeqMorePanel"));
    EXPECT_TRUE(Visible("SeqPolymetrySection")) << "the middle row is back";
    ClickOn("SeqMoreOpen");
    EXPECT_TRUE(Visible("SeqMorePanel"));
    ClickOn("SeqMoreOpen");
    EXPECT_FALSE(Visible("SeqMorePanel")) << "the button closes it again";
}

// Values the sequencer sets itself or only reports are kept from hosts' automation lists, yet keep their place.
TEST_F(ProductSequencerPage, ValuesTheSequencerSetsItselfAreNotOfferedForAutomation)
{
    // The flags the host reads for a parameter; -1, and a failure, when the host does not list it.
    const auto flagsOf = [this](const char* name) {
        const auto id = static_cast<Vst::ParamID>(Id(name));
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) == kResultOk && info.id == id)
                return info.flags;
        }
        ADD_FAILURE() << "the host does not list it";
        // In -1 every bit is set, so the check for kCanAutomate in the second loop below would
        // pass on it. The recorded failure is what catches a parameter the host does not list. The
        // explicit int32 matches the type of info.flags, as both returns of the lambda must agree.
        return int32 {-1};
    };
    for (const char* name :
         {"Sequencer_ArpSeq_MidiSync", "Sequencer_ArpSeq_RateSynced", "Sequencer_ArpSeq_ArpSeqMode",
          "Sequencer_ArpSeq_PolyRhythm", "Sequencer_ArpSeq_SeqLength1", "Sequencer_ArpSeq_GateStartOut",
          "Sequencer_PolyMetrySeqLengthState", "Sequencer_OutputPitch", "Sequencer_Vibrato_Waveform"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(flagsOf(name) & Vst::ParameterInfo::kCanAutomate, 0);
    }
    // The counterpart to the loop above: if the flag were dropped from every parameter, that loop
    // would pass and this one would fail.
    for (const char* name : {"Sequencer_RateSynced", "Sequencer_ArpSeq_Hold", "Sequencer_ArpSeq_ClockDivider4"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(flagsOf(name) & Vst::ParameterInfo::kCanAutomate, 0);
    }
}

TEST_F(ProductSequencerPage, ThePatternToolsActOnAPressAndTheHostSeesThePatternTheyMade)
{
    // A four-step loop holding the notes 1, 2, 3, 4 (of thirteen items 0 to 12).
    HostSets("Sequencer_SeqLength", 3.0 / 63.0);
    for (int s = 1; s <= 4; ++s)
        HostSets("Sequencer_ArpSeq_Pitch" + std::to_string(s), s / 12.0);
    // The loop length and the pitches are rendered first, so that the tools find this pattern when
    // they are pressed.
    Render(2);
    ClickOn("SequencerPageTab");
    const auto press = [&](const std::string& title) {
        auto* tool = Find(title);
        ASSERT_NE(tool, nullptr);
        tool->SetForcedHover(true);
        testkit::gui::MouseDown(*tool, {4.0f, 4.0f});
        // Blocks are rendered while the button is still down, so the 1.0 of the press is processed
        // before the release sends 0.0. ClickOn renders nothing between the two, which is why the
        // tools have their own helper. The blocks after the release leave time for the new pattern
        // to be reported back before it is read.
        Render(2);
        testkit::gui::MouseUp(*tool, {4.0f, 4.0f});
        tool->SetForcedHover(false);
        Render(3);
    };
    const auto pitches = [&] {
        std::vector<int> notes;
        for (int s = 1; s <= 4; ++s)
            notes.push_back(static_cast<int>(std::lround(Value("Sequencer_ArpSeq_Pitch" + std::to_string(s)) * 12.0)));
        return notes;
    };

    const Marks m = Mark();
    press("SeqRotateForward");
    EXPECT_EQ(EditsOf(m, Id("Sequencer_RotateForward")), (std::vector<double> {1.0, 0.0}));
    EXPECT_EQ(pitches(), (std::vector<int> {4, 1, 2, 3}));
    press("SeqRotateBackward");
    press("SeqRotateBackward");
    // Two turns back from 4, 1, 2, 3 pass through 1, 2, 3, 4 and end one step beyond the start, so
    // a backward tool that did nothing, or worked only once, would show.
    EXPECT_EQ(pitches(), (std::vector<int> {2, 3, 4, 1}));

    press("SeqDuplicate");
    EXPECT_NEAR(Value("Sequencer_SeqLength"), 7.0 / 63.0, 1e-4) << "the loop doubles to eight steps";
    // Step 5 is the first step of the copied half, so it must hold what step 1 holds after the
    // rotations, the note 2.
    EXPECT_EQ(static_cast<int>(std::lround(Value("Sequencer_ArpSeq_Pitch5") * 12.0)), 2);

    press("SeqClear");
    // All eight steps are checked, so the half added by the duplication must be cleared too.
    for (int s = 1; s <= 8; ++s)
        EXPECT_LT(Value("Sequencer_ArpSeq_State" + std::to_string(s)), 0.5) << "step " << s;
}

TEST_F(ProductSequencerPage, TheSubOscillatorsLevelRaisedIsHeard)
{
    // The sine at the played pitch (two octaves below it the voice's filter leaves little of it).
    HostSets("Sequencer_OnOff", 0.0);
    HostSets("Osc303_SubOsc_Octave", 1.0);
    // The same note played afresh each time, measured over the same blocks after its start.
    const auto note = [this] {
        // Only the first sixteen blocks are measured. The thirty after the note's end are rendered
        // and thrown away, so that the first note has faded before the second is measured.
        mEvents.AddNote(true, 45, 0.8f, 0);
        const double rms = Render(16);
        mEvents.AddNote(false, 45, 0.0f, 0);
        Render(30);
        return rms;
    };
    Render(2);
    const double without = note();

    auto* level = Find("SubLevel");
    ASSERT_NE(level, nullptr);
    const ParamId id = Id("Osc303_SubOsc_Volume");
    const Marks m = Mark();
    const auto centre = level->getLocalBounds().getCentre().toFloat();
    // Up is negative y, so this raises the level. The knob's edit reaches the processor through
    // the blocks rendered before the second note.
    testkit::gui::Drag(*level, centre, centre.translated(0.0f, -400.0f), 8);
    EXPECT_EQ(Count(mHandler.mBegins, m.begins, id), 1);
    EXPECT_EQ(Count(mHandler.mEnds, m.ends, id), 1);
    EXPECT_GT(Value("Osc303_SubOsc_Volume"), 0.9);
    Render(2);
    const double with = note();
    // The factor asks for a clear difference: if the note alone measured 0.100, the one with the
    // sub-oscillator would have to exceed 0.115.
    EXPECT_GT(with, 1.15 * without) << "without the sub " << without << ", with it " << with;
}

TEST_F(ProductSequencerPage, AfterAClearTheArpeggiatorAndTheStepsSwitchedOnAgainSound)
{
    HostSets("Sequencer_OnOff", 1.0);
    Render(2);
    mEvents.AddNote(true, 45, 0.8f, 0);
    // Hearing the pattern first gives the silence below its meaning; otherwise a voice that never
    // sounded would pass. The key stays held through the clear.
    ASSERT_GT(Render(30), 1e-3) << "the pattern plays";
    ClickOn("SequencerPageTab");
    auto* clear = Find("SeqClear");
    ASSERT_NE(clear, nullptr);
    clear->SetForcedHover(true);
    testkit::gui::MouseDown(*clear, {4.0f, 4.0f});
    Render(2);
    testkit::gui::MouseUp(*clear, {4.0f, 4.0f});
    clear->SetForcedHover(false);
    // These blocks are not measured, so what still rings from the last step does not count against
    // the much lower limit for silence.
    Render(4);
    EXPECT_LT(Render(30), 1e-5) << "a cleared pattern is silent";

    ClickOn("SeqModeArpeggiator");
    Render(2);
    mEvents.AddNote(false, 45, 0.0f, 0);
    // The block between the release and the new press keeps them apart, so the key is seen to go
    // up before it is played again in the new mode.
    Render(1);
    mEvents.AddNote(true, 45, 0.8f, 0);
    EXPECT_GT(Render(30), 1e-3) << "the arpeggiator plays the held key";

    ClickOn("SeqModeSequencer");
    // The clear switched the steps off, and choosing the sequencer again is not relied on to bring
    // them back, so the host sets all sixteen before the key is struck again.
    for (int s = 1; s <= 16; ++s)
        HostSets("Sequencer_ArpSeq_State" + std::to_string(s), 1.0);
    Render(2);
    mEvents.AddNote(false, 45, 0.0f, 0);
    Render(1);
    mEvents.AddNote(true, 45, 0.8f, 0);
    EXPECT_GT(Render(30), 1e-3) << "the steps switched on again play";
}
