#pragma once

// The text layout ("text-layout"): rich text written as markup inside the widget's "content" children (text,
// "br" line breaks, "param" values and nested "font" spans with their own colour, font and size), turned into
// runs at creation and laid out into the drawable's bounds whenever the size or a shown parameter changes.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class TextLayout : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // "font" spans nest at most this deep.
    static constexpr int kMaxFontDepth = 32;

    // One piece of text with its style; unset fields take the drawable's defaults.
    struct Run
    {
        enum Source
        {
            kNone,
            kLiteral,
            kParameter
        };
        Source mSource = kNone;
        std::string mText;
        // Index in the widget's parameter list.
        size_t mParamIndex = 0;
        std::optional<juce::Colour> mColour;
        std::shared_ptr<const juce::Font> mFont;
        std::optional<float> mFontSize;
    };

    // Throws CException for an unknown element, a child of "br" or "param", a parameter that does not resolve,
    // a missing "param" attribute or "font" spans nested too deep.
    static TextLayout* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                              DeclarativeUI::SShared& context);
    // The runs of the node's "content" children; their parameters are appended to ids.
    static std::vector<Run> ReadContent(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                        std::vector<std::int32_t>& ids);
    // A text node's text as shown: without the XML file's line feeds and indentation.
    static std::string ProcessText(const std::string& text);

    TextLayout(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<std::int32_t>& ids, std::vector<Run> runs);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    // The attributed string of the runs with the current defaults and values.
    juce::AttributedString BuildText();
    void BuildLayout();

    const std::vector<Run>& GetRuns() const { return mRuns; }
    const juce::TextLayout& GetLayout() const { return mLayout; }

private:
    std::vector<std::int32_t> mIds;
    std::vector<Run> mRuns;
    juce::TextLayout mLayout;
};
} // namespace JuceVelmoraLib
