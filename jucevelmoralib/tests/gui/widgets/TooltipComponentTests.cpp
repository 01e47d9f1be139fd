// The message bar's bubble: its width from the text, its side of the target, the annotations of the tooltip
// mode, and a content component of the GUI in place of the bubble.
#include "jucevelmoralib/src/widgets/TooltipComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::TooltipComponent;
using JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Fills one row for the bubble. A primary row is marked by mReserved being 1; first and second
// become the value and the name of the annotation, so "7" and "Cutoff" give [Cutoff:7].
ParamDisplayInfo Row(const std::string& name, const std::string& value, bool primary = false,
                     const std::string& first = {}, const std::string& second = {})
{
    ParamDisplayInfo info;
    info.mDisplayName = name;
    info.mValueText = value;
    info.mColour = juce::Colour(TooltipComponent::kNoColour);
    info.mReserved = primary ? 1 : 0;
    info.mNormalisedValueText = first;
    info.mParamName = second;
    return info;
}

// A parent of 400 x 200 with a target in the middle and a bubble beside it. The parent is declared
// first and so outlives its two children.
struct BubbleRig
{
    BubbleRig()
    {
        parent.setSize(400, 200);
        target.setBounds(100, 80, 40, 20);
        parent.addAndMakeVisible(target);
        parent.addAndMakeVisible(bubble);
        // The height of 30 matters, since the bubble's width and vertical position are worked out
        // from it. The width of 10 is replaced when a text is shown.
        bubble.setSize(10, 30);
        bubble.SetTooltipMode(false);
    }
    SmartComponent parent {"root"};
    SmartComponent target {"knob"};
    TooltipComponent bubble {"Message Manager_Popup"};
};
} // namespace

TEST(TooltipComponentTests, TheBubbleFitsItsTextAndSitsRightOfItsTargetWithRoom)
{
    BubbleRig rig;
    rig.bubble.AttachTo(&rig.target, 0.0f, 0.0f, 0.0f, INT_MAX, INT_MAX, false);
    rig.bubble.ShowMessages({Row("Cutoff", "Cutoff")});
    const float text = std::ceil(rig.bubble.TextElement().GetFont().getStringWidthFloat("Cutoff"));
    // At height 30 the text gets 21 pixels of padding, at least 60 in all, and 10 more are added.
    // A text 30 wide gives 51, raised to 60, so 70; one 50 wide gives 71, so 81. The text is
    // measured with the bubble's own font, so the test holds with whatever font the host supplies.
    const int expected = static_cast<int>(std::max(60.0f, 0.7f * 30.0f + text) + 30.0f * 0.33333334f);
    EXPECT_EQ(rig.bubble.getWidth(), expected);
    EXPECT_EQ(rig.bubble.getHeight(), 30);
    EXPECT_FALSE(rig.bubble.IsOnTheLeft());
    EXPECT_EQ(rig.bubble.getX(), 100 + 40 + 5);
    // The target's middle is at 90, and half the bubble's height is taken off it to centre the two
    // on each other: 75.
    EXPECT_EQ(rig.bubble.getY(), 80 + 10 - 15);
    EXPECT_EQ(rig.bubble.GetShownText(), "Cutoff");

    // The same text again changes nothing.
    rig.bubble.setSize(77, 30);
    rig.bubble.ShowMessages({Row("Cutoff", "Cutoff")});
    EXPECT_EQ(rig.bubble.getWidth(), 77);
}

TEST(TooltipComponentTests, NearTheRightEdgeTheBubbleMovesLeftAndStaysThereUntilAttachedAgain)
{
    BubbleRig rig;
    // The target now ends at 380, so a bubble on its right would start at 385 with 15 pixels left
    // in the parent, while its width is at least 70.
    rig.target.setBounds(340, 80, 40, 20);
    rig.bubble.AttachTo(&rig.target, 0.0f, 0.0f, 0.0f, INT_MAX, INT_MAX, false);
    rig.bubble.ShowMessages({Row("Resonance", "Resonance 40 %")});
    EXPECT_TRUE(rig.bubble.IsOnTheLeft());
    EXPECT_EQ(rig.bubble.getRight(), 340 - 5);

    rig.target.setBounds(20, 80, 40, 20);
    // There is room on the right again, yet moving the target and updating the position does not
    // reopen the choice of side. That takes another AttachTo.
    rig.bubble.UpdatePosition();
    EXPECT_TRUE(rig.bubble.IsOnTheLeft()) << "a later text keeps the side";
    rig.bubble.AttachTo(&rig.target, 0.0f, 0.0f, 0.0f, INT_MAX, INT_MAX, false);
    // The text differs from the earlier one on purpose, because a repeated text is not laid out
    // again.
    rig.bubble.ShowMessages({Row("Resonance", "Resonance 41 %")});
    EXPECT_FALSE(rig.bubble.IsOnTheLeft());
    EXPECT_EQ(rig.bubble.getX(), 20 + 40 + 5);
}

TEST(TooltipComponentTests, TheTooltipModeAppendsTheAnnotationsOfThePrimaryRow)
{
    struct Case
    {
        bool mode;
        std::string first;
        std::string shown;
    };
    const Case cases[] = {
        {true, "7", "Cutoff 20 % [Cutoff:7]"}, {true, "", "Cutoff 20 %"}, {false, "7", "Cutoff 20 %"}};
    for (const Case& c : cases)
    {
        BubbleRig rig;
        rig.bubble.SetTooltipMode(c.mode);
        rig.bubble.AttachTo(&rig.target, 0.0f, 0.0f, 0.0f, INT_MAX, INT_MAX, false);
        // The primary row comes second, which shows that the bubble picks it by its mark and not
        // by its place. Drive appears in none of the expected texts.
        rig.bubble.ShowMessages({Row("Drive", "Drive 3"), Row("Cutoff", "Cutoff 20 %", true, c.first, "Cutoff")});
        EXPECT_EQ(rig.bubble.GetShownText(), c.shown) << c.mode << c.first;
    }
}

TEST(TooltipComponentTests, AContentComponentTakesTheTitleAndTextItHasRoomFor)
{
    BubbleRig rig;
    SmartComponent info("Info");
    info.setSize(120, 50);
    // The content has a child for the title and none for the value, so the test checks the display
    // name alone.
    SmartComponent* name = new SmartComponent("Info_param_name");
    info.addAndMakeVisible(name);
    info.AddNamedChild(name);
    rig.bubble.SetContentComponent(&info);
    rig.bubble.AttachTo(&rig.target, 0.0f, 0.0f, 0.0f, INT_MAX, INT_MAX, false);
    rig.bubble.ShowMessages({Row("Cutoff", "20 %")});
    EXPECT_EQ(name->GetText(), "Cutoff");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.getParentComponent(), &rig.bubble);
    // With a content in place the width is the content's own 120, not the one computed from the
    // text, and the bubble's own text stays empty.
    EXPECT_EQ(rig.bubble.getWidth(), 120);
    EXPECT_EQ(rig.bubble.GetShownText(), "");

    rig.bubble.SetContentComponent(nullptr);
    EXPECT_FALSE(info.isVisible());
    rig.bubble.ShowMessages({Row("Cutoff", "Cutoff 20 %")});
    EXPECT_EQ(rig.bubble.GetShownText(), "Cutoff 20 %");
    // Taking the content away hides it, and the test then detaches it from the bubble before info
    // goes out of scope.
    rig.bubble.removeChildComponent(&info);
}

// A content bubble follows its target's anchor as it moves (a pin, a fader): it is read again at every message.
TEST(TooltipComponentTests, AContentComponentFollowsTheAnchorOfItsTarget)
{
    // A target whose anchor can be moved during the test, through the position the bubble asks
    // for.
    struct Anchored : SmartComponent
    {
        Anchored() : SmartComponent("pad") {}
        juce::Point<int> GetPopupPosition() const override { return anchor; }
        juce::Point<int> anchor {10, 5};
    };
    BubbleRig rig;
    Anchored pad;
    pad.setBounds(100, 80, 40, 20);
    rig.parent.addAndMakeVisible(pad);
    SmartComponent info("Info");
    info.setSize(120, 50);
    rig.bubble.SetContentComponent(&info);
    rig.bubble.AttachTo(&pad, 0.0f, 0.0f, 0.0f, pad.anchor.x, pad.anchor.y, false);
    // Changed after AttachTo was given (10, 5), so an x of 130 below proves that the anchor is
    // read again; the old one would give 110.
    pad.anchor = {30, 5};
    rig.bubble.ShowMessages({Row("X", "0.5")});
    EXPECT_EQ(rig.bubble.getX(), 100 + 30);
    // The content is 50 high, so half of that is taken off the anchor's y: 85 - 25 = 60.
    // Horizontally the bubble starts at the anchor itself, without the gap of 5 used beside a
    // target's edge.
    EXPECT_EQ(rig.bubble.getY(), 80 + 5 - 25);
    rig.bubble.SetContentComponent(nullptr);
    rig.bubble.removeChildComponent(&info);
    rig.parent.removeChildComponent(&pad);
}
