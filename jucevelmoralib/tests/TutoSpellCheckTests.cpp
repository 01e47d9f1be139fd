/*
 * Checks how tutorial text is split into words, looked up and turned into warning lines. A checker
 * with a fixed word list records each lookup, which tests the splitting and the line format
 * without a dictionary. Further tests use Hunspell with the system's English dictionary and the
 * product's own word list, and skip that part where the dictionary is not installed. The last test
 * changes the shared resources folder and has to put it back.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoSpellCheck.h"

#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::TutoEditor;
namespace fs = std::filesystem;

namespace
{
const fs::path kDebianAffix = "/usr/share/hunspell/en_US.aff";
const fs::path kDebianDictionary = "/usr/share/hunspell/en_US.dic";
const fs::path kProductWords = fs::path(ZORVEK_RESOURCES_DIR) / "dictionary/en_US_velmora.dic";

// Knows a fixed set of words and suggests the word with its first letter doubled.
class FixedWords : public ISpellChecker
{
public:
    bool IsCorrect(const std::string& word) override
    {
        looked.push_back(word);
        return known.count(word) > 0;
    }
    std::vector<std::string> Suggest(const std::string& word) override
    {
        // One word without suggestions, to see what a warning line looks like when there is
        // nothing to offer.
        if (word == "zz")
            return {};
        return {word.substr(0, 1) + word, "other"};
    }
    // "b," is known with its comma, so "b,," is accepted only if exactly one mark is taken off.
    std::set<std::string> known {"a", "b,", "ok"};
    std::vector<std::string> looked;
};

TEST(TutoSpellCheck, LooksEachWordUpWithoutOneFinalMark)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> looked;
    };
    // One closing mark is removed and no more: "b,," is looked up as "b," and "a..." as "a..". A
    // lone comma leaves nothing to look up, and brackets stay part of the word.
    const Case cases[] = {
        {"a, b,, ok.", {"a", "b,", "ok"}},
        {"  ok\tok\nok  ", {"ok", "ok", "ok"}},
        {"a? a! a; a: a+ a& a- a.", {"a", "a", "a", "a", "a", "a", "a", "a"}},
        {"a... , (ok)", {"a..", "(ok)"}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        FixedWords checker;
        FindMisspelledWords(checker, c.text);
        EXPECT_EQ(checker.looked, c.looked) << c.text;
    }
}

TEST(TutoSpellCheck, WarningsCarryTheSuggestionsInTextOrder)
{
    FixedWords fixed;
    const std::vector<MisspelledWord> words = FindMisspelledWords(fixed, "ok xy, a zz qq.");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].word, "xy");
    // A line is the word, an arrow and the suggestions, each followed by a space, so a word
    // without suggestions ends right after the arrow.
    EXPECT_EQ(SpellWarningLines(words), (std::vector<std::string> {"xy -> xxy other ", "zz -> ", "qq -> qqq other "}));

    TutoSpellChecker checker(std::make_unique<FixedWords>());
    // The earlier entry shows that SpellCheck appends to the caller's list instead of replacing
    // it.
    std::vector<std::string> warnings {"earlier"};
    checker.SpellCheck(juce::String::fromUTF8("ok xy"), warnings);
    EXPECT_EQ(warnings, (std::vector<std::string> {"earlier", "xy -> xxy other "}));
}

TEST(TutoSpellCheck, HunspellKnowsEnglishAndTheProductWords)
{
    if (!fs::exists(kDebianAffix) || !fs::exists(kDebianDictionary))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    TutoSpellChecker checker(MakeHunspellChecker(kDebianAffix, kDebianDictionary, kProductWords.string()));
    ASSERT_TRUE(checker.IsAvailable());
    std::vector<std::string> warnings;
    checker.SpellCheck(juce::String::fromUTF8("Turn the Zorvek cutoff with the LFO, then teh arpeggiator."), warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("teh -> ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(" the "), std::string::npos) << warnings[0];
}

// The checker comes from the resources' "dictionary" folder; without the dictionaries there is none and a check
// reports nothing.
TEST(TutoSpellCheck, ComesFromTheResourcesOrNotAtAll)
{
    Velmora::Resources* lookup = Velmora::Resources::GetInstance();
    lookup->EnsureInitialized();
    // The resources object is shared by the whole process. The guard restores the folder even when
    // a failed assertion or the skip below returns early; the old folder is captured here, before
    // the first change.
    const Velmora::ScopeExit restore(
        [lookup, previous = lookup->GetResourcesFolder()] { lookup->SetResourcesFolder(previous); });

    testkit::TempDir empty;
    lookup->SetResourcesFolder(empty.Path().string());
    TutoSpellChecker none;
    EXPECT_FALSE(none.IsAvailable());
    std::vector<std::string> warnings;
    none.SpellCheck("teh wrod", warnings);
    EXPECT_TRUE(warnings.empty());

    testkit::TempDir onlyWords;
    fs::create_directories(onlyWords.Path() / "dictionary");
    // The product words alone do not make a checker, because the English affix and dictionary
    // files are still absent.
    fs::copy_file(kProductWords, onlyWords.Path() / "dictionary/en_US_velmora.dic");
    lookup->SetResourcesFolder(onlyWords.Path().string());
    EXPECT_FALSE(TutoSpellChecker().IsAvailable());

    if (!fs::exists(kDebianAffix) || !fs::exists(kDebianDictionary))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    fs::copy_file(kDebianAffix, onlyWords.Path() / "dictionary/en_US.aff");
    fs::copy_file(kDebianDictionary, onlyWords.Path() / "dictionary/en_US.dic");
    TutoSpellChecker full;
    ASSERT_TRUE(full.IsAvailable());
    // The list is still empty from the check without dictionaries, so the one warning found comes
    // from this call.
    full.SpellCheck("Velmora teh", warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("teh -> ", 0), 0u);
}
} // namespace
