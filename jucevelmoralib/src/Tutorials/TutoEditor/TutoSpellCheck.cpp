/*
 * Splits a text at blanks, asks the checker about each word and turns the unknown ones into
 * warning lines, in text order and with repeats kept.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoSpellCheck.h"

#include <cstring>

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
// Only ASCII blanks separate words, so a multi-byte UTF-8 character is never split.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
} // namespace

std::vector<MisspelledWord> FindMisspelledWords(ISpellChecker& checker, const std::string& text)
{
    std::vector<MisspelledWord> found;
    size_t pos = 0;
    while (pos < text.size())
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        const size_t begin = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        // Reached when only blanks were left, so word.back() below never sees an empty word.
        if (pos == begin)
            break;
        std::string word = text.substr(begin, pos - begin);
        // Takes off one mark at most: "wrld," is checked as "wrld", but "wrld!!" as "wrld!". A
        // lone "-" becomes empty and is skipped.
        if (std::strchr("?,;:!+&-.", word.back()) != nullptr)
            word.pop_back();
        if (word.empty() || checker.IsCorrect(word))
            continue;
        found.push_back({word, checker.Suggest(word)});
    }
    return found;
}

std::vector<std::string> SpellWarningLines(const std::vector<MisspelledWord>& words)
{
    std::vector<std::string> lines;
    lines.reserve(words.size());
    for (const MisspelledWord& word : words)
    {
        // Gives "wrld -> world " with a space after each suggestion, or just "wrld -> " without
        // any.
        std::string line = word.word + " -> ";
        for (const std::string& suggestion : word.suggestions)
            line += suggestion + " ";
        lines.push_back(std::move(line));
    }
    return lines;
}

TutoSpellChecker::TutoSpellChecker() : mChecker(MakeResourceSpellChecker()) {}

TutoSpellChecker::TutoSpellChecker(std::unique_ptr<ISpellChecker> checker) : mChecker(std::move(checker)) {}

void TutoSpellChecker::SpellCheck(const juce::String& text, std::vector<std::string>& warnings)
{
    // Without a checker, no warnings are added.
    if (mChecker == nullptr)
        return;
    for (std::string& line : SpellWarningLines(FindMisspelledWords(*mChecker, text.toStdString())))
        warnings.push_back(std::move(line));
}
} // namespace JuceVelmoraLib::TutoEditor
