// The point and curvature handles of the curve editors on their own: the positions a point reports to its
// owner, its default look and its text, and how a handle bends within its owner's limit and straightens.
#include "jucevelmoralib/src/widgets/curves/BendableSegment.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::BendableSegment;
using JuceVelmoraLib::DraggablePoint;
namespace gui = testkit::gui;

namespace
{
// A 200 x 100 owner that records the last position its point reported.
struct PointOwner : JuceVelmoraLib::DeclarativeUI::SmartComponent, DraggablePoint::Owner
{
    PointOwner() : SmartComponent("owner") { setSize(200, 100); }
    void PointDragged(DraggablePoint&, int, juce::Point<int> position, const juce::MouseEvent&) override
    {
        mLast = position;
    }
    juce::Point<int> mLast {-1, -1};
};

// An owner whose segment runs down on screen; it records its calls and the curvature each one saw.
struct SegmentOwner : BendableSegment::Owner
{
    int GetPointY(int index) override { return index == 0 ? 10 : 90; }
    void CurveChanged(int) override {}
    void CurveReset(int) override { Record("reset"); }
    void LayoutSegment(int) override { Record("layout"); }
    void SegmentReset(int, bool flag) override { Record(flag ? "segment reset" : "segment reset false"); }
    void SegmentDragged(BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&) override {}
    void Record(const std::string& call)
    {
        mCalls.push_back(call + " " + std::to_string(mSegment != nullptr ? mSegment->GetCurve() : -1.0f));
    }
    BendableSegment* mSegment = nullptr;
    std::vector<std::string> mCalls;
};

bool SamePicture(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(DraggablePoint, ReportsPositionsInsideItsOwnerAndCtrlDragsAtAQuarterOfTheMouseSpeed)
{
    struct Case
    {
        juce::Point<float> offset;
        juce::ModifierKeys modifiers;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        {{40.0f, 0.0f}, {}, {140, 50}},
        {{40.0f, 20.0f}, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), {110, 55}},
        // The mouse leaves the owner; the reported position does not.
        {{500.0f, -500.0f}, {}, {200, 0}},
    };
    for (const Case& c : cases)
    {
        PointOwner owner;
        DraggablePoint point("Point 0", &owner, 0, {100, 50});
        owner.addAndMakeVisible(point);
        const juce::Point<float> middle(13.0f, 13.0f);
        gui::Drag(point, middle, middle + c.offset, 2, c.modifiers);
        EXPECT_EQ(owner.mLast, c.expected) << c.offset.toString();
        // The point never moves itself.
        EXPECT_EQ(point.GetCentre(), juce::Point<int>(100, 50));
    }
}

TEST(DraggablePoint, AnOwnerlessPointHasAFaintFillOfItsColourAndShowsItsTextOnlyWhenTurnedOn)
{
    DraggablePoint point("Point", nullptr, 0, {13, 13});
    EXPECT_EQ(point.getWidth(), 26);
    const juce::Image plain = gui::PaintComponent(point);
    // White outline colour, unset fill colour: the fill is white at alpha 76.
    const juce::Colour centre = gui::PixelAt(plain, 13.0f, 13.0f);
    EXPECT_NEAR(centre.getAlpha(), 76, 2);
    EXPECT_EQ(centre.getRed(), 255);

    point.SetText("8");
    EXPECT_TRUE(SamePicture(gui::PaintComponent(point), plain));
    point.SetTextDisplay(true);
    EXPECT_FALSE(SamePicture(gui::PaintComponent(point), plain));
}

TEST(BendableSegment, BendsWithinItsOwnersLimitAndADoubleClickStraightensItBeforeTellingTheOwner)
{
    SegmentOwner owner;
    BendableSegment segment("Segment 0", &owner, 0);
    owner.mSegment = &segment;
    EXPECT_EQ(segment.getBounds(), juce::Rectangle<int>(0, 0, 26, 38));
    // Dragging up on a segment that runs down raises the curvature: 50 pixels give e^1 - 1, beyond the limit.
    segment.Bend(-10, false);
    EXPECT_NEAR(segment.GetCurve(), std::expm1(0.2f), 1e-5f);
    segment.Bend(-60, false);
    EXPECT_FLOAT_EQ(segment.GetCurve(), 0.95f);
    // A fine bend is ten times slower: 50 pixels down from straight give e^-0.1 - 1.
    BendableSegment fine("Segment 1", &owner, 0);
    fine.Bend(50, true);
    EXPECT_NEAR(fine.GetCurve(), std::expm1(-0.1f), 1e-5f);

    gui::DoubleClick(segment, {13.0f, 19.0f});
    EXPECT_EQ(owner.mCalls,
              (std::vector<std::string> {"reset " + std::to_string(0.0f), "layout " + std::to_string(0.0f),
                                         "segment reset " + std::to_string(0.0f)}));
}
