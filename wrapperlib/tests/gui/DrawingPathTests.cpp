// The editor view draws as the renderer answer says: with a CPU rasteriser's answer it makes no OpenGL context
// and no GL driver is loaded into the process; with a hardware renderer's it draws with OpenGL. Each case runs in
// a fresh process of its own, since any earlier OpenGL test of this program loads the driver for good.
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "platform/ProcessRunner.h"
#include "platform/SharedLibrary.h"
#include "platform/runloop/RendererChoice.h"
#include "wrapperlib/src/GUI/DrawingChoice.h"

#include "testkit/TempDir.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include "testkit/X11Windows.h"

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::ViewComp;
using WrapperLib::JucedBaseView;

namespace
{
namespace fs = std::filesystem;

const char* ChildMode()
{
    const char* mode = std::getenv("ZORVEK_DRAWING_CHILD");
    return mode != nullptr ? mode : "";
}

// The GL driver's libraries mapped now: vendor libraries, Mesa's drivers and what they bring.
std::vector<std::string> GlDriverFiles()
{
    std::vector<std::string> found;
    for (const std::string& file : platform::MappedFiles())
        for (const char* part : {"libGLX_", "_dri.so", "libglapi", "libgallium", "libLLVM", "libnvidia-gl"})
            if (file.find(part) != std::string::npos)
            {
                found.push_back(file);
                break;
            }
    return found;
}

// A probe program that prints the renderer answer of the mode.
platform::DrawingRequest FakeProbeRequest(const testkit::TempDir& folder, const std::string& mode)
{
    const std::string answer = mode == "software" ? "renderer=llvmpipe (LLVM 15.0.6, 256 bits)\\nversion=4.5 Mesa\\n"
                                                  : "renderer=NVIDIA GeForce RTX 3060/PCIe/SSE2\\nversion=4.6.0 "
                                                    "NVIDIA 525.147.05\\naccelerated=1\\n";
    const fs::path probe = folder.Write("probe/answer", "#!/bin/sh\nprintf '" + answer + "'\n");
    fs::permissions(probe.parent_path(), fs::perms::owner_all);
    fs::permissions(probe, fs::perms::owner_all);
    platform::DrawingRequest request = WrapperLib::ProcessDrawingRequest("");
    request.forced.clear();
    request.probeProgram = probe.string();
    request.cacheFolder = (folder.Path() / "cache").string();
    return request;
}

// The child half: the view of the mode's answer attached in a window and painted.
TEST(DrawingPath, ChildDrawsTheViewOfTheAnswer)
{
    const std::string mode = ChildMode();
    if (mode.empty())
        GTEST_SKIP() << "run by TheViewFollowsTheRendererAndSoftwareDrawingLoadsNoGlDriver";
    const std::vector<std::string> before = GlDriverFiles();
    testkit::TempDir folder;
    const platform::DrawingChoice choice = platform::ChooseDrawingPath(FakeProbeRequest(folder, mode));
    ASSERT_EQ(choice.how, "probed");
    ASSERT_EQ(choice.path, mode == "software" ? platform::DrawingPath::Software : platform::DrawingPath::OpenGL);

    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    {
        IPtr<Vst::EditController> controller = owned(new Vst::EditController());
        ViewComp root("root");
        root.setSize(320, 200);
        IPtr<JucedBaseView> view = owned(new JucedBaseView(controller, nullptr, nullptr, &root, true));
        root.AttachToHost(view.get());
        view->SetDrawingChoice(choice);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), "X11EmbedWindowID"),
                  kResultOk);
        ASSERT_TRUE(testkit::gui::PumpUntil([&] {
            const auto children = testkit::Children(display, parent);
            return children.size() == 1 && children[0].mapState == IsViewable;
        }));
        root.repaint();
        if (mode == "software")
        {
            testkit::gui::PumpMessagesFor(500);
            EXPECT_EQ(root.GetOpenGLContext(), nullptr);
            EXPECT_EQ(GlDriverFiles(), before);
        }
        else
        {
            ASSERT_NE(root.GetOpenGLContext(), nullptr);
            // The check above sees a driver when one is loaded.
            EXPECT_TRUE(testkit::gui::PumpUntil([&] { return root.GetRenderPassCount() > 0; }, 20000));
            EXPECT_NE(GlDriverFiles(), before);
        }
        EXPECT_EQ(view->removed(), kResultOk);
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

TEST(DrawingPath, TheViewFollowsTheRendererAndSoftwareDrawingLoadsNoGlDriver)
{
    for (const char* mode : {"software", "opengl"})
    {
        SCOPED_TRACE(mode);
        platform::ProcessRequest request;
        request.program = platform::ExecutableFile();
        request.arguments = {"--gtest_filter=DrawingPath.ChildDrawsTheViewOfTheAnswer"};
        request.environment = {std::string("ZORVEK_DRAWING_CHILD=") + mode};
        // The sanitizers' options come along, so that a sanitizer tree's child keeps its suppressions.
        for (const char* name : {"DISPLAY", "XAUTHORITY", "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "ZORVEK_PROGRAMDATA",
                                 "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                request.environment.push_back(std::string(name) + "=" + value);
        request.timeLimit = std::chrono::seconds(120);
        const platform::ProcessResult result = platform::RunProcess(request);
        ASSERT_EQ(result.outcome, platform::ProcessResult::Outcome::Exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    }
}
} // namespace
