#pragma once

// The UI library's look and feel: the toolkit's version-3 look with a few named settings, the library's
// fonts, the named colours mapped onto toolkit colour ids, and the reading of "lookandfeel" XML:
//
//   <lookandfeel>
//     <xmlfile filename="lnf/extra.xml"/>              another file's rootnode/lookandfeel, read in place
//     <user_togglebutton/>                             toggle buttons and tick boxes drawn by the library
//     <colour name="popupmenu-bg" value="#202020"/>    colour syntax of AColour
//     <constants name="popupmenu-item-height" value="24"/>
//     <string name="popupmenu-tick-icon" value="..."/>
//   </lookandfeel>

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// The library's own toolkit colour id: the colour of popup-menu separators.
inline constexpr int PopupMenuSeparatorColourId = 0x2000500;

struct LookAndFeelSettings
{
    bool mUseToolkitToggleButton = true;
    // Fixed keys, set at construction; XML changes values only.
    std::map<std::string, float> mConstants;
    std::map<std::string, std::string> mStrings;
    // The popup-menu font.
    juce::Font mFont;
};

// Named colour of the colour table to the toolkit colour ids it feeds.
const std::vector<std::pair<std::string, std::vector<int>>>& CustomisableColours();
// The toolkit colour ids a copied look and feel takes over from its source.
const std::vector<int>& CopiedColourIds();

class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    using ColourCallback = std::function<void(const std::string& name, juce::Colour colour)>;

    // Nested "xmlfile" includes deeper than this throw CException "Nesting too deep: <path>".
    static constexpr std::size_t kMaxIncludeDepth = 32;

    explicit BaseLookAndFeel(std::string name);
    // A look and feel that takes over the source's copied colour ids (black where the source has none) and,
    // when the source is a BaseLookAndFeel, its settings.
    BaseLookAndFeel(std::string name, const juce::LookAndFeel& source);
    ~BaseLookAndFeel() override;

    // InitFromXML with a callback that sets the customisable colour's toolkit ids on this look and feel; a
    // name that is not customisable throws CException.
    virtual bool InitFromXMLWithDefaults(const rapidxml::xml_node<char>* element, const BasicShared& context);
    // Reads one "lookandfeel" element (none: nothing); colour entries go to the callback. Throws CException on
    // an unknown tag, a missing attribute, an unknown setting name, a malformed colour, a bad included file or
    // an include cycle ("Include cycle: <path>").
    virtual bool InitFromXML(const rapidxml::xml_node<char>* element, const BasicShared& context,
                             ColourCallback callback);
    // "fontawesome-webfont.ttf", else a plain font of height 15 (logged).
    virtual juce::Font GetIconFont();
    // "Inter-Regular.ttf" at the point height "popupmenu-item-height", else the toolkit's default (logged).
    virtual juce::Font GetDefaultFont();
    // "Velmora.ttf"; the font cache's CException passes on.
    virtual juce::Font GetBrandFont();
    virtual void SetPopupMenuFont(const juce::Font& font);

    // The soft shadow, then the path stroked plainly (mitred, butt ends) in the colour.
    virtual void StrokePathWithShadow(juce::Graphics& g, const juce::Path& path, float thickness, float shadowSize,
                                      juce::Colour colour);
    // The gradient shadow of a copy of the gradient, then the path stroked plainly with the gradient.
    virtual void StrokePathWithGradientShadow(juce::Graphics& g, const juce::Path& path, float thickness,
                                              float shadowSize, const juce::ColourGradient& gradient);
    virtual void StrokePathShadowed(juce::Graphics& g, const juce::Path& path, float shadowSize, juce::Colour colour,
                                    const juce::PathStrokeType& stroke);
    virtual void FillPathShadowed(juce::Graphics& g, const juce::Path& path, float shadowSize, juce::Colour colour);
    // Four round strokes, widest faintest: widths 1, 0.8, 0.65, 0.4 of the size at 2, 4, 6, 10 % alpha.
    virtual void DrawShadow(juce::Graphics& g, const juce::Path& path, float shadowSize, juce::Colour colour);
    // Four round gradient strokes at widths 0.4, 0.65, 0.8, 1 of the size; the stops' alphas are scaled by
    // 0.2, 0.5, 0.6, 0.8 cumulatively before each.
    virtual void DrawGradientShadow(juce::Graphics& g, const juce::Path& path, float shadowSize,
                                    juce::ColourGradient gradient);
    // Sets the toolkit colours this look and feel controls, from the colour table and fixed values.
    virtual void ApplyColourScheme();

    // The popup-menu font becomes the default font scaled by the factor.
    void ScaleDefaultFont(float factor);

    const std::string& GetName() const { return mName; }
    const LookAndFeelSettings& GetSettings() const { return mSettings; }
    float GetConstant(const std::string& name) const;
    const std::string& GetString(const std::string& name) const;

    // ScrollBar
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isHighlighted, bool isDown) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    // Button
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                     bool isHighlighted, bool isDown) override;
    // TextEditor, TreeView, BubbleComponent
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                  bool isOpen, bool isMouseOver) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    // AlertWindow
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;
    // PopupMenu
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    // The toolkit's sizes, but a separator without a standard item height is as high for the menu font as the
    // toolkit's is for its own, so that it grows with the font.
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    // ComboBox
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    // Slider, windows, tooltips
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    void ReadIncludedFile(const rapidxml::xml_node<char>* entry, const BasicShared& context,
                          const ColourCallback& callback);
    void SetUpCloseButtonImages();

    std::string mName;
    LookAndFeelSettings mSettings;
    // Normal, hover and pressed images of the window close button.
    std::array<juce::DrawableText, 3> mCloseButtonImages;
    // The included files being read, outermost first.
    std::vector<std::string> mIncludes;
};
} // namespace JuceVelmoraLib
