#pragma once

// The drawn face of every combo box: one line of text (the item's, cut to a byte limit, or a fixed default
// text) and an optional drop-down glyph of an icon font at its left or right end. It knows nothing of
// parameters, items or menus.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class ComboboxView : public DeclarativeUI::SmartComponent
{
public:
    // U+E908 of the product's icon font: the drop-down arrow.
    static constexpr const char* kDropDownGlyph = "\xEE\xA4\x88";

    explicit ComboboxView(const std::string& name);

    // Throws CException on a bad attribute; a font that cannot be loaded is logged and the default kept.
    void ReadViewAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    void SetUpDropDown(bool shown, juce::Colour colour, juce::Colour hoverColour, const juce::Font& font,
                       const std::string& glyph, float size, bool responsive, int offsetX, int offsetY, bool onLeft);
    // Shows an item text.
    void SetText(const std::string& text) override;
    void LayoutText();
    // The glyph's rectangle in the face, as painted.
    juce::Rectangle<int> GetGlyphBounds();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    virtual void PaintExtra(juce::Graphics& g) = 0;

    std::string mDefaultText;
    int mMaxChars = -1;
    bool mTextDisplayed = true;
    bool mDropDownShown = false;
    std::string mDropDownGlyph;
    int mGlyphOffsetX = 0;
    int mGlyphOffsetY = 0;
    juce::Colour mGlyphColour {kUnsetColour};
    juce::Colour mGlyphHoverColour {kUnsetColour};
    juce::Font mGlyphFont;
    bool mGlyphOnLeft = false;
    float mGlyphSize = -1.0f;
    bool mResponsiveGlyph = false;

private:
    juce::Font SizedGlyphFont(float& height) const;
};
} // namespace JuceVelmoraLib
