// Widgets bound through the plug-in's builder: names resolve to the slot's ids, a drag is one host gesture,
// changes from elsewhere refresh the widget while its own edits do not, value texts follow items and units,
// an unknown name fails with its text, and the parameter list file never follows a symbolic link.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "testkit/TempDir.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/GUI/ActionsParameterControllerGenerator.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace JuceVelmoraLib::DeclarativeUI;
using JuceVelmoraLib::IParameterController;
using WrapperLib::JucedGuiParamController;
using WrapperLib::JucedUIBuilder;

namespace
{
// A knob that counts how often it is told to redraw from the parameter, which lets a test tell
// changes from elsewhere apart from its own edits.
class CountingKnob : public SmartComponent, public IViewControlled
{
public:
    // SmartComponent comes first in the base list and is therefore constructed before
    // IViewControlled receives the pointer to it. Swapping the bases would hand over a component
    // that does not exist yet.
    CountingKnob(IParameterControllerGenerator* generator, std::int32_t id)
        : SmartComponent("Knob1"), IViewControlled(generator, id, this)
    {
    }
    void UpdateViewFromModel(std::int32_t) override { ++mUpdates; }
    int mUpdates = 0;
};

// A widget bound to several parameters, as a slider moving them together.
class PairKnob : public SmartComponent, public IViewControlled
{
public:
    PairKnob(IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids)
        : SmartComponent("Pair1"), IViewControlled(generator, ids, this)
    {
        // Called in the body, when both bases are complete. The MIDI test uses this widget for
        // moving several parameters together.
        InitMidiAssignables(nullptr, this);
    }
    void UpdateViewFromModel(std::int32_t) override {}
};

// Runs the tests on a real controller with a handler that records what the host would receive, so
// gestures can be counted and compared in order.
class ParamBinding : public ctltest::ControllerFixture
{
protected:
    // The base fixture and Initialize come first, because the handler is attached to the
    // controller they prepare. From then on begins, edits and ends arrive in mHandler.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Initialize();
        mController->setComponentHandler(&mHandler);
    }
    // Makes a builder with parameters alone; the mapping manager, the presets and the root view
    // are null. That is enough to resolve names and create controllers, but not to build a view.
    // Names are strict here, so an unknown one throws.
    std::unique_ptr<JucedUIBuilder> MakeBuilder(std::uint32_t slot)
    {
        auto builder = std::make_unique<JucedUIBuilder>(&mController->GetParamManager(), nullptr, nullptr, nullptr,
                                                        nullptr, slot, [] { return WrapperLib::kProductInstrumentId; });
        builder->SetOptions(JucedUIBuilder::kStrictNames);
        return builder;
    }
    ctltest::RecordingHandler mHandler;
};
} // namespace

TEST_F(ParamBinding, NamesResolveToTheSlotsIdsAndAnUnknownNameFails)
{
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    const WrapperLib::ParamId blob = mController->IdOf("Blob");
    auto builder = MakeBuilder(0);
    bool internal = false;
    // The last argument is an output: false for Cutoff, and true for Blob.
    EXPECT_EQ(builder->GetParamId("Knob1", "Cutoff", internal), cutoff);
    EXPECT_FALSE(internal);
    EXPECT_EQ(builder->GetParamId("Knob1", "Blob", internal), blob);
    EXPECT_TRUE(internal);
    // The slot is part of the id: slot 2 adds 2 * 1000000 to the id the same name has in slot 0.
    EXPECT_EQ(MakeBuilder(2)->GetParamId("Knob1", "Cutoff", internal), 2000000u + cutoff);

    internal = false;
    try
    {
        // The line after this call is reached when nothing was thrown, and it then fails the test.
        // The caught text has to name both the missing parameter and the component asking for it.
        builder->GetParamId("Knob1", "Cutof", internal);
        ADD_FAILURE() << "an unknown name must fail";
    }
    catch (const Velmora::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Vst Parameter (name:Cutof,idx:-1) not defined for component Knob1"),
                  std::string::npos)
            << e.what();
    }
    // With the strict option cleared, the same builder answers -1 for the same name, which is
    // 4294967295 as an unsigned id, and does not throw.
    builder->SetOptions(0);
    EXPECT_EQ(builder->GetParamId("Knob1", "Cutof", internal), static_cast<std::uint32_t>(-1));
}

// Plays a drag and then an automation change on the same knob, and compares the host's record with
// the knob's refresh count after each.
TEST_F(ParamBinding, ADragIsOneGestureAndOnlyChangesFromElsewhereRefreshTheKnob)
{
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    auto builder = MakeBuilder(0);
    CountingKnob knob(builder.get(), static_cast<std::int32_t>(cutoff));
    // The cast is to a reference, so a controller of another type throws std::bad_cast and ends
    // the test there.
    auto& controller = dynamic_cast<JucedGuiParamController&>(
        knob.GetParamController(static_cast<std::int32_t>(cutoff)));
    EXPECT_EQ(controller.GetName(), "Cutoff");
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.25f);

    ASSERT_TRUE(controller.BeginEdit());
    // Three values inside one BeginEdit and EndEdit must reach the host as three edits between a
    // single begin and a single end.
    for (float v : {0.3f, 0.4f, 0.5f})
        controller.SetValue(v, false);
    ASSERT_TRUE(controller.EndEdit());
    EXPECT_EQ(mHandler.mBegins.size(), 1u);
    EXPECT_EQ(mHandler.mEnds.size(), 1u);
    ASSERT_EQ(mHandler.mEdits.size(), 3u);
    EXPECT_DOUBLE_EQ(mHandler.mEdits.back().value, 0.5f);
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.5f);
    // The knob set these values itself, so it must not be told to refresh. The controller already
    // answers the new value.
    EXPECT_EQ(knob.mUpdates, 0);

    // Automation from the host moves the knob.
    mController->setParamNormalized(cutoff, 0.75);
    // The refresh arrives through the message queue, so the messages have to be run before it can
    // be counted. At least one is expected, as the exact number is not part of the rule.
    ctltest::PumpMessages();
    EXPECT_GE(knob.mUpdates, 1);
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.75f);
}

TEST_F(ParamBinding, TheDisplayNameIsTheParametersCurrentName)
{
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    auto builder = MakeBuilder(0);
    CountingKnob knob(builder.get(), static_cast<std::int32_t>(cutoff));
    IParameterController& controller = knob.GetParamController(static_cast<std::int32_t>(cutoff));
    // Kept so the last check can show that an empty name restores this text and does not leave the
    // display name blank.
    const std::string original = controller.GetDisplayName();
    EXPECT_FALSE(original.empty());

    // A mapping renames the parameter: tooltips and the message bar follow; an empty name gives it back.
    mController->GetParamManager().SetParamDisplayName(cutoff, "Macro 1 Target");
    EXPECT_EQ(controller.GetDisplayName(), "Macro 1 Target");
    EXPECT_EQ(controller.GetName(), "Cutoff") << "the parameter's own name stays";
    mController->GetParamManager().SetParamDisplayName(cutoff, "");
    EXPECT_EQ(controller.GetDisplayName(), original);
}

// An action that follows the edited parameter (as an effect type sets its slot's mix) writes with the edit's
// source while the knob's gesture is open: the host gets each follower's edit in a gesture of its own, inside
// the knob's, which stays open until its release.
TEST_F(ParamBinding, AnEditFollowingTheHeldOneIsAGestureOfItsOwn)
{
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    const WrapperLib::ParamId mode = mController->IdOf("Mode");
    // Writes Mode whenever the parameter it listens to changes, passing on the source it was
    // given. It is registered for Cutoff alone, so its own write to Mode does not call it again.
    struct Follower : WrapperLib::IParamListener
    {
        void ParamChangedNotification(WrapperLib::ParamId, const WrapperLib::ParamValue&, int source) override
        {
            controller->SetParamValue(source, mode, WrapperLib::ParamValue(1.0f));
        }
        WrapperLib::IParamManager* controller = nullptr;
        WrapperLib::ParamId mode = 0;
    } follower;
    follower.controller = &mController->GetParamManager();
    follower.mode = mode;
    mController->GetParamManager().RegisterController(cutoff, &follower);
    auto builder = MakeBuilder(0);
    CountingKnob knob(builder.get(), static_cast<std::int32_t>(cutoff));
    IParameterController& controller = knob.GetParamController(static_cast<std::int32_t>(cutoff));

    ASSERT_TRUE(controller.BeginEdit());
    controller.SetValue(0.6f, false);
    // BeginEdit opened Cutoff and the follower's write then opened Mode inside it. Mode has
    // already ended at this point, while Cutoff stays open until EndEdit.
    EXPECT_EQ(mHandler.mBegins, (std::vector<Steinberg::Vst::ParamID> {cutoff, mode}));
    EXPECT_EQ(mHandler.mEnds, (std::vector<Steinberg::Vst::ParamID> {mode}));
    // The follower hears the knob's change before the host does.
    ASSERT_EQ(mHandler.mEdits.size(), 2u);
    EXPECT_EQ(mHandler.mEdits[0].id, mode);
    EXPECT_EQ(mHandler.mEdits[1].id, cutoff);
    ASSERT_TRUE(controller.EndEdit());
    EXPECT_EQ(mHandler.mEnds, (std::vector<Steinberg::Vst::ParamID> {mode, cutoff}));

    // Out of any gesture, as from the host, the follower's edit opens none.
    mController->setParamNormalized(mode, 0.0);
    mController->setParamNormalized(cutoff, 0.1);
    ctltest::PumpMessages();
    EXPECT_EQ(mHandler.mBegins.size(), 2u);
    // The follower lives on this test's stack, so it has to be unregistered before it goes out of
    // scope and the controller is left with a dangling pointer.
    mController->GetParamManager().UnregisterController(cutoff, &follower);
}

TEST_F(ParamBinding, ValueTextsFollowItemsAndTheOwnersText)
{
    const WrapperLib::ParamId mode = mController->IdOf("Mode");
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    auto builder = MakeBuilder(0);
    CountingKnob modeKnob(builder.get(), static_cast<std::int32_t>(mode));
    CountingKnob cutoffKnob(builder.get(), static_cast<std::int32_t>(cutoff));
    IParameterController& modeController = modeKnob.GetParamController(static_cast<std::int32_t>(mode));
    IParameterController& cutoffController = cutoffKnob.GetParamController(static_cast<std::int32_t>(cutoff));

    struct Case
    {
        float value;
        const char* text;
    };
    // Three items share the range from 0 to 1. The value 0.999 tests the rule near the top:
    // cutting 0.999 * 2 = 1.998 down to 1 would give "B", but "C" is expected. The value 1.0 must
    // not run past the last item.
    for (const Case& c : {Case {0.0f, "A"}, Case {0.5f, "B"}, Case {0.999f, "C"}, Case {1.0f, "C"}})
    {
        modeController.SetValue(c.value, false);
        EXPECT_EQ(modeController.GetValueText(), c.text) << c.value;
    }
    EXPECT_TRUE(modeController.IsDiscrete());
    EXPECT_EQ(modeController.GetItemCount(), 3);
    // Without a value text of its own the owner gives the plain value.
    cutoffController.SetValue(0.5f, false);
    // Cutoff has no items, so the number itself is the text, and the widget gives the same answer
    // as its controller.
    EXPECT_EQ(cutoffController.GetValueText(), "0.5");
    EXPECT_EQ(cutoffKnob.GetParamValueText(static_cast<std::int32_t>(cutoff)), "0.5");
}

// The parameter actions' generator makes the builder's controllers without a widget, never rebinds them, writes no
// parameter list and answers the controller's preset manager.
TEST_F(ParamBinding, TheActionsGeneratorBindsParametersWithoutAWidget)
{
    const WrapperLib::ParamId mode = mController->IdOf("Mode");
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    JuceVelmoraLib::IPresetManager* presets = nullptr;
    // Managers are passed as functions and asked for when needed. The second one reads the local
    // variable by reference, so the assignment near the end of the test takes effect without a new
    // generator.
    WrapperLib::ActionsParameterControllerGenerator generator(
        mController->GetParamManager(), [this] { return mController->GetParamMappingMgr(); },
        [&presets] { return presets; });
    IParameterControllerGenerator& face = generator;
    std::unique_ptr<IParameterController> made = face.CreateParamController(static_cast<std::int32_t>(cutoff), nullptr,
                                                                            nullptr);
    // A plain pointer for access to the concrete type; made still owns the controller, which has
    // to outlive its use here.
    auto* controller = dynamic_cast<JucedGuiParamController*>(made.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetOwner(), nullptr);
    EXPECT_EQ(controller->GetHookData(), nullptr);
    EXPECT_EQ(controller->GetName(), "Cutoff");
    EXPECT_EQ(controller->GetValueText(), "") << "no widget gives the text";
    ASSERT_TRUE(controller->BeginEdit());
    controller->SetValue(0.5f, true);
    ASSERT_TRUE(controller->EndEdit());
    ASSERT_EQ(mHandler.mEdits.size(), 1u);
    EXPECT_DOUBLE_EQ(mHandler.mEdits.back().value, 0.5f);

    // Asks for a change to Mode, which this generator ignores. The automation that follows shows
    // that the controller still receives changes to Cutoff.
    face.RebindParamController(*controller, static_cast<std::int32_t>(mode), nullptr);
    EXPECT_EQ(controller->GetName(), "Cutoff") << "not rebound";
    mController->setParamNormalized(cutoff, 0.75);
    ctltest::PumpMessages();
    EXPECT_FLOAT_EQ(controller->GetValue(), 0.75f);

    testkit::TempDir desktop;
    const char* previous = std::getenv("XDG_DESKTOP_DIR");
    // The text is copied because setenv may invalidate the pointer from getenv. Later on, previous
    // is used just to tell whether the variable was set at all.
    const std::string saved = previous != nullptr ? previous : "";
    // Points the desktop at a temporary folder, so a list written by mistake lands there and not
    // on the user's desktop.
    setenv("XDG_DESKTOP_DIR", desktop.Path().c_str(), 1);
    face.DumpParameterInfo(true);
    EXPECT_FALSE(std::filesystem::exists(desktop.Path() / "param.txt"));
    // An unset variable has to be removed again, since setting it to an empty text would leave a
    // different environment for the tests that follow.
    if (previous != nullptr)
        setenv("XDG_DESKTOP_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DESKTOP_DIR");

    EXPECT_EQ(face.GetPresetManager(), nullptr);
    presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPresetManagerLink());
    EXPECT_EQ(face.GetPresetManager(), presets);
}

// Writes the list once as a plain file to check its format, then puts a link in its place and
// checks that the link's target is left alone.
TEST_F(ParamBinding, TheParameterListFileNeverFollowsASymbolicLink)
{
    testkit::TempDir desktop;
    const char* previous = std::getenv("XDG_DESKTOP_DIR");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DESKTOP_DIR", desktop.Path().c_str(), 1);
    auto builder = MakeBuilder(0);

    // Through the generator's face, as a caller holding only that reaches it.
    IParameterControllerGenerator& face = *builder;
    face.DumpParameterInfo(false);
    std::ifstream written(desktop.Path() / "param.txt");
    std::stringstream text;
    text << written.rdbuf();
    std::string id = std::to_string(mController->IdOf("Cutoff"));
    // The id takes a column of six characters, filled up with spaces. In the same way, the 14
    // spaces after "Cutoff" bring the name to a width of 20.
    id.resize(6, ' ');
    const std::string line = "Param: Cutoff" + std::string(14, ' ') + " - Id:" + id + " - Val: 0.25  \n";
    EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
    // The items of a discrete parameter get lines of their own; "B" is the second item of Mode.
    EXPECT_NE(text.str().find(" ---- B\n"), std::string::npos);
    EXPECT_NE(text.str().find("Param: Blob"), std::string::npos);

    const std::filesystem::path target = desktop.Path() / "target.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // list is written again.
    std::ofstream(target) << "keep";
    // The first list has to go before the link can be made, as create_symlink throws if the name
    // is already taken.
    std::filesystem::remove(desktop.Path() / "param.txt");
    std::filesystem::create_symlink(target, desktop.Path() / "param.txt");
    builder->DumpParameterInfo(false);
    std::ifstream kept(target);
    std::string content;
    std::getline(kept, content);
    // Had the write gone through the link, the first line would now be part of the parameter list.
    EXPECT_EQ(content, "keep");

    if (previous != nullptr)
        setenv("XDG_DESKTOP_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DESKTOP_DIR");
}

// A MIDI controller moving the learnt parameter of a widget moves its other active parameters with it; edits
// from anywhere else, and inactive parameters, stay apart.
TEST_F(ParamBinding, AMidiControllerMovesTheWidgetsActiveParameters)
{
    const auto cutoff = static_cast<std::int32_t>(mController->IdOf("Cutoff"));
    const auto resonance = static_cast<std::int32_t>(mController->IdOf("Filter303_Resonance"));
    auto builder = MakeBuilder(0);
    struct Case
    {
        int source;
        bool followerActive;
        float expected;
    };
    // Source 5 is the MIDI case. With the follower active it takes over 0.8; with the follower
    // inactive, or from source 2 or 0, it stays at 0.
    for (const Case& c : {Case {5, true, 0.8f}, Case {5, false, 0.0f}, Case {2, true, 0.0f}, Case {0, true, 0.0f}})
    {
        // The follower is set back to 0 for each case, so that the 0.8 of the first one cannot be
        // taken for a result of the next.
        mController->GetParamManager().SetParamValue(0, static_cast<WrapperLib::ParamId>(resonance),
                                                     WrapperLib::ParamValue(0.0f));
        // A new widget for each case, gone at the end of the loop body, so the active flags of one
        // case do not carry over to another.
        PairKnob knob(builder.get(), {cutoff, resonance});
        // The first argument is the position in the widget's list and not a parameter id: 0 is
        // Cutoff and 1 is the resonance.
        knob.SetParamActive(0, 1);
        knob.SetParamActive(1, c.followerActive ? 1 : 0);
        mController->GetParamManager().SetParamValue(c.source, static_cast<WrapperLib::ParamId>(cutoff),
                                                     WrapperLib::ParamValue(0.8f));
        // The message queue is run before the follower is read, so a change that is passed on
        // later still counts.
        ctltest::PumpMessages();
        EXPECT_FLOAT_EQ(knob.GetParamController(resonance).GetValue(), c.expected)
            << "source " << c.source << " active " << c.followerActive;
    }
}

// Widgets read a float's value as its own four bytes; they ask the controller which kind a parameter is.
TEST_F(ParamBinding, AFloatAnswersItsFourBytesAndADataParameterItsOwn)
{
    const WrapperLib::ParamId cutoff = mController->IdOf("Cutoff");
    const WrapperLib::ParamId blob = mController->IdOf("Blob");
    const std::string bytes = "0123456789abcdef";
    // The value is made from a pointer and a length, so the 16 bytes are taken by count and not up
    // to a terminating zero.
    mController->GetParamManager().SetParamValue(WrapperLib::ParamChangeSource::Gui, blob,
                                                 WrapperLib::ParamValue(bytes.data(), bytes.size()));
    auto builder = MakeBuilder(0);
    PairKnob pair(builder.get(), {static_cast<std::int32_t>(cutoff), static_cast<std::int32_t>(blob)});

    IParameterController& floating = pair.GetParamController(static_cast<std::int32_t>(cutoff));
    floating.SetValue(0.75f, false);
    std::size_t length = 0;
    // GetData writes the size to length, which has to be checked together with the pointer before
    // anything is read.
    const void* own = floating.GetData(length);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(length, sizeof(float));
    float value = 0.0f;
    // The answer is an untyped pointer, so the bytes are copied into a float; this makes no
    // assumption about alignment. The value 0.75 has an exact binary form, which allows the
    // comparison without a tolerance.
    std::memcpy(&value, own, sizeof(float));
    EXPECT_EQ(value, 0.75f);
    EXPECT_FALSE(floating.HasDataDefault());

    IParameterController& data = pair.GetParamController(static_cast<std::int32_t>(blob));
    const void* answer = data.GetData(length);
    ASSERT_NE(answer, nullptr);
    // The length from the call limits the string, as the data need not end with a zero.
    // GetDataAsText has to give the same 16 characters.
    EXPECT_EQ(std::string(static_cast<const char*>(answer), length), bytes);
    EXPECT_EQ(data.GetDataAsText(), bytes);
    EXPECT_TRUE(data.HasDataDefault());
}
