// The product's editor over the real controller, used as a player uses it: the step roll shows the pattern the
// host holds and a click edits the one step it hits inside one gesture; the message bar names the hovered
// control and shows its value with its unit, and the bubble beside a hovered knob its value in a readable text;
// a double click puts a knob back to its default and the wheel moves it; an effect picked in a slot is heard once
// the chain is on.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/HostingTestRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "zorvek3/src/controller/widgets/Zorvek3PianoRoll.h"

#include "jucevelmoralib/src/widgets/MessageManager.h"

#include "testkit/LogCapture.h"
#include "testkit/SignalAnalysis.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace Steinberg;
using WrapperLib::ParamId;

namespace
{
// The host's side of the edits in the order they came: 'b' begin, 'e' edit, 'n' end.
class OrderedHandler : public ctltest::RecordingHandler
{
public:
    struct Event
    {
        char kind;
        Vst::ParamID id;
        double value;
    };
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override
    {
        mEvents.push_back({'b', id, 0.0});
        return RecordingHandler::beginEdit(id);
    }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        mEvents.push_back({'e', id, value});
        return RecordingHandler::performEdit(id, value);
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override
    {
        mEvents.push_back({'n', id, 0.0});
        return RecordingHandler::endEdit(id);
    }

    // The ids that were edited, each once.
    std::vector<Vst::ParamID> EditedIds() const
    {
        std::vector<Vst::ParamID> ids;
        for (const Event& e : mEvents)
            if (e.kind == 'e' && std::find(ids.begin(), ids.end(), e.id) == ids.end())
                ids.push_back(e.id);
        return ids;
    }
    // Every edit of the id lies inside one begin and end of it, and there is exactly one of each.
    ::testing::AssertionResult InOneGesture(Vst::ParamID id) const
    {
        int depth = 0;
        int begins = 0;
        int ends = 0;
        int edits = 0;
        for (const Event& e : mEvents)
        {
            if (e.id != id)
                continue;
            if (e.kind == 'b')
                ++depth, ++begins;
            else if (e.kind == 'n')
                --depth, ++ends;
            else if (++edits, depth != 1)
                return ::testing::AssertionFailure() << "an edit of " << id << " outside its gesture";
        }
        if (begins != 1 || ends != 1 || edits == 0)
            return ::testing::AssertionFailure()
                   << id << ": " << begins << " begins, " << ends << " ends, " << edits << " edits";
        return ::testing::AssertionSuccess();
    }

    std::vector<Event> mEvents;
};

class ProductPlaying : public producttest::ProductControllerTest, protected producttest::HostBlocks
{
protected:
    void SetUp() override
    {
        ProductControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        mController->setComponentHandler(&mLog);
    }

    std::vector<float> Render(int blocks) { return RenderBlocks(*mController, mLog.mEdits, blocks); }
    void HostSets(const std::string& name, double value)
    {
        const ParamId id = Id(name);
        mController->setParamNormalized(id, value);
        mChanges.Add(id, 0, value);
    }
    ParamId Id(const std::string& name)
    {
        const ParamId id = mController->IdOf(name);
        EXPECT_NE(id, WrapperLib::kNoParamId) << name;
        return id;
    }
    double Value(const std::string& name) { return mController->getParamNormalized(Id(name)); }
    JuceVelmoraLib::DeclarativeUI::SmartComponent* Find(const std::string& title)
    {
        auto* component = mBuilder->FindComponent(title);
        EXPECT_NE(component, nullptr) << title << ": " << mBuilder->GetLastError();
        return component;
    }
    bool Open()
    {
        if (OpenEditor() == nullptr)
            return false;
        mController->SetGuiVisible(true);
        return true;
    }
    // The message bar's text line.
    std::string Bar() { return Find("Toolbar_bottom_Description")->GetText(); }

    OrderedHandler mLog;
};

// The notes of the test pattern: step s (from 0) at pitch (5 s + 2) mod 12, as presets store a step's note
// (one of the thirteen items 0 to 12 semitones: index / 12).
int PitchOf(int step)
{
    return (5 * step + 2) % 12;
}
double StoredPitch(int step)
{
    return PitchOf(step) / 12.0;
}

// The semitone the host's value holds: its item of thirteen.
int PitchIndex(double value)
{
    return std::min(12, static_cast<int>(std::floor(value * 13.0)));
}

// The rows of the step's column that hold a note.
std::vector<int> NoteRows(const Zorvek3::Zorvek3PianoRoll& roll, int step)
{
    std::vector<int> rows;
    for (int r = 0; r < 12; ++r)
        if (roll.GetStateGrid().Get(r, step) > 0.0f)
            rows.push_back(r);
    return rows;
}
} // namespace

TEST_F(ProductPlaying, TheRollShowsThePatternTheHostHoldsAndFollowsItsChanges)
{
    // A restored state: the host holds the pattern before the editor opens.
    for (int s = 0; s < 16; ++s)
        HostSets("Sequencer_ArpSeq_Pitch" + std::to_string(s + 1), StoredPitch(s));
    Render(2);
    ASSERT_TRUE(Open());
    auto* roll = dynamic_cast<Zorvek3::Zorvek3PianoRoll*>(Find("StepRoll"));
    ASSERT_NE(roll, nullptr);
    // Each step's note on the row of the pitch the host reads.
    for (int s = 0; s < 16; ++s)
    {
        const int pitch = PitchIndex(Value("Sequencer_ArpSeq_Pitch" + std::to_string(s + 1)));
        EXPECT_EQ(NoteRows(*roll, s), std::vector<int> {11 - pitch}) << "step " << s + 1;
        EXPECT_EQ(pitch, PitchOf(s)) << "step " << s + 1 << " keeps its note";
    }
    // A host change while the editor is open.
    HostSets("Sequencer_ArpSeq_Pitch5", 7.0 / 12.0);
    Render(2);
    EXPECT_EQ(NoteRows(*roll, 4), std::vector<int> {11 - PitchIndex(Value("Sequencer_ArpSeq_Pitch5"))});
    EXPECT_NE(NoteRows(*roll, 4), std::vector<int> {11});
    EXPECT_TRUE(mLog.mEvents.empty()) << "showing the pattern edits nothing";
}

TEST_F(ProductPlaying, AClickOnAnEmptyCellEditsOnlyTheStepItHitsInOneGesture)
{
    for (int s = 0; s < 16; ++s)
        HostSets("Sequencer_ArpSeq_Pitch" + std::to_string(s + 1), StoredPitch(s));
    HostSets("Sequencer_ArpSeq_State8", 0.0);
    Render(2);
    const double length = Value("Sequencer_SeqLength");
    ASSERT_TRUE(Open());
    auto* roll = dynamic_cast<Zorvek3::Zorvek3PianoRoll*>(Find("StepRoll"));
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(NoteRows(*roll, 7).empty());

    // Step 8, nine semitones above the key.
    const float column = static_cast<float>(roll->getWidth()) / 16.0f;
    const float row = static_cast<float>(roll->getHeight()) / 12.0f;
    const juce::Point<float> at {column * 7.5f, row * (11.0f - 9.0f + 0.5f)};
    std::vector<double> before;
    for (int s = 0; s < 16; ++s)
        before.push_back(Value("Sequencer_ArpSeq_Pitch" + std::to_string(s + 1)));
    testkit::LogCapture log("gui error\n");
    testkit::gui::MouseMove(*roll, at);
    testkit::gui::Click(*roll, at);
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.category << ": " << line.message;

    const ParamId pitch = Id("Sequencer_ArpSeq_Pitch8");
    const ParamId state = Id("Sequencer_ArpSeq_State8");
    std::vector<Vst::ParamID> edited = mLog.EditedIds();
    std::sort(edited.begin(), edited.end());
    std::vector<Vst::ParamID> expected {pitch, state};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(edited, expected);
    EXPECT_TRUE(mLog.InOneGesture(pitch));
    EXPECT_TRUE(mLog.InOneGesture(state));
    EXPECT_EQ(PitchIndex(Value("Sequencer_ArpSeq_Pitch8")), 9);
    EXPECT_NEAR(Value("Sequencer_ArpSeq_State8"), 1.0, 1e-6);
    for (int s = 0; s < 16; ++s)
        if (s != 7)
        {
            EXPECT_EQ(Value("Sequencer_ArpSeq_Pitch" + std::to_string(s + 1)), before[static_cast<size_t>(s)]) << s + 1;
        }
    EXPECT_NEAR(Value("Sequencer_SeqLength"), length, 1e-6) << "the pattern keeps its length";
    EXPECT_EQ(NoteRows(*roll, 7), std::vector<int> {2});
    Render(2);
}

TEST_F(ProductPlaying, TheMessageBarNamesTheHoveredControlAndShowsItsValueWithItsUnit)
{
    Render(2);
    ASSERT_TRUE(Open());
    struct Case
    {
        const char* title;
        const char* param;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"Tuning", "Osc303_Coarse", 19.0 / 24.0, "Tuning: 7 st"},
        {"DriveMix", "Distortion_DryWet", 0.25, "Drive Mix: 25 %"},
        {"Swing", "Sequencer_ArpSeq_Swing", 0.4, "Swing: 60 %"},
        {"Volume", "MasterVolume", 60.0 / 70.0, "Volume: -10.0 dB"},
        {"Step3Octave", "Sequencer_ArpSeq_Octave3", 1.0, "Step 3 Octave: +2"},
    };
    for (const Case& c : cases)
    {
        HostSets(c.param, c.value);
        Render(1);
        auto* control = Find(c.title);
        ASSERT_NE(control, nullptr);
        const juce::Point<float> centre = control->getLocalBounds().getCentre().toFloat();
        testkit::gui::MouseEnter(*control, centre);
        testkit::gui::MouseMove(*control, centre);
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return Bar() == c.shown; }, 2000)) << Bar();
        testkit::gui::MouseExit(*control, centre);
    }
    // Dragging shows the value as it moves.
    auto* tuning = Find("Tuning");
    const juce::Point<float> centre = tuning->getLocalBounds().getCentre().toFloat();
    testkit::gui::MouseEnter(*tuning, centre);
    testkit::gui::Drag(*tuning, centre, centre.translated(0.0f, 200.0f), 8);
    auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(tuning);
    ASSERT_NE(view, nullptr);
    const std::string value = view->GetParamController(-1).GetValueText();
    EXPECT_NE(value, "7 st") << "the drag moved the knob";
    const std::string shown = "Tuning: " + value;
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return Bar() == shown; }, 2000)) << Bar() << " / " << shown;
}

TEST_F(ProductPlaying, TheBubbleBesideAHoveredKnobShowsItsValueInAReadableText)
{
    Render(2);
    ASSERT_TRUE(Open());
    auto* bar = dynamic_cast<JuceVelmoraLib::MessageManager*>(Find(JuceVelmoraLib::MessageManager::kName));
    ASSERT_NE(bar, nullptr);
    auto* knob = Find("Resonance");
    ASSERT_NE(knob, nullptr);
    auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(knob);
    ASSERT_NE(view, nullptr);
    const std::string value = view->GetParamController(-1).GetValueText();
    ASSERT_FALSE(value.empty());
    const juce::Point<float> centre = knob->getLocalBounds().getCentre().toFloat();
    testkit::gui::MouseEnter(*knob, centre);
    testkit::gui::MouseMove(*knob, centre);
    JuceVelmoraLib::TooltipComponent& bubble = bar->GetPopup();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return bubble.isVisible() && bubble.GetShownText() == value; }, 2000))
        << bubble.GetShownText();
    EXPECT_GE(bubble.TextElement().GetFont().getHeight(), 10.0f) << "a text large enough to read at 100 %";

    // Painted, the bubble's body holds the text's pixels, far from its fill.
    const juce::Image shot = bubble.createComponentSnapshot(bubble.getLocalBounds(), true, 1.0f);
    const juce::Colour fill = bubble.mBackgroundColour;
    int ink = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const juce::Colour pixel = shot.getPixelAt(x, y);
            if (pixel.getAlpha() == 255 && pixel.getPerceivedBrightness() - fill.getPerceivedBrightness() > 0.5f)
                ++ink;
        }
    EXPECT_GT(ink, 10 * static_cast<int>(value.size()))
        << "no text drawn in the " << shot.getWidth() << "x" << shot.getHeight() << " bubble";
    testkit::gui::MouseExit(*knob, centre);
}

TEST_F(ProductPlaying, ADoubleClickPutsAKnobBackToItsDefaultInOneGestureAndTheWheelMovesIt)
{
    Render(2);
    ASSERT_TRUE(Open());
    struct Case
    {
        const char* title;
        const char* param;
        // A knob of fine steps moves at the first wheel notch; one of a few coarse steps takes a few.
        bool fine;
    };
    for (const Case& c :
         {Case {"Cutoff", "FilterEnv303_Cutoff", true}, Case {"Tuning", "Osc303_Coarse", false},
          Case {"DriveMix", "Distortion_DryWet", true}, Case {"Step5Octave", "Sequencer_ArpSeq_Octave5", false},
          Case {"SubLevel", "Osc303_SubOsc_Volume", true}, Case {"SeqFreeRate", "Sequencer_RateUnsynced", true},
          Case {"SeqAccentVelocity", "Sequencer_ExtMidiAccentVelocityThreshold", true}})
    {
        auto* control = Find(c.title);
        ASSERT_NE(control, nullptr);
        auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(control);
        ASSERT_NE(view, nullptr);
        const double def = view->GetParamController(-1).GetDefaultValue();
        const double moved = def > 0.5 ? 0.1 : 0.9;
        HostSets(c.param, moved);
        Render(1);
        mLog.mEvents.clear();
        const juce::Point<float> centre = control->getLocalBounds().getCentre().toFloat();
        testkit::gui::MouseEnter(*control, centre);
        testkit::gui::DoubleClick(*control, centre);
        EXPECT_NEAR(Value(c.param), def, 1e-4) << c.title;
        // The reset is one edit inside its own gesture; the two clicks before it edit nothing.
        const ParamId id = Id(c.param);
        int resets = 0;
        int depth = 0;
        for (const auto& e : mLog.mEvents)
            if (e.id == id)
            {
                depth += e.kind == 'b' ? 1 : e.kind == 'n' ? -1 : 0;
                if (e.kind == 'e' && std::fabs(e.value - def) < 1e-4)
                {
                    ++resets;
                    EXPECT_EQ(depth, 1) << c.title << ": the reset lies inside a gesture";
                }
            }
        EXPECT_GE(resets, 1) << c.title;
        EXPECT_EQ(depth, 0) << c.title;

        // The wheel: it moves the value up and then down.
        mLog.mEvents.clear();
        testkit::gui::MouseExit(*control, centre);
        testkit::gui::MouseEnter(*control, centre);
        if (c.fine)
        {
            const double before = Value(c.param);
            testkit::gui::Wheel(*control, centre, def > 0.9 ? -0.25f : 0.25f);
            EXPECT_NE(Value(c.param), before) << c.title << ": the first wheel step moves the knob";
            HostSets(c.param, def);
            Render(1);
            testkit::gui::MouseExit(*control, centre);
            testkit::gui::MouseEnter(*control, centre);
        }
        for (int k = 0; k < 4; ++k)
            testkit::gui::Wheel(*control, centre, 0.25f);
        const double up = Value(c.param);
        EXPECT_GT(up, def) << c.title;
        for (int k = 0; k < 6; ++k)
            testkit::gui::Wheel(*control, centre, -0.25f);
        EXPECT_LT(Value(c.param), up) << c.title;
        EXPECT_FALSE(mLog.mEvents.empty());
        int open = 0;
        for (const auto& e : mLog.mEvents)
        {
            open += e.kind == 'b' ? 1 : e.kind == 'n' ? -1 : 0;
            if (e.kind == 'e')
            {
                EXPECT_EQ(open, 1) << c.title << ": a wheel step inside its gesture";
            }
        }
        EXPECT_EQ(open, 0) << c.title;
        testkit::gui::MouseExit(*control, centre);
    }
}

namespace
{
// A key held for half a second, then the release and what rings after it (the energy of the last quarter second).
double TailAfterNote(const std::function<std::vector<float>(int)>& render, ctltest::FixedEventList& events)
{
    events.AddNote(true, 45, 0.8f, 0);
    render(43);
    events.AddNote(false, 45, 0.0f, 0);
    render(10);
    const std::vector<float> tail = render(22);
    return testkit::Rms(tail);
}
} // namespace

TEST_F(ProductPlaying, AnEffectPickedInASlotIsHeardOnceTheChainIsOn)
{
    HostSets("Sequencer_OnOff", 0.0);
    Render(4);
    ASSERT_TRUE(Open());
    const auto render = [this](int blocks) { return Render(blocks); };
    const double dry = TailAfterNote(render, mEvents);

    testkit::gui::ScriptedModalRunner runner;
    auto* tab = Find("FX1PageTab");
    ASSERT_NE(tab, nullptr);
    tab->SetForcedHover(true);
    testkit::gui::Click(*tab, {5.0f, 5.0f});
    tab->SetForcedHover(false);
    auto* type = Find("FX1 Type");
    ASSERT_NE(type, nullptr);
    testkit::gui::MouseDown(*type, {5.0f, 5.0f});
    testkit::gui::MouseUp(*type, {5.0f, 5.0f});
    ASSERT_FALSE(runner.mMenus.empty()) << "the type menu opens";
    const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    const auto reverb = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.mText == "Reverb"; });
    ASSERT_NE(reverb, items.end());
    runner.AnswerMenu(reverb->mId);
    Render(2);
    EXPECT_NEAR(Value("FX1_ModuleType"), 1.0 / 17.0, 1e-4);
    EXPECT_GT(Value("FX1_Dry_Wet"), 0.0) << "a picked effect gets a mix";
    EXPECT_NEAR(Value("FX_Enable"), 1.0, 1e-6) << "picking an effect switches the chain on";

    // The page's switch turns the chain off and on again.
    auto* chain = Find("FX1 ChainOn");
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->isVisible());
    chain->SetForcedHover(true);
    testkit::gui::Click(*chain, {5.0f, 5.0f});
    Render(2);
    EXPECT_NEAR(Value("FX_Enable"), 0.0, 1e-6);
    const double off = TailAfterNote(render, mEvents);
    testkit::gui::Click(*chain, {5.0f, 5.0f});
    chain->SetForcedHover(false);
    Render(2);
    EXPECT_NEAR(Value("FX_Enable"), 1.0, 1e-6);
    const double wet = TailAfterNote(render, mEvents);

    EXPECT_GT(wet, 4.0 * std::max(dry, 1e-5)) << "dry " << dry << ", with the reverb " << wet;
    EXPECT_LT(off, 2.0 * std::max(dry, 1e-5)) << "the chain off is dry: " << off;
}
