/*
 * Gives a button six icon drawables, one for each mix of normal, hover or disabled with off or on,
 * and lays the current one out beside the text. AttachFeature links them into a parent chain
 * before ReadFeatureAttributes fills those that have attributes. At paint time FeaturePreparePaint
 * colours and places the icon and also moves the button's text, then FeaturePaint draws the icon.
 * Both pick it through CurrentIcon, so the state must not change between them.
 */
#include "jucevelmoralib/src/widgets/buttons/features/WithIcon.h"

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/ADrawable.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cfloat>

namespace JuceVelmoraLib
{
namespace
{
// Ties an attribute prefix to the drawable it fills, through a member pointer, so one table serves
// every WithIcon object. A new state needs a row here, a parent in AttachFeature and a case in
// CurrentIcon.
struct IconSlot
{
    const char* prefix;
    TextDrawable WithIcon::*member;
};
constexpr IconSlot kIcons[] = {
    {"icon-", &WithIcon::mIcon},
    {"icon-hover-", &WithIcon::mIconHover},
    {"icon-disable-", &WithIcon::mIconDisable},
    {"icon-active-", &WithIcon::mIconActive},
    {"icon-hover-active-", &WithIcon::mIconHoverActive},
    {"icon-disable-active-", &WithIcon::mIconDisableActive},
};

// A side letter; "a" and "1" (all sides) cannot place an icon.
int ReadIconPosition(const std::string& text, const std::string& owner)
{
    const int sides = ADrawable::GetSidesFromAttribute(text, owner, 1);
    if (sides == ADrawable::AllSides)
        THROW_CEXCEPTION(
            "[WithIcon] Cannot use '1' as a valid icon-auto-position. Must either be 't', 'b', 'l' or 'r'.");
    return sides;
}
} // namespace

void WithIcon::AddAttributes(AttributeTable& table)
{
    for (const IconSlot& slot : kIcons)
        table.AddSubTable(slot.prefix, slot.member, TextDrawable::Table());
    table.AddMember("icon-linked-text-colors", &WithIcon::mLinkedTextColours, true);
    table.AddMember("icon-auto-position", &WithIcon::mAutoPosition, 4);
    // Uses the same check as the XML reader, so the table refuses all sides too.
    table["icon-auto-position"].mParser = [](std::string_view text, std::string_view owner) {
        return AttributeValue(ReadIconPosition(std::string(text), std::string(owner)));
    };
    table.AddMember("icon-auto-position-padding", &WithIcon::mAutoPositionPadding, 10.0f);
}

void WithIcon::AttachFeature()
{
    // Parents run from special to general: hover-active to active, active to normal, normal to the
    // button's text.
    mIcon.SetParent(&GetButton().TextElement());
    mIconHover.SetParent(&mIcon);
    mIconDisable.SetParent(&mIcon);
    mIconActive.SetParent(&mIcon);
    mIconHoverActive.SetParent(&mIconActive);
    mIconDisableActive.SetParent(&mIconActive);
    for (const IconSlot& slot : kIcons)
        (this->*slot.member).SetRepaintHandler(&GetButton());
}

void WithIcon::ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                     BasicShared& context)
{
    // The parents must be in place before any icon reads its attributes.
    AttachFeature();
    for (const IconSlot& slot : kIcons)
        if (XMLUtils::HasAttributeWithPrefix(slot.prefix, element, style))
            (this->*slot.member).InitFromXML(element, style, context, slot.prefix, true);
    const auto& constants = context.mDoubleConstants;
    mLinkedTextColours = XMLUtils::GetOptionalBoolAttribute("icon-linked-text-colors", element, style,
                                                            mLinkedTextColours, constants);
    const std::string position = XMLUtils::GetOptionalStringAttribute(context, "icon-auto-position", element, style,
                                                                      "");
    // Without the attribute the current side stays, which is left by default.
    if (!position.empty())
        mAutoPosition = ReadIconPosition(position, GetButton().GetNameUtf8());
    mAutoPositionPadding = XMLUtils::GetOptionalAttributeWithMax<float>("icon-auto-position-padding", element, style,
                                                                        mAutoPositionPadding, constants, FLT_MAX);
}

TextDrawable& WithIcon::CurrentIcon()
{
    const IButton& button = GetButton();
    const bool on = button.GetToggleState();
    // Disabled is tested before hover, so a disabled button under the pointer shows its disabled
    // icon.
    if (!button.isEnabled())
        return on ? mIconDisableActive : mIconDisable;
    if (button.IsHovered())
        return on ? mIconHoverActive : mIconHover;
    return on ? mIconActive : mIcon;
}

void WithIcon::FeaturePreparePaint()
{
    IButton& button = GetButton();
    // The text element of the look being painted.
    auto& text = const_cast<TextDrawable&>(button.GetCurrentDrawable().TextElement());
    TextDrawable& icon = CurrentIcon();
    if (mLinkedTextColours)
        icon.SetTextColour(text.GetTextColour());
    // Comes after the colour step, so an icon without automatic placement still follows the text
    // colour.
    if (mAutoPosition == 0)
        return;
    const float width = static_cast<float>(button.getWidth());
    const float height = static_cast<float>(button.getHeight());
    // The padding grows with the button's scale: 10 at scale 1.5 leaves 15. A negative padding
    // counts as 0.
    const float gap = std::max(button.GetScaleFactor() * mAutoPositionPadding, 0.0f);
    const DrawableRect whole(0.0f, 0.0f, width, height);
    // Both get the full button area before being measured, so the boxes of an earlier paint have
    // no influence on the layout.
    text.SetBounds(whole);
    icon.SetBounds(whole);
    const DrawableRect textBox = text.MeasureText(text.GetDisplayText(), false);
    const DrawableRect iconBox = icon.MeasureText(icon.GetDisplayText(), false);
    const float tw = textBox.getWidth();
    const float th = textBox.getHeight();
    const float iw = iconBox.getWidth();
    const float ih = iconBox.getHeight();
    const bool vertical = mAutoPosition == ADrawable::Top || mAutoPosition == ADrawable::Bottom;
    // The margin that centres icon, gap and text as one group. For a width of 200, text 80, icon
    // 20 and gap 10 it is (200 - 110) / 2 = 45; a group wider than the button starts at 0.
    const float c = vertical ? std::max((height - (th + ih + gap)) / 2.0f, 0.0f)
                             : std::max((width - (tw + iw + gap)) / 2.0f, 0.0f);
    DrawableRect iconBounds = whole;
    DrawableRect textBounds = whole;
    switch (mAutoPosition)
    {
    case ADrawable::Top:
        iconBounds = {0.0f, c, width, ih};
        textBounds = {0.0f, c + ih + gap, width, std::min(height - (c + ih + gap), th)};
        break;
    case ADrawable::Bottom:
        textBounds = {0.0f, c, width, std::min(height - 2.0f * c - ih, th)};
        iconBounds = {0.0f, height - c - ih, width, ih};
        break;
    case ADrawable::Left:
        iconBounds = {c, 0.0f, iw, height};
        // With those numbers the icon covers 45 to 65 and the text 75 to 155, leaving 45 on the
        // right as well.
        textBounds = {c + iw + gap, 0.0f, std::min(width - (c + iw + gap), tw), height};
        break;
    case ADrawable::Right:
        // The mirror case places the icon from the far edge: text 45 to 125, icon 135 to 155.
        textBounds = {c, 0.0f, std::min(width - 2.0f * c - iw, tw), height};
        iconBounds = {width - c - iw, 0.0f, iw, height};
        break;
    // Any value other than one single side leaves both on the full area set above.
    default: return;
    }
    // A text larger than the button gets an empty box, not a negative one.
    const auto sane = [](DrawableRect r) {
        // For example, a button 25 wide with an icon of 20 and a gap of 10 leaves the text 25 - 30
        // = -5, which becomes 0.
        return r.withWidth(std::max(0.0f, r.getWidth())).withHeight(std::max(0.0f, r.getHeight()));
    };
    icon.SetBounds(sane(iconBounds));
    text.SetBounds(sane(textBounds));
}

void WithIcon::FeaturePaint(juce::Graphics& g)
{
    CurrentIcon().Draw(g);
}
} // namespace JuceVelmoraLib
