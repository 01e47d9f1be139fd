// The drawing path follows the renderer a probe program answers: its answer read, judged and cached per display
// under a key that changes with the driver, and the OpenGL path whenever no answer comes.
#include "platform/runloop/RendererChoice.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using platform::DrawingPath;

// The doubled backslash leaves a backslash and an n in the string, which the probe script's printf
// turns into a line break. The text becomes printf's format inside single quotes, so it must hold
// neither a percent sign nor a single quote.
const char* const kLlvmpipe = "renderer=llvmpipe (LLVM 15.0.6, 256 bits)\\n"
                              "version=4.5 (Compatibility Profile) Mesa 22.3.6\\naccelerated=0\\n";
// A hardware renderer whose name mentions LLVM as well, so that word alone cannot mark a software
// renderer.
const char* const kRadeon = "renderer=AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)\\n"
                            "version=4.6 (Compatibility Profile) Mesa 22.3.6\\naccelerated=1\\n";

TEST(RendererChoice, CpuRasterisersAndUnacceleratedRenderersDrawInSoftware)
{
    struct Case
    {
        const char* renderer;
        // 1 and 0 are the driver's yes and no; -1 stands for no usable statement, which leaves the
        // judgement to the name.
        int accelerated;
        bool software;
    };
    // A known rasteriser's name wins over the flag: LLVMPIPE with accelerated 1 still counts as
    // software, and in capitals too. For other names the flag decides: the same Intel renderer is
    // software at 0 and hardware at 1, while an unknown flag (-1) counts as hardware.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", -1, true},
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", 1, true},
        {"Gallium 0.4 on softpipe", -1, true},
        {"Mesa X11 swrast", -1, true},
        {"Software Rasterizer", -1, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 0, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1, false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", -1, false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        platform::RendererAnswer answer;
        answer.renderer = c.renderer;
        answer.version = "4.5";
        answer.accelerated = c.accelerated;
        EXPECT_EQ(platform::IsSoftwareRenderer(answer), c.software);
        platform::RendererAnswer read;
        // Formatting and parsing must be inverses, the unknown flag -1 included. The assertion
        // stops the test here because the fields of read mean nothing after a failed parse.
        ASSERT_TRUE(platform::ParseRendererAnswer(platform::FormatRendererAnswer(answer), read));
        EXPECT_EQ(read.renderer, answer.renderer);
        EXPECT_EQ(read.version, answer.version);
        EXPECT_EQ(read.accelerated, answer.accelerated);
    }
}

TEST(RendererChoice, AnAnswerWithoutARendererAndAVersionIsNoAnswer)
{
    // Each text lacks a renderer or a version; a version line with nothing after the equals sign
    // counts as lacking one.
    for (const char* text : {"", "failure=no connection to the display\n", "renderer=llvmpipe\n", "version=4.5\n",
                             "renderer=llvmpipe\nversion=\n", "\x01\x02garbage"})
    {
        SCOPED_TRACE(text);
        platform::RendererAnswer answer;
        // A value set beforehand shows that a failed parse leaves the caller's renderer as it was.
        answer.renderer = "kept";
        EXPECT_FALSE(platform::ParseRendererAnswer(text, answer));
        EXPECT_EQ(answer.renderer, "kept");
    }
    platform::RendererAnswer answer;
    // Unknown lines are skipped and the order of the fields is free. A flag other than 0 or 1 does
    // not spoil the answer: 7 is read as -1.
    ASSERT_TRUE(platform::ParseRendererAnswer("noise\nversion=2.1 Mesa\nrenderer=x\naccelerated=7\n", answer));
    EXPECT_EQ(answer.version, "2.1 Mesa");
    EXPECT_EQ(answer.accelerated, -1);
}

// Gives each test a temporary folder with a made-up driver folder, a shell script as the probe and
// a cache folder that does not exist yet. Tests alter mRequest or the files and call
// ChooseDrawingPath again; the cache on disk and the run count carry over between calls within one
// test.
class RendererProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(mFolder.Path() / "driver" / "dri");
        mFolder.Write("driver/libGLX_mesa.so.0", "one");
        mFolder.Write("driver/dri/swrast_dri.so", "two");
        WriteProbe(kLlvmpipe);
        mRequest.display = ":7";
        mRequest.probeProgram = (mFolder.Path() / "probe" / "answer").string();
        mRequest.cacheFolder = (mFolder.Path() / "cache").string();
        mRequest.driverFolder = (mFolder.Path() / "driver").string();
        mRequest.environment = {"DISPLAY=:7"};
    }

    // A probe that counts its runs and prints the answer, or runs the given body.
    void WriteProbe(const std::string& answer, const std::string& body = {})
    {
        const fs::path probe = mFolder.Path() / "probe" / "answer";
        // The run is noted before the body starts, so a probe that crashes or hangs is counted
        // too.
        mFolder.Write("probe/answer", "#!/bin/sh\necho run >> '" + Runs().string() + "'\n" +
                                          (body.empty() ? "printf '" + answer + "'\n" : body));
        fs::permissions(mFolder.Path() / "probe", fs::perms::owner_all);
        // Sets the whole mode whatever the umask gave: all may run the probe but only its owner
        // may write it, since a probe that others can write is refused.
        fs::permissions(probe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    fs::path Runs() const { return mFolder.Path() / "runs"; }
    // Before the first run the file is missing, the stream fails to open and the count is 0.
    int RunCount() const
    {
        std::ifstream in(Runs());
        int count = 0;
        for (std::string line; std::getline(in, line);)
            ++count;
        return count;
    }
    // The existence test comes first because is_empty throws on a missing folder.
    bool CacheWritten() const { return fs::exists(mRequest.cacheFolder) && !fs::is_empty(mRequest.cacheFolder); }

    testkit::TempDir mFolder;
    platform::DrawingRequest mRequest;
};

TEST_F(RendererProbeTest, TheAnswerIsAskedOncePerDisplayAndAgainWhenTheDriverChanges)
{
    platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
    EXPECT_EQ(choice.path, DrawingPath::Software);
    EXPECT_EQ(choice.how, "probed");
    EXPECT_EQ(choice.answer.renderer, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(RunCount(), 1);

    // A hardware answer from now on is not asked for: the display's answer is cached.
    WriteProbe(kRadeon);
    // The probe would now name the Radeon, so a software path can only come from the cache. It
    // also shows that a rewritten probe does not change the key.
    choice = platform::ChooseDrawingPath(mRequest);
    EXPECT_EQ(choice.path, DrawingPath::Software);
    EXPECT_EQ(choice.how, "cached");
    EXPECT_EQ(RunCount(), 1);

    // A new vendor library, a driver file of another size, a driver setting: each is asked again.
    int runs = 1;
    // Checks one change of the key with two calls: the first must run the probe once more, the
    // second must find the new answer cached. With runs starting at 1, the three changes below
    // bring it to 2, 3 and 4.
    const auto expectProbed = [&](const char* what) {
        SCOPED_TRACE(what);
        choice = platform::ChooseDrawingPath(mRequest);
        EXPECT_EQ(choice.path, DrawingPath::OpenGL);
        EXPECT_EQ(choice.how, "probed");
        EXPECT_EQ(choice.answer.accelerated, 1);
        EXPECT_EQ(RunCount(), ++runs);
        EXPECT_EQ(platform::ChooseDrawingPath(mRequest).how, "cached");
        EXPECT_EQ(RunCount(), runs);
    };
    mFolder.Write("driver/libGLX_nvidia.so.0", "three");
    expectProbed("a vendor library added");
    // The file grows from 3 to 11 bytes, so noticing the change does not depend on the resolution
    // of file times.
    mFolder.Write("driver/dri/swrast_dri.so", "two, longer");
    expectProbed("a driver file changed");
    mRequest.environment.push_back("MESA_LOADER_DRIVER_OVERRIDE=zink");
    expectProbed("a driver setting");
    // Files that are no driver's and the ways to reach the display change nothing.
    mFolder.Write("driver/libpng16.so.16", "png");
    mRequest.environment.push_back("XAUTHORITY=/tmp/xvfb-run.1/Xauthority");
    EXPECT_EQ(platform::ChooseDrawingPath(mRequest).how, "cached");
    EXPECT_EQ(RunCount(), runs);

    // Another display has an answer of its own; the first keeps its.
    WriteProbe(kLlvmpipe);
    // Only the display field changes, while the environment still says :7, so the field itself
    // must tell the cached answers apart. This is the fifth run.
    mRequest.display = ":8";
    EXPECT_EQ(platform::ChooseDrawingPath(mRequest).path, DrawingPath::Software);
    EXPECT_EQ(RunCount(), runs + 1);
    // The probe answers llvmpipe by now; OpenGL here proves that the answer for :8 did not
    // overwrite the one for :7.
    mRequest.display = ":7";
    choice = platform::ChooseDrawingPath(mRequest);
    EXPECT_EQ(choice.how, "cached");
    EXPECT_EQ(choice.path, DrawingPath::OpenGL);
}

TEST_F(RendererProbeTest, WithoutAnAnswerTheChoiceIsOpenGLAndNothingIsCached)
{
    struct Case
    {
        const char* what;
        std::string body;
        const char* how;
    };
    // The reason quotes the text after "failure=" when there is such a line, and otherwise the
    // output itself. In the crash case the shell sends SIGSEGV, signal 11, to itself; in the last
    // one exec puts the sleep in the shell's place, so no child outlives the stopped probe.
    const Case cases[] = {
        {"a failure", "echo 'failure=no connection to the display'\nexit 1\n",
         "the renderer probe answered: no connection to the display"},
        {"no renderer", "echo 'version=4.5'\n", "the renderer probe answered: version=4.5"},
        {"a crash", "kill -SEGV $$\n", "the renderer probe ended on signal 11"},
        {"no answer in time", "exec /bin/sleep 20\n", "the renderer probe gave no answer in time"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteProbe({}, c.body);
        // Only the sleeper runs into the limit, however busy the machine.
        const bool sleeps = c.body.find("sleep") != std::string::npos;
        // 300 ms is far below the 20 seconds of sleep, while a minute keeps a slow machine from
        // turning the other cases into timeouts.
        mRequest.timeLimit = sleeps ? std::chrono::milliseconds(300) : std::chrono::milliseconds(60000);
        const platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
        EXPECT_EQ(choice.path, DrawingPath::OpenGL);
        EXPECT_EQ(choice.how, c.how);
        EXPECT_TRUE(choice.answer.renderer.empty());
        // The cases rely on this as well: they share a display, so a cached failure would keep the
        // next case's probe from running.
        EXPECT_FALSE(CacheWritten());
    }

    // A probe others may change is never run.
    WriteProbe(kLlvmpipe);
    const int runs = RunCount();
    // Adding the one bit keeps the rest of the mode, so the probe is still executable and would
    // give a usable answer; write access for others is the only ground for refusing it.
    fs::permissions(mRequest.probeProgram, fs::perms::others_write, fs::perm_options::add);
    platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
    EXPECT_EQ(choice.path, DrawingPath::OpenGL);
    // Finding the text at position 0 is a starts-with test; the detail after the colon is left
    // open.
    EXPECT_EQ(choice.how.rfind("the renderer probe cannot be run: ", 0), 0u) << choice.how;
    EXPECT_EQ(RunCount(), runs);
    mRequest.probeProgram = (mFolder.Path() / "missing").string();
    EXPECT_EQ(platform::ChooseDrawingPath(mRequest).path, DrawingPath::OpenGL);
    EXPECT_FALSE(CacheWritten());
}

TEST_F(RendererProbeTest, ACorruptCacheFileIsAskedAgainAndReplaced)
{
    // The damaged file must lie exactly where the lookup for :7 reads, so its name comes from
    // RendererCacheFile; the folder is spelled out because Write takes a path within the temporary
    // folder.
    mFolder.Write("cache/" + fs::path(platform::RendererCacheFile(mRequest.cacheFolder, ":7")).filename().string(),
                  "key=\x01\x02 not a key\nrenderer=\n");
    const platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
    EXPECT_EQ(choice.how, "probed");
    EXPECT_EQ(choice.path, DrawingPath::Software);
    // A cached answer on the second call shows that the first one replaced the damaged file.
    EXPECT_EQ(platform::ChooseDrawingPath(mRequest).how, "cached");
    EXPECT_EQ(RunCount(), 1);
}

TEST_F(RendererProbeTest, ASettingForcesEitherPathWithoutAProbe)
{
    struct Case
    {
        const char* setting;
        DrawingPath path;
    };
    // The setting is compared without regard to case.
    for (const Case& c : {Case {"software", DrawingPath::Software}, Case {"Software", DrawingPath::Software},
                          Case {"OPENGL", DrawingPath::OpenGL}})
    {
        SCOPED_TRACE(c.setting);
        mRequest.forced = c.setting;
        const platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.how, "forced");
    }
    EXPECT_EQ(RunCount(), 0);
    // Anything else leaves the choice to the renderer.
    const char* const how[] = {"probed", "cached", "cached"};
    // Steps through the expected reasons along with the settings. The first being "probed" shows
    // that the forced choices above cached nothing; the two "cached" ones show that an
    // unrecognised setting does not enter the key.
    int index = 0;
    for (const char* other : {"", "auto", "gl"})
    {
        SCOPED_TRACE(other);
        mRequest.forced = other;
        const platform::DrawingChoice choice = platform::ChooseDrawingPath(mRequest);
        EXPECT_EQ(choice.path, DrawingPath::Software);
        EXPECT_EQ(choice.how, how[index++]);
    }
    EXPECT_EQ(RunCount(), 1);
}
} // namespace
