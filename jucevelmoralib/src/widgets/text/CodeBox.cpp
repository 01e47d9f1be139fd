/*
 * Cuts a text into coloured runs and plays them into the editor one after another.
 * SplitHighlightedText is a single pass that changes no member; SetHighlightedText empties the
 * editor, inserts each run in its colour and then stores the whole text in the component.
 */
#include "jucevelmoralib/src/widgets/text/CodeBox.h"

namespace JuceVelmoraLib
{
CodeBox::CodeBox(const std::string& name, const TextBoxAttributes& attributes)
    : TextBox(name, attributes), mSpecialCharacters {'/', '<', '=', '>'}
{
}

CodeBox::~CodeBox() = default;

CodeBox* CodeBox::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
{
    TextBoxAttributes record;
    GetTextBoxAttribute(record, element, context);
    return new CodeBox(name, record);
}

std::vector<CodeBox::Run> CodeBox::SplitHighlightedText(const std::string& text) const
{
    std::vector<Run> runs;
    const auto append = [&](size_t from, size_t to, juce::uint32 colour) {
        if (to > from)
            runs.push_back({text.substr(from, to - from), colour});
    };
    // Start of the plain text not yet appended. The text a="b"> gives the runs a, =, "b" and >.
    size_t plain = 0;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == '"')
        {
            append(plain, i, kPlainColour);
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
            {
                // An unclosed quote takes the rest of the text, special characters included.
                append(i, text.size(), kStringColour);
                return runs;
            }
            append(i, close + 1, kStringColour);
            i = plain = close + 1;
        }
        else if (mSpecialCharacters.count(text[i]) != 0)
        {
            append(plain, i, kPlainColour);
            append(i, i + 1, kSpecialColour);
            i = plain = i + 1;
        }
        else
            ++i;
    }
    append(plain, text.size(), kPlainColour);
    return runs;
}

void CodeBox::SetHighlightedText(const std::string& text)
{
    mEditor.clear();
    for (const Run& run : SplitHighlightedText(text))
    {
        mEditor.moveCaretToEnd(false);
        // The colour applies to text inserted afterwards, so it is set before the insertion.
        mEditor.setColour(juce::TextEditor::textColourId, juce::Colour(run.mColour));
        mEditor.insertTextAtCaret(juce::String::fromUTF8(run.mText.c_str()));
    }
    // Stores the text without ApplyText, which would refill the editor in one colour.
    SmartComponent::SetText(text);
    mEditor.setColour(juce::TextEditor::textColourId, juce::Colour(kPlainColour));
}
} // namespace JuceVelmoraLib
