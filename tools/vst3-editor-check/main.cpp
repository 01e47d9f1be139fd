// vst3_editor_check: loads a built VST3 bundle, opens its editor in a real X window on the current display
// through a host frame that is also the host's run loop, and checks the embedding: the accepted platform
// types, one viewable child window of the view's size with a GUI drawn in it, the host window's visibility
// reaching "GUI Visible", the zoom keys resizing the editor through the frame, the host's thread as the
// plug-in's message thread while attached and the plug-in's own one, unpumped, after removal, no window left
// after removal, a second view over the same GUI, the module's VST2 editor, and no X error. Given a knob's
// place, a drag there moves that knob, at the first size and at the zoomed one; given a stored "GUI Size",
// the editor opens at it. With --lifecycle N, N rounds of the editor's life as a host drives it: opened,
// every listed parameter set while it is open (from the message thread, then from a host thread while the run
// loop serves), closed, every parameter set from a host thread, the component's state saved while it was open
// restored into the component and the controller, a program picked, and opened again; each opening draws.
// With --repaints yes (and a knob), what the editor draws as the X server reports it: nothing while idle or
// for values set to what they are, the knob's neighbourhood for the knob, one column of the step roll for a
// step's note, and the playing step's column while the sequencer plays (the audio thread running, a key held).
// Every wait is for a condition, with a generous timeout. Exits 0 when every check holds.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/vst3-editor-check/HostKit.h"
#include "tools/vst3-editor-check/PlayingAudio.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "testkit/X11Damage.h"
#include "testkit/X11Windows.h"

#include "platform/Vst2Abi.h"

using namespace Steinberg;
using hostkit::Frame;
using hostkit::Handler;
using hostkit::WaitUntil;

namespace
{
int gFailures = 0;
void Check(bool condition, const char* what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition)
        ++gFailures;
}

// A key pressed and released with Ctrl held, through the server's test extension (the toolkit reads the real
// modifier state, so a sent event would lack Ctrl), with the input focus on the window.
void PressWithCtrl(::Display* display, ::Window window, KeySym symbol)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const auto control = XKeysymToKeycode(display, XK_Control_L);
    const auto key = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

// The VST2 host side: answers the version and nothing else.
Vst2Abi::VstIntPtr Vst2Host(Vst2Abi::AEffect*, Vst2Abi::VstInt32 opcode, Vst2Abi::VstInt32, Vst2Abi::VstIntPtr, void*,
                            float)
{
    return opcode == Vst2Abi::audioMasterVersion ? Vst2Abi::kVstVersion : 0;
}

// The module's VST2 entry opens its editor in the window: one viewable child of the rectangle's size, served by
// the plug-in's own thread (a VST2 host offers no run loop), and nothing left after closing.
void CheckVst2Editor(const platform::SharedLibrary& module, ::Display* display, ::Window parent)
{
    using Vst2Main = Vst2Abi::AEffect* (*)(Vst2Abi::audioMasterCallback);
    auto entry = reinterpret_cast<Vst2Main>(module.FindSymbol("VSTPluginMain"));
    Vst2Abi::AEffect* effect = entry != nullptr ? entry(&Vst2Host) : nullptr;
    Check(effect != nullptr && effect->magic == Vst2Abi::kEffectMagic &&
              (effect->flags & Vst2Abi::effFlagsHasEditor) != 0,
          "the VST2 entry gives an effect with an editor");
    if (effect == nullptr)
        return;
    const auto call = [&](Vst2Abi::VstInt32 opcode, Vst2Abi::VstIntPtr value, void* ptr) {
        return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
    };
    call(Vst2Abi::effOpen, 0, nullptr);
    Vst2Abi::ERect* rect = nullptr;
    call(Vst2Abi::effEditGetRect, 0, &rect);
    const int width = rect != nullptr ? rect->right - rect->left : 0;
    const int height = rect != nullptr ? rect->bottom - rect->top : 0;
    Check(width > 0 && height > 0, "the VST2 editor has a size");
    Check(call(Vst2Abi::effEditOpen, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))) == 1,
          "the VST2 editor opens");
    const bool shown = WaitUntil([&] {
        const auto children = testkit::Children(display, parent);
        return children.size() == 1 && children[0].mapState == IsViewable && children[0].width == width &&
               children[0].height == height && !testkit::IsUniform(display, children[0]);
    });
    if (!shown)
        for (const testkit::ChildWindow& child : testkit::Children(display, parent))
            std::printf("note: the VST2 editor's rectangle is %d x %d, a child window %d x %d, mapped %d\n", width,
                        height, child.width, child.height, child.mapState == IsViewable ? 1 : 0);
    Check(shown, "the VST2 editor shows its GUI in one child window of its size");
    call(Vst2Abi::effEditClose, 0, nullptr);
    Check(WaitUntil([&] { return testkit::Children(display, parent).empty(); }),
          "the closed VST2 editor leaves no window");
    call(Vst2Abi::effClose, 0, nullptr);
}

// The internal parameters (bit 31) whose value is above one half.
std::set<Vst::ParamID> InternalParametersOn(Vst::IEditController& controller)
{
    constexpr Vst::ParamID kInternal = 0x80000000u;
    constexpr Vst::ParamID kScanned = 4096;
    std::set<Vst::ParamID> on;
    for (Vst::ParamID i = 0; i < kScanned; ++i)
        if (controller.getParamNormalized(kInternal | i) > 0.5)
            on.insert(kInternal | i);
    return on;
}

// A point of the editor given as fractions of its size.
struct Fractions
{
    std::vector<double> values;
    int At(size_t i, int size) const { return static_cast<int>(values[i] * size); }
};

// A new view attached to the parent, once it draws there; null when it does not (a view made is closed again).
IPlugView* OpenEditor(Vst::IEditController& controller, ::Display* display, ::Window parent, Frame& frame);
void CloseEditor(IPlugView* view, ::Display* display, ::Window parent, Frame& frame)
{
    view->removed();
    frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); });
    view->setFrame(nullptr);
    view->release();
}
IPlugView* OpenEditor(Vst::IEditController& controller, ::Display* display, ::Window parent, Frame& frame)
{
    IPlugView* view = controller.createView(Vst::ViewType::kEditor);
    if (view == nullptr)
        return nullptr;
    view->setFrame(&frame);
    const bool shown = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk &&
                       frame.PumpUntil([&] {
                           const auto children = testkit::Children(display, parent);
                           return children.size() == 1 && children[0].mapState == IsViewable &&
                                  !testkit::IsUniform(display, children[0]);
                       });
    if (shown)
        return view;
    CloseEditor(view, display, parent, frame);
    return nullptr;
}

void CheckLifecycle(Vst::IComponent& component, Vst::IEditController& controller, ::Display* display, ::Window parent,
                    Frame& frame, int rounds)
{
    std::vector<Vst::ParamID> ids;
    std::optional<std::pair<Vst::ParamID, int32>> programs;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(i, info) != kResultOk || (info.flags & Vst::ParameterInfo::kIsReadOnly))
            continue;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) && info.stepCount > 0)
            programs = std::make_pair(info.id, info.stepCount);
        else
            ids.push_back(info.id);
    }
    std::mt19937 random(20260101);
    const auto setAll = [&] {
        std::uniform_real_distribution<double> value(0.0, 1.0);
        for (const Vst::ParamID id : ids)
            controller.setParamNormalized(id, value(random));
    };
    // From a host thread, the run loop serving meanwhile as a host's does.
    const auto setAllFromHost = [&] {
        std::atomic<bool> done {false};
        std::thread host([&] {
            setAll();
            done = true;
        });
        frame.PumpUntil([&] { return done.load(); });
        host.join();
    };
    bool drew = true;
    bool restored = true;
    bool inRange = true;
    for (int round = 0; round < rounds; ++round)
    {
        IPlugView* view = OpenEditor(controller, display, parent, frame);
        drew = drew && view != nullptr;
        if (view == nullptr)
            break;
        setAll();
        frame.Pump(50);
        setAllFromHost();
        hostkit::BytesStream state;
        restored = restored && component.getState(&state) == kResultOk && state.Size() > 0;
        CloseEditor(view, display, parent, frame);

        setAllFromHost();
        state.Rewind();
        restored = restored && component.setState(&state) == kResultOk;
        state.Rewind();
        restored = restored && controller.setComponentState(&state) == kResultOk;
        if (programs)
            controller.setParamNormalized(programs->first,
                                          static_cast<double>(round % (programs->second + 1)) / programs->second);
        frame.Pump(50);
    }
    IPlugView* last = drew ? OpenEditor(controller, display, parent, frame) : nullptr;
    drew = drew && last != nullptr;
    for (const Vst::ParamID id : ids)
    {
        const double value = controller.getParamNormalized(id);
        inRange = inRange && value >= 0.0 && value <= 1.0;
    }
    if (last != nullptr)
        CloseEditor(last, display, parent, frame);
    Check(drew, "every opening of the lifecycle rounds draws the GUI");
    Check(restored, "each round's state is saved and restored into the component and the controller");
    Check(inRange, "every parameter reads back in range after the rounds");
    Check(frame.HandlerCount() == 0, "the rounds leave no run-loop handler");
}

std::optional<Fractions> ParseFractions(const char* text, size_t count)
{
    Fractions parsed;
    std::string rest = text;
    while (!rest.empty())
    {
        const size_t comma = rest.find(',');
        parsed.values.push_back(std::atof(rest.substr(0, comma).c_str()));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    if (parsed.values.size() != count)
        return std::nullopt;
    return parsed;
}

// With a knob's place (fractions of the editor's size): dragging it up raises one parameter through the host's
// begin, perform and end edit calls.
void CheckKnobDrag(::Display* display, Frame& frame, Handler& handler, Vst::IEditController& controller,
                   const testkit::ChildWindow& editor, const Fractions& knob, const std::string& expectedTitle)
{
    int rootX = 0;
    int rootY = 0;
    ::Window unused = 0;
    XTranslateCoordinates(display, editor.window, DefaultRootWindow(display), knob.At(0, editor.width),
                          knob.At(1, editor.height), &rootX, &rootY, &unused);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    const size_t before = handler.Edits().size();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    frame.Pump(100);
    for (int step = 1; step <= 8; ++step)
    {
        XTestFakeMotionEvent(display, -1, rootX, rootY - 8 * step, CurrentTime);
        XSync(display, False);
        frame.Pump(40);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    const auto gesture = [&]() -> std::optional<Vst::ParamID> {
        const auto edits = handler.Edits();
        if (edits.size() <= before || edits.back().kind != "end")
            return std::nullopt;
        return edits.back().id;
    };
    const bool ended = frame.PumpUntil([&] { return gesture().has_value(); });
    bool raised = false;
    std::string title;
    if (ended)
    {
        const Vst::ParamID id = *gesture();
        const auto edits = handler.Edits();
        std::vector<double> values;
        bool onlyThatOne = true;
        for (size_t i = before; i < edits.size(); ++i)
        {
            onlyThatOne = onlyThatOne && edits[i].id == id;
            if (edits[i].kind == "perform")
                values.push_back(edits[i].value);
        }
        raised = onlyThatOne && edits[before].kind == "begin" && values.size() >= 2 && values.back() > values.front();
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller.getParameterInfo(i, info) == kResultOk && info.id == id)
                for (size_t c = 0; c < 128 && info.title[c] != 0; ++c)
                    title += static_cast<char>(info.title[c] < 128 ? info.title[c] : '?');
        }
        std::printf("note: the drag edited parameter %u \"%s\" from %.3f to %.3f\n", static_cast<unsigned>(id),
                    title.c_str(), values.empty() ? 0.0 : values.front(), values.empty() ? 0.0 : values.back());
    }
    Check(ended && raised, "dragging the knob up raises its parameter through begin, perform and end edits");
    if (!expectedTitle.empty())
        Check(ended && title == expectedTitle, "the drag reaches the knob at that place");
}

// What the editor draws in its window: nothing while idle or when every parameter is set to the value it has,
// and only the knob's neighbourhood when the knob's parameter moves (drawn in software; the damage the X server
// reports for the editor's window).
void CheckRepaints(::Display* display, Frame& frame, Vst::IComponent& component, Vst::IEditController& controller,
                   const testkit::ChildWindow& editor, const Fractions& knob, const std::string& title)
{
    testkit::DamageRecorder recorder(display, editor.window);
    Check(recorder.Usable(), "the display reports what a window's client draws");
    if (!recorder.Usable())
        return;
    const auto describe = [](const char* what, const std::vector<testkit::DamagedRect>& rects) {
        const testkit::DamagedRect all = testkit::Union(rects);
        std::printf("note: %s: %zu rectangles, %lld pixels, within %d,%d %dx%d\n", what, rects.size(),
                    testkit::ReportedPixels(rects), all.x, all.y, all.width, all.height);
        for (size_t i = 0; i < rects.size() && i < 8; ++i)
            std::printf("note:   %d,%d %dx%d\n", rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    };
    // The first frames, images and fonts settle first.
    frame.Serve(1500);
    recorder.Take();
    frame.Serve(1000);
    const auto idle = recorder.Take();
    describe("idle", idle);
    Check(idle.empty(), "the idle editor draws nothing");

    std::optional<Vst::ParamID> knobId;
    std::optional<Vst::ParamID> stepNoteId;
    std::optional<Vst::ParamID> sequencerId;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        std::string name;
        for (size_t c = 0; c < 128 && info.title[c] != 0; ++c)
            name += static_cast<char>(info.title[c] < 128 ? info.title[c] : '?');
        if (name == title)
            knobId = info.id;
        if (name == "Step 5 Note")
            stepNoteId = info.id;
        if (name == "Sequencer")
            sequencerId = info.id;
        // Automatable values only: a program change loads its program again and a MIDI controller's stand-in
        // moves what it is mapped to, as a host asks.
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0 &&
            (info.flags & Vst::ParameterInfo::kIsProgramChange) == 0)
            controller.setParamNormalized(info.id, controller.getParamNormalized(info.id));
    }
    frame.Serve(500);
    const auto unchanged = recorder.Take();
    describe("every parameter set to its value", unchanged);
    Check(unchanged.empty(), "a parameter set to the value it has draws nothing");

    Check(knobId.has_value() && stepNoteId.has_value(), "the knob's and the step's parameters are listed");
    if (!knobId || !stepNoteId)
        return;
    // The value moved away and back: the second move is measured, the preset's name already marked as edited.
    const auto move = [&](Vst::ParamID id) {
        const double value = controller.getParamNormalized(id);
        controller.setParamNormalized(id, value < 0.5 ? value + 0.3 : value - 0.3);
        frame.Serve(500);
    };
    move(*knobId);
    recorder.Take();
    move(*knobId);
    const auto moved = recorder.Take();
    describe("the knob's parameter moved", moved);
    // The knob with its value's text: a box of a tenth of the editor's width around the knob's place.
    const int x = knob.At(0, editor.width);
    const int y = knob.At(1, editor.height);
    const int reach = editor.width / 10;
    const testkit::DamagedRect all = testkit::Union(moved);
    Check(!moved.empty(), "the moved knob draws");
    Check(all.x >= x - reach && all.y >= y - reach && all.x + all.width <= x + reach && all.y + all.height <= y + reach,
          "a moved knob draws only near the knob");

    // One step's note, again measured at its second move (the sequence's name marked as edited at the first):
    // its column of the step roll, not the roll (a sixteenth of the editor's width, a little more at its edges).
    move(*stepNoteId);
    recorder.Take();
    move(*stepNoteId);
    const auto step = recorder.Take();
    describe("a step's note moved", step);
    const testkit::DamagedRect column = testkit::Union(step);
    Check(!step.empty() && column.width <= editor.width / 12, "a step's note draws only its column of the roll");

    // The sequencer playing under the host's transport, a key held: the roll shows nothing of the play position,
    // so nothing wider than a column is drawn while it moves.
    FUnknownPtr<Vst::IAudioProcessor> processor(&component);
    Check(processor && sequencerId.has_value(), "the processor and the sequencer's switch are there");
    if (!processor || !sequencerId)
        return;
    const hostkit::Connection connection(component, controller);
    hostkit::PlayingAudio audio(component, *processor, true);
    controller.setParamNormalized(*sequencerId, 1.0);
    audio.Automate(*sequencerId, 1.0);
    Check(audio.Start(), "the processor plays");
    frame.Serve(1000);
    recorder.Take();
    // Long enough for the playing step to move several times.
    std::vector<testkit::DamagedRect> playing;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end)
    {
        frame.Serve(100);
        const auto taken = recorder.Take();
        playing.insert(playing.end(), taken.begin(), taken.end());
    }
    describe("the sequencer playing", playing);
    const bool columns = std::all_of(playing.begin(), playing.end(),
                                     [&](const testkit::DamagedRect& r) { return r.width <= editor.width / 12; });
    Check(columns, "the playing sequencer draws nothing wider than a column");
    controller.setParamNormalized(*sequencerId, 0.0);
    audio.Automate(*sequencerId, 0.0);
    frame.Serve(200);
    audio.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::optional<Fractions> knob;
    std::string knobTitle;
    std::optional<double> storedSize;
    int lifecycleRounds = 0;
    bool repaints = false;
    bool usable = argc >= 2;
    for (int i = 2; usable && i < argc; i += 2)
    {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr)
            usable = false;
        else if (option == "--knob")
            usable = (knob = ParseFractions(value, 2)).has_value();
        else if (option == "--knob-title")
            knobTitle = value;
        else if (option == "--repaints")
            repaints = std::string(value) == "yes";
        else if (option == "--lifecycle")
            usable = (lifecycleRounds = std::atoi(value)) > 0;
        else if (option == "--gui-size")
        {
            char* end = nullptr;
            storedSize = std::strtod(value, &end);
            usable = end != value && *end == '\0' && *storedSize >= 0.0 && *storedSize <= 1.0;
        }
        else
            usable = false;
    }
    if (!usable)
    {
        std::fprintf(stderr, "usage: vst3_editor_check BUNDLE.vst3 [--knob X,Y [--knob-title TITLE]] [--gui-size V]"
                             " [--lifecycle N] [--repaints yes]\n"
                             "  --knob: a knob's place as fractions of the editor's size, and its parameter's title\n"
                             "  --gui-size: the stored \"GUI Size\" (normalised) the editor opens with\n"
                             "  --lifecycle: N rounds of opening, edits, closing, states and programs\n"
                             "  --repaints: the editor draws only what changed (with --knob and --knob-title)\n");
        return 2;
    }
    const std::filesystem::path bundle = std::filesystem::absolute(argv[1]);
    // Every run starts from the size that fits the display, or from the one asked for: a zoom stored before
    // would otherwise open the editor at another resolution.
    const hostkit::StoredPreferences stored(hostkit::PreferencesOf(bundle), storedSize);
    Check(stored.Written(), storedSize ? "the stored GUI size is written" : "the stored preferences are written");
    hostkit::Plugin plugin;
    if (!plugin.Load(bundle))
    {
        std::fprintf(stderr, "%s\n", plugin.Error().c_str());
        return 2;
    }
    const platform::SharedLibrary& module = plugin.Module();
    Vst::IComponent* component = plugin.Component();
    Vst::IEditController* controller = plugin.Controller();

    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // As large as the screen: the editor opens at the largest size that fits the display.
    const int screen = DefaultScreen(display);
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                                static_cast<unsigned>(DisplayWidth(display, screen)),
                                                static_cast<unsigned>(DisplayHeight(display, screen)), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    Frame frame;
    Handler handler;
    controller->setComponentHandler(&handler);
    FUnknownPtr<Vst::IAudioProcessor> processor(component);
    const testkit::XErrorCounter xErrors;
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    Check(view != nullptr, "createView gives a view");
    if (view == nullptr)
        return 1;
    Check(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue, "X11EmbedWindowID accepted");
    Check(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultFalse, "HWND refused");
    Check(view->isPlatformTypeSupported("X11Embed") == kResultFalse, "a prefix refused");
    Check(view->isPlatformTypeSupported(nullptr) == kResultFalse, "null refused");
    view->setFrame(&frame);
    ViewRect size;
    Check(view->getSize(&size) == kResultOk && size.getWidth() > 0 && size.getHeight() > 0, "getSize");
    Check(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk, "attached");
    Check(frame.HandlerCount() > 0, "the run loop serves the toolkit");
    const bool embedded = frame.PumpUntil([&] {
        const auto children = testkit::Children(display, parent);
        return children.size() == 1 && children[0].mapState == IsViewable && children[0].width == size.getWidth() &&
               children[0].height == size.getHeight();
    });
    Check(embedded, "one viewable child window of getSize's size");
    if (!embedded)
        for (const auto& child : testkit::Children(display, parent))
            std::printf("note: getSize gave %d x %d, a child window is %d x %d\n", size.getWidth(), size.getHeight(),
                        child.width, child.height);
    std::vector<testkit::ChildWindow> drawn;
    frame.PumpUntil([&] {
        drawn = testkit::Children(display, parent);
        return drawn.size() == 1 && !testkit::IsUniform(display, drawn[0]);
    });
    Check(drawn.size() == 1 && !testkit::IsUniform(display, drawn[0]), "the editor draws its GUI");
    if (repaints && knob && drawn.size() == 1)
        CheckRepaints(display, frame, *component, *controller, drawn[0], *knob, knobTitle);
    if (knob && drawn.size() == 1)
        CheckKnobDrag(display, frame, handler, *controller, drawn[0], *knob, knobTitle);

    // "GUI Visible" is an internal parameter, unlisted: it is the one that falls with the parent's mapping.
    const std::set<Vst::ParamID> onWhileMapped = InternalParametersOn(*controller);
    XUnmapWindow(display, parent);
    XSync(display, False);
    std::set<Vst::ParamID> fell;
    frame.PumpUntil([&] {
        const std::set<Vst::ParamID> onWhileUnmapped = InternalParametersOn(*controller);
        fell.clear();
        for (const Vst::ParamID id : onWhileMapped)
            if (onWhileUnmapped.count(id) == 0)
                fell.insert(id);
        return !fell.empty();
    });
    Check(fell.size() == 1, "an unmapped parent gives GUI Visible 0");
    XMapWindow(display, parent);
    XSync(display, False);
    Check(!fell.empty() && frame.PumpUntil([&] { return InternalParametersOn(*controller).count(*fell.begin()) == 1; }),
          "a mapped parent gives GUI Visible 1");

    // Zoom out, then in (in, then out, from a stored size below the largest): the view asks the frame for each
    // size and its window takes it; at the other size the knob is where its place says.
    if (!drawn.empty())
    {
        const bool inFirst = stored.Written() && storedSize && *storedSize < 1.0;
        const size_t asked = frame.mSizes.size();
        PressWithCtrl(display, drawn[0].window, inFirst ? XK_KP_Add : XK_KP_Subtract);
        const bool zoomed = frame.PumpUntil([&] {
            if (frame.mSizes.size() <= asked)
                return false;
            const ViewRect& last = frame.mSizes.back();
            return inFirst ? last.getWidth() > size.getWidth() && last.getHeight() > size.getHeight()
                           : last.getWidth() < size.getWidth() && last.getHeight() < size.getHeight();
        });
        Check(zoomed, inFirst ? "Ctrl and plus (ZoomIn) zooms in through resizeView"
                              : "Ctrl and minus zooms out through resizeView");
        if (knob && zoomed)
        {
            std::vector<testkit::ChildWindow> resized;
            const bool followed = frame.PumpUntil([&] {
                resized = testkit::Children(display, parent);
                return resized.size() == 1 && resized[0].width == frame.mSizes.back().getWidth() &&
                       resized[0].height == frame.mSizes.back().getHeight();
            });
            frame.Pump(200);
            if (followed)
                CheckKnobDrag(display, frame, handler, *controller, resized[0], *knob, knobTitle);
        }
        const size_t zoomedOnce = frame.mSizes.size();
        PressWithCtrl(display, drawn[0].window, inFirst ? XK_KP_Subtract : XK_KP_Add);
        const bool restored = frame.PumpUntil([&] {
            return frame.mSizes.size() > zoomedOnce && frame.mSizes.back().getWidth() == size.getWidth() &&
                   frame.mSizes.back().getHeight() == size.getHeight();
        });
        Check(restored, inFirst ? "Ctrl and minus resizes back through resizeView"
                                : "Ctrl and plus (ZoomIn) resizes back through resizeView");
        const bool followed = frame.PumpUntil([&] {
            const auto zoomed = testkit::Children(display, parent);
            return zoomed.size() == 1 && zoomed[0].width == size.getWidth() && zoomed[0].height == size.getHeight();
        });
        Check(followed, "the child window follows the zoom");
        ViewRect constraint(0, 0, 10, 10);
        Check(view->checkSizeConstraint(&constraint) == kResultOk && constraint.getWidth() == size.getWidth(),
              "checkSizeConstraint gives the root's size");
    }

    // Work the plug-in posts for itself (the restart an unsupported rate asks for) runs on the host's thread
    // while a view is attached, and on the plug-in's own thread, without the host pumping, once none is.
    const auto restartedOn = [&](size_t count) -> std::optional<std::thread::id> {
        const auto restarts = handler.Restarts();
        if (restarts.size() <= count)
            return std::nullopt;
        return restarts.back().second;
    };
    const auto askUnsupportedRate = [&] {
        Vst::ProcessSetup supported {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        Vst::ProcessSetup unsupported {Vst::kRealtime, Vst::kSample32, 512, 22050.0};
        processor->setupProcessing(supported);
        const size_t count = handler.Restarts().size();
        processor->setupProcessing(unsupported);
        return count;
    };
    if (processor)
    {
        const size_t before = askUnsupportedRate();
        Check(frame.PumpUntil([&] { return restartedOn(before).has_value(); }) &&
                  restartedOn(before) == std::this_thread::get_id(),
              "the test thread is the message thread while the view is attached");
    }

    Check(view->removed() == kResultOk, "removed");
    Check(frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); }), "removed leaves no window");
    Check(frame.HandlerCount() == 0, "removed leaves no run-loop handler");
    view->setFrame(nullptr);
    view->release();
    if (processor)
    {
        const size_t before = askUnsupportedRate();
        const bool arrived = WaitUntil([&] { return restartedOn(before).has_value(); });
        Check(arrived && restartedOn(before) != std::this_thread::get_id(),
              "after removed the plug-in's timers and messages run without pumping");
    }

    // A second view over the GUI kept by the controller.
    IPlugView* second = controller->createView(Vst::ViewType::kEditor);
    Check(second != nullptr, "a second createView gives a view");
    if (second != nullptr)
    {
        ViewRect again;
        second->setFrame(&frame);
        Check(second->getSize(&again) == kResultOk && again.getWidth() == size.getWidth() &&
                  again.getHeight() == size.getHeight(),
              "the second view has the kept GUI's size");
        Check(second->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk,
              "the second view attaches");
        const bool shown = frame.PumpUntil([&] {
            const auto children = testkit::Children(display, parent);
            return children.size() == 1 && children[0].mapState == IsViewable &&
                   !testkit::IsUniform(display, children[0]);
        });
        Check(shown, "the second view shows the GUI");
        Check(second->removed() == kResultOk, "the second view is removed");
        Check(frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); }) && frame.HandlerCount() == 0,
              "nothing is left of the second view");
        second->setFrame(nullptr);
        second->release();
    }
    if (lifecycleRounds > 0)
        CheckLifecycle(*component, *controller, display, parent, frame, lifecycleRounds);
    CheckVst2Editor(module, display, parent);
    XSync(display, False);
    Check(testkit::XErrorCounter::Errors() == 0, "no X error");

    plugin.Unload();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    std::printf("%s\n", gFailures == 0 ? "all checks passed" : "checks failed");
    std::fflush(stdout);
    return gFailures == 0 ? 0 : 1;
}
