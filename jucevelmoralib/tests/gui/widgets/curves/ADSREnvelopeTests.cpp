// The ADSR editor from its parameters and attributes: the required set, the attribute table, the points' places
// with three or four time slots, the description errors, shift drags that keep the next point, stacked states
// and the mouse, the feedback marker, the software picture and the shader's uniform table without a context,
// gestures that close and the handle colour slot made on demand.
#include "jucevelmoralib/src/widgets/curves/ADSREnvelope.h"

#include "testkit/XmlDocument.h"
#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::ADSREnvelope;
using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::RecordingUniformSink;
namespace gui = testkit::gui;

namespace
{
// Being both the fixture and the widget builder, it lets a test call Build, Find, Parameter and
// Error directly, with a new set for each test. Call BuildEnvelope first: it fills the ids that
// Value and Refresh look up by role, and Get needs the finished widget.
class ADSR : public testing::Test, public gui::WidgetFromXml
{
protected:
    // The parameters by role and value; the editor is 300 x 100 with points of 20 pixels.
    std::string Params(const std::map<std::string, float>& roles)
    {
        std::string children;
        int id = 10;
        // The map is walked in alphabetical order, so ids depend on the set of roles: the basic
        // set gives attack 10, decay 11, release 12 and sustain 13, and adding delay moves release
        // to 13. Look ids up in mIds and do not write them into a test.
        for (const auto& [role, value] : roles)
        {
            mIds[role] = id;
            AddParameter("P " + role, id++, value);
            // The param attribute holds the parameter's name, such as "P attack", and the title
            // holds the bare role, "attack", by which the editor knows what the parameter
            // controls.
            children += R"(<multiple_params param="P )" + role + R"(" title=")" + role + R"("/>)";
        }
        return children;
    }
    bool BuildEnvelope(const std::map<std::string, float>& roles, const std::string& attributes = {})
    {
        // Must run before the loop below, which needs the ids and the parameters made here. The
        // items in turn must be set before Build, because the build already refuses a feedback
        // phase that is not discrete.
        const std::string children = Params(roles);
        for (const auto& [role, items] : mItems)
            Parameter(mIds[role]).items = items;
        return Build(R"(<adsrenvelope title="a" x="0" y="0" w="300" h="100" point-size="20" fg-color="FFFF8000" )" +
                     attributes + ">" + children + "</adsrenvelope>");
    }
    // Throws when the widget is missing, so that a failed build shows its error text and not a
    // null dereference.
    ADSREnvelope& Get()
    {
        auto* envelope = Find<ADSREnvelope>("a");
        if (envelope == nullptr)
            throw std::runtime_error("no envelope: " + Error());
        return *envelope;
    }
    // The role must be one that was built: operator[] would quietly add an unknown one with id 0.
    float Value(const std::string& role) { return Parameter(mIds[role]).value; }
    void Refresh(const std::string& role) { Get().UpdateViewFromModel(mIds[role]); }
    // Counts the journal lines that begin with the given word. Comparing "begin" with "end" shows
    // whether each opened gesture was closed.
    int Edits(const char* kind)
    {
        int n = 0;
        for (const std::string& line : mParameters.mJournal)
            n += line.rfind(kind, 0) == 0 ? 1 : 0;
        return n;
    }

    std::map<std::string, std::int32_t> mIds;
    // Item texts by role, which make a parameter discrete. Fill this before BuildEnvelope, and
    // only for roles that are passed to it.
    std::map<std::string, std::vector<std::string>> mItems;
    gui::ScopedFakeGuiServices mServices;
    // With three slots in 300 pixels, each time of 0.3 is 30 pixels wide, which gives the places
    // 30, 60 and 90 used in the tests.
    const std::map<std::string, float> mBasic {{"attack", 0.3f}, {"decay", 0.3f}, {"sustain", 0.5f}, {"release", 0.3f}};
};

juce::Point<float> Middle(const juce::Component& c)
{
    return {c.getWidth() / 2.0f, c.getHeight() / 2.0f};
}
} // namespace

TEST_F(ADSR, TheFourRequiredParametersGiveThreeSlots)
{
    ASSERT_TRUE(BuildEnvelope(mBasic)) << Error();
    ADSREnvelope& envelope = Get();
    // Points 0 and 1 stand for the start and the delay. Neither has a parameter here, so both are
    // hidden, and point 0 cannot be dragged either.
    EXPECT_FALSE(envelope.GetPoint(0).isVisible());
    EXPECT_FALSE(envelope.GetPoint(1).isVisible());
    EXPECT_EQ(envelope.GetPoint(2).GetCentre(), juce::Point<int>(30, 10)); // peak unbound: at the top
    // Times add up: 30 for the attack and 30 for the decay. Levels run from y = 100 up to y = 10,
    // so a sustain of 0.5 lies 0.5 * 90 = 45 above the bottom.
    EXPECT_EQ(envelope.GetPoint(3).GetCentre(), juce::Point<int>(60, 100 - 45));
    EXPECT_EQ(envelope.GetPoint(4).GetCentre(), juce::Point<int>(90, 100)); // end level at the bottom
    EXPECT_NE(envelope.GetDraggedPoint(2), nullptr);
    EXPECT_EQ(envelope.GetDraggedPoint(0), nullptr);
}

TEST_F(ADSR, ADelayMakesFourSlots)
{
    auto roles = mBasic;
    roles["delay"] = 0.2f;
    ASSERT_TRUE(BuildEnvelope(roles)) << Error();
    ADSREnvelope& envelope = Get();
    EXPECT_TRUE(envelope.GetPoint(1).isVisible());
    EXPECT_FALSE(envelope.GetPoint(0).isVisible()); // no start level: point 0 follows the end level
    // The fourth slot narrows each to 300 / 4 = 75 pixels, so the delay of 0.2 ends at 15.
    EXPECT_EQ(envelope.GetPoint(1).GetCentre().x, 15);
    // The attack is 0.3 * 75 = 22.5 pixels wide, and the centre at 37.5 is cut to 37.
    EXPECT_EQ(envelope.GetPoint(2).GetCentre().x, 15 + 22);
}

TEST_F(ADSR, DescriptionErrorsFailTheBuild)
{
    struct Case
    {
        std::map<std::string, float> roles;
        std::string attributes;
        std::string error;
    };
    // One case for each refusal: a required role left out, two roles that exclude each other, an
    // unknown attribute word, and a phase parameter without items, which is therefore not
    // discrete.
    const Case cases[] = {
        {{{"attack", 0.1f}, {"decay", 0.1f}, {"sustain", 0.1f}}, "", "a: Missing required parameter release."},
        {{{"attack", 0.1f},
          {"decay", 0.1f},
          {"sustain", 0.1f},
          {"release", 0.1f},
          {"feedback_value", 0.1f},
          {"feedback_phase_position", 0.1f}},
         "",
         "(a) can't use both feedback_value and feedback_phase_position"},
        {{{"attack", 0.1f}, {"decay", 0.1f}, {"sustain", 0.1f}, {"release", 0.1f}},
         R"(feedback-type="laser")",
         "[ADSR] Unknown feedback type laser"},
        {{{"attack", 0.1f}, {"decay", 0.1f}, {"sustain", 0.1f}, {"release", 0.1f}, {"feedback_current_phase", 0.1f}},
         "",
         "[ADSR] Feedback Current Phase must be discrete"},
    };
    for (const Case& c : cases)
    {
        // A new builder for each case, so that neither parameters nor an error text from the case
        // before can affect the result.
        gui::WidgetFromXml fresh;
        std::string children;
        int id = 10;
        for (const auto& [role, value] : c.roles)
        {
            fresh.AddParameter("P " + role, id++, value);
            children += R"(<multiple_params param="P )" + role + R"(" title=")" + role + R"("/>)";
        }
        EXPECT_FALSE(fresh.Build(R"(<adsrenvelope title="a" x="0" y="0" w="300" h="100" )" + c.attributes + ">" +
                                 children + "</adsrenvelope>"));
        // Searches for the message inside the error, so text added around it does not matter.
        EXPECT_NE(fresh.Error().find(c.error), std::string::npos) << fresh.Error();
    }
}

TEST_F(ADSR, ShiftDragKeepsTheNextPointWhereItWas)
{
    ASSERT_TRUE(BuildEnvelope(mBasic, R"(shift-drag-enable="1")")) << Error();
    ADSREnvelope& envelope = Get();
    DraggablePoint& peak = envelope.GetPoint(2);
    // 15 pixels in a slot of 100 are 0.15. With Shift the attack gains it and the decay loses it,
    // 0.45 and 0.15, so their sum stays 0.6 and point 3 stays at 60.
    gui::Drag(peak, Middle(peak), Middle(peak).translated(15.0f, 0.0f), 3, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(Value("attack"), 0.45f, 1e-4f);
    EXPECT_NEAR(Value("decay"), 0.15f, 1e-4f);
    // Centres are truncated to whole pixels.
    EXPECT_NEAR(envelope.GetPoint(2).GetCentre().x, 45, 1);
    EXPECT_EQ(envelope.GetPoint(3).GetCentre().x, 60);
    // Without Shift only the attack changes, and the later points follow it.
    DraggablePoint& same = envelope.GetPoint(2);
    gui::Drag(same, Middle(same), Middle(same).translated(15.0f, 0.0f));
    Refresh("attack");
    // The wider tolerance allows for the whole-pixel position of the point: one pixel is 0.01 of a
    // slot.
    EXPECT_NEAR(Value("attack"), 0.6f, 0.011f);
    EXPECT_NEAR(Value("decay"), 0.15f, 1e-4f);
    // The decay keeps its 0.15, so point 3 moves by the full 15 pixels of the attack.
    EXPECT_NEAR(envelope.GetPoint(3).GetCentre().x, 60 + 15, 2);
    EXPECT_EQ(Edits("begin"), Edits("end"));
}

namespace
{
// Presses the sustain point and returns the indices the editor reported.
std::vector<int> PressSustain(ADSREnvelope& envelope)
{
    std::vector<int> reported;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // A missing signal returns a value that matches neither the expected index nor an empty list,
    // so the tests cannot pass without the signal.
    if (!envelope.GetSignal("DiscreteParameterValueChanged", entry))
        return {-100};
    const auto connection = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t)>(entry)->connect(
        [&](std::int32_t index) { reported.push_back(index); });
    DraggablePoint& sustain = envelope.GetPoint(3);
    const juce::MouseEvent e = gui::MakeMouseEvent(sustain, Middle(sustain));
    // Calls the editor's own handlers with point index 3, so the test does not depend on how the
    // mouse event would reach the point.
    envelope.PointMouseDown(sustain, 3, sustain.GetCentre(), e);
    envelope.PointMouseUp(sustain, 3, sustain.GetCentre(), e);
    return reported;
}
} // namespace

TEST_F(ADSR, PressingAPointWritesAndReportsTheEditedPoint)
{
    std::map<std::string, float> roles = mBasic;
    roles["edited_point"] = 0.0f;
    ASSERT_TRUE(BuildEnvelope(roles)) << Error();
    // The press on point 3 is reported as 2, and the parameter gets the same number on a scale of
    // 0 to 3, as 2/3.
    EXPECT_EQ(PressSustain(Get()), std::vector<int> {2});
    EXPECT_NEAR(Value("edited_point"), 2.0f / 3.0f, 1e-5f);
}

TEST_F(ADSR, WithoutAnEditedPointParameterAPressReportsNothing)
{
    ASSERT_TRUE(BuildEnvelope(mBasic)) << Error();
    // An empty result also proves that the signal exists, as a missing one would give -100.
    EXPECT_TRUE(PressSustain(Get()).empty());
}

TEST_F(ADSR, OnlyTheFrontEditorTakesTheMouse)
{
    ASSERT_TRUE(BuildEnvelope(mBasic, R"(index="1")")) << Error();
    ADSREnvelope& envelope = Get();
    const juce::Point<int> peak = envelope.GetPoint(2).GetCentre();
    EXPECT_TRUE(envelope.hitTest(peak.x, peak.y));
    EXPECT_FALSE(envelope.hitTest(200, 50)); // between the points the mouse goes through
    // With index 1, status 2 hides the points and lets the mouse through even where the peak was.
    // Status 3 shows them again, so the status is not simply compared for equality with the index.
    envelope.SetStatus(2);
    EXPECT_FALSE(envelope.hitTest(peak.x, peak.y));
    EXPECT_FALSE(envelope.GetPoint(2).isVisible());
    envelope.SetStatus(3);
    EXPECT_TRUE(envelope.GetPoint(2).isVisible());
}

TEST_F(ADSR, TheSustainPhasePutsTheMarkerOnTheSustainPoint)
{
    auto roles = mBasic;
    // Six items make steps of 1/5, so 3/5 picks the fourth item. Its display value below is 4, not
    // the item's text "3".
    roles["feedback_current_phase"] = 3.0f / 5.0f;
    mItems["feedback_current_phase"] = {"0", "1", "2", "3", "4", "5"};
    ASSERT_TRUE(BuildEnvelope(roles)) << Error();
    ADSREnvelope& envelope = Get();
    Refresh("feedback_current_phase");
    EXPECT_EQ(envelope.GetDisplayValue(ADSREnvelope::kFeedbackPhase), 4.0f);
    std::vector<juce::Point<float>> curve;
    juce::Point<float> marker;
    bool shown = false;
    // Fills all three arguments. The flag tells whether the marker is to be drawn, so it is
    // checked before the marker's place.
    envelope.BuildCurve(curve, marker, shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(marker, envelope.GetPoint(3).GetCentre().toFloat());
}

TEST_F(ADSR, WithoutAContextTheShaderPictureIsPaintedInSoftware)
{
    ASSERT_TRUE(BuildEnvelope(mBasic, R"(feedback-type="vertical-bar" draw-glow="0" bg-color="FF101010")")) << Error();
    ADSREnvelope& envelope = Get();
    double now = 2.5;
    // The clock reads the local variable by reference, so the test moves time on by assigning to
    // it, without waiting.
    envelope.SetClock([&now] { return now; });
    const juce::Image image = gui::PaintComponent(envelope);
    EXPECT_FLOAT_EQ(envelope.GetShaderTime(), 2.5f); // the first frame adds the clock's own reading
    // The decay runs straight from (30, 10) to (60, 55): its middle row at column 45 is orange.
    bool found = false;
    // The line falls 1.5 pixels per column, so it passes y = 32.5 at column 45 and 35.5 at column
    // 47. One matching pixel in this range is enough, and the loose colour limits allow for
    // smoothed edges around the orange FF8000.
    for (int y = 28; y <= 36; ++y)
    {
        const juce::Colour c = image.getPixelAt(45 + 2, y);
        found = found || (c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 170 && c.getBlue() < 80);
    }
    EXPECT_TRUE(found);
    // The envelope ends at x = 90, so this pixel shows only the background.
    EXPECT_TRUE(gui::NearlyEqual(image.getPixelAt(250, 20), juce::Colour(0xFF101010u), 4));
    now = 3.0;
    gui::PaintComponent(envelope);
    // The second frame adds only the difference, 3.0 - 2.5 = 0.5, to the 2.5 already counted.
    EXPECT_FLOAT_EQ(envelope.GetShaderTime(), 3.0f);

    RecordingUniformSink sink;
    // Writes the uniforms to a recorder, so names, kinds and values can be checked without a GL
    // context.
    envelope.SetFunctionTracerUniforms(sink);
    EXPECT_EQ(sink.KindOf("looped"), RecordingUniformSink::Kind::Int);
    EXPECT_EQ(sink.KindOf("color"), RecordingUniformSink::Kind::Vec4);
    EXPECT_EQ(sink.IntOr("feedback_type", -1), 2);
    EXPECT_FLOAT_EQ(sink.FloatOr("thickness", 0.0f), 4.0f);
    // draw-glow="0" still sends the uniform, with a size of 0.
    EXPECT_FLOAT_EQ(sink.FloatOr("glow_size", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(sink.FloatOr("feedback_width", 0.0f), 75.0f);
    EXPECT_EQ(sink.ColourOr("color", {}), juce::Colour(0xFFFF8000u));
    // Each counted vertex takes two entries, and the array holds 128 more that the count leaves
    // out. Code that changes either size must keep this relation.
    EXPECT_EQ(envelope.GetGLVertexCount() * 2 + 128, static_cast<int>(envelope.GetGLVertices().size()));
}

// Disabled, both renderers draw the curve in "disable-color", also when the editor still takes the mouse.
TEST_F(ADSR, ADisabledCurveTakesTheDisableColourInBothRenderers)
{
    ASSERT_TRUE(BuildEnvelope(mBasic, R"(disable-color="FF00FF00" react-to-mouse-when-disabled="1")")) << Error();
    ADSREnvelope& envelope = Get();
    // Checked while still enabled, to show that giving the attribute does not change the colour by
    // itself.
    EXPECT_NE(envelope.CurveColour(), juce::Colour(0xFF00FF00u));
    envelope.setEnabled(false);
    EXPECT_EQ(envelope.CurveColour(), juce::Colour(0xFF00FF00u));
    RecordingUniformSink sink;
    envelope.SetFunctionTracerUniforms(sink);
    EXPECT_EQ(sink.ColourOr("color", {}), juce::Colour(0xFF00FF00u));
}

TEST_F(ADSR, PressDisableReleaseClosesEveryGesture)
{
    auto roles = mBasic;
    roles["att_curve"] = 0.5f;
    ASSERT_TRUE(BuildEnvelope(roles, R"(allow-curve-edition="1")")) << Error();
    ADSREnvelope& envelope = Get();
    DraggablePoint& point = envelope.GetPoint(3);
    gui::MouseDown(point, Middle(point));
    // Without an open gesture the later comparison would hold as 0 == 0 and prove nothing.
    ASSERT_GT(Edits("begin"), 0);
    // The editor is disabled between press and release. A gesture left open, or one ended both
    // here and at the release, would make the two counts differ.
    envelope.setEnabled(false);
    gui::MouseUp(point, Middle(point));
    EXPECT_EQ(Edits("begin"), Edits("end"));
    // Enabled again so that the curve handle can take its own press. The handle needs both
    // att_curve and allow-curve-edition.
    envelope.setEnabled(true);
    ASSERT_NE(envelope.GetHandle(0), nullptr);
    auto& handle = *envelope.GetHandle(0);
    gui::MouseDown(handle, Middle(handle));
    envelope.setEnabled(false);
    gui::MouseUp(handle, Middle(handle));
    EXPECT_EQ(Edits("begin"), Edits("end"));
    // Equal counts speak for the journal; this checks that the editor's own record of open
    // gestures is empty too.
    EXPECT_TRUE(envelope.GetOpenGestures().empty());
}

TEST_F(ADSR, AttributesReadTheirDefaultsAndValues)
{
    struct Case
    {
        std::string attributes;
        // A predicate cannot print what it compared, so the text in what names the failing case.
        std::function<bool(const JuceVelmoraLib::ADSRSettings&)> holds;
        const char* what;
    };
    using S = JuceVelmoraLib::ADSRSettings;
    // Some values depend on others: sustain-size counts only with the line style, so with "img"
    // the 0.5 is ignored, while "line" without a size gives 1. A grid of 0 is raised to 1, and a
    // number may be an expression, so "1+2" reads as 3. The scaled 12.8 has no exact float form
    // and gets a tolerance.
    const Case cases[] = {
        {"", [](const S& s) { return s.mIndex == -1 && s.mSustainStyle == 0 && s.mSustainSize == 0.0f; }, "defaults"},
        {"", [](const S& s) { return s.mLinearTime && s.mDrawGlow && s.mFillBelow && !s.mBipolar && !s.mUsingRates; },
         "default flags"},
        {"", [](const S& s) { return s.mFeedbackType == -1 && s.mHorizontalGrid == 1 && s.mVerticalGrid == 1; },
         "no feedback, one grid cell"},
        {"", [](const S& s) { return s.mDefaultColour == juce::Colour(0x4C6551D0u) && s.mLineThickness == 4.0f; },
         "colour and thickness"},
        {R"(index="1+2")", [](const S& s) { return s.mIndex == 3; }, "index expression"},
        {R"(sustain-style="line")", [](const S& s) { return s.mSustainStyle == 2 && s.mSustainSize == 1.0f; },
         "line sustain of one slot"},
        {R"(sustain-style="img" sustain-size="0.5")",
         [](const S& s) { return s.mSustainStyle == 1 && s.mSustainSize == 0.0f; }, "size read only with a line"},
        {R"(widgets-scale="0.5")",
         [](const S& s) { return s.mPointSize == 32.0f && std::abs(s.mFeedbackPointSize - 12.8f) < 1e-5f; },
         "scaled sizes"},
        {R"(horizontal-grid="0" vertical-grid="4")",
         [](const S& s) { return s.mHorizontalGrid == 1 && s.mVerticalGrid == 4; }, "a grid of 0 keeps 1"},
        {R"(feedback-type="hard-scanner")", [](const S& s) { return s.mFeedbackType == 1; }, "hard scanner"},
        {R"(fake-release-curve="0.3")",
         [](const S& s) { return s.mFakeReleaseCurve == 0.3f && s.mFakeDecayReleaseCurve == 0.0f; },
         "fake release curve"},
    };
    for (const Case& c : cases)
    {
        testkit::XmlDocument xml("<adsrenvelope " + c.attributes + "/>");
        // Reads the settings without building an editor, so the cases need none of the four
        // required parameters.
        const JuceVelmoraLib::ADSRSettings settings = ADSREnvelope::ReadSettings(xml.First(), "a",
                                                                                 mGui.mBuilder.GetContext());
        EXPECT_TRUE(c.holds(settings)) << c.what;
    }
}

TEST_F(ADSR, TheSegmentColourSlotIsMadeWhenFirstNamed)
{
    auto roles = mBasic;
    roles["att_curve"] = 0.5f;
    ASSERT_TRUE(BuildEnvelope(roles, R"(allow-curve-edition="1")")) << Error();
    ADSREnvelope& envelope = Get();
    ASSERT_NE(envelope.GetHandle(0), nullptr);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    // Asking for the slot by name is what creates it, so this call must succeed before the colour
    // can be set. The slot takes the colour as text in ARGB hex digits without a 0x prefix.
    ASSERT_TRUE(envelope.GetSlot("SetSegmentPointColor", entry));
    (*entry.GetSlotCallable<void(const std::string&)>())("FF10FF20");
    EXPECT_EQ(envelope.GetHandle(0)->GetColour(), juce::Colour(0xFF10FF20u));
}
