// Names typed for banks, playlists, songs, tags and presets; their messages; links; case-insensitive order.
#include "jucevelmoralib/src/Utils/NameValidation.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

using namespace JuceVelmoraLib;

// The name alone decides codes 0 to 4 and 6. Code 5, a name already taken, appears only among the
// messages, as ValidateName gets no list to compare with.
TEST(NameValidation, CodesAndMessages)
{
    // Reserved names match whole and in any case, so "con.txt" and "COM10" pass. "nul " yields 2
    // rather than 4: once the space is there, the edge check answers first. Tab and 0x7F are
    // refused like the slashes, while the non-ASCII letter passes.
    const std::pair<const char*, int> cases[] = {
        {"", 1},     {" Bass", 2}, {"Bass ", 2},   {".Bass", 3}, {"Bass.", 3},  {"con", 4},
        {"Lpt9", 4}, {"NUL", 4},   {"con.txt", 0}, {"COM10", 0}, {"Bass 1", 0}, {"Dämon", 0},
        {"a/b", 6},  {"x\\y", 6},  {"a\tb", 6},    {"a\x7f", 6}, {"nul ", 2},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(ValidateName(name), code) << name;
    EXPECT_EQ(GetNameErrorMessage(6, "bank"), "This bank name is not allowed.");
    EXPECT_EQ(GetNameErrorMessage(5, "playlist"), "This playlist already exists.");
    EXPECT_EQ(GetNameErrorMessage(2, "tag"), "This tag name cannot start or end with a space.");
    EXPECT_EQ(GetNameErrorMessage(4, "bank"), "This bank name cannot be used because it's reserved by the system.");
    // An unknown code falls back to the text of code 6; code 0 gives an empty message.
    EXPECT_EQ(GetNameErrorMessage(-1, "x"), "This x name is not allowed.");
    EXPECT_EQ(GetNameErrorMessage(0, "x"), "");
}

TEST(NameValidation, OnlyWebAddressesAreOffered)
{
    // An address needs an http or https scheme in any case, a host and a JSON string as its value,
    // and comes back with its spelling unchanged. Information that is an array instead of an
    // object yields nothing.
    const std::pair<nlohmann::json, std::optional<std::string>> cases[] = {
        {{{"FAQUrl", "https://example.org/faq"}}, "https://example.org/faq"},
        {{{"FAQUrl", "HTTP://example.org"}}, "HTTP://example.org"},
        {{{"FAQUrl", "file:///etc/passwd"}}, std::nullopt},
        {{{"FAQUrl", "javascript:x"}}, std::nullopt},
        {{{"FAQUrl", "/usr/bin/xterm"}}, std::nullopt},
        {{{"FAQUrl", "https:///nohost"}}, std::nullopt},
        {{{"FAQUrl", ""}}, std::nullopt},
        {{{"FAQUrl", 3}}, std::nullopt},
        {{{"Other", "https://example.org"}}, std::nullopt},
        {nlohmann::json::array({"https://example.org"}), std::nullopt},
    };
    for (const auto& [info, expected] : cases)
        EXPECT_EQ(GetUrlFromResources(info, "FAQUrl"), expected) << info.dump();
}

namespace
{
// Stands in for a real manager: hands out the JSON set by the test and records which instrument
// was asked for.
class InformedManager : public IPresetManager
{
public:
    InformedManager() : IPresetManager(nullptr) {}
    bool GetProductInformation(nlohmann::json& out, int instrumentId) override
    {
        asked = instrumentId;
        // Filled even when known is false, so the last check below proves that the return value
        // decides, not the content.
        out = information;
        return known;
    }
    nlohmann::json information;
    bool known = true;
    // Starts at a value the test never passes, so reading 87 later shows that the id was handed
    // through.
    int asked = -1;
};
} // namespace

TEST(NameValidation, LinksComeFromThePresetManagersProductInformation)
{
    InformedManager manager;
    manager.information = {{"FAQUrl", "https://example.org/faq"}, {"OverviewUrl", "javascript:x"}};
    const std::optional<juce::URL> faq = GetUrlFromResources(manager, 87, "FAQUrl");
    ASSERT_TRUE(faq.has_value());
    EXPECT_EQ(faq->toString(true).toStdString(), "https://example.org/faq");
    EXPECT_EQ(manager.asked, 87);
    EXPECT_FALSE(GetUrlFromResources(manager, 87, "OverviewUrl").has_value());
    EXPECT_FALSE(GetUrlFromResources(manager, 87, "ResourcesUrl").has_value());
    manager.known = false;
    EXPECT_FALSE(GetUrlFromResources(manager, 87, "FAQUrl").has_value());
}

TEST(NameValidation, CaseInsensitiveOrderIsStableAndByteWise)
{
    // The hex escape ends before "rger" because r is not a hex digit.
    std::vector<std::string> names = {"bass", "Banana", "_under",       "zebra", "Bass",
                                      "Pads", "apple",  "\xC3\x84rger", "Pad"};
    SortNamesCaseInsensitive(names);
    // Letters compare as upper case, so '_' (0x5F) follows 'Z' (0x5A). The byte 0xC3 sorts before
    // 'A', as it does when compared as a negative char. "bass" and "Bass" tie and keep their input
    // order.
    EXPECT_EQ(names, std::vector<std::string>(
                         {"\xC3\x84rger", "apple", "Banana", "bass", "Bass", "Pad", "Pads", "zebra", "_under"}));
    // Neither is less than the other, which makes them equivalent; a sort needs this to be
    // consistent.
    EXPECT_FALSE(CaseInsensitiveLess("pad", "PAD"));
    EXPECT_FALSE(CaseInsensitiveLess("PAD", "pad"));
    EXPECT_TRUE(EqualsIgnoreCase(".WAV", ".wav"));
    EXPECT_FALSE(EqualsIgnoreCase("wav", "wave"));
    // Only ASCII letters fold: the two UTF-8 sequences differ in their second byte, A4 against 84.
    EXPECT_FALSE(EqualsIgnoreCase("\xC3\xA4", "\xC3\x84"));
}
