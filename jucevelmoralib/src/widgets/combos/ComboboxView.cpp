/*
 * Turns XML attributes into the look of a combo's face, then lays out and paints its text and
 * drop-down glyph. ReadViewAttributes parses the settings and hands those of the glyph to
 * SetUpDropDown, which stores them. LayoutText later uses them to take the glyph's room away from
 * the text; it runs after a new text, after loading and on each layout of children. Painting and
 * GetGlyphBounds both size the glyph through SizedGlyphFont, so the measured box and the drawn
 * glyph use the same font.
 */
#include "jucevelmoralib/src/widgets/combos/ComboboxView.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
ComboboxView::ComboboxView(const std::string& name) : SmartComponent(name) {}

void ComboboxView::ReadViewAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    const auto& numbers = context.mDoubleConstants;
    const auto boolean = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, numbers);
    };
    // The fallback of -1 means no limit, and SetText then leaves the item text uncut.
    mMaxChars = XMLUtils::GetOptionalAttributeWithMax<int>("nb-char-max", node, style, -1, numbers, INT_MAX);
    mDefaultText = XMLUtils::GetOptionalStringAttribute(context, "default-text", node, style, "");
    mTextDisplayed = boolean("text-displayed", true);
    // Without this attribute on the node or its style the other drop-down attributes are not even
    // read, and the members keep their defaults: no glyph and no forced ellipsis.
    if (XMLUtils::FindAttribute("display-drop-down", node, style) == nullptr)
        return;
    const bool shown = boolean("display-drop-down", false);
    const std::string glyph = XMLUtils::GetOptionalStringAttribute(context, "custom-dropdown-icon", node, style,
                                                                   kDropDownGlyph);
    const int offsetX = XMLUtils::GetOptionalAttributeWithMax<int>("dropdown-icon-offset-x", node, style, 0, numbers,
                                                                   INT_MAX);
    const int offsetY = XMLUtils::GetOptionalAttributeWithMax<int>("dropdown-icon-offset-y", node, style, 0, numbers,
                                                                   INT_MAX);
    // A negative size means "as high as the component"; LayoutText and SizedGlyphFont both test
    // for it.
    const float size = XMLUtils::GetOptionalAttributeWithMax<float>("drop-down-size", node, style, -1.0f, numbers,
                                                                    FLT_MAX);
    const std::string fontName = XMLUtils::GetOptionalStringAttribute(context, "drop-down-font", node, style,
                                                                      "Velmora.ttf");
    // A font that cannot be loaded leaves the default one.
    const juce::Font font = AFont::GetInstance()->GetFontOr(fontName, mGlyphFont, "gui");
    const bool responsive = boolean("responsive-drop-down", false);
    // kUnsetColour marks a colour as not given, so PaintComponent can fall back to the text
    // colour.
    const juce::Colour colour = AColour::GetOptionalColourAttribute("drop-down-color", node, style, context,
                                                                    juce::Colour(kUnsetColour));
    const bool onLeft = boolean("drop-down-on-left", false);
    const juce::Colour hover = AColour::GetOptionalColourAttribute("drop-down-hover-color", node, style, context,
                                                                   juce::Colour(kUnsetColour));
    // A separate hover colour shows only if the face is painted again when the mouse comes and
    // goes.
    if (hover.getARGB() != kUnsetColour)
        SetRepaintsOnMouseActivity(true);
    SetUpDropDown(shown, colour, hover, font, glyph, size, responsive, offsetX, offsetY, onLeft);
}

// Stores the settings first and checks them last, so when the exception is thrown the members
// already hold the new values.
void ComboboxView::SetUpDropDown(bool shown, juce::Colour colour, juce::Colour hoverColour, const juce::Font& font,
                                 const std::string& glyph, float size, bool responsive, int offsetX, int offsetY,
                                 bool onLeft)
{
    mDropDownShown = shown;
    mGlyphColour = colour;
    mGlyphHoverColour = hoverColour;
    mGlyphFont = font;
    mDropDownGlyph = glyph;
    mGlyphSize = size;
    mResponsiveGlyph = responsive;
    mGlyphOffsetX = offsetX;
    mGlyphOffsetY = offsetY;
    mGlyphOnLeft = onLeft;
    // The glyph takes room from the text, so a text that no longer fits should end in an ellipsis.
    if (shown && !TextElement().GetEllipsize())
    {
        TextElement().SetEllipsize(true);
        TextElement().RequestRepaint();
    }
    // A responsive glyph takes its x from the measured text, which leaves no meaning for a fixed
    // horizontal offset. The vertical offset stays allowed.
    if (responsive && offsetX != 0)
        THROW_CEXCEPTION("Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on component " +
                         GetNameUtf8());
}

// Takes a strip for the glyph out of the text's current rectangle. Without a drop-down the
// rectangle is left alone.
void ComboboxView::LayoutText()
{
    if (!mDropDownShown)
        return;
    const float scale = GetScaleFactor();
    // With a height of 30, a scale of 2 and an x offset of 5, an unset size reserves 30 + 10 = 40
    // pixels. A size of 12 reserves 2 * (5 + 12) = 34. The component's height is already in pixels
    // and so is not scaled.
    const float reserved = mGlyphSize < 0.0f
                               ? static_cast<float>(getHeight()) + scale * static_cast<float>(mGlyphOffsetX)
                               : scale * (static_cast<float>(mGlyphOffsetX) + mGlyphSize);
    const int r = static_cast<int>(reserved);
    DrawableRect bounds = TextElement().GetBounds();
    // A face 200 wide with 40 reserved and text starting at 10 leaves 150. The clamp keeps a face
    // narrower than the glyph from giving a negative width.
    const float width = std::max(0.0f, static_cast<float>(getWidth() - r) - bounds.getX());
    bounds.setWidth(width);
    if (mGlyphOnLeft)
        bounds.setX(bounds.getX() + static_cast<float>(r));
    TextElement().SetBounds(bounds);
}

// The cut text and the shown text are kept apart: a default text replaces the item on the face,
// while the signal still carries the item's own text.
void ComboboxView::SetText(const std::string& text)
{
    std::string cut = text;
    // The limit counts bytes, so 3 turns "Saw wave" into "Saw". A negative limit other than -1 is
    // taken as 0 and empties the text.
    if (mMaxChars != -1 && cut.size() > static_cast<size_t>(std::max(0, mMaxChars)))
        cut.resize(static_cast<size_t>(std::max(0, mMaxChars)));
    const std::string shown = mDefaultText.empty() ? cut : mDefaultText;
    if (mTextDisplayed && shown != GetText())
        TextElement().SetText(shown);
    LayoutText();
    // One "TextChanged" per item text, carrying it even when the face shows another text or none changed.
    const SafePointer<SmartComponent> self(this);
    // A listener may delete this component, hence the pointer check before repaint.
    EmitString(BuiltInSignal::TextChanged, cut);
    if (self != nullptr)
        repaint();
}

// Returns the glyph font and, through height, the wanted glyph height in pixels, which
// GetGlyphBounds needs for its box.
juce::Font ComboboxView::SizedGlyphFont(float& height) const
{
    height = mGlyphSize < 0.0f ? static_cast<float>(getHeight()) : GetScaleFactor() * mGlyphSize;
    juce::Font font = mGlyphFont;
    const float factor = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    // JUCE font heights times this factor give point sizes, so dividing makes the point size equal
    // the wanted height: 24 with a factor of 0.8 gives a font height of 30. Without a typeface or
    // a positive factor the height is used as it is.
    font.setHeight(factor > 0.0f ? height / factor : height);
    return font;
}

juce::Rectangle<int> ComboboxView::GetGlyphBounds()
{
    const float scale = GetScaleFactor();
    float c = 0.0f;
    const juce::Font font = SizedGlyphFont(c);
    const float gw = font.getStringWidthFloat(juce::String::fromUTF8(mDropDownGlyph.c_str()));
    // The box is at least as wide as the font is high, and wider for a wide glyph, so that the
    // glyph is not cut.
    const float box = std::max(c, gw);
    // On the right, a face 200 wide with scale 1, offset 5 and a box of 30 puts the glyph at 165.
    int x = mGlyphOnLeft ? static_cast<int>(scale * static_cast<float>(mGlyphOffsetX))
                         : getWidth() - static_cast<int>(scale * static_cast<float>(mGlyphOffsetX) + box);
    // A responsive glyph follows the text with a gap of half a box, but goes no further out than
    // its fixed place. With no offset, a box of 30 in a face 200 wide and text ending at 80, x is
    // min(170, 95) = 95.
    if (mResponsiveGlyph)
    {
        const DrawableRect text = TextElement().MeasureText(TextElement().GetText(), TextElement().GetEllipsize());
        x = mGlyphOnLeft ? std::max(x, static_cast<int>(text.getX() - 1.5f * box))
                         : std::min(x, static_cast<int>(text.getRight() + 0.5f * box));
    }
    return {x, static_cast<int>(scale * static_cast<float>(mGlyphOffsetY)), static_cast<int>(box), getHeight()};
}

// The order of painting is the stacking order: the disabled overlay comes last so that it also
// covers the glyph and what PaintExtra draws.
void ComboboxView::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mDropDownShown)
    {
        float c = 0.0f;
        const juce::Font font = SizedGlyphFont(c);
        // The hover colour wins while hovered, then the glyph's own colour, then the text colour.
        juce::Colour colour = TextElement().GetTextColour();
        if (IsHovered() && mGlyphHoverColour.getARGB() != kUnsetColour)
            colour = mGlyphHoverColour;
        else if (mGlyphColour.getARGB() != kUnsetColour)
            colour = mGlyphColour;
        g.setColour(colour);
        g.setFont(font);
        g.drawText(juce::String::fromUTF8(mDropDownGlyph.c_str()), GetGlyphBounds(), juce::Justification::left, false);
    }
    PaintExtra(g);
    PaintDisabledOverlay(g);
}

// The safe pointer covers the case that the base handler's listeners delete this component.
void ComboboxView::mouseEnter(const juce::MouseEvent& e)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseEnter(e);
    if (self != nullptr && mGlyphHoverColour.getARGB() != kUnsetColour)
        repaint();
}

void ComboboxView::mouseExit(const juce::MouseEvent& e)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseExit(e);
    // A component that takes no mouse input needs no repaint when the pointer leaves.
    if (self == nullptr || !IsEnabledForMouse())
        return;
    if (mGlyphHoverColour.getARGB() != kUnsetColour)
        repaint();
}

void ComboboxView::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    LayoutText();
}

// The base class lays out first; the glyph's strip is then taken from the text bounds it leaves.
void ComboboxView::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    LayoutText();
}

// Applies "text-color-hover" when the base class has left the hover text colour equal to the
// normal one. A differing colour is taken as already set and is kept.
void ComboboxView::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                        BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    if (GetHoverDrawable().GetTextColour() != TextElement().GetTextColour())
        return;
    const auto* attribute = XMLUtils::FindAttribute("text-color-hover", element, style);
    if (attribute == nullptr)
        return;
    const juce::Colour colour = AColour::GetColourFromAttribute(attribute, context);
    if (colour.getARGB() == kUnsetColour)
        return;
    GetHoverDrawable().SetTextColour(colour);
    // Without repaints on mouse activity the new hover colour would not appear when the pointer
    // enters.
    SetRepaintsOnMouseActivity(true);
}
} // namespace JuceVelmoraLib
