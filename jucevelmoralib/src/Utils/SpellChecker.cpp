/*
 * Builds spell checkers that run on Hunspell and are handed out behind ISpellChecker, so callers
 * need no Hunspell header. One factory takes explicit paths; the other finds the dictionary files
 * through the resource search and passes their paths to the first.
 */
#include "jucevelmoralib/src/Utils/SpellChecker.h"

#include "basictools/Resources.h"

#include <hunspell/hunspell.hxx>

#include <filesystem>

namespace JuceVelmoraLib
{
namespace
{
class HunspellChecker : public ISpellChecker
{
public:
    HunspellChecker(const std::string& affix, const std::string& dictionary, const std::string& extra)
        : mHunspell(affix.c_str(), dictionary.c_str())
    {
        if (!extra.empty())
            mHunspell.add_dic(extra.c_str());
    }
    bool IsCorrect(const std::string& word) override { return mHunspell.spell(word); }
    std::vector<std::string> Suggest(const std::string& word) override { return mHunspell.suggest(word); }

private:
    Hunspell mHunspell;
};

// The full path of a resource file; empty when the search finds no regular file.
std::string Resource(const std::string& relative)
{
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(relative, folder, false))
        return {};
    // An empty folder leaves the relative path as it is, and a slash is added only where the
    // folder lacks one: "/res" and "/res/" both give "/res/dictionary/en_US.aff".
    std::string path = folder.empty() ? relative : folder + (folder.back() == '/' ? "" : "/") + relative;
    // With an error code, a failing file query reads as "not a regular file" instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}
} // namespace

std::unique_ptr<ISpellChecker> MakeHunspellChecker(const std::string& affix, const std::string& dictionary,
                                                   const std::string& extra)
{
    return std::make_unique<HunspellChecker>(affix, dictionary, extra);
}

std::unique_ptr<ISpellChecker> MakeResourceSpellChecker()
{
    const std::string affix = Resource("dictionary/en_US.aff");
    const std::string dictionary = Resource("dictionary/en_US.dic");
    if (affix.empty() || dictionary.empty())
        return nullptr;
    // The extra list is optional: when it is not found its path is empty and the constructor skips
    // it.
    return MakeHunspellChecker(affix, dictionary, Resource("dictionary/en_US_velmora.dic"));
}
} // namespace JuceVelmoraLib
