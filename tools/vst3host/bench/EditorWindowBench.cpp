// The idle editor in a real window, as a user's host shows it: the bundle's editor embedded in a window under a
// window manager (openbox) on the display, the host's run loop asleep between its timers and descriptors, and
// nothing touched. Each case runs in a fresh process of this program (started through RunIdleEditorProcess) so
// that each gets its own toolkit and OpenGL state: with OpenGL (Mesa's llvmpipe on a virtual display), and with
// software drawing (each path forced by the environment setting). The playing cases run the host's audio thread
// (notes on every beat under a playing transport, started before the view is made) and, on the software path,
// add the host's automation at 60 Hz of one knob (Cutoff) or of every parameter the panel shows, each value
// sent to the controller and the processor as a host does; those three also at the size the editor opens at on a
// 1920 x 1080 screen, and the notes at the largest size. Counters:
// core_share_percent, the whole process's CPU time over the wall time of the idle seconds (goal under 1 %);
// message_thread_percent, the thread that runs the run loop; opengl_threads_percent, the OpenGL renderer's
// and the driver's threads; first_paint_ms, from the view's making to its first picture in the window;
// open_added_mb, the resident memory the open editor added (after the settling, against before the view was
// made). ZORVEK_IDLE_SECONDS sets the idle time (3 s unless given); with ZORVEK_IDLE_THREADS
// set, each measuring process lists the threads that ran, with their shares and wakeups per second, on its
// standard error.
#include "tools/vst3host/bench/EditorWindowBench.h"

#include "tools/vst3-editor-check/HostKit.h"
#include "tools/vst3-editor-check/PlayingAudio.h"
#include "tools/vst3host/bench/MeasuringProcess.h"
#include "tools/vst3host/bench/PanelParameters.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "testkit/X11Windows.h"
#include "tools/vst3-editor-check/WindowManager.h"

namespace
{
constexpr int kPatienceMs = 60000;
// After the editor first drew: its images, fonts and first frames before the idle seconds are counted.
constexpr int kSettleMs = 2000;
constexpr const char* kProcessOption = "--idle-editor-process=";
// Between a case's load and the editor's size (a name of the bundle's sizes) in the process's option.
constexpr char kSizeSeparator = '@';
constexpr const char* kSizeOn1080p = "125%";
constexpr const char* kLargestSize = "200%";

std::string gProgram;
std::string gDisplay;

double Seconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each thread's name and CPU seconds so far, from /proc.
struct ThreadTime
{
    std::string name;
    double seconds;
    // Voluntary context switches: the thread's wakeups after a sleep.
    long long wakeups = 0;
};

long long Wakeups(const std::filesystem::path& task)
{
    std::ifstream in(task / "status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    return 0;
}
std::vector<std::pair<int, ThreadTime>> ThreadTimes()
{
    std::vector<std::pair<int, ThreadTime>> times;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        // The name is in parentheses and may hold spaces; utime and stime are fields 14 and 15.
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        unsigned long long user = 0;
        unsigned long long system = 0;
        for (int index = 3; index <= 15 && rest >> field; ++index)
        {
            if (index == 14)
                user = std::stoull(field);
            if (index == 15)
                system = std::stoull(field);
        }
        times.push_back({std::atoi(entry.path().filename().c_str()),
                         {line.substr(open + 1, close - open - 1), static_cast<double>(user + system) / tick,
                          Wakeups(entry.path())}});
    }
    return times;
}

bool IsOpenGLThread(const std::string& name)
{
    return name.rfind("OpenGL", 0) == 0 || name.rfind("llvmpipe", 0) == 0;
}

// What one process measured, written to its output as "figures share message opengl paint added" or
// "error TEXT".
struct Figures
{
    double share = 0.0;
    double message = 0.0;
    double opengl = 0.0;
    double firstPaintMs = 0.0;
    double addedMb = 0.0;
};

// This process's resident memory in megabytes, from /proc.
double ResidentMb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return static_cast<double>(std::atoll(line.c_str() + std::strlen("VmRSS:"))) / 1024.0;
    return 0.0;
}

int Fail(const std::string& why)
{
    std::printf("error %s\n", why.c_str());
    return 1;
}

// What runs while the seconds are counted.
enum class Load
{
    Idle,
    Playing,
    PlayingOneKnob,
    PlayingPanel,
};
constexpr const char* kLoadNames[] = {"idle", "playing", "knob", "panel"};

// The parameters a load automates: none, the Cutoff knob's, or the panel's.
std::vector<Steinberg::Vst::ParamID> AutomatedParameters(const hostkit::Plugin& plugin,
                                                         const std::filesystem::path& bundle, Load load)
{
    std::vector<Steinberg::Vst::ParamID> ids;
    if (load != Load::PlayingOneKnob && load != Load::PlayingPanel)
        return ids;
    const std::set<std::string> wanted = load == Load::PlayingPanel ? panel::ParameterTitles(bundle)
                                                                    : std::set<std::string> {"Cutoff"};
    for (const auto& [id, title] : plugin.Titles())
        if (wanted.count(title) != 0)
            ids.push_back(id);
    return ids;
}

int MeasureIdleEditor(const std::filesystem::path& bundle, double idleSeconds, Load load, const std::string& size)
{
    using namespace Steinberg;
    ::Display* display = hostkit::OpenDisplay(hostkit::kDisplayPatienceMs);
    if (display == nullptr)
        return Fail("no X display");
    const testkit::XErrorCounter xErrors;
    int code = 1;
    {
        hostkit::WindowManager manager(display, kPatienceMs);
        if (!manager.Ready())
        {
            XCloseDisplay(display);
            return Fail("no window manager owns the display");
        }
        const hostkit::StoredPreferences stored(hostkit::PreferencesOf(bundle), hostkit::GuiSizeValue(bundle, size));
        hostkit::Plugin plugin;
        if (!stored.Written() || !plugin.Load(bundle))
        {
            XCloseDisplay(display);
            return Fail(stored.Written() ? plugin.Error() : "cannot write the preferences");
        }
        std::unique_ptr<hostkit::PlayingAudio> audio;
        Steinberg::FUnknownPtr<Vst::IAudioProcessor> processor(plugin.Component());
        if (load != Load::Idle)
        {
            if (processor)
                audio = std::make_unique<hostkit::PlayingAudio>(*plugin.Component(), *processor);
            if (audio == nullptr || !audio->Start())
            {
                XCloseDisplay(display);
                return Fail("the processor does not start");
            }
        }
        const std::vector<Vst::ParamID> automated = AutomatedParameters(plugin, bundle, load);
        if ((load == Load::PlayingOneKnob || load == Load::PlayingPanel) && automated.empty())
        {
            audio.reset();
            XCloseDisplay(display);
            return Fail("no parameter to automate");
        }
        hostkit::Frame frame;
        std::string unmapped;
        const ::Window parent = hostkit::MapHostWindow(manager, "zorvek_idle_editor", kPatienceMs, false, unmapped);
        const double residentBefore = ResidentMb();
        const auto making = std::chrono::steady_clock::now();
        IPlugView* view = unmapped.empty() ? plugin.Controller()->createView(Vst::ViewType::kEditor) : nullptr;
        bool shown = false;
        if (view != nullptr)
        {
            view->setFrame(&frame);
            if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk)
                shown = frame.PumpUntil(
                    [&] {
                        const auto children = testkit::Children(display, parent);
                        return children.size() == 1 && children[0].mapState == IsViewable &&
                               !testkit::IsUniform(display, children[0]);
                    },
                    kPatienceMs);
        }
        const double firstPaintMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - making).count();
        if (shown)
        {
            frame.Serve(kSettleMs);
            const double added = ResidentMb() - residentBefore;
            const auto threadsBefore = ThreadTimes();
            const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
            const double message = Seconds(CLOCK_THREAD_CPUTIME_ID);
            const auto start = std::chrono::steady_clock::now();
            if (automated.empty())
                frame.Serve(static_cast<int>(idleSeconds * 1000.0));
            // The host's automation at 60 Hz from its message thread, the run loop served between the frames.
            for (int tick = 0; !automated.empty() && tick < static_cast<int>(idleSeconds * 60.0); ++tick)
            {
                for (size_t p = 0; p < automated.size(); ++p)
                {
                    const double value = 0.5 + 0.4 * std::sin(tick * 0.1 + static_cast<double>(p));
                    plugin.Controller()->setParamNormalized(automated[p], value);
                    audio->Automate(automated[p], value);
                }
                const auto next = start + std::chrono::microseconds(16667 * (tick + 1));
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
                if (left.count() > 0)
                    frame.Serve(static_cast<int>(left.count()));
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Figures figures;
            figures.share = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / wall;
            figures.message = (Seconds(CLOCK_THREAD_CPUTIME_ID) - message) / wall;
            double opengl = 0.0;
            for (const auto& [tid, after] : ThreadTimes())
                if (IsOpenGLThread(after.name))
                {
                    double before = 0.0;
                    for (const auto& [earlier, time] : threadsBefore)
                        if (earlier == tid)
                            before = time.seconds;
                    opengl += after.seconds - before;
                }
            figures.opengl = opengl / wall;
            if (std::getenv("ZORVEK_IDLE_THREADS") != nullptr)
                for (const auto& [tid, after] : ThreadTimes())
                {
                    ThreadTime before {after.name, 0.0, 0};
                    for (const auto& [earlier, time] : threadsBefore)
                        if (earlier == tid)
                            before = time;
                    if (after.seconds > before.seconds || after.wakeups > before.wakeups)
                        std::fprintf(stderr, "thread %d %s: %.2f %%, %.0f wakeups/s\n", tid, after.name.c_str(),
                                     100.0 * (after.seconds - before.seconds) / wall,
                                     static_cast<double>(after.wakeups - before.wakeups) / wall);
                }
            figures.firstPaintMs = firstPaintMs;
            figures.addedMb = added;
            std::printf("figures %.6f %.6f %.6f %.3f %.3f\n", figures.share, figures.message, figures.opengl,
                        figures.firstPaintMs, figures.addedMb);
            code = 0;
        }
        else
            std::printf("error %s\n", !unmapped.empty() ? unmapped.c_str()
                                      : view == nullptr ? "no editor view"
                                                        : "the editor drew nothing in its window");
        if (view != nullptr)
        {
            view->removed();
            frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); });
            view->setFrame(nullptr);
            view->release();
        }
        if (audio != nullptr)
            audio->Stop();
        plugin.Unload();
        XDestroyWindow(display, parent);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return code;
}

// Runs this program as the measuring process of one case and reads its figures; false with the reason in error.
bool RunCase(bool software, Load load, const std::string& size, Figures& figures, std::string& error)
{
    const std::string option = std::string(kProcessOption) + (software ? "software" : "opengl") + "," +
                               kLoadNames[static_cast<int>(load)] + kSizeSeparator + size;
    std::string line;
    if (!measuring::RunFiguresProcess(gProgram, option, gDisplay, software, 4 * kPatienceMs, line, error))
        return false;
    if (std::sscanf(line.c_str(), "figures %lf %lf %lf %lf %lf", &figures.share, &figures.message, &figures.opengl,
                    &figures.firstPaintMs, &figures.addedMb) == 5)
        return true;
    error = "unreadable figures: " + line;
    return false;
}

void MeasureInAWindow(benchmark::State& state, bool software, Load load, const std::string& size = "100%")
{
    Figures figures;
    for (auto _ : state)
    {
        std::string error;
        if (!RunCase(software, load, size, figures, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["core_share_percent"] = figures.share * 100.0;
    state.counters["message_thread_percent"] = figures.message * 100.0;
    state.counters["opengl_threads_percent"] = figures.opengl * 100.0;
    state.counters["first_paint_ms"] = figures.firstPaintMs;
    state.counters["open_added_mb"] = figures.addedMb;
}
void BM_EditorIdleInAWindow(benchmark::State& state, bool software)
{
    MeasureInAWindow(state, software, Load::Idle);
}
// The editor open with audio playing, software path: notes only, one knob automated, the whole panel automated
// (goals under 5 %, 10 % and 30 % of a core).
void BM_EditorPlayingInAWindow(benchmark::State& state, Load load)
{
    MeasureInAWindow(state, true, load);
}
// The same at the size the editor opens at on a 1920 x 1080 screen (125 %, which draws the 125 % image set as
// 100 % draws the 100 % set, unscaled), and at the largest size (the 200 % set; on a display that takes it,
// 2560 x 1600: on a smaller one the stored size gives way to the largest that fits).
void BM_EditorPlayingInAWindowAt1080p(benchmark::State& state, Load load)
{
    MeasureInAWindow(state, true, load, kSizeOn1080p);
}
void BM_EditorPlayingInAWindowAtLargest(benchmark::State& state, Load load)
{
    MeasureInAWindow(state, true, load, kLargestSize);
}
BENCHMARK_CAPTURE(BM_EditorIdleInAWindow, opengl, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorIdleInAWindow, software, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindow, notes, Load::Playing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindow, one_knob_at_60Hz, Load::PlayingOneKnob)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindow, panel_at_60Hz, Load::PlayingPanel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindowAt1080p, notes, Load::Playing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindowAt1080p, one_knob_at_60Hz, Load::PlayingOneKnob)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindowAt1080p, panel_at_60Hz, Load::PlayingPanel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorPlayingInAWindowAtLargest, notes, Load::Playing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace

namespace editorwindow
{
void Remember()
{
    std::error_code ignored;
    gProgram = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    if (const char* display = std::getenv("DISPLAY"))
        gDisplay = display;
}

std::optional<int> RunIdleEditorProcess(int argc, char** argv)
{
    if (argc != 2 || std::strncmp(argv[1], kProcessOption, std::strlen(kProcessOption)) != 0)
        return std::nullopt;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* seconds = std::getenv("ZORVEK_IDLE_SECONDS");
    const double idle = seconds != nullptr && std::atof(seconds) > 0.0 ? std::atof(seconds) : 3.0;
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    std::string mode = argv[1] + std::strlen(kProcessOption);
    std::string size = "100%";
    if (const size_t at = mode.find(kSizeSeparator); at != std::string::npos)
    {
        size = mode.substr(at + 1);
        mode.erase(at);
    }
    Load load = Load::Idle;
    for (int l = 0; l < 4; ++l)
        if (mode.size() > std::strlen(kLoadNames[l]) &&
            mode.compare(mode.size() - std::strlen(kLoadNames[l]), std::string::npos, kLoadNames[l]) == 0)
            load = static_cast<Load>(l);
    return MeasureIdleEditor(std::filesystem::absolute(copy != nullptr && *copy != 0 ? copy : ZORVEK3_BUNDLE), idle,
                             load, size);
}
} // namespace editorwindow
