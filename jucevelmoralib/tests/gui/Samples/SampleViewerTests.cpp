// The sample viewers built from the description: what they emit when their slot changes, zoom windows and slot
// switches, the curve colour, a memory that goes first, and their pictures painted in software and read back
// from OpenGL under Mesa (the filled band and the bars).
#include "jucevelmoralib/src/Samples/SampleViewer.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "SampleGuiFixture.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::DiscreteSampleViewer;
using JuceVelmoraLib::ISampleViewer;
using JuceVelmoraLib::MultiSampleMemory;
using JuceVelmoraLib::SampleViewer;
using testfixtures::SampleGui;
namespace gui = testkit::gui;

namespace
{
class ViewerGui : public SampleGui
{
public:
    // The tag picks the viewer class, and Viewer() finds either one through ISampleViewer. Extra
    // attributes go last inside the element. The pixel positions and column counts in the tests
    // rest on the size of 200 by 100.
    bool BuildViewer(const std::string& tag = "sampleviewer", const std::string& attributes = {})
    {
        return BuildWith(MultiMemory(R"(max-duration="0")"),
                         "<" + tag +
                             R"( title="Viewer" x="0" y="0" w="200" h="100" memory-index="0" listen-slot="0" )" +
                             R"(curve-color="FFFF0000" )" + attributes + "/>");
    }
    ISampleViewer& Viewer() { return *Find<ISampleViewer>("Viewer"); }

    // Connects a recorder to each signal; lines like "ZoomChanged 1 0".
    void Record(ISampleViewer& viewer)
    {
        using namespace JuceVelmoraLib::DeclarativeUI;
        // One entry is filled again for each signal. A signal that GetSignal does not find is
        // passed over in silence and shows up as a line missing from mEmitted. The type given to
        // GetSignalObject must match the signal's arguments.
        SignalSlotEntry entry;
        for (const char* name : {"ZoomChanged", "SampleLengthAndSR"})
            if (viewer.GetSignal(name, entry))
                GetSignalObject<void(double, double)>(entry)->connect([this, name](double a, double b) {
                    mEmitted.push_back(std::string(name) + " " + Number(a) + " " + Number(b));
                });
        if (viewer.GetSignal("LengthChanged", entry))
            GetSignalObject<void(double)>(entry)->connect(
                [this](double a) { mEmitted.push_back("LengthChanged " + Number(a)); });
        if (viewer.GetSignal("SampleLength", entry))
            GetSignalObject<void(int)>(entry)->connect(
                [this](int a) { mEmitted.push_back("SampleLength " + std::to_string(a)); });
    }
    static std::string Number(double value)
    {
        char text[32];
        // %g drops trailing zeros, so 1.0 becomes "1" and 88200.0 becomes "88200". It keeps six
        // significant digits, so a frame count of seven digits would come out with an exponent.
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }
    std::vector<std::string> mEmitted;
};

TEST(SampleViewerTests, ASampleChangeResetsTheZoomAndReportsTheLength)
{
    ViewerGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    ISampleViewer& viewer = gui.Viewer();
    EXPECT_TRUE(viewer.IsOpenGLRendered());
    gui.Record(viewer);
    // The first argument is the visible share and the second is where it starts: 0.5 and 0.25 show
    // 0.25 to 0.75. A window set from outside is not emitted back, so the list stays empty.
    viewer.NewZoom(0.5, 0.25);
    EXPECT_TRUE(gui.mEmitted.empty());
    gui.SetPath(1, gui.Wav("two-seconds.wav", 1, 88200));
    // The whole list is compared, so order counts: the zoom returns to the full width before the
    // new length is told. 88200 frames at 44100 per second make the 2 of LengthChanged.
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"ZoomChanged 1 0", "LengthChanged 2", "SampleLength 88200",
                                                       "SampleLengthAndSR 88200 44100"}));
    EXPECT_EQ(viewer.GetZoomStart(), 0.0);
    EXPECT_EQ(viewer.GetZoomEnd(), 1.0);

    gui.mEmitted.clear();
    gui.SetPath(1, "");
    // An emptied slot still resets the zoom but emits no LengthChanged. It reports 0 frames with a
    // rate of 1, so a receiver that divides the two gets 0.
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"ZoomChanged 1 0", "SampleLength 0", "SampleLengthAndSR 0 1"}));
}

TEST(SampleViewerTests, ColumnsFollowTheZoomWindowAndTheListenedSlot)
{
    ViewerGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    ISampleViewer& viewer = gui.Viewer();
    gui.SetPath(1, gui.Wav("a.wav", 2, 2000));
    gui.SetPath(2, gui.Wav("b.wav", 1, 400));
    // The columns are brought up to date by painting, so each check paints first. Path 1 feeds
    // slot 0 and path 2 feeds slot 1.
    gui::PaintComponent(viewer);
    ASSERT_EQ(viewer.GetColumns()[0].size(), 200u);
    EXPECT_EQ(viewer.GetColumns()[1].size(), 200u);
    // Ten frames a column: column 0 ends with frame 9 of the ramp.
    EXPECT_EQ(viewer.GetColumns()[0][0].maximum, testfixtures::RampValue(9, 0));

    viewer.NewZoom(0.5, 0.25);
    EXPECT_TRUE(viewer.IsDirty());
    gui::PaintComponent(viewer);
    EXPECT_FALSE(viewer.IsDirty());
    // The window starts at 0.25 x 2000 = frame 500, and its 1000 frames give each column 5. The
    // ramp rises through column 0, so the minimum there is its first frame.
    EXPECT_EQ(viewer.GetColumns()[0][0].minimum, testfixtures::RampValue(500, 0));

    viewer.ListenSlot(1);
    gui::PaintComponent(viewer);
    EXPECT_EQ(viewer.GetColumns()[0].size(), 200u);
    // This slot holds a mono file, so the list of the second channel must be emptied, or the
    // stereo file's old columns would still be there to draw.
    EXPECT_TRUE(viewer.GetColumns()[1].empty());

    // A slot the memory does not have: nothing to draw.
    viewer.ListenSlot(5);
    gui::PaintComponent(viewer);
    EXPECT_TRUE(viewer.GetColumns()[0].empty());
}

TEST(SampleViewerTests, TheCurveColourTakesHexAndFallsBackToTransparentWhite)
{
    ViewerGui gui;
    ASSERT_TRUE(gui.BuildViewer()) << gui.Error();
    ISampleViewer& viewer = gui.Viewer();
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0xFFFF0000u));
    viewer.SetCurveColor("FF00FF00");
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0xFF00FF00u));
    viewer.SetCurveColor("not a colour");
    EXPECT_EQ(viewer.GetCurveColour(), juce::Colour(0x00FFFFFFu));
}

TEST(SampleViewerTests, AViewerWhoseMemoryWentFirstDrawsNothing)
{
    ViewerGui gui;
    ASSERT_TRUE(gui.BuildViewer("discretesampleviewer")) << gui.Error();
    ISampleViewer& viewer = gui.Viewer();
    gui.SetPath(1, gui.Wav("a.wav", 1, 2000));
    // The context lets go of its memories while the viewer lives on. mMemory has to be null
    // afterwards, since the slot, zoom and paint calls below still run on this viewer.
    gui.mGui.mBuilder.GetContext().mSampleMemories.clear();
    EXPECT_EQ(viewer.mMemory, nullptr);
    viewer.ListenSlot(1);
    viewer.NewZoom(1.0, 0.0);
    gui::PaintComponent(viewer);
    EXPECT_TRUE(viewer.GetColumns()[0].empty());

    // No memory of that index at all.
    ViewerGui other;
    ASSERT_TRUE(other.BuildWith(
        SampleGui::MultiMemory(),
        R"(<sampleviewer title="Viewer" x="0" y="0" w="200" h="100" memory-index="3" listen-slot="all"/>)"))
        << other.Error();
    EXPECT_EQ(other.Viewer().mMemory, nullptr);
    EXPECT_EQ(other.Viewer().mListenSlot, -1);
}

TEST(SampleViewerTests, DescriptionErrorsNameTheMissingAttribute)
{
    for (const std::string& attributes : {std::string(R"(memory-index="0")"), std::string(R"(listen-slot="0")")})
    {
        SampleGui gui;
        EXPECT_FALSE(gui.BuildWith(SampleGui::MultiMemory(),
                                   R"(<sampleviewer title="V" x="0" y="0" w="10" h="10" )" + attributes + "/>"));
        EXPECT_NE(gui.Error().find("required not defined"), std::string::npos) << gui.Error();
    }
    // The width is written as a product. Its first factor, about 3.4e38, is the largest float, so
    // doubling it leaves the range of float and the build must fail.
    SampleGui gui;
    EXPECT_FALSE(
        gui.BuildWith(SampleGui::MultiMemory(),
                      R"(<discretesampleviewer title="V" x="0" y="0" w="10" h="10" )"
                      R"(memory-index="0" listen-slot="0" bar-width="340282350000000000000000000000000000000 * 2"/>)"));
    EXPECT_NE(gui.Error().find("too big"), std::string::npos) << gui.Error();
}

// Red where the picture is drawn, for a set of points.
std::vector<bool> RedAt(const juce::Image& image, const std::vector<juce::Point<int>>& points)
{
    std::vector<bool> red;
    for (const auto& p : points)
    {
        const juce::Colour c = image.getPixelAt(p.x, p.y);
        red.push_back(c.getRed() > 200 && c.getGreen() < 60 && c.getAlpha() > 200);
    }
    return red;
}

TEST(SampleViewerTests, TheBandAndTheBarsPaintTheSameInSoftwareAndWithOpenGL)
{
    struct Case
    {
        const char* tag;
        const char* attributes;
        // Each point has its answer at the same index in expected. In the band case column 50
        // covers frames 500 to 509, near 0.5, and column 190 covers frames 1900 to 1909, near 0.9.
        // The ribbon is therefore found at row 29 and then higher, at row 11, with row 50 clear
        // under both.
        std::vector<juce::Point<int>> points;
        std::vector<bool> expected;
    };
    // A ramp from 0 to 0.999 every 1000 frames on 2000 frames: each half of the picture is a thin ribbon rising
    // from the middle line (y 50) towards the top edge. The pictures are read y down.
    const Case cases[] = {
        {"sampleviewer", "", {{50, 29}, {50, 50}, {190, 11}, {190, 50}, {10, 47}}, {true, false, true, false, true}},
        // Bars of 6 with gaps of 4: x 3 inside bar 0, x 8 in the gap, x 193 inside the last bar, high up.
        {"discretesampleviewer",
         "",
         {{3, 50}, {8, 50}, {193, 5}, {198, 5}, {193, 30}},
         {true, false, true, false, false}},
    };
    // In the bar case x 193 is 19 x 10 + 3, inside bar 19, and x 198 is in the gap after it. Row 5
    // is red in that bar and row 30 is not, so a bar is not filled down to the middle line.
    for (const Case& c : cases)
    {
        ViewerGui gui;
        ASSERT_TRUE(gui.BuildViewer(c.tag, c.attributes)) << gui.Error();
        ISampleViewer& viewer = gui.Viewer();
        gui.SetPath(1, gui.Wav("ramp.wav", 1, 2000));
        const juce::Image software = gui::PaintComponent(viewer);
        EXPECT_EQ(RedAt(software, c.points), c.expected) << c.tag << " software";

        JuceVelmoraLib::ScaleContext context;
        viewer.SetScaleContext(&context);
        gui::GLRenderProbe probe(200, 100);
        const juce::Image frame = probe.RenderOrFail([&] { viewer.PaintOpenGL(); });
        // The context is local to this pass and is destroyed before the gui that holds the viewer,
        // so the viewer has to give up the pointer first.
        viewer.SetScaleContext(nullptr);
        EXPECT_EQ(RedAt(frame, c.points), c.expected) << c.tag << " OpenGL";
    }
}

// A cover of two colours: the bars show it, the gaps and the space above them do not.
class TwoToneBars : public DiscreteSampleViewer
{
public:
    using DiscreteSampleViewer::DiscreteSampleViewer;
    // Blue on the left 100 pixels and green on the right 100, both opaque, so a pixel's colour
    // tells which part of the cover a bar shows. The same override is expected to serve both ways
    // of painting.
    void FillCover(JuceVelmoraLib::ICanvas& canvas) override
    {
        canvas.FillRectangle({0.0f, 0.0f, 100.0f, 100.0f}, juce::Colour(0xFF0000FFu));
        canvas.FillRectangle({100.0f, 0.0f, 100.0f, 100.0f}, juce::Colour(0xFF00FF00u));
    }
};

TEST(SampleViewerTests, TheBarsShowTheirCoverInSoftwareAndWithOpenGL)
{
    ViewerGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory(R"(max-duration="0")"))) << gui.Error();
    // Made directly and not from a description, so the test sets the bounds and the layout itself.
    // Being declared after the gui, the bars are destroyed first, while the gui still exists.
    TwoToneBars bars("Bars", gui.Memory(), 0);
    bars.setBounds(0, 0, 200, 100);
    bars.LayoutChildren();
    gui.SetPath(1, gui.Wav("ramp.wav", 1, 2000));
    // Inside bar 0, in the gap after it, inside the last bar (high up), below the last bar.
    const std::vector<juce::Point<int>> points = {{3, 50}, {8, 50}, {193, 5}, {193, 30}};
    const std::vector<juce::Colour> expected = {juce::Colour(0xFF0000FFu), juce::Colour(0x00000000u),
                                                juce::Colour(0xFF00FF00u), juce::Colour(0x00000000u)};
    const auto colours = [&](const juce::Image& image) {
        std::vector<juce::Colour> seen;
        for (const auto& p : points)
        {
            const juce::Colour c = image.getPixelAt(p.x, p.y);
            // A nearly clear pixel may carry some leftover colour, so it is folded into
            // transparent black. Other pixels are compared exactly.
            seen.push_back(c.getAlpha() < 60 ? juce::Colour(0x00000000u) : c);
        }
        return seen;
    };
    EXPECT_EQ(colours(gui::PaintComponent(bars)), expected) << "software";

    JuceVelmoraLib::ScaleContext context;
    bars.SetScaleContext(&context);
    gui::GLRenderProbe probe(200, 100);
    const juce::Image frame = probe.RenderOrFail([&] { bars.PaintOpenGL(); });
    bars.SetScaleContext(nullptr);
    EXPECT_EQ(colours(frame), expected) << "OpenGL";
}
} // namespace
