// The sample markers built from the description: parameter changes and drags through the marker rules with
// their writes, the lock and the constraint switch, the minimum loop width, double clicks, the loop reset on
// activation, hit testing with its tie-breaks, the colours and the picture in software and with OpenGL.
#include "jucevelmoralib/src/Samples/SampleMarker.h"

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <string>
#include <vector>

using JuceVelmoraLib::SampleMarker;
namespace Rules = JuceVelmoraLib::SampleMarkerRules;
namespace gui = testkit::gui;
using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
template <class Signature, class... Args>
void CallSlot(SmartComponent& component, const char* name, Args... args)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    const auto* slot = entry.GetSlotCallable<Signature>();
    ASSERT_NE(slot, nullptr) << name;
    (*slot)(args...);
}

// Parameter ids 10 ... 16 in the order of the seven names.
class MarkerGui : public gui::WidgetFromXml
{
public:
    MarkerGui() : WidgetFromXml(300, 200)
    {
        const char* names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6"};
        for (int i = 0; i < 7; ++i)
            AddParameter(names[i], 10 + i);
    }
    bool BuildMarker(const std::string& attributes = R"(min-loop-w="10")", int roles = 7)
    {
        std::string text = R"(<samplemarker title="Markers" x="0" y="0" w="200" h="100" )" + attributes + ">";
        for (int i = 0; i < roles; ++i)
        {
            text.append("<multiple_params param=\"P").append(std::to_string(i)).append("\" title=\"");
            text.append(SampleMarker::kRoleNames[static_cast<size_t>(i)]).append("\"/>");
        }
        if (!Build(text + "</samplemarker>"))
            return false;
        Marker().SetSampleLength(100);
        return true;
    }
    SampleMarker& Marker() { return *Find<SampleMarker>("Markers"); }

    // Sets the parameter and tells the marker, as the plug-in does.
    void Set(int role, float value)
    {
        Parameter(10 + role).value = value;
        Marker().UpdateViewFromModel(10 + role);
    }
    // Puts the four markers at raw positions through their parameters, under the lock.
    void Place(float trimStart, float trimEnd, float loopStart, float loopEnd)
    {
        const float values[] = {trimStart, trimEnd, loopStart, loopEnd};
        for (int i = 0; i < 4; ++i)
            Parameter(10 + i).value = values[i];
        CallSlot<void(int)>(Marker(), "LockUpdate", 1);
        Marker().UpdateViewFromModel(10);
        CallSlot<void(int)>(Marker(), "LockUpdate", 0);
        mParameters.mJournal.clear();
    }
    std::array<float, 4> Positions() { return Marker().GetState().mPositions; }
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> journal;
        std::swap(journal, mParameters.mJournal);
        return journal;
    }
    void DragTo(int marker, float x)
    {
        Marker().SetHover(marker);
        Marker().mouseDrag(gui::MakeMouseEvent(Marker(), {x, 50.0f}));
    }
};

void ExpectPositions(const std::array<float, 4>& actual, const std::array<float, 4>& expected)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "marker " << i;
}

TEST(SampleMarkerTests, ParametersAndDragsPushTheLoopDifferently)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker()) << gui.Error();
    EXPECT_TRUE(gui.Marker().IsOpenGLRendered());
    EXPECT_FLOAT_EQ(gui.Marker().GetState().mMinLoopWidth, 0.1f);

    // Dragging the trim start to 0.45 stops it at 0.4 and makes the loop 0.4 ... 0.5.
    gui.Place(0.0f, 0.5f, 0.0f, 0.42f);
    gui.DragTo(Rules::kTrimStart, 90.0f);
    ExpectPositions(gui.Positions(), {0.4f, 0.5f, 0.4f, 0.5f});
    EXPECT_EQ(gui.TakeJournal(), (std::vector<std::string> {"set P2 0.4000", "set P3 0.5000", "set P0 0.4000"}));

    // The same value through "Sample Start": written back as 0.4, the loop end pushed only to the trim start.
    gui.Place(0.0f, 0.5f, 0.0f, 0.42f);
    gui.Set(0, 0.45f);
    ExpectPositions(gui.Positions(), {0.4f, 0.5f, 0.4f, 0.42f});
    EXPECT_EQ(gui.TakeJournal(), (std::vector<std::string> {"set P2 0.4000", "set P0 0.4000"}));
}

TEST(SampleMarkerTests, PreserveLoopSizeCarriesTheLoopEnd)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(min-loop-w="10" preserve-loop-size="1")")) << gui.Error();
    gui.Place(0.0f, 1.0f, 0.3f, 0.5f);
    gui.Set(3, 0.5f);
    gui.DragTo(Rules::kLoopStart, 100.0f);
    ExpectPositions(gui.Positions(), {0.0f, 1.0f, 0.5f, 0.7f});
    // With a lower trim end the loop end stops there.
    gui.Place(0.0f, 0.6f, 0.3f, 0.5f);
    gui.Set(3, 0.5f);
    gui.DragTo(Rules::kLoopStart, 100.0f);
    EXPECT_FLOAT_EQ(gui.Positions()[Rules::kLoopEnd], 0.6f);
}

TEST(SampleMarkerTests, TheLockAndTheConstraintSwitch)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker()) << gui.Error();
    gui.Place(0.0f, 0.5f, 0.0f, 0.42f);
    // Locked: raw parameter values, no constraints, no writes.
    CallSlot<void(int)>(gui.Marker(), "LockUpdate", 1);
    gui.Set(0, 0.45f);
    ExpectPositions(gui.Positions(), {0.45f, 0.5f, 0.0f, 0.42f});
    EXPECT_TRUE(gui.TakeJournal().empty());
    CallSlot<void(int)>(gui.Marker(), "LockUpdate", 0);

    // Constraints off: neither "MarkerChanged" nor parameters correct anything; drags still do.
    gui.Place(0.0f, 0.5f, 0.0f, 0.42f);
    CallSlot<void()>(gui.Marker(), "DeactivateConstraints");
    CallSlot<void(int, float)>(gui.Marker(), "MarkerChanged", 10, 0.45f);
    gui.Set(0, 0.45f);
    ExpectPositions(gui.Positions(), {0.45f, 0.5f, 0.0f, 0.42f});
    EXPECT_TRUE(gui.TakeJournal().empty());
    gui.DragTo(Rules::kTrimStart, 90.0f);
    EXPECT_FLOAT_EQ(gui.Positions()[Rules::kTrimStart], 0.4f);
    CallSlot<void()>(gui.Marker(), "ActivateConstraints");
    gui.Place(0.0f, 0.5f, 0.0f, 0.42f);
    CallSlot<void(int, float)>(gui.Marker(), "MarkerChanged", 10, 0.45f);
    EXPECT_FLOAT_EQ(gui.Positions()[Rules::kTrimStart], 0.4f);
}

TEST(SampleMarkerTests, TheMinimumLoopWidthFollowsTheSampleLength)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(min-loop-w-in-ms="10")")) << gui.Error();
    SampleMarker& marker = gui.Marker();
    CallSlot<void(double, double)>(marker, "SampleLengthAndSR", 44100.0, 44100.0);
    EXPECT_FLOAT_EQ(marker.GetState().mMinLoopWidth, 0.01f);
    CallSlot<void(double, double)>(marker, "SampleLengthAndSR", 0.0, 44100.0);
    EXPECT_EQ(marker.GetState().mMinLoopWidth, 0.0f);
    CallSlot<void(double, double)>(marker, "SampleLengthAndSR", 1.0, 1e9);
    EXPECT_EQ(marker.GetState().mMinLoopWidth, 1.0f);

    MarkerGui frames;
    ASSERT_TRUE(frames.BuildMarker(R"(min-loop-w="10.7")")) << frames.Error();
    for (const auto& [length, width] :
         std::vector<std::pair<int, float>> {{100, 0.1f}, {0, 0.0f}, {-5, 0.0f}, {4, 1.0f}})
    {
        CallSlot<void(int)>(frames.Marker(), "SampleLength", length);
        EXPECT_FLOAT_EQ(frames.Marker().GetState().mMinLoopWidth, width) << length;
    }
}

TEST(SampleMarkerTests, TheDescriptionIsCheckedAndReadAsWritten)
{
    MarkerGui none;
    EXPECT_FALSE(none.Build(R"(<samplemarker title="Bare" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_NE(none.Error().find("Missing parameters for component 'Bare' "), std::string::npos) << none.Error();

    MarkerGui both;
    EXPECT_FALSE(both.BuildMarker(R"(min-loop-w="3" min-loop-w-in-ms="2")"));
    EXPECT_NE(both.Error().find("[SampleMarker] Attributesmin-loop-w and min-loop-w-in-ms are exclusive for "
                                "component Markers"),
              std::string::npos)
        << both.Error();

    for (const auto& [text, shape] :
         std::vector<std::pair<std::string, int>> {{"full", 1}, {"Full", 0}, {"half", 0}, {"odd", 0}})
    {
        MarkerGui gui;
        ASSERT_TRUE(gui.BuildMarker("loop-markers-shape=\"" + text + "\"")) << gui.Error();
        EXPECT_EQ(gui.Marker().GetLoopMarkersShape(), shape) << text;
    }

    // Only the names that match exactly count; a marker without its parameter is never written.
    MarkerGui partial;
    ASSERT_TRUE(partial.BuildMarker(R"(min-loop-w="10")", 2)) << partial.Error();
    EXPECT_EQ(partial.Marker().GetParamIndex(SampleMarker::kSampleEnd), 1);
    EXPECT_EQ(partial.Marker().GetParamIndex(SampleMarker::kLoopStartParam), -1);
    partial.Parameter(11).value = 0.5f;
    partial.Marker().UpdateViewFromModel(11);
    partial.TakeJournal();
    partial.DragTo(Rules::kTrimStart, 90.0f);
    EXPECT_EQ(partial.TakeJournal(), (std::vector<std::string> {"set P0 0.4000"}));
}

TEST(SampleMarkerTests, ADoubleClickReturnsTheHoveredMarkerToItsDefault)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker()) << gui.Error();
    gui.Parameter(12).defaultValue = 0.3f;
    gui.Place(0.0f, 1.0f, 0.6f, 0.8f);
    gui.Marker().SetHover(Rules::kLoopStart);
    gui.Marker().mouseDoubleClick(gui::MakeMouseEvent(gui.Marker(), {120.0f, 95.0f}));
    EXPECT_FLOAT_EQ(gui.Positions()[Rules::kLoopStart], 0.3f);
    EXPECT_EQ(gui.TakeJournal(), (std::vector<std::string> {"set P2 0.3000"}));

    gui.Marker().SetHover(Rules::kNone);
    gui.Marker().mouseDoubleClick(gui::MakeMouseEvent(gui.Marker(), {120.0f, 95.0f}));
    EXPECT_TRUE(gui.TakeJournal().empty());
}

TEST(SampleMarkerTests, ActivatingALoopMovedWhileHiddenPutsItOnTheTrimRange)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(min-loop-w="10" hide-loop-markers-when-unactive="1")")) << gui.Error();
    gui.Place(0.0f, 1.0f, 0.0f, 0.3f);
    gui.DragTo(Rules::kTrimStart, 100.0f);
    EXPECT_TRUE(gui.Marker().GetState().mLoopResetPending);
    gui.TakeJournal();
    gui.Set(4, 1.0f);
    EXPECT_EQ(gui.TakeJournal(), (std::vector<std::string> {"set P2 0.5000 notify", "set P3 1.0000 notify"}));
    EXPECT_FALSE(gui.Marker().GetState().mLoopResetPending);
    // Once only.
    gui.Set(4, 0.0f);
    gui.Set(4, 1.0f);
    EXPECT_TRUE(gui.TakeJournal().empty());
}

TEST(SampleMarkerTests, HitTestingFollowsTheHandlesLinesAndTieBreaks)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(min-loop-w="0")")) << gui.Error();
    SampleMarker& marker = gui.Marker();
    // Both trim markers at 0: the shared handle gives the trim end, which then drags right.
    gui.Place(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(marker.FindMarkerAt(2.0f, 5.0f), Rules::kTrimEnd);
    gui::MouseMove(marker, {2.0f, 5.0f});
    EXPECT_EQ(marker.GetHover(), Rules::kTrimEnd);
    marker.mouseDrag(gui::MakeMouseEvent(marker, {60.0f, 5.0f}));
    EXPECT_FLOAT_EQ(gui.Positions()[Rules::kTrimEnd], 0.3f);

    // A loop start on the trim start with the loop end within 1.5 pixels: the loop end.
    gui.Place(0.25f, 1.0f, 0.25f, 0.255f);
    EXPECT_EQ(marker.FindMarkerAt(52.0f, 95.0f), Rules::kLoopEnd);

    // Lower half, R = 0.15: 0.1 x H left of the loop start line selects it, 0.2 x H nothing.
    gui.Place(0.0f, 1.0f, 0.5f, 0.9f);
    EXPECT_EQ(marker.FindMarkerAt(90.0f, 70.0f), Rules::kLoopStart);
    EXPECT_EQ(marker.FindMarkerAt(80.0f, 70.0f), Rules::kNone);
    EXPECT_FALSE(marker.hitTest(80, 70));
    EXPECT_TRUE(marker.hitTest(90, 70));

    // Hidden inactive loop: its handles are not hit and the lower half grabs the trim markers.
    MarkerGui hidden;
    ASSERT_TRUE(hidden.BuildMarker(R"(hide-loop-markers-when-unactive="1")")) << hidden.Error();
    hidden.Place(0.1f, 0.9f, 0.5f, 0.6f);
    EXPECT_EQ(hidden.Marker().FindMarkerAt(102.0f, 98.0f), Rules::kNone);
    EXPECT_EQ(hidden.Marker().FindMarkerAt(21.0f, 90.0f), Rules::kTrimStart);

    gui::MouseExit(marker, {0.0f, 0.0f});
    EXPECT_EQ(marker.GetHover(), Rules::kNone);
}

TEST(SampleMarkerTests, ColoursForHoverInactiveLoopsAndTheAttributeSetters)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(sample-marker-color="FFFF0000")")) << gui.Error();
    SampleMarker& marker = gui.Marker();
    gui.Set(4, 1.0f);
    // No hover colour: red goes pink, white stays white.
    marker.SetHover(Rules::kTrimStart);
    EXPECT_EQ(marker.DrawnColour(0), juce::Colour(0xFFFF0000u).interpolatedWith(juce::Colours::white, 0.5f));
    marker.SetHover(Rules::kLoopStart);
    EXPECT_EQ(marker.DrawnColour(2), juce::Colours::white);
    EXPECT_EQ(marker.DrawnColour(0), juce::Colour(0xFFFF0000u));
    // An inactive loop draws its markers at alpha 102.
    gui.Set(4, 0.0f);
    EXPECT_EQ(marker.DrawnColour(3).getAlpha(), 102);

    const JuceVelmoraLib::AttributeTable& table = marker.GetAttributeTable();
    ASSERT_NE(table.FindAttribute("loop-marker-color"), nullptr);
    table.FindAttribute("loop-marker-color")
        ->mSetter(marker, JuceVelmoraLib::AttributeValue(juce::Colour(0xFF0000FFu)));
    EXPECT_EQ(marker.mCurrentColours[2], juce::Colour(0xFF0000FFu));
    EXPECT_EQ(marker.mCurrentColours[3], juce::Colour(0xFF0000FFu));
    table.FindAttribute("marker-hover-color")
        ->mSetter(marker, JuceVelmoraLib::AttributeValue(juce::Colour(0xFF00FF00u)));
    marker.SetHover(Rules::kTrimEnd);
    EXPECT_EQ(marker.DrawnColour(1), juce::Colour(0xFF00FF00u));
}

// The opaque red, green or blue channel of a pixel.
bool IsColour(const juce::Image& image, int x, int y, juce::Colour expected)
{
    const juce::Colour c = image.getPixelAt(x, y);
    return std::abs(c.getRed() - expected.getRed()) < 40 && std::abs(c.getGreen() - expected.getGreen()) < 40 &&
           std::abs(c.getBlue() - expected.getBlue()) < 40 && c.getAlpha() > 200;
}

TEST(SampleMarkerTests, TheMarkersPaintTheSameInSoftwareAndWithOpenGL)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(sample-marker-color="FFFF0000" loop-marker-color="FF0000FF" )"
                                R"(loop-fill-color="FF00FF00" fill-outside-markers="0")"))
        << gui.Error();
    SampleMarker& marker = gui.Marker();
    gui.Place(0.1f, 0.9f, 0.3f, 0.7f);
    gui.Set(4, 1.0f);
    gui.Set(6, 1.0f);
    const auto check = [&](const juce::Image& image, const char* what) {
        // Trim lines in red at x 20 and 180, their handles at the top; loop lines in blue; the loop filled green.
        EXPECT_TRUE(IsColour(image, 20, 50, juce::Colour(0xFFFF0000u))) << what;
        EXPECT_TRUE(IsColour(image, 180, 50, juce::Colour(0xFFFF0000u))) << what;
        EXPECT_TRUE(IsColour(image, 25, 7, juce::Colour(0xFFFF0000u))) << what;
        EXPECT_TRUE(IsColour(image, 60, 50, juce::Colour(0xFF0000FFu))) << what;
        EXPECT_TRUE(IsColour(image, 65, 95, juce::Colour(0xFF0000FFu))) << what;
        EXPECT_TRUE(IsColour(image, 110, 50, juce::Colour(0xFF00FF00u))) << what;
        // The tune position line (0.5) over the fill, white at alpha 102.
        EXPECT_GT(image.getPixelAt(100, 50).getRed(), 60) << what;
        EXPECT_FALSE(IsColour(image, 10, 50, juce::Colour(0xFF00FF00u))) << what;
        EXPECT_EQ(image.getPixelAt(190, 50).getAlpha(), 0) << what;
    };
    check(gui::PaintComponent(marker), "software");

    JuceVelmoraLib::ScaleContext context;
    marker.SetScaleContext(&context);
    gui::GLRenderProbe probe(200, 100);
    const juce::Image frame = probe.RenderOrFail([&] {
        juce::gl::glEnable(juce::gl::GL_BLEND);
        juce::gl::glBlendFunc(juce::gl::GL_SRC_ALPHA, juce::gl::GL_ONE_MINUS_SRC_ALPHA);
        marker.PaintOpenGL();
    });
    marker.SetScaleContext(nullptr);
    // The probe's frame is opaque: compare where something is drawn.
    check(frame.convertedToFormat(juce::Image::ARGB), "OpenGL");
}

TEST(SampleMarkerTests, TheFeedbackLineShowsOnlyInsideTheSample)
{
    MarkerGui gui;
    ASSERT_TRUE(gui.BuildMarker(R"(sample-marker-color="FFFF0000" fill-outside-markers="0")")) << gui.Error();
    SampleMarker& marker = gui.Marker();
    gui.Place(0.0f, 0.9f, 0.0f, 0.9f);
    gui.Set(4, 1.0f);
    // Zoomed on 0.75 ... 1.25: 1.0 lies at x 100, 0.999 at 99.6, the trim end at 60.
    marker.NewZoom(0.5, 0.75);
    for (const auto& [feedback, drawn] : std::vector<std::pair<float, bool>> {{1.0f, false}, {0.999f, true}})
    {
        gui.Set(6, feedback);
        const juce::Colour c = gui::PaintComponent(marker).getPixelAt(99, 50);
        EXPECT_EQ(c.getRed() > 150 && c.getAlpha() > 100, drawn) << feedback;
    }
}
} // namespace
