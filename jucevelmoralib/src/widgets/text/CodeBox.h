#pragma once

// A text box that colours XML-like text: quoted strings, the characters < > / = and the plain text between.

#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CodeBox : public TextBox
{
public:
    static constexpr juce::uint32 kPlainColour = 0xFFADD8E6u;
    static constexpr juce::uint32 kStringColour = 0xFFFF8C00u;
    static constexpr juce::uint32 kSpecialColour = 0xFF808080u;

    struct Run
    {
        std::string mText;
        juce::uint32 mColour = kPlainColour;
        bool operator==(const Run&) const = default;
    };

    CodeBox(const std::string& name, const TextBoxAttributes& attributes);
    ~CodeBox() override;

    // The "codebox" element.
    static CodeBox* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);

    // The coloured runs of the text, empty runs left out.
    std::vector<Run> SplitHighlightedText(const std::string& text) const;
    // Shows the text coloured; typed text is plain.
    void SetHighlightedText(const std::string& text);

private:
    std::set<char> mSpecialCharacters;
};
} // namespace JuceVelmoraLib
