// The waveform viewer built from the description: the deferred read of its path parameter, what a load emits,
// failed and refused files, the click on an empty viewer, the grow-in animation, the centre line's colour and
// its picture in software and read back from OpenGL under Mesa.
#include "jucevelmoralib/src/Samples/SampleWaveformViewer.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"
#include "SampleGuiFixture.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using JuceVelmoraLib::SampleWaveformViewer;
using JuceVelmoraLib::SndfileWrapper;
using testfixtures::SampleGui;
namespace gui = testkit::gui;

namespace
{
class WaveGui : public SampleGui
{
public:
    // Recording starts once the build has succeeded, so the list leaves out what the viewer emits
    // while it is built. No memory is described: this viewer takes its file from the parameter
    // "Path 1".
    bool BuildViewer(const std::string& attributes = R"(curve-color="FF00FF00" glow-color="FF00FF00")")
    {
        if (!BuildWith({}, R"(<samplewaveformviewer title="Wave" x="0" y="0" w="200" h="100" param="Path 1" )" +
                               attributes + "/>"))
            return false;
        Record(Viewer());
        return true;
    }
    SampleWaveformViewer& Viewer() { return *Find<SampleWaveformViewer>("Wave"); }

    // Sets the parameter, tells the viewer and runs its deferred read.
    void Load(const std::string& path)
    {
        Request(path);
        // Calling the timer callback by hand makes the read happen now, without a message loop or
        // a wait.
        Viewer().timerCallback(SampleWaveformViewer::kLoadTimer);
    }
    void Request(const std::string& path)
    {
        // The parameter must hold the path before the viewer is told of the change. This only asks
        // for a read; Load() goes on to perform it.
        Parameter(1).data = path;
        Viewer().UpdateViewFromModel(1);
    }

    void Record(SampleWaveformViewer& viewer)
    {
        using namespace JuceVelmoraLib::DeclarativeUI;
        SignalSlotEntry entry;
        for (const char* name : {"ZoomChanged", "SampleLengthAndSR"})
            if (viewer.GetSignal(name, entry))
                GetSignalObject<void(double, double)>(entry)->connect([this, name](double a, double b) {
                    mEmitted.push_back(std::string(name) + " " + Number(a) + " " + Number(b));
                });
        if (viewer.GetSignal("LengthChanged", entry))
            GetSignalObject<void(double)>(entry)->connect(
                [this](double a) { mEmitted.push_back("LengthChanged " + Number(a)); });
        for (const char* name : {"SampleLength", "EmptySample"})
            if (viewer.GetSignal(name, entry))
                GetSignalObject<void(int)>(entry)->connect(
                    [this, name](int a) { mEmitted.push_back(std::string(name) + " " + std::to_string(a)); });
        if (viewer.GetSignal("ClickOnEmptyWaveform", entry))
            GetSignalObject<void()>(entry)->connect([this] { mEmitted.push_back("ClickOnEmptyWaveform"); });
    }
    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    std::vector<std::string> mEmitted;
};

TEST(SampleWaveformViewerTests, APathIsReadOnALaterTurnAndOnlyOnceWhileItStays)
{
    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    SampleWaveformViewer& viewer = gui.Viewer();
    EXPECT_TRUE(viewer.IsOpenGLRendered());
    const std::string path = gui.Wav("two-seconds.wav", 1, 88200);
    gui.mEmitted.clear();
    const int loads = viewer.GetLoadCount();

    // Two requests in one turn: one read, later.
    gui.Request(path);
    gui.Request(path);
    EXPECT_TRUE(viewer.isTimerRunning(SampleWaveformViewer::kLoadTimer));
    EXPECT_EQ(viewer.GetLoadCount(), loads);
    viewer.timerCallback(SampleWaveformViewer::kLoadTimer);
    EXPECT_FALSE(viewer.isTimerRunning(SampleWaveformViewer::kLoadTimer));
    EXPECT_EQ(viewer.GetLoadCount(), loads + 1);
    // The two EmptySample 0 match the two requests, and the four lines after them come from the
    // one read. The argument is 0 when a path is set, where an empty path gives 1.
    EXPECT_EQ(gui.mEmitted,
              (std::vector<std::string> {"EmptySample 0", "EmptySample 0", "ZoomChanged 1 0", "LengthChanged 2",
                                         "SampleLength 88200", "SampleLengthAndSR 88200 44100"}));
    EXPECT_EQ(viewer.GetFrameCount(), 88200.0);
    ASSERT_EQ(viewer.GetSamples().size(), 88200u);
    EXPECT_EQ(viewer.GetSamples()[10], testfixtures::RampValue(10, 0));
    EXPECT_TRUE(viewer.isTimerRunning(SampleWaveformViewer::kGrowTimer));

    // The same path later, even spelt with a dot segment: nothing is read.
    gui.Load(path);
    // The doubled slash spells the same file differently. It counts as the path already shown, so
    // the load count does not move.
    gui.Load(gui.mFiles.Path().string() + "//two-seconds.wav");
    EXPECT_EQ(viewer.GetLoadCount(), loads + 1);

    // After the first drawing the zoom is announced again.
    gui.mEmitted.clear();
    gui::PaintComponent(viewer);
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"ZoomChanged 1 0"}));
    gui::PaintComponent(viewer);
    EXPECT_EQ(gui.mEmitted.size(), 1u);
    viewer.stopTimer(SampleWaveformViewer::kGrowTimer);
}

TEST(SampleWaveformViewerTests, AStereoFileShowsItsSecondChannelAndAnEmptyPathEmptiesTheView)
{
    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    SampleWaveformViewer& viewer = gui.Viewer();
    gui.Load(gui.Wav("stereo.wav", 2, 1300));
    // 1300 and not 2600: the view keeps one value a frame, from a single channel. RampValue(7, 1)
    // is frame 7 of the second channel.
    ASSERT_EQ(viewer.GetSamples().size(), 1300u);
    EXPECT_EQ(viewer.GetSamples()[7], testfixtures::RampValue(7, 1));

    gui.mEmitted.clear();
    testkit::LogCapture log("internal debug\n");
    gui.Load("");
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"EmptySample 1"}));
    EXPECT_TRUE(viewer.GetSamples().empty());
    // An empty path asks for an empty view and is not a failed read, so no failure may be logged.
    EXPECT_TRUE(log.Containing("Failed to read file").empty());

    // No path: a click asks for one; with a path set, even one that failed, it does not.
    gui.mEmitted.clear();
    viewer.mouseDown(JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"ClickOnEmptyWaveform"}));
    gui.Load(gui.mFiles.Path().string() + "/missing.wav");
    // Drops what the load emitted, so the list shows the click alone. The samples are missing here
    // just as they are with no path, so it is the path that decides whether a click emits.
    gui.mEmitted.clear();
    viewer.mouseDown(JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_TRUE(gui.mEmitted.empty());
    viewer.stopTimer(SampleWaveformViewer::kGrowTimer);
}

long ResidentKilobytes()
{
    rusage usage {};
    // On Linux ru_maxrss is the peak in kilobytes since the process began. It does not fall when
    // memory is freed, so the difference between two calls shows how far the peak was pushed up in
    // between.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(SampleWaveformViewerTests, UnreadableFilesAreLoggedEmptiedAndNeverRetried)
{
    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    SampleWaveformViewer& viewer = gui.Viewer();
    gui.Load(gui.Wav("good.wav", 1, 500));
    ASSERT_EQ(viewer.GetSamples().size(), 500u);

    const std::string text = gui.mFiles.Write("text.wav", "not a sound file").string();
    const std::string three = gui.Wav("three.wav", 3, 88200);
    const std::string flac = testfixtures::WriteOverstatedFlac(gui.mFiles.Path() / "claims-2^35.flac").string();
    const std::string fifo = (gui.mFiles.Path() / "fifo.wav").string();
    // Opening a FIFO for reading normally blocks until a writer opens the other end, and none does
    // here. A plain blocking open would hang the test, so the read has to fail without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const long before = ResidentKilobytes();
    for (const std::string& path : {text, three, flac, fifo})
    {
        testkit::LogCapture log("internal debug\n");
        // Puts samples back, so that the emptying below is a real change. On the first pass
        // good.wav is already shown and is not read again; on later passes it follows a failed
        // path and is. The load count is therefore taken after this line.
        gui.Load(gui.Wav("good.wav", 1, 500));
        gui.mEmitted.clear();
        const int loads = viewer.GetLoadCount();
        gui.Load(path);
        EXPECT_EQ(viewer.GetLoadCount(), loads + 1);
        EXPECT_TRUE(viewer.GetSamples().empty()) << path;
        EXPECT_EQ(viewer.GetRequestedPath(), path);
        // No length signals for a file that failed.
        EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"EmptySample 0"})) << path;
        EXPECT_EQ(log.Containing("Failed to read file " + path + " with error: ").size(), 1u) << path;
        // A path that failed is not tried again.
        gui.Load(path);
        EXPECT_EQ(viewer.GetLoadCount(), loads + 1);
    }
    // 2^35 frames, the number in the FLAC's file name, would take 32 GiB even at one byte each. A
    // reader that filled a buffer of that size would go far past the 100 MiB allowed here.
    EXPECT_LT(ResidentKilobytes() - before, 100L * 1024);
    viewer.stopTimer(SampleWaveformViewer::kGrowTimer);
}

TEST(SampleWaveformViewerTests, WithoutTheLibraryALoadLogsAndThrowsNothing)
{
    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    const std::string path = gui.Wav("a.wav", 1, 500);
    // No library exists at this path, so loading it fails. The sound file is written before this
    // line, which leaves the viewer's own read as the step that meets the missing library.
    SndfileWrapper::ResetLibraryForTests(std::string("/nonexistent/libsndfile.so.1"));
    {
        testkit::LogCapture log("internal debug\n");
        EXPECT_NO_THROW(gui.Load(path));
        EXPECT_TRUE(gui.Viewer().GetSamples().empty());
        EXPECT_EQ(log.Containing("Failed to read file " + path + " with error: ").size(), 1u);
    }
    // The library setting is not part of this gui, so it is put back for the tests that follow.
    // The checks since it was changed are EXPECT and not ASSERT, so a failing one does not skip
    // this line.
    SndfileWrapper::ResetLibraryForTests(std::nullopt);
}

TEST(SampleWaveformViewerTests, TheWaveformGrowsInOverElevenTicks)
{
    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    SampleWaveformViewer& viewer = gui.Viewer();
    gui.Load(gui.Wav("a.wav", 1, 500));
    // Eleven steps of 0.1 lead from -0.1 to 1. The first lands on 0, hence an amplitude of about 0
    // after one tick, and the last lands on 1, where the timer stops itself.
    EXPECT_FLOAT_EQ(viewer.GetAnimationProgress(), -0.1f);
    std::vector<float> amplitudes;
    for (int tick = 0; tick < 11 && viewer.isTimerRunning(SampleWaveformViewer::kGrowTimer); ++tick)
    {
        viewer.timerCallback(SampleWaveformViewer::kGrowTimer);
        amplitudes.push_back(viewer.GetAmplitude());
    }
    ASSERT_EQ(amplitudes.size(), 11u);
    EXPECT_NEAR(amplitudes.front(), 0.0f, 1e-5f);
    EXPECT_EQ(amplitudes.back(), 1.0f);
    EXPECT_FALSE(viewer.isTimerRunning(SampleWaveformViewer::kGrowTimer));
    // A small overshoot on the way.
    EXPECT_GT(*std::max_element(amplitudes.begin(), amplitudes.end() - 1), 1.0f);
}

TEST(SampleWaveformViewerTests, ColoursComeFromTheElementOrItsStyle)
{
    // The alpha is halved, and in both cases the tie goes to the even number: 255 gives 127.5 and
    // then 128, while 5 gives 2.5 and then 2.
    EXPECT_EQ(SampleWaveformViewer::CentreLineColour(juce::Colour(0xFF00FF00u)).getAlpha(), 128);
    EXPECT_EQ(SampleWaveformViewer::CentreLineColour(juce::Colour(0x0500FF00u)).getAlpha(), 2);

    WaveGui gui;
    ASSERT_TRUE(gui.BuildViewer("")) << gui.Error();
    EXPECT_EQ(gui.Viewer().GetCurveColour(), juce::Colour(0x00000000u));
    EXPECT_EQ(gui.Viewer().GetGlowColour(), juce::Colour(0x00000000u));
    WaveGui styled;
    ASSERT_TRUE(styled.Build(R"(<samplewaveformviewer title="Wave" x="0" y="0" w="200" h="100" param="Path 1" )"
                             R"(predefined-style="look"/>)",
                             R"(<predefined-styles><predefined-style title="look" curve-color="FFFF0000" )"
                             R"(glow-color="FF0000FF"/></predefined-styles>)"))
        << styled.Error();
    EXPECT_EQ(styled.Viewer().GetCurveColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(styled.Viewer().GetGlowColour(), juce::Colour(0xFF0000FFu));
}

// Green where the curve is drawn (the centre line is half as opaque), within two pixels of the row.
bool GreenNear(const juce::Image& image, int x, int y)
{
    for (int row = y - 2; row <= y + 2; ++row)
    {
        const juce::Colour c = image.getPixelAt(x, row);
        if (c.getGreen() > 200 && c.getRed() < 60 && c.getAlpha() > 100)
            return true;
    }
    return false;
}

TEST(SampleWaveformViewerTests, TheWaveformPaintsTheSameInSoftwareAndWithOpenGL)
{
    WaveGui gui;
    // No glow colour is given, so the glow keeps its transparent default and cannot count as green
    // beside the curve.
    ASSERT_TRUE(gui.BuildViewer(R"(curve-color="FF00FF00")")) << gui.Error();
    SampleWaveformViewer& viewer = gui.Viewer();
    // A ramp from 0 to 0.999 over 1000 frames, drawn downwards from the centre (y 50) by 0.4 x height.
    gui.Load(gui.Wav("ramp.wav", 1, 1000));
    viewer.stopTimer(SampleWaveformViewer::kGrowTimer);
    // Until the progress reaches 1 the amplitude is still changing, and the strokes would not be
    // at their final height. The timer is stopped first, so that the ticks come from this loop
    // alone.
    while (viewer.GetAnimationProgress() < 1.0f)
        viewer.timerCallback(SampleWaveformViewer::kGrowTimer);
    const auto check = [&](const juce::Image& image, const char* what) {
        // Column 100 holds frames 499..505: a short stroke at 0.5 x 40 above the centre line.
        EXPECT_TRUE(GreenNear(image, 100, 30)) << what;
        EXPECT_FALSE(GreenNear(image, 100, 50)) << what;
        EXPECT_FALSE(GreenNear(image, 100, 70)) << what;
        // Column 190 (frames 949..955) near the top.
        EXPECT_TRUE(GreenNear(image, 190, 12)) << what;
        // Frame 950 has a value of 0.95, so its stroke lies 0.95 x 40 = 38 rows above the centre,
        // at row 12. Row 30 must be clear, because a stroke spans the values of its own frames and
        // is not filled down to the centre.
        EXPECT_FALSE(GreenNear(image, 190, 30)) << what;
    };
    check(gui::PaintComponent(viewer), "software");

    JuceVelmoraLib::ScaleContext context;
    viewer.SetScaleContext(&context);
    gui::GLRenderProbe probe(200, 100);
    const juce::Image frame = probe.RenderOrFail([&] {
        // As the tree's render pass sets it up.
        juce::gl::glEnable(juce::gl::GL_BLEND);
        juce::gl::glBlendFunc(juce::gl::GL_SRC_ALPHA, juce::gl::GL_ONE_MINUS_SRC_ALPHA);
        viewer.PaintOpenGL();
    });
    // The context is destroyed before the gui, so the viewer must not keep its address.
    viewer.SetScaleContext(nullptr);
    check(frame, "OpenGL");
}
} // namespace
