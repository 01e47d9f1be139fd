// The editor's memory in a real window, as a user's host shows it: the bundle's editor embedded in a window under
// a window manager (openbox) on the display, drawn through OpenGL (Mesa's llvmpipe on a virtual display) or in
// software (the driver's version given as 1.4, which the editor refuses for OpenGL), opened and closed three
// times. Each case runs in a fresh process of this program, started through RunEditorMemoryProcess, so that
// each gets its own toolkit and OpenGL state. The harness never trims the allocator: what a host sees.
// Counters, in MB of 2^20 bytes, over the resident memory just before the first opening:
// - MBOpen: while the first opening shows, after it settled;
// - MBAfterFirstClose, MBAfterClose: after the first and the last closing, the OpenGL libraries' pages aside;
// - GLLibrariesMB: the pages of the OpenGL and driver libraries (libLLVM, the gallium/swrast driver, libGL...)
//   resident after the last closing, which stay mapped for the process;
// - HeapMBAfterClose: what the allocator still hands out after the last closing (objects still held);
// - TrimmedMBAfterClose: MBAfterClose once the harness, after all the rest, had the allocator return its free
//   pages (malloc_trim): what the allocator kept of the editor's freed memory is the difference.
// With ZORVEK_MEMORY_MAPS set, each measuring process lists on its standard error the mappings that grew by
// 256 KB or more from before the first opening to the end.
#include "tools/vst3host/bench/EditorWindowMemoryBench.h"

#include "platform/ProcessMemory.h"
#include "tools/vst3-editor-check/HostKit.h"
#include "tools/vst3host/bench/MeasuringProcess.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "testkit/X11Windows.h"
#include "tools/vst3-editor-check/WindowManager.h"

namespace
{
constexpr int kPatienceMs = 60000;
// After the editor first drew: its images, fonts and first frames.
constexpr int kSettleMs = 1500;
// After a closing: the toolkit's deferred deletions and timers.
constexpr int kAfterCloseMs = 1000;
constexpr int kOpenings = 3;
constexpr const char* kProcessOption = "--editor-memory-process=";
constexpr double kMb = 1024.0 * 1024.0;

std::string gProgram;
std::string gDisplay;

double ResidentMb()
{
    return static_cast<double>(platform::ResidentMemoryBytes()) / kMb;
}

double HeapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / kMb;
}

// The files mapped now.
std::set<std::string> MappedFiles()
{
    std::set<std::string> files;
    std::ifstream in("/proc/self/maps");
    for (std::string line; std::getline(in, line);)
        if (const size_t slash = line.find('/'); slash != std::string::npos)
            files.insert(line.substr(slash));
    return files;
}

// The OpenGL libraries: the toolkit's GL dispatch libraries, and every library the opening mapped that was not
// mapped before it (the driver and what it loads: libLLVM, the gallium/swrast driver, their dependencies).
bool IsGlLibrary(const std::string& path, const std::set<std::string>& mappedBefore)
{
    for (const char* part : {"libGL", "libglapi", "libEGL", "libgbm", "_dri.so", "libgallium", "libLLVM"})
        if (path.find(part) != std::string::npos)
            return true;
    return mappedBefore.count(path) == 0;
}

// Resident MB from /proc/self/smaps: of the OpenGL libraries' mappings, of other files' mappings, and anonymous.
struct Resident
{
    double gl = 0.0;
    double files = 0.0;
    double anonymous = 0.0;
};
Resident ResidentByKind(const std::set<std::string>& mappedBefore)
{
    std::ifstream in("/proc/self/smaps");
    Resident resident;
    double* counting = &resident.anonymous;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17)
        {
            const size_t slash = line.find('/');
            counting = slash == std::string::npos                      ? &resident.anonymous
                       : IsGlLibrary(line.substr(slash), mappedBefore) ? &resident.gl
                                                                       : &resident.files;
        }
        else if (line.rfind("Rss:", 0) == 0)
            *counting += std::atof(line.c_str() + 4) / 1024.0;
    }
    return resident;
}

// Resident KB per mapping ("start-end path"), from /proc/self/smaps.
std::map<std::string, double> MappingsKb()
{
    std::map<std::string, double> mappings;
    std::ifstream in("/proc/self/smaps");
    std::string current;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17)
        {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, path;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields, path);
            current = range + " " + perms + path;
        }
        else if (line.rfind("Rss:", 0) == 0)
            mappings[current] += std::atof(line.c_str() + 4);
    }
    return mappings;
}

// With ZORVEK_MEMORY_MAPS set: the mappings that grew by 256 KB or more, on standard error.
void ListGrownMappings(const std::map<std::string, double>& before)
{
    if (std::getenv("ZORVEK_MEMORY_MAPS") == nullptr)
        return;
    for (const auto& [mapping, kb] : MappingsKb())
    {
        const auto earlier = before.find(mapping);
        const double grown = kb - (earlier != before.end() ? earlier->second : 0.0);
        if (grown >= 256.0)
            std::fprintf(stderr, "grown %8.0f KB %s\n", grown, mapping.c_str());
    }
    std::error_code ignored;
    std::map<std::string, int> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++names[name];
    }
    for (const auto& [name, count] : names)
        std::fprintf(stderr, "thread %s x%d\n", name.c_str(), count);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Rss", 0) == 0 || line.rfind("Threads", 0) == 0)
            std::fprintf(stderr, "%s\n", line.c_str());
}

struct Figures
{
    double open = 0.0;
    double firstClose = 0.0;
    double close = 0.0;
    double gl = 0.0;
    double heap = 0.0;
    double trimmed = 0.0;
    double trimmedAnonymous = 0.0;
    double trimmedFiles = 0.0;
};

int Fail(const std::string& why)
{
    std::printf("error %s\n", why.c_str());
    return 1;
}

int MeasureEditorMemory(const std::filesystem::path& bundle)
{
    using namespace Steinberg;
    ::Display* display = XOpenDisplay(nullptr);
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
        const hostkit::StoredPreferences stored(hostkit::PreferencesOf(bundle), hostkit::HundredPercentGuiSize(bundle));
        hostkit::Plugin plugin;
        if (!stored.Written() || !plugin.Load(bundle))
        {
            XCloseDisplay(display);
            return Fail(stored.Written() ? plugin.Error() : "cannot write the preferences");
        }
        hostkit::Frame frame;
        bool mapped = false;
        const ::Window parent = hostkit::MapHostWindow(display, "zorvek_editor_memory", kPatienceMs, false, mapped);
        Figures figures;
        std::string failure = mapped ? "" : "the host window never showed";
        const std::set<std::string> mappedBefore = MappedFiles();
        const Resident kindsBefore = ResidentByKind(mappedBefore);
        const double before = ResidentMb();
        const double heapBefore = HeapMb();
        const auto mappingsBefore = MappingsKb();
        ListGrownMappings({});
        for (int opening = 0; opening < kOpenings && failure.empty(); ++opening)
        {
            IPlugView* view = plugin.Controller()->createView(Vst::ViewType::kEditor);
            if (view == nullptr)
            {
                failure = "no editor view";
                break;
            }
            view->setFrame(&frame);
            const bool shown = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) ==
                                   kResultOk &&
                               frame.PumpUntil(
                                   [&] {
                                       const auto children = testkit::Children(display, parent);
                                       return children.size() == 1 && children[0].mapState == IsViewable &&
                                              !testkit::IsUniform(display, children[0]);
                                   },
                                   kPatienceMs);
            if (!shown)
                failure = "the editor drew nothing in its window";
            else
                frame.Serve(kSettleMs);
            if (opening == 0)
                figures.open = ResidentMb() - before;
            view->removed();
            frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); });
            view->setFrame(nullptr);
            view->release();
            frame.Serve(kAfterCloseMs);
            const double gl = ResidentByKind(mappedBefore).gl - kindsBefore.gl;
            const double closed = ResidentMb() - before - gl;
            if (opening == 0)
                figures.firstClose = closed;
            figures.close = closed;
            figures.gl = gl;
            figures.heap = HeapMb() - heapBefore;
        }
        if (failure.empty())
        {
            malloc_trim(0);
            figures.trimmed = ResidentMb() - before - figures.gl;
            const Resident kinds = ResidentByKind(mappedBefore);
            figures.trimmedAnonymous = kinds.anonymous - kindsBefore.anonymous;
            figures.trimmedFiles = kinds.files - kindsBefore.files;
            ListGrownMappings(mappingsBefore);
            std::printf("figures %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", figures.open, figures.firstClose,
                        figures.close, figures.gl, figures.heap, figures.trimmed, figures.trimmedAnonymous,
                        figures.trimmedFiles);
            code = 0;
        }
        else
            std::printf("error %s\n", failure.c_str());
        plugin.Unload();
        XDestroyWindow(display, parent);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return code;
}

// Runs this program as the measuring process of one case and reads its figures; false with the reason in error.
bool RunCase(bool software, Figures& figures, std::string& error)
{
    const std::string option = std::string(kProcessOption) + (software ? "software" : "opengl");
    std::string line;
    if (!measuring::RunFiguresProcess(gProgram, option, gDisplay, software, 4 * kPatienceMs, line, error))
        return false;
    if (std::sscanf(line.c_str(), "figures %lf %lf %lf %lf %lf %lf %lf %lf", &figures.open, &figures.firstClose,
                    &figures.close, &figures.gl, &figures.heap, &figures.trimmed, &figures.trimmedAnonymous,
                    &figures.trimmedFiles) == 8)
        return true;
    error = "unreadable figures: " + line;
    return false;
}

void BM_EditorMemoryInAWindow(benchmark::State& state, bool software)
{
    Figures figures;
    for (auto _ : state)
    {
        std::string error;
        if (!RunCase(software, figures, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["MBOpen"] = figures.open;
    state.counters["MBAfterFirstClose"] = figures.firstClose;
    state.counters["MBAfterClose"] = figures.close;
    state.counters["GLLibrariesMB"] = figures.gl;
    state.counters["HeapMBAfterClose"] = figures.heap;
    state.counters["TrimmedMBAfterClose"] = figures.trimmed;
    state.counters["TrimmedAnonymousMB"] = figures.trimmedAnonymous;
    state.counters["TrimmedFilesMB"] = figures.trimmedFiles;
}
BENCHMARK_CAPTURE(BM_EditorMemoryInAWindow, opengl, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorMemoryInAWindow, software, true)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

namespace editormemory
{
void Remember()
{
    std::error_code ignored;
    gProgram = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    if (const char* display = std::getenv("DISPLAY"))
        gDisplay = display;
}

std::optional<int> RunEditorMemoryProcess(int argc, char** argv)
{
    if (argc != 2 || std::strncmp(argv[1], kProcessOption, std::strlen(kProcessOption)) != 0)
        return std::nullopt;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    return MeasureEditorMemory(std::filesystem::absolute(copy != nullptr && *copy != 0 ? copy : ZORVEK3_BUNDLE));
}
} // namespace editormemory
