// The copy icon: its attributes and darkened disc, the state colours, showing while active, the copy and
// paste tooltips, and the three-ramp flash on its timer.
#include "jucevelmoralib/src/widgets/misc/CopyIcon.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::CopyIcon;

namespace
{
constexpr const char* kColours = R"(default-color="0xFF101010" selected-color="0xFF202020" active-color="0xFFF0F0F0" )"
                                 R"(default-circle-color="0xFF000040" active-circle-color="0x806496C8")";

// Attributes are appended to a fixed 16 by 16 icon with known colours, so a test names just what
// it varies. The icon pointer is usable only after `built` has been asserted.
struct IconFixture
{
    explicit IconFixture(const std::string& attributes)
    {
        built = gui.Build(R"(<copyicon title="c" x="0" y="0" w="16" h="16" )" + std::string(kColours) + " " +
                          attributes + "/>");
        icon = gui.Find<CopyIcon>("c");
    }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    CopyIcon* icon = nullptr;
};
} // namespace

TEST(CopyIcon, ReadsItsAttributesAndDarkensTheActiveDisc)
{
    IconFixture f(R"(index="1+2" hover="true" show-on-copy="1" tooltip-copy="Copy" tooltip-paste="Paste")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    // The index is evaluated as an expression: "1+2" gives 3.
    EXPECT_EQ(f.icon->mIndex, 3);
    EXPECT_FALSE(f.icon->mHover) << "only the integer 1 turns hover on";
    EXPECT_TRUE(f.icon->mShowOnCopy);
    // Each colour channel is divided by 1.3 and cut to an integer: 100, 150, 200 become 76, 115,
    // 153 (4C, 73, 99). The alpha of 0x80 is kept.
    EXPECT_EQ(f.icon->mDiscActive, juce::Colour(0x804C7399u));
    EXPECT_EQ(f.icon->mDiscSelected, f.icon->mDiscActive);
    EXPECT_EQ(f.icon->mTooltipText, "Copy");

    // The leading integer decides: "1abc" reads as 1, while "true" has no leading integer and
    // reads as off.
    IconFixture hover(R"(hover="1abc" tooltip-copy="Copy")");
    ASSERT_TRUE(hover.built) << hover.gui.Error();
    EXPECT_TRUE(hover.icon->mHover);
    EXPECT_TRUE(hover.icon->mTooltipCopy.empty()) << "one tooltip alone keeps both empty";
}

TEST(CopyIcon, StatesColourShowAndHideTheIcon)
{
    IconFixture f(R"(index="3" show-on-copy="1" tooltip-copy="Copy" tooltip-paste="Paste")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    CopyIcon& icon = *f.icon;
    // The first argument counts rows from 0 and the icon's index counts from 1, so index 3 answers
    // to row 2 and ignores row 0. The second argument is the state.
    icon.UpdateStatus(0, 3);
    EXPECT_EQ(icon.mState, 0) << "another item's row";
    // Hidden by hand first, so that being visible afterwards can only come from the update to
    // state 3.
    icon.setVisible(false);
    icon.UpdateStatus(2, 3);
    EXPECT_TRUE(icon.isVisible());
    EXPECT_EQ(icon.GetTextColour(), juce::Colour(0xFFF0F0F0u));
    EXPECT_EQ(icon.GetCurrentDiscColour(), icon.mDiscActive);
    // The tolerance allows for rounding when a half-transparent colour is stored premultiplied and
    // read back.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(icon), 8, 8),
                                          juce::Colour(0x804C7399u), 6));

    icon.SetCopyMode(1);
    EXPECT_EQ(icon.mTooltipText, "Cancel Copy/Paste");
    icon.UpdateStatus(2, 0);
    EXPECT_TRUE(icon.isVisible()) << "a pending paste keeps it shown";
    EXPECT_EQ(icon.mTooltipText, "Cancel Copy/Paste");
    icon.SetCopyMode(0);
    EXPECT_EQ(icon.mTooltipText, "Copy");
    EXPECT_EQ(icon.mCopyMode, 0);
    // With copy mode back at 0, going from state 3 to state 1 hides the icon, unlike the earlier
    // change made while a paste was pending.
    icon.UpdateStatus(2, 3);
    icon.UpdateStatus(2, 1);
    EXPECT_FALSE(icon.isVisible());
    EXPECT_EQ(icon.GetCurrentGlyphColour(), juce::Colour(0xFF202020u));
    // The same mode gives "Cancel Copy/Paste" when entered in state 3 and "Paste" when entered in
    // state 1.
    icon.SetCopyMode(1);
    EXPECT_EQ(icon.mTooltipText, "Paste");
    // A state without a colour of its own yields fully transparent black.
    icon.UpdateStatus(2, 7);
    EXPECT_EQ(icon.GetCurrentGlyphColour(), juce::Colour(0u));
}

TEST(CopyIcon, FlashRampsThreeTimesAndEndsOnItsColours)
{
    IconFixture f("");
    ASSERT_TRUE(f.built) << f.gui.Error();
    CopyIcon& icon = *f.icon;
    icon.UpdateImage();
    icon.StartFlash();
    EXPECT_TRUE(icon.isTimerRunning());
    int ticks = 0;
    juce::Colour atHalf;
    // The ticks are called by hand, and the cap of 200 turns a flash that never ends into a
    // failure instead of a hang.
    while (icon.isTimerRunning() && ticks < 200)
    {
        icon.timerCallback();
        ++ticks;
        // Three ramps in 78 ticks make 26 ticks each, steps 0 to 25. The 13th tick is therefore
        // step 12, and 12 / 25 = 0.48 of the way to the active colour.
        if (ticks == 13)
            atHalf = icon.GetTextColour();
    }
    EXPECT_EQ(ticks, 78);
    EXPECT_TRUE(testkit::gui::NearlyEqual(
        atHalf, juce::Colour(0xFF101010u).interpolatedWith(juce::Colour(0xFFF0F0F0u), 0.48f), 1));
    EXPECT_EQ(icon.GetTextColour(), juce::Colour(0xFF101010u));
    EXPECT_EQ(icon.Background().GetColour(), juce::Colour(0xFF000040u));
    EXPECT_TRUE(icon.mFlashing);

    // Clearing the flag while the timer runs cancels the flash: the next tick stops the timer.
    icon.mFlashing = false;
    icon.StartFlash();
    icon.mFlashing = false;
    icon.timerCallback();
    EXPECT_FALSE(icon.isTimerRunning());
}
