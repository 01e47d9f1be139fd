#pragma once
// The tutorial editor's spell check of a step's texts: the words the checker rejects, each with its
// suggestions, become warning lines for the step editor.

#include "jucevelmoralib/src/Utils/SpellChecker.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::TutoEditor
{
struct MisspelledWord
{
    std::string word;
    std::vector<std::string> suggestions;
};

// The rejected words of a text in text order. A word is a run of non-blank characters; one final character of
// "?,;:!+&-." is not part of it.
std::vector<MisspelledWord> FindMisspelledWords(ISpellChecker& checker, const std::string& text);

// One line per rejected word: the word, " -> ", then each suggestion followed by " ".
std::vector<std::string> SpellWarningLines(const std::vector<MisspelledWord>& words);

// The checker of the editor: absent, and silent, when the resources hold no dictionaries.
class TutoSpellChecker
{
public:
    // Over the resources' dictionaries.
    TutoSpellChecker();
    // Over the given checker (null: none).
    explicit TutoSpellChecker(std::unique_ptr<ISpellChecker> checker);

    bool IsAvailable() const { return mChecker != nullptr; }
    // Appends the warning lines of the text; nothing without a checker.
    void SpellCheck(const juce::String& text, std::vector<std::string>& warnings);

private:
    std::unique_ptr<ISpellChecker> mChecker;
};
} // namespace JuceVelmoraLib::TutoEditor
