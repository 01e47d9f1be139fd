// The composed "ibutton" kinds built from small descriptions: the icon placed beside the text and coloured
// like it, the switch knob at its side for each state, the hover of a whole mouse group, and the load errors.
#include "jucevelmoralib/src/widgets/buttons/Buttons.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithIcon.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithMouseOverGroup.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithToggleSwitch.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using JuceVelmoraLib::ButtonComposer;
using JuceVelmoraLib::IButton;
using JuceVelmoraLib::IconButton;
using JuceVelmoraLib::MouseGroupButton;
using JuceVelmoraLib::ToggleSwitch;
using JuceVelmoraLib::WithIcon;
using JuceVelmoraLib::WithMouseOverGroup;
using JuceVelmoraLib::WithToggleSwitch;
namespace gui = testkit::gui;

namespace
{
using Icon = ButtonComposer<IconButton, WithIcon>;
using Switch = ButtonComposer<ToggleSwitch, WithToggleSwitch>;
using Group = ButtonComposer<MouseGroupButton, WithMouseOverGroup>;

// Accepts a near red instead of an exact match, so blending at the edge of a glyph or knob does
// not fail a test. The alpha bound also turns down faint pixels: a pure red with alpha 128 does
// not count.
bool IsRed(juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60 && c.getAlpha() > 200;
}

// Compares position and size with a tolerance of 0.01, because the bounds are floats that come out
// of layout arithmetic.
bool Near(juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return std::abs(a.getX() - b.getX()) < 0.01f && std::abs(a.getY() - b.getY()) < 0.01f &&
           std::abs(a.getWidth() - b.getWidth()) < 0.01f && std::abs(a.getHeight() - b.getHeight()) < 0.01f;
}
} // namespace

TEST(ComposedButtonTests, IconAndTextAreCentredWithTheGapOnTheChosenSide)
{
    struct Case
    {
        const char* side;
        bool vertical;
        bool iconFirst;
    };
    // The last case passes a capital "R", which has to place the icon on the right just as a
    // lower-case letter would.
    const Case cases[] = {{"t", true, true}, {"b", true, false}, {"l", false, true}, {"R", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        gui::WidgetFromXml widgets;
        ASSERT_TRUE(widgets.Build(std::string(R"(<ibutton title="b" type="icon" x="0" y="0" w="120" h="60" text="Ab"
                                   fontsize="12" icon-text="XY" icon-text-fontsize="16" icon-auto-position=")") +
                                  c.side + R"("/>)"))
            << widgets.Error();
        auto* button = widgets.Find<Icon>("b");
        ASSERT_NE(button, nullptr);
        // The bounds are read after a paint, so the positions checked are the ones the button was
        // drawn with.
        gui::PaintComponent(*button);
        const auto icon = button->mIcon.GetBounds();
        const auto text = button->TextElement().GetBounds();
        // The expected positions are derived from these measured boxes instead of fixed numbers,
        // so the test holds whatever metrics the font has.
        const auto iconBox = button->mIcon.MeasureText("XY", false);
        const auto textBox = button->TextElement().MeasureText("Ab", false);
        // If both boxes had the same height, a layout that used one height for both parts would go
        // unnoticed.
        ASSERT_GT(iconBox.getHeight(), textBox.getHeight());
        ASSERT_GT(textBox.getWidth(), 0.0f);
        if (c.vertical)
        {
            // The two boxes and the gap of 10 are centred as one block. With a text 12 high and an
            // icon 16 high the block is 38, so it starts at (60 - 38) / 2 = 11; with the icon
            // first, the text follows at 11 + 16 + 10 = 37.
            const float c0 = (60.0f - (textBox.getHeight() + iconBox.getHeight() + 10.0f)) / 2.0f;
            const auto& first = c.iconFirst ? icon : text;
            const auto& second = c.iconFirst ? text : icon;
            EXPECT_NEAR(first.getY(), c0, 0.01f);
            EXPECT_NEAR(second.getY(), first.getY() + first.getHeight() + 10.0f, 0.01f);
            // Stacking moves the parts along y alone: the icon still spans the full width of the
            // button.
            EXPECT_NEAR(icon.getWidth(), 120.0f, 0.01f);
        }
        else
        {
            // The same sum along x. Widths of 14 and 20 make a block of 44, which starts at (120 -
            // 44) / 2 = 38.
            const float c0 = (120.0f - (textBox.getWidth() + iconBox.getWidth() + 10.0f)) / 2.0f;
            const auto& first = c.iconFirst ? icon : text;
            const auto& second = c.iconFirst ? text : icon;
            EXPECT_NEAR(first.getX(), c0, 0.01f);
            EXPECT_NEAR(second.getX(), first.getX() + first.getWidth() + 10.0f, 0.01f);
            EXPECT_NEAR(icon.getHeight(), 60.0f, 0.01f);
        }
    }
}

// The description gives no colour for the icon itself, so the colours read back can come only from
// text-color and hover-text-color. The text is empty, so a red pixel cannot come from a letter of
// the label.
TEST(ComposedButtonTests, TheIconTakesTheColourOfTheTextItStandsBeside)
{
    gui::WidgetFromXml widgets;
    ASSERT_TRUE(
        widgets.Build(R"(<ibutton title="b" type="icon" x="0" y="0" w="120" h="60" text="" text-color="#ff000000"
                                 hover-text-color="#ffff0000" icon-text="M" icon-text-fontsize="40" icon-auto-position="0"/>)"))
        << widgets.Error();
    auto* button = widgets.Find<Icon>("b");
    ASSERT_NE(button, nullptr);
    gui::PaintComponent(*button);
    EXPECT_EQ(button->mIcon.GetTextColour(), juce::Colour(0xff000000u));
    // Puts the button in its hover state without a mouse event. It has to be painted again
    // afterwards, since the first image shows the normal state.
    button->SetForcedHover(true);
    const juce::Image image = gui::PaintComponent(*button);
    EXPECT_EQ(button->mIconHover.GetTextColour(), juce::Colour(0xffff0000u));
    // The glyph is painted in the hover colour.
    bool red = false;
    // Where the glyph lands depends on the font, so the whole 120 by 60 area is searched and both
    // loops stop at the first red pixel.
    for (int y = 0; y < 60 && !red; ++y)
        for (int x = 0; x < 120 && !red; ++x)
            red = IsRed(image.getPixelAt(x, y));
    EXPECT_TRUE(red);
}

TEST(ComposedButtonTests, TheSwitchKnobSitsAtTheSideOfEachState)
{
    gui::WidgetFromXml widgets;
    ASSERT_TRUE(widgets.Build(R"(<ibutton title="b" type="toggle-switch" x="0" y="0" w="60" h="20" bg-color="#ff000000"
                                 switch-w="16" switch-h="16" switch-bg-color="#ffff0000"/>)"))
        << widgets.Error();
    auto* button = widgets.Find<Switch>("b");
    ASSERT_NE(button, nullptr);
    // A knob of 16 in a height of 20 leaves a margin of (20 - 16) / 2 = 2. The same margin applies
    // at the sides, so the inactive knob starts at x = 2 and the active one at 60 - 16 - 2 = 42.
    EXPECT_TRUE(Near(button->mSwitch.GetBounds(), {2, 2, 16, 16}));
    EXPECT_TRUE(Near(button->mSwitchActive.GetBounds(), {42, 2, 16, 16}));
    juce::Image image = gui::PaintComponent(*button);
    // x = 10 is the middle of the left knob (2 to 18) and x = 50 the middle of the right one (42
    // to 58), so the two probes tell which knob was painted.
    EXPECT_TRUE(IsRed(gui::PixelAt(image, 10, 10)));
    EXPECT_FALSE(IsRed(gui::PixelAt(image, 50, 10)));
    // The click falls between the two knob positions, so it shows that the button toggles without
    // the knob itself being hit.
    gui::Click(*button, {30, 10});
    ASSERT_TRUE(button->GetToggleState());
    image = gui::PaintComponent(*button);
    EXPECT_FALSE(IsRed(gui::PixelAt(image, 10, 10)));
    EXPECT_TRUE(IsRed(gui::PixelAt(image, 50, 10)));
}

TEST(ComposedButtonTests, AMouseGroupButtonStaysHoveredOverItsChildren)
{
    gui::WidgetFromXml widgets;
    ASSERT_TRUE(widgets.Build(R"(<ibutton title="b" type="mousegroup" x="0" y="0" w="100" h="40" bg-color="#ff000000"
                                 hover-bg-color="#ffff0000"><smartcomponent title="child" x="10" y="10" w="20" h="20"/></ibutton>)"))
        << widgets.Error();
    auto* button = widgets.Find<Group>("b");
    auto* child = widgets.Find("child");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(button->mListener, nullptr);
    // The events are handed straight to the group listener, which receives those of the button and
    // those of its child alike.
    auto& listener = button->mListener->GetGroupListener();
    // The listener applies a hover change through a pending update, so the message loop has to run
    // before IsHovered is read; without this the checks could see the previous state.
    const auto settle = [&] { EXPECT_TRUE(gui::PumpUntil([&] { return !button->mListener->IsUpdatePending(); })); };
    listener.mouseEnter(gui::MakeMouseEvent(*button, {1, 1}));
    settle();
    EXPECT_TRUE(button->IsHovered());
    // From the button onto its child: still hovered.
    listener.mouseExit(gui::MakeMouseEvent(*button, {12, 12}));
    // Point (2, 2) of the child is point (12, 12) of the button, the spot just left. Nothing is
    // settled between the exit and this enter, so the pair is judged together, as one move inside
    // the group.
    listener.mouseEnter(gui::MakeMouseEvent(*child, {2, 2}));
    settle();
    EXPECT_TRUE(button->IsHovered());
    // x = 60 lies outside the child, which covers 10 to 30, so the pixel shows the button's own
    // hover background.
    EXPECT_TRUE(IsRed(gui::PixelAt(gui::PaintComponent(*button), 60, 20)));
    // This exit has no enter after it, so the pointer has left the whole group and the hover ends,
    // although the event came from the child.
    listener.mouseExit(gui::MakeMouseEvent(*child, {2, 2}));
    settle();
    EXPECT_FALSE(button->IsHovered());
}

TEST(ComposedButtonTests, BadComposedButtonsFailWithTheirMessages)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    // The first two cases fail differently: "a" is read as a flag but is no side, and the message
    // quotes its number, while "tl" is already refused as a flag. The third shows that the type
    // name is case sensitive.
    const Case cases[] = {
        {R"(<ibutton title="b" type="icon" x="0" y="0" w="4" h="4" icon-auto-position="a"/>)",
         "[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' or 'r'."},
        {R"(<ibutton title="b" type="icon" x="0" y="0" w="4" h="4" icon-auto-position="tl"/>)", "Bad corner flag"},
        {R"(<ibutton title="b" type="Icon" x="0" y="0" w="4" h="4"/>)", "IButton: Button unknown type='Icon'"},
        {R"(<ibutton title="b" type="toggle-switch" x="0" y="0" w="4" h="4" switch-pos="q"/>)", "b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        gui::WidgetFromXml widgets;
        EXPECT_FALSE(widgets.Build(c.element));
        // The message is searched for inside the error, so text added around it does not matter.
        EXPECT_NE(widgets.Error().find(c.message), std::string::npos) << widgets.Error();
    }
}

TEST(ComposedButtonTests, EachKindHasItsOwnTableWithItsType)
{
    gui::WidgetFromXml widgets;
    ASSERT_TRUE(widgets.Build(R"(<ibutton title="i" type="icon" x="0" y="0" w="4" h="4"/>
                                 <ibutton title="s" type="toggle-switch" x="0" y="0" w="4" h="4"/>
                                 <ibutton title="g" type="mousegroup" x="0" y="0" w="4" h="4"/>)"))
        << widgets.Error();
    // The tables are compared across kinds: an attribute that belongs to one feature must be
    // present for its own kind, and switch-pos must not leak into the icon button.
    const auto& icon = widgets.Find<IButton>("i")->GetAttributeTable();
    const auto& knob = widgets.Find<IButton>("s")->GetAttributeTable();
    EXPECT_TRUE(icon.Contains("icon-hover-active-text-color"));
    EXPECT_TRUE(icon.Contains("icon-auto-position-padding"));
    EXPECT_FALSE(icon.Contains("switch-pos"));
    EXPECT_TRUE(knob.Contains("switch-disable-active-bg-color"));
    EXPECT_TRUE(knob.Contains("switch-active-pos"));
    EXPECT_TRUE(widgets.Find<IButton>("g")->GetAttributeTable().Contains("type"));
}
