// The XY pad, the parameter pin and the vocal filter pad: values from pointer positions, one gesture per drag,
// the pin's visibility, the glide on an injected clock and the vocal pad's circle.
#include "jucevelmoralib/src/widgets/pads/XYPad.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using JuceVelmoraLib::VocalFilterComponentXY;
using JuceVelmoraLib::XYPad;
using JuceVelmoraLib::XYParameterPin;

namespace
{
// The pad is 120 pixels wide and the pin 20, so the pin's centre travels from 10 to 110 and one
// unit of value is 100 pixels. The pin must be a child whose title is the pad's title followed by
// " Pin".
struct Pad
{
    explicit Pad(const std::string& attributes = {})
    {
        gui.AddParameter("X", 1, 0.0f);
        gui.AddParameter("Y", 2, 0.0f);
        gui.AddParameter("Lock", 3, 0.0f);
        built = gui.Build(R"(<xypad title="p" x="0" y="0" w="120" h="120" )" + attributes +
                          R"(><multiple_params param="X" title="XYPad X"/><multiple_params param="Y" title="XYPad Y"/>)"
                          R"(<multiple_params param="Lock" title="XYPad Lock"/>)"
                          R"(<smartcomponent title="p Pin" x="0" y="0" w="20" h="20"/></xypad>)");
        pad = gui.Find<XYPad>("p");
    }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    XYPad* pad = nullptr;
};
} // namespace

TEST(XYPad, ADragMovesBothParametersInsideOneGesture)
{
    Pad p;
    ASSERT_TRUE(p.built) << p.gui.Error();
    XYPad& pad = *p.pad;
    // Drops what the build may have journalled, so the first entry belongs to the drag.
    p.gui.mParameters.mJournal.clear();
    testkit::gui::Drag(pad, {60.0f, 60.0f}, {10.0f, 10.0f}, 2);
    EXPECT_FLOAT_EQ(p.gui.Parameter(1).value, 0.0f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(2).value, 1.0f) << "the top-left corner is X 0, Y 1";
    const auto& journal = p.gui.mParameters.mJournal;
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "begin X");
    EXPECT_EQ(journal[1], "begin Y");
    // The press itself already sets the values, before any movement: (60 - 10) / 100 = 0.5.
    EXPECT_EQ(journal[2], "set X 0.5000");
    EXPECT_EQ(journal[3], "set Y 0.5000");
    EXPECT_EQ(journal[journal.size() - 2], "end X");
    EXPECT_EQ(journal.back(), "end Y");
    // Counting the begins shows that the moves in the middle do not open further gestures.
    int begins = 0;
    for (const std::string& line : journal)
        begins += line.rfind("begin", 0) == 0 ? 1 : 0;
    EXPECT_EQ(begins, 2) << "one gesture per parameter";
    // The pin is centred on the pointer: a centre at (10, 10) puts its top left corner at (0, 0).
    EXPECT_EQ(pad.mPin->getPosition(), juce::Point<int>(0, 0));

    // Far outside the pad, and a pointer position that is not a number, stay inside 0..1.
    testkit::gui::Drag(pad, {60.0f, 60.0f}, {500.0f, -500.0f}, 1);
    EXPECT_FLOAT_EQ(p.gui.Parameter(1).value, 1.0f);
    EXPECT_FLOAT_EQ(p.gui.Parameter(2).value, 1.0f);
    // NaN fails every ordered comparison, so an ordinary clamp can let it through; the pad turns
    // it into 0.
    const juce::Point<float> values = pad.PositionToValues({std::numeric_limits<float>::quiet_NaN(), 0.0f});
    EXPECT_EQ(values.x, 0.0f);
}

TEST(XYPad, WithoutJumpToMouseOnlyThePinDrags)
{
    Pad p(R"(jump-to-mouse="0")");
    ASSERT_TRUE(p.built) << p.gui.Error();
    // Puts the pin where the parameters say before the press, since the press is tested against
    // the pin's bounds.
    p.pad->PlacePin();
    testkit::gui::Drag(*p.pad, {80.0f, 30.0f}, {60.0f, 60.0f}, 2);
    EXPECT_FLOAT_EQ(p.gui.Parameter(1).value, 0.0f) << "a press beside the pin moves nothing";
    // The pin sits at the bottom left (X 0, Y 0).
    testkit::gui::Drag(*p.pad, {10.0f, 110.0f}, {60.0f, 60.0f}, 2);
    EXPECT_FLOAT_EQ(p.gui.Parameter(1).value, 0.5f);
}

TEST(XYPad, AnUnforcedPinHidesOnReleaseWhileUnlocked)
{
    Pad forced;
    ASSERT_TRUE(forced.built);
    testkit::gui::Click(*forced.pad, {60.0f, 60.0f});
    EXPECT_TRUE(forced.pad->mPin->isVisible()) << "force-lock defaults to 1";

    // Without the forced lock, the pin shows while the button is held or while the lock parameter
    // is on.
    Pad p(R"(force-lock="0")");
    ASSERT_TRUE(p.built) << p.gui.Error();
    EXPECT_FALSE(p.pad->mPin->isVisible());
    testkit::gui::MouseDown(*p.pad, {60.0f, 60.0f});
    EXPECT_TRUE(p.pad->mPin->isVisible());
    testkit::gui::MouseUp(*p.pad, {60.0f, 60.0f});
    EXPECT_FALSE(p.pad->mPin->isVisible());
    p.gui.Parameter(3).value = 1.0f;
    p.pad->UpdateViewFromModel(3);
    EXPECT_TRUE(p.pad->mPin->isVisible());

    testkit::gui::WidgetFromXml missing;
    missing.AddParameter("X", 1);
    missing.AddParameter("Y", 2);
    EXPECT_FALSE(
        missing.Build(R"(<xypad title="p" x="0" y="0" w="10" h="10"><multiple_params param="X" title="XYPad X"/>)"
                      R"(<multiple_params param="Y" title="XYPad Y"/></xypad>)"));
    EXPECT_NE(missing.Error().find(R"(XYPad p: needs to have a Pin smartcomponent called "p Pin" inside it.)"),
              std::string::npos)
        << missing.Error();
    // This pad has no pin either, yet the message is about the parameters: they are checked before
    // the pin.
    EXPECT_FALSE(missing.Build(R"(<xypad title="q" x="0" y="0" w="10" h="10" param="X"/>)"));
    EXPECT_NE(missing.Error().find("XYPad q: needs to have at least X and Y params."), std::string::npos);
}

// The pin takes no mouse events itself: a move onto it or off it reaches it with the pointer's position.
TEST(XYPad, AMoveOntoThePinReachesItWhereThePointerIs)
{
    // Records the positions the pin hands to its listeners, which are in the pin's own
    // coordinates.
    struct Hover : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Hover() : ISmartComponentListener("hover") {}
        void onMouseEnter(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override
        {
            entered.push_back(e.position);
        }
        void onMouseExit(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent& e) override
        {
            exited.push_back(e.position);
        }
        std::vector<juce::Point<float>> entered;
        std::vector<juce::Point<float>> exited;
    };
    Pad p;
    ASSERT_TRUE(p.built) << p.gui.Error();
    p.pad->PlacePin();
    Hover hover;
    p.pad->mPin->AddListener(&hover);
    // The pin sits at the bottom left: (0, 100) to (20, 120).
    testkit::gui::MouseMove(*p.pad, {12.0f, 107.0f});
    EXPECT_TRUE(p.pad->mPinHovered);
    // The pin's corner is at (0, 100), so (12, 107) on the pad is (12, 7) on the pin. Searching
    // the list leaves room for other enter events.
    EXPECT_NE(std::find(hover.entered.begin(), hover.entered.end(), juce::Point<float>(12.0f, 7.0f)),
              hover.entered.end());
    testkit::gui::MouseMove(*p.pad, {60.0f, 50.0f});
    EXPECT_FALSE(p.pad->mPinHovered);
    // The exit point lies outside the pin and is not clamped: (60, 50) less (0, 100) is (60, -50).
    EXPECT_NE(std::find(hover.exited.begin(), hover.exited.end(), juce::Point<float>(60.0f, -50.0f)),
              hover.exited.end());
    // The listener is a local declared after the pad and so is destroyed first; it has to be
    // removed while it still exists.
    p.pad->mPin->RemoveListener(&hover);
}

TEST(XYPad, DeclaredParametersAreTakenByTheirTitles)
{
    // Declared Y first: the titles, not the order, say which is which.
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("X", 1, 0.0f);
    gui.AddParameter("Y", 2, 0.0f);
    ASSERT_TRUE(gui.Build(R"(<xypad title="p" x="0" y="0" w="120" h="120">)"
                          R"(<multiple_params param="Y" title="XYPad Y"/><multiple_params param="X" title="XYPad X"/>)"
                          R"(<smartcomponent title="p Pin" x="0" y="0" w="20" h="20"/></xypad>)"))
        << gui.Error();
    auto* pad = gui.Find<XYPad>("p");
    ASSERT_NE(pad, nullptr);
    // The top left corner tells the two apart: parameters taken in declared order would give X 1
    // and Y 0 instead.
    pad->MoveToPosition({10.0f, 10.0f});
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 0.0f);
    EXPECT_FLOAT_EQ(gui.Parameter(2).value, 1.0f);

    struct Case
    {
        const char* params;
        const char* message;
    };
    // Parameters without titles fill no role, so two of them count as none. A title that names no
    // known role is reported by that title.
    const Case cases[] = {
        {R"(<multiple_params param="X"/><multiple_params param="Y"/>)",
         "XYPad q: needs to have at least X and Y params."},
        {R"(<multiple_params param="X" title="XYPad X"/>)", "XYPad q: needs to have at least X and Y params."},
        {R"(<multiple_params param="X" title="XYPad X"/><multiple_params param="Y" title="Y"/>)",
         "q : unsupported parameter Y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        testkit::gui::WidgetFromXml bad;
        bad.AddParameter("X", 1);
        bad.AddParameter("Y", 2);
        // A correctly titled pin is present in each case, so the refusal can only come from the
        // parameters.
        EXPECT_FALSE(bad.Build(std::string(R"(<xypad title="q" x="0" y="0" w="10" h="10">)") + c.params +
                               R"(<smartcomponent title="q Pin" x="0" y="0" w="2" h="2"/></xypad>)"));
        EXPECT_NE(bad.Error().find(c.message), std::string::npos) << bad.Error();
    }
}

TEST(XYParameterPin, GlidesOnTheInjectedClockAndStops)
{
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("X", 1, 0.0f);
    gui.AddParameter("Y", 2, 0.0f);
    // The parent leaves the 20-pixel pin 200 pixels of travel across and 100 down, so the expected
    // positions follow directly from the values.
    ASSERT_TRUE(
        gui.Build(R"(<smartcomponent title="parent" x="0" y="0" w="220" h="120">)"
                  R"(<xyparameterpin title="pin" x="0" y="0" w="20" h="20" time-ms="200">)"
                  R"(<multiple_params param="X"/><multiple_params param="Y"/></xyparameterpin></smartcomponent>)"))
        << gui.Error();
    auto* pin = gui.Find<XYParameterPin>("pin");
    std::int64_t now = 0;
    // The clock counts nanoseconds. It captures the variable by reference, so assigning to it
    // moves time on without waiting.
    pin->mClock = [&now] { return now; };
    // Passing false places the pin without a glide: X 0 and Y 0 are the bottom left, (0, 100).
    pin->Place(false);
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(0, 100));

    gui.Parameter(1).value = 1.0f;
    gui.Parameter(2).value = 1.0f;
    // Both values are stored before a single notification for X, and the pin heads for both: it
    // reads the two parameters together.
    pin->UpdateViewFromModel(1);
    EXPECT_TRUE(pin->IsGliding());
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(0, 100)) << "the glide starts where the pin is";
    now = 100'000'000;
    pin->timerCallback();
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(100, 50)) << "half-way at 100 ms of 200";
    // 250 ms is past the 200 ms of the glide, so this also shows that the pin lands on its target
    // and does not overshoot.
    now = 250'000'000;
    pin->timerCallback();
    EXPECT_EQ(pin->getPosition(), juce::Point<int>(200, 0));
    EXPECT_FALSE(pin->IsGliding()) << "the glide stops at its target";

    // A drag places the pin at once.
    testkit::gui::Drag(*pin, {10.0f, 10.0f}, {-90.0f, 60.0f}, 2);
    EXPECT_FALSE(pin->IsGliding());
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 0.5f);
    EXPECT_FLOAT_EQ(gui.Parameter(2).value, 0.5f);

    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos;
    pin->GetParamDisplayInfos(infos);
    // The two parameters share one display entry, with three decimals each.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].mValueText, "X:0.500, Y:0.500");
}

TEST(XYParameterPin, ANegativeGlideTimeCountsAsNone)
{
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("X", 1, 0.0f);
    gui.AddParameter("Y", 2, 0.0f);
    ASSERT_TRUE(
        gui.Build(R"(<smartcomponent title="parent" x="0" y="0" w="220" h="120">)"
                  R"(<xyparameterpin title="pin" x="0" y="0" w="20" h="20" time-ms="-5">)"
                  R"(<multiple_params param="X"/><multiple_params param="Y"/></xyparameterpin></smartcomponent>)"))
        << gui.Error();
    auto* pin = gui.Find<XYParameterPin>("pin");
    // The negative time is clamped to 0 when read, so an update places the pin at once, at 220 -
    // 20 = 200.
    EXPECT_EQ(pin->mGlideTimeMs, 0);
    pin->Place(false);
    gui.Parameter(1).value = 1.0f;
    pin->UpdateViewFromModel(1);
    EXPECT_FALSE(pin->IsGliding());
    EXPECT_EQ(pin->getX(), 200);
}

// The circle has radius 0.5 around the centre (0.5, 0.5). The corner lies about 0.707 away, so the
// point is pulled back along the diagonal to about (0.854, 0.146).
TEST(VocalFilterComponentXY, ADragToACornerStaysOnTheCircle)
{
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("X", 1, 0.5f);
    gui.AddParameter("Y", 2, 0.5f);
    ASSERT_TRUE(gui.Build(
        R"(<vocalfilter title="v" x="0" y="0" w="100" h="100"><multiple_params param="X"/><multiple_params param="Y"/></vocalfilter>)"))
        << gui.Error();
    auto* pad = gui.Find<VocalFilterComponentXY>("v");
    testkit::gui::Drag(*pad, {50.0f, 50.0f}, {100.0f, 100.0f}, 3);
    const float offset = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(gui.Parameter(1).value, 0.5f + offset, 1e-4f);
    EXPECT_NEAR(gui.Parameter(2).value, 0.5f - offset, 1e-4f) << "Y grows upwards";
    // This pad has no margin for a pin: 55 of 100 pixels is 0.55 across, and 45 from the top is
    // 0.55 upwards.
    testkit::gui::Drag(*pad, {50.0f, 50.0f}, {55.0f, 45.0f}, 1);
    EXPECT_NEAR(gui.Parameter(1).value, 0.55f, 1e-4f) << "inside the circle the point follows the pointer";
    EXPECT_NEAR(gui.Parameter(2).value, 0.55f, 1e-4f);
    testkit::gui::PaintComponent(*pad);

    gui.Parameter(1).value = 0.5f;
    gui.Parameter(2).value = 0.5f;
    // The pad keeps its own copy of the values, so the copy and the parameters are both put at the
    // centre before the call.
    pad->mX = 0.5f;
    pad->mY = 0.5f;
    pad->InitCurrentXY();
    // From the exact centre the call moves the point off it by 0.1 on each axis, right and down.
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 0.6f);
    EXPECT_FLOAT_EQ(gui.Parameter(2).value, 0.4f);
    gui.Parameter(1).value = 0.2f;
    pad->InitCurrentXY();
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 0.2f) << "elsewhere it does nothing";
}
