#pragma once
// The spell checker shared by the sound-design tools and the tutorial editor: Hunspell over the resources'
// "dictionary/" folder (the American English affix file and dictionary, and the product's own word list).

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ISpellChecker
{
public:
    virtual ~ISpellChecker() = default;
    virtual bool IsCorrect(const std::string& word) = 0;
    virtual std::vector<std::string> Suggest(const std::string& word) = 0;
};

// Hunspell over an affix file and a dictionary, with the extra word list added when it is not empty.
std::unique_ptr<ISpellChecker> MakeHunspellChecker(const std::string& affix, const std::string& dictionary,
                                                   const std::string& extra);

// The checker over "dictionary/en_US.aff", "dictionary/en_US.dic" and "dictionary/en_US_velmora.dic", looked up
// with the resource search; null (no checker, nothing reported) when the affix file or the dictionary is missing.
std::unique_ptr<ISpellChecker> MakeResourceSpellChecker();
} // namespace JuceVelmoraLib
