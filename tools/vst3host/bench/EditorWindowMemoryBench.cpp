// The editor's memory in a real window, as a user's host shows it: the bundle's editor embedded in a window under
// a window manager (openbox) on the display, drawn through OpenGL (Mesa's llvmpipe on a virtual display) or in
// software (each path forced by the environment setting), opened and closed three
// times. Each case runs in a fresh process of this program, started through RunEditorMemoryProcess, so that
// each gets its own toolkit and OpenGL state. The harness never trims the allocator: what a host sees.
// Counters, in MB of 2^20 bytes, over the resident memory just before the first opening:
// - MBOpen: while the first opening shows, after it settled (the whole resident size, as a host sees it);
// - HostMBAfterFirstClose, HostMBAfterClose: after the first and the last closing, the whole resident size as a
//   host sees it (every library page and the thread arenas included);
// - MBAfterFirstClose, MBAfterClose: after the first and the last closing, the OpenGL libraries' pages and the
//   free pages the allocator keeps in its thread arenas aside;
// - GLLibrariesMB: the pages of the OpenGL and driver libraries (libLLVM, the gallium/swrast driver, libGL...)
//   resident after the last closing, which stay mapped for the process;
// - ThreadArenasKeptMB: after the last closing, the resident pages the allocator's thread arenas (every arena
//   but the main heap) grew by, less what those arenas still hand out: freed memory of the threads the OpenGL
//   drawing runs on (the toolkit's renderer thread, started for each opening, and the driver's threads),
//   which no call of the process gives back (malloc_trim leaves a thread heap's top in place);
// - HeapMBAfterClose: what the allocator still hands out after the last closing (objects still held);
// - TrimmedMBAfterClose: MBAfterClose once the harness, after all the rest, had the allocator return its free
//   pages (malloc_trim): what the allocator kept of the editor's freed memory is the difference.
// BM_EditorReopenedInAWindow opens and closes the editor 30 times at 125 % (the size it opens at on a 1920 x 1080
// screen) while a note is held and the pattern plays, as a user who reopens it during a session: counters
// HostMBAfterFirstClose and HostMBAfterClose as above, HostMBPerReopening, what each closing after the first
// kept on average (the last closing's host figure less the first's, over the reopenings between them), and
// HostMBPerReopeningFitted, the slope of the straight line that fits every closing's host figure best (the
// allocator's and the driver's swings from one closing to the next leave it near 0, a steady growth does not);
// RendererThreadsOpen and RendererThreadsAfterClose, the threads of the toolkit's OpenGL renderer's name (its
// own thread, and the driver's threads it started, which inherit the name) while the last opening shows and
// after the last closing. In the harness's frame a key of the keyboard is also held down from the first opening
// on, the server repeating it into each opening's window, which takes the focus; "in_a_vst3_frame_opengl" is
// the same drawn through OpenGL. The case
// "in_a_juce_host" does the same through the toolkit's own VST3 hosting, as a JUCE-based host (its plug-in window,
// its embedding, its run loop and its order of closing) shows the editor, the audio played by its processBlock;
// "in_a_juce_host_opengl" the same drawn through OpenGL. ZORVEK_REOPENINGS sets the number of reopenings,
// ZORVEK_OPEN_MS how long each opening stays open (kSettleMs unless given).
// ZORVEK_OPENINGS sets the number of openings. With ZORVEK_MEMORY_MAPS set, each measuring process lists on its
// standard error the figures of each closing, the mappings that grew by 64 KB or more since the first closing,
// and those that grew by 256 KB or more from before the first opening to the end.
#include "tools/vst3host/bench/EditorWindowMemoryBench.h"

#include "platform/ProcessMemory.h"
#include "tools/vst3-editor-check/HostKit.h"
#include "tools/vst3-editor-check/PlayingAudio.h"
#include "tools/vst3host/bench/MeasuringProcess.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include <thread>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
constexpr int kReopenings = 30;
constexpr const char* kProcessOption = "--editor-memory-process=";
// After the drawing path in the process's option: the audio playing with a held key, and the editor's size; or
// the same through the toolkit's hosting.
constexpr const char* kPlayingOption = ",playing@";
constexpr const char* kJuceHostOption = ",juce@";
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

// The allocator's thread arenas (every arena but the main one): their heaps are anonymous mappings that start
// on a 64 MiB boundary. Resident MB of them, from /proc/self/smaps.
double ThreadArenasResidentMb()
{
    constexpr unsigned long long kHeapAlignment = 64ull << 20;
    std::ifstream in("/proc/self/smaps");
    double resident = 0.0;
    bool counting = false;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17)
        {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, path;
            fields >> range >> perms >> offset >> device >> inode >> path;
            const unsigned long long start = std::strtoull(range.c_str(), nullptr, 16);
            counting = path.empty() && perms == "rw-p" && start % kHeapAlignment == 0;
        }
        else if (counting && line.rfind("Rss:", 0) == 0)
            resident += std::atof(line.c_str() + 4) / 1024.0;
    }
    return resident;
}

// MB the thread arenas hand out (their heaps' size less their free chunks and top), from malloc_info.
double ThreadArenasInUseMb()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr)
        return 0.0;
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string info(text, size);
    std::free(text);
    const auto number = [&](size_t from, size_t to, const char* tag) {
        const size_t at = info.find(tag, from);
        if (at == std::string::npos || at > to)
            return 0.0;
        const size_t value = info.find("size=\"", at);
        return value == std::string::npos ? 0.0 : std::atof(info.c_str() + value + 6);
    };
    double inUse = 0.0;
    for (size_t heap = info.find("<heap nr="); heap != std::string::npos;)
    {
        const size_t next = info.find("<heap nr=", heap + 1);
        const size_t end = next == std::string::npos ? info.size() : next;
        if (info.compare(heap, 12, "<heap nr=\"0\"") != 0)
            inUse += number(heap, end, "<system type=\"current\"") - number(heap, end, "<total type=\"fast\"") -
                     number(heap, end, "<total type=\"rest\"");
        heap = next;
    }
    return inUse / kMb;
}

// Free pages the thread arenas keep resident: grown resident pages less grown allocations.
double ThreadArenasKeptMb(double residentBefore, double inUseBefore)
{
    return std::max(0.0, (ThreadArenasResidentMb() - residentBefore) - (ThreadArenasInUseMb() - inUseBefore));
}

// Resident KB per mapping ("start perms path"), from /proc/self/smaps.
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
            // Keyed by the start: the heap and the allocator's arenas grow and shrink in place.
            current = range.substr(0, range.find('-')) + " " + perms + path;
        }
        else if (line.rfind("Rss:", 0) == 0)
            mappings[current] += std::atof(line.c_str() + 4);
    }
    return mappings;
}

// With ZORVEK_MEMORY_MAPS set: the mappings that grew by at least minimumKb, on standard error.
void ListGrownMappings(const std::map<std::string, double>& before, const char* title, double minimumKb = 256.0)
{
    if (std::getenv("ZORVEK_MEMORY_MAPS") == nullptr)
        return;
    std::fprintf(stderr, "== %s\n", title);
    for (const auto& [mapping, kb] : MappingsKb())
    {
        const auto earlier = before.find(mapping);
        const double grown = kb - (earlier != before.end() ? earlier->second : 0.0);
        if (grown >= minimumKb)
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

// The threads of this process that carry the toolkit's OpenGL renderer's name.
int RendererThreads()
{
    int count = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("OpenGL Rend", 0) == 0)
            ++count;
    }
    return count;
}

// MB a closing: the slope of the least-squares line through the closings' figures.
double FittedGrowth(const std::vector<double>& closings)
{
    const double count = static_cast<double>(closings.size());
    if (closings.size() < 2)
        return 0.0;
    const double meanX = (count - 1.0) / 2.0;
    double meanY = 0.0;
    for (const double mb : closings)
        meanY += mb / count;
    double covariance = 0.0;
    double variance = 0.0;
    for (size_t i = 0; i < closings.size(); ++i)
    {
        covariance += (static_cast<double>(i) - meanX) * (closings[i] - meanY);
        variance += (static_cast<double>(i) - meanX) * (static_cast<double>(i) - meanX);
    }
    return covariance / variance;
}

struct Figures
{
    double open = 0.0;
    double firstClose = 0.0;
    double close = 0.0;
    double hostFirstClose = 0.0;
    double hostClose = 0.0;
    double gl = 0.0;
    double heap = 0.0;
    double trimmed = 0.0;
    double trimmedAnonymous = 0.0;
    double trimmedFiles = 0.0;
    double arenasKept = 0.0;
    int openings = 0;
    double fittedGrowth = 0.0;
    int threadsOpen = 0;
    int threadsClosed = 0;
};

// The figures line a measuring process prints, and reads back.
constexpr const char* kFiguresFormat = "figures %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %d %lf %d %d";
void PrintFigures(const Figures& f)
{
    std::printf("figures %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %d %.3f %d %d\n", f.open, f.firstClose,
                f.close, f.gl, f.heap, f.trimmed, f.trimmedAnonymous, f.trimmedFiles, f.arenasKept, f.hostFirstClose,
                f.hostClose, f.openings, f.fittedGrowth, f.threadsOpen, f.threadsClosed);
}

// What a measuring process does: the size the editor opens at, whether a key is held while the pattern plays,
// and how many times it opens.
struct Session
{
    std::string size = "100%";
    bool playing = false;
    bool juceHost = false;
    int openings = kOpenings;
};

// The case's openings, or ZORVEK_OPENINGS (ZORVEK_REOPENINGS for the reopening cases).
int Openings(int openings)
{
    const char* count = std::getenv(openings == kReopenings ? "ZORVEK_REOPENINGS" : "ZORVEK_OPENINGS");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : openings;
}

// How long each opening stays open: kSettleMs, or ZORVEK_OPEN_MS.
int SettleMs()
{
    const char* ms = std::getenv("ZORVEK_OPEN_MS");
    return ms != nullptr && std::atoi(ms) > 0 ? std::atoi(ms) : kSettleMs;
}

int Fail(const std::string& why)
{
    std::printf("error %s\n", why.c_str());
    return 1;
}

int MeasureEditorMemory(const std::filesystem::path& bundle, const Session& session)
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
        const hostkit::StoredPreferences stored(hostkit::PreferencesOf(bundle),
                                                hostkit::GuiSizeValue(bundle, session.size));
        hostkit::Plugin plugin;
        if (!stored.Written() || !plugin.Load(bundle))
        {
            XCloseDisplay(display);
            return Fail(stored.Written() ? plugin.Error() : "cannot write the preferences");
        }
        std::unique_ptr<hostkit::PlayingAudio> audio;
        if (session.playing)
        {
            Steinberg::FUnknownPtr<Vst::IAudioProcessor> processor(plugin.Component());
            if (processor)
                audio = std::make_unique<hostkit::PlayingAudio>(*plugin.Component(), *processor, true);
            if (audio == nullptr || !audio->Start())
            {
                XCloseDisplay(display);
                return Fail("the processor does not start");
            }
        }
        hostkit::Frame frame;
        std::string failure;
        const ::Window parent = hostkit::MapHostWindow(manager, "zorvek_editor_memory", kPatienceMs, false, failure);
        Figures figures;
        const std::set<std::string> mappedBefore = MappedFiles();
        const Resident kindsBefore = ResidentByKind(mappedBefore);
        const double before = ResidentMb();
        const double heapBefore = HeapMb();
        const auto mappingsBefore = MappingsKb();
        const double arenasBefore = ThreadArenasResidentMb();
        const double arenasInUseBefore = ThreadArenasInUseMb();
        ListGrownMappings({}, "before the first opening");
        std::map<std::string, double> mappingsAfterFirstClose;
        const int openings = Openings(session.openings);
        std::vector<double> closings;
        // The key held from the first opening on, when the pattern plays.
        const KeyCode heldKey = session.playing ? XKeysymToKeycode(display, XK_a) : 0;
        for (int opening = 0; opening < openings && failure.empty(); ++opening)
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
            {
                if (heldKey != 0)
                {
                    XSetInputFocus(display, testkit::Children(display, parent)[0].window, RevertToParent, CurrentTime);
                    if (opening == 0)
                        XTestFakeKeyEvent(display, heldKey, True, CurrentTime);
                    XSync(display, False);
                }
                frame.Serve(SettleMs());
            }
            figures.threadsOpen = RendererThreads();
            if (opening == 0)
                figures.open = ResidentMb() - before;
            if (std::getenv("ZORVEK_MEMORY_MAPS") != nullptr)
            {
                const Resident kinds = ResidentByKind(mappedBefore);
                std::fprintf(stderr,
                             "opening %d: %.2f MB over, OpenGL libraries %+.2f, anonymous %+.2f, files %+.2f, "
                             "allocated %+.2f, thread arenas resident %+.2f, allocated %+.2f\n",
                             opening + 1, ResidentMb() - before, kinds.gl - kindsBefore.gl,
                             kinds.anonymous - kindsBefore.anonymous, kinds.files - kindsBefore.files,
                             HeapMb() - heapBefore, ThreadArenasResidentMb() - arenasBefore,
                             ThreadArenasInUseMb() - arenasInUseBefore);
            }
            view->removed();
            frame.PumpUntil([&] { return testkit::Children(display, parent).empty(); });
            view->setFrame(nullptr);
            view->release();
            frame.Serve(kAfterCloseMs);
            const double gl = ResidentByKind(mappedBefore).gl - kindsBefore.gl;
            const double kept = ThreadArenasKeptMb(arenasBefore, arenasInUseBefore);
            const double closed = ResidentMb() - before - gl - kept;
            if (std::getenv("ZORVEK_MEMORY_MAPS") != nullptr)
            {
                const Resident kinds = ResidentByKind(mappedBefore);
                std::fprintf(stderr,
                             "closing %d: %.2f MB over, anonymous %+.2f, files %+.2f, heap %+.2f, thread arenas "
                             "resident %+.2f, allocated %+.2f\n",
                             opening + 1, closed, kinds.anonymous - kindsBefore.anonymous,
                             kinds.files - kindsBefore.files, HeapMb() - heapBefore,
                             ThreadArenasResidentMb() - arenasBefore, ThreadArenasInUseMb() - arenasInUseBefore);
            }
            figures.hostClose = ResidentMb() - before;
            figures.threadsClosed = RendererThreads();
            closings.push_back(figures.hostClose);
            figures.fittedGrowth = FittedGrowth(closings);
            if (opening == 0)
            {
                figures.hostFirstClose = figures.hostClose;
                figures.firstClose = closed;
                mappingsAfterFirstClose = MappingsKb();
            }
            else
                ListGrownMappings(mappingsAfterFirstClose, "since the first closing", 64.0);
            figures.close = closed;
            figures.gl = gl;
            figures.arenasKept = kept;
            figures.heap = HeapMb() - heapBefore;
        }
        if (failure.empty())
        {
            malloc_trim(0);
            figures.trimmed = ResidentMb() - before - figures.gl - ThreadArenasKeptMb(arenasBefore, arenasInUseBefore);
            const Resident kinds = ResidentByKind(mappedBefore);
            figures.trimmedAnonymous = kinds.anonymous - kindsBefore.anonymous;
            figures.trimmedFiles = kinds.files - kindsBefore.files;
            ListGrownMappings(mappingsBefore, "since before the first opening, trimmed");
            figures.openings = openings;
            PrintFigures(figures);
            code = 0;
        }
        else
            std::printf("error %s\n", failure.c_str());
        if (heldKey != 0)
        {
            XTestFakeKeyEvent(display, heldKey, False, CurrentTime);
            XSync(display, False);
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

// The toolkit's host: the plug-in made through its VST3 format, its editor shown in a window of its own and
// deleted at each closing, as a JUCE-based host does; a note held from the first block of its audio thread.
class JuceHostSession : private juce::Timer
{
public:
    JuceHostSession(juce::AudioPluginInstance& plugin, int openings) : mPlugin(plugin), mOpenings(openings)
    {
        mWindow.setUsingNativeTitleBar(true);
        mWindow.setVisible(true);
        mBefore = ResidentMb();
        startTimer(kAfterCloseMs);
    }
    ~JuceHostSession() override { stopTimer(); }

    bool Done() const { return mDone; }
    const Figures& Result() const { return mFigures; }
    const std::string& Failure() const { return mFailure; }

private:
    void timerCallback() override
    {
        if (mEditor == nullptr)
        {
            // The host's figure once the closing settled.
            MeasureClosing();
            if (mOpening == mOpenings)
                return Finish();
            mEditor.reset(mPlugin.createEditorIfNeeded());
            if (mEditor == nullptr)
            {
                mFailure = "no editor";
                return Finish();
            }
            mWindow.setContentNonOwned(mEditor.get(), true);
            startTimer(SettleMs());
            return;
        }
        if (mOpening == 0)
            mFigures.open = ResidentMb() - mBefore;
        mFigures.threadsOpen = RendererThreads();
        mWindow.clearContentComponent();
        mEditor.reset();
        ++mOpening;
        mMeasurePending = true;
        startTimer(kAfterCloseMs);
    }

    void MeasureClosing()
    {
        if (!mMeasurePending)
            return;
        mMeasurePending = false;
        mFigures.hostClose = ResidentMb() - mBefore;
        mFigures.threadsClosed = RendererThreads();
        mClosings.push_back(mFigures.hostClose);
        mFigures.fittedGrowth = FittedGrowth(mClosings);
        if (mOpening == 1)
            mFigures.hostFirstClose = mFigures.hostClose;
        mFigures.heap = HeapMb() - mHeapBefore;
        if (std::getenv("ZORVEK_MEMORY_MAPS") != nullptr)
            std::fprintf(stderr, "closing %d: host %.2f MB over, heap %+.2f\n", mOpening, mFigures.hostClose,
                         mFigures.heap);
    }

    void Finish()
    {
        stopTimer();
        mFigures.openings = mOpening;
        mDone = true;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::AudioPluginInstance& mPlugin;
    const int mOpenings;
    juce::DocumentWindow mWindow {"zorvek_juce_host", juce::Colours::black, 0};
    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
    int mOpening = 0;
    bool mMeasurePending = false;
    bool mDone = false;
    double mBefore = 0.0;
    double mHeapBefore = HeapMb();
    Figures mFigures;
    std::vector<double> mClosings;
    std::string mFailure;
};

int MeasureInAJuceHost(const std::filesystem::path& bundle, const Session& session)
{
    ::Display* display = hostkit::OpenDisplay(hostkit::kDisplayPatienceMs);
    if (display == nullptr)
        return Fail("no X display");
    hostkit::WindowManager manager(display, kPatienceMs);
    if (!manager.Ready())
    {
        XCloseDisplay(display);
        return Fail("no window manager owns the display");
    }
    const hostkit::StoredPreferences stored(hostkit::PreferencesOf(bundle),
                                            hostkit::GuiSizeValue(bundle, session.size));
    if (!stored.Written())
    {
        XCloseDisplay(display);
        return Fail("cannot write the preferences");
    }
    int code = 1;
    {
        const juce::ScopedJuceInitialiser_GUI toolkit;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, juce::String(bundle.string()));
        juce::String message;
        constexpr double kRate = 48000.0;
        constexpr int kBlock = 256;
        std::unique_ptr<juce::AudioPluginInstance> plugin = types.isEmpty() ? nullptr
                                                                            : format.createInstanceFromDescription(
                                                                                  *types[0], kRate, kBlock, message);
        if (plugin == nullptr)
        {
            XCloseDisplay(display);
            return Fail("the toolkit's host cannot make the plug-in: " + message.toStdString());
        }
        plugin->enableAllBuses();
        plugin->prepareToPlay(kRate, kBlock);
        std::atomic<bool> playing {true};
        std::thread audio([&] {
            juce::AudioBuffer<float> buffer(std::max(2, plugin->getTotalNumOutputChannels()), kBlock);
            juce::MidiBuffer midi;
            bool held = false;
            auto next = std::chrono::steady_clock::now();
            while (playing.load())
            {
                buffer.clear();
                midi.clear();
                if (!held)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(100)), 0);
                held = true;
                plugin->processBlock(buffer, midi);
                next += std::chrono::microseconds(static_cast<long long>(1e6 * kBlock / kRate));
                std::this_thread::sleep_until(next);
            }
        });
        {
            JuceHostSession host(*plugin, Openings(session.openings));
            juce::MessageManager::getInstance()->runDispatchLoop();
            if (host.Done() && host.Failure().empty())
            {
                PrintFigures(host.Result());
                code = 0;
            }
            else
                std::printf("error %s\n", host.Failure().empty() ? "the session did not end" : host.Failure().c_str());
        }
        playing = false;
        audio.join();
        plugin->releaseResources();
        plugin.reset();
    }
    XCloseDisplay(display);
    return code;
}

// Runs this program as the measuring process of one case and reads its figures; false with the reason in error.
bool RunCase(bool software, Figures& figures, std::string& error, const std::string& session = {})
{
    const std::string option = std::string(kProcessOption) + (software ? "software" : "opengl") + session;
    std::string line;
    if (!measuring::RunFiguresProcess(gProgram, option, gDisplay, software, 4 * kPatienceMs, line, error))
        return false;
    if (std::sscanf(line.c_str(), kFiguresFormat, &figures.open, &figures.firstClose, &figures.close, &figures.gl,
                    &figures.heap, &figures.trimmed, &figures.trimmedAnonymous, &figures.trimmedFiles,
                    &figures.arenasKept, &figures.hostFirstClose, &figures.hostClose, &figures.openings,
                    &figures.fittedGrowth, &figures.threadsOpen, &figures.threadsClosed) == 15)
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
    state.counters["HostMBAfterFirstClose"] = figures.hostFirstClose;
    state.counters["HostMBAfterClose"] = figures.hostClose;
    state.counters["MBAfterFirstClose"] = figures.firstClose;
    state.counters["MBAfterClose"] = figures.close;
    state.counters["GLLibrariesMB"] = figures.gl;
    state.counters["ThreadArenasKeptMB"] = figures.arenasKept;
    state.counters["HeapMBAfterClose"] = figures.heap;
    state.counters["TrimmedMBAfterClose"] = figures.trimmed;
    state.counters["TrimmedAnonymousMB"] = figures.trimmedAnonymous;
    state.counters["TrimmedFilesMB"] = figures.trimmedFiles;
}
BENCHMARK_CAPTURE(BM_EditorMemoryInAWindow, opengl, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorMemoryInAWindow, software, true)->Unit(benchmark::kMillisecond)->Iterations(1);

// Thirty reopenings at 125 %, a key held while the pattern plays, in software or through OpenGL.
void BM_EditorReopenedInAWindow(benchmark::State& state, const std::string& host, bool software)
{
    Figures figures;
    for (auto _ : state)
    {
        std::string error;
        if (!RunCase(software, figures, error, host + "125%"))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["Openings"] = figures.openings;
    state.counters["MBOpen"] = figures.open;
    state.counters["HostMBAfterFirstClose"] = figures.hostFirstClose;
    state.counters["HostMBAfterClose"] = figures.hostClose;
    state.counters["HostMBPerReopening"] = figures.openings > 1
                                               ? (figures.hostClose - figures.hostFirstClose) / (figures.openings - 1)
                                               : 0.0;
    state.counters["HostMBPerReopeningFitted"] = figures.fittedGrowth;
    state.counters["RendererThreadsOpen"] = figures.threadsOpen;
    state.counters["RendererThreadsAfterClose"] = figures.threadsClosed;
    state.counters["HeapMBAfterClose"] = figures.heap;
}
BENCHMARK_CAPTURE(BM_EditorReopenedInAWindow, in_a_vst3_frame, std::string(kPlayingOption), true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorReopenedInAWindow, in_a_vst3_frame_opengl, std::string(kPlayingOption), false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorReopenedInAWindow, in_a_juce_host, std::string(kJuceHostOption), true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EditorReopenedInAWindow, in_a_juce_host_opengl, std::string(kJuceHostOption), false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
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
    Session session;
    const std::string option = argv[1] + std::strlen(kProcessOption);
    for (const char* kind : {kPlayingOption, kJuceHostOption})
        if (const size_t at = option.find(kind); at != std::string::npos)
        {
            session.playing = true;
            session.juceHost = kind == kJuceHostOption;
            session.size = option.substr(at + std::strlen(kind));
            session.openings = kReopenings;
        }
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    const std::filesystem::path bundle = std::filesystem::absolute(copy != nullptr && *copy != 0 ? copy
                                                                                                 : ZORVEK3_BUNDLE);
    return session.juceHost ? MeasureInAJuceHost(bundle, session) : MeasureEditorMemory(bundle, session);
}
} // namespace editormemory
