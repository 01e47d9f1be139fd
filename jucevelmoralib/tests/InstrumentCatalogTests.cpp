// The instrument catalogue, its id tables, variation slots and part naming; the preset vocabulary.
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace JuceVelmoraLib;

TEST(InstrumentCatalog, PublishedRecordsAndTheEmptyOnes)
{
    const InstrumentRecord& product = InstrumentCatalog::Get(87);
    EXPECT_EQ(product.name, "Zorvek");
    EXPECT_EQ(product.codeName, product.name);
    EXPECT_EQ(product.version, 1);
    EXPECT_EQ(product.category, 1);
    EXPECT_EQ(product.suffix, "");
    EXPECT_EQ(product.slug, "zorvek");
    const InstrumentRecord& host = InstrumentCatalog::Get(60);
    EXPECT_EQ(host.name, "Tonarium");
    EXPECT_EQ(host.codeName, host.name);
    EXPECT_EQ(host.version, 5);
    EXPECT_EQ(GetCategoryName(host.category), "Other");
    EXPECT_EQ(host.slug, "tonarium");

    struct Case
    {
        uint32_t id;
        const char* name;
        const char* plain;
        const char* versioned;
    };
    const Case cases[] = {
        {0, "", "", ""},
        {87, "Zorvek", "Zorvek", "Zorvek"},
        {60, "Tonarium", "Tonarium ", "Tonarium 5"},
        {5, "", "", ""},
        {105, "", "", ""},
        {4000000000u, "", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(InstrumentCatalog::GetName(c.id), c.name) << c.id;
        EXPECT_EQ(InstrumentCatalog::GetNameWithOverride(c.id), c.name) << c.id;
        EXPECT_EQ(InstrumentCatalog::GetDisplayName(c.id, false), c.plain) << c.id;
        EXPECT_EQ(InstrumentCatalog::GetDisplayName(c.id, true), c.versioned) << c.id;
    }
    EXPECT_EQ(InstrumentCatalog::FindIdByName(""), 0u);
    EXPECT_EQ(InstrumentCatalog::FindIdByName("Zorvek"), 87u);
    EXPECT_EQ(InstrumentCatalog::FindIdByDisplayName("Zorvek"), 87u);
    EXPECT_EQ(InstrumentCatalog::FindIdByDisplayName("Tonarium 5"), 60u);
    // Only the versioned form is compared.
    EXPECT_EQ(InstrumentCatalog::FindIdByDisplayName("Tonarium "), 0u);
    EXPECT_EQ(InstrumentCatalog::ResolveOverrideName("Anything"), "Anything");
    EXPECT_EQ(InstrumentCatalog::ProductDisplayName(), InstrumentCatalog::GetDisplayName(87, true));
    for (const auto& id : InstrumentCatalog::GetEffectIds())
        EXPECT_NE(id, "0");

    // The preset records read the same table.
    EXPECT_EQ(PresetCatalog::GetDisplayName(60, true), "Tonarium 5");
    EXPECT_EQ(PresetCatalog::GetName(-1), "");
    EXPECT_EQ(GetCategoryName(10), "Companion");
    EXPECT_EQ(GetCategoryName(11), "");

    const std::map<uint32_t, uint32_t> replacements {{1, 60}, {3, 94},  {4, 72},  {6, 68},  {7, 58}, {8, 103},
                                                     {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73}};
    EXPECT_EQ(InstrumentReplacements(), replacements);
}

TEST(InstrumentCatalog, VariationSlotsCountTheDistinctIdsWithZero)
{
    EXPECT_EQ(CountVariationSlots({}), 1);
    EXPECT_EQ(CountVariationSlots({"87"}), 2);
    EXPECT_EQ(CountVariationSlots({"87", " 87", "0", "+5"}), 3);
    EXPECT_EQ(CountVariationSlots({"12abc"}), 2);

    const VariationSlot slot = FindVariationSlot({"30", "5"}, 30);
    EXPECT_EQ(slot.offset, 2);
    EXPECT_EQ(slot.name, InstrumentCatalog::GetName(30));
    const VariationSlot product = FindVariationSlot({"87"}, 87);
    EXPECT_EQ(product.offset, 1);
    EXPECT_EQ(product.name, "Zorvek");
    const VariationSlot absent = FindVariationSlot({"5"}, 7);
    EXPECT_EQ(absent.offset, 0);
    EXPECT_EQ(absent.name, "");

    const auto message = [](const std::vector<std::string>& ids) -> std::string {
        try
        {
            CountVariationSlots(ids);
        }
        catch (const std::invalid_argument& e)
        {
            return std::string("invalid: ") + e.what();
        }
        catch (const std::out_of_range& e)
        {
            return std::string("range: ") + e.what();
        }
        return "none";
    };
    EXPECT_EQ(message({"x"}), "invalid: invalid stoi argument");
    EXPECT_EQ(message({""}), "invalid: invalid stoi argument");
    EXPECT_EQ(message({"-"}), "invalid: invalid stoi argument");
    EXPECT_EQ(message({"2147483648"}), "range: stoi argument out of range");
    EXPECT_EQ(message({"-2147483649"}), "range: stoi argument out of range");
    EXPECT_EQ(message({"99999999999999999999999"}), "range: stoi argument out of range");
    EXPECT_EQ(message({"-2147483648"}), "none");
}

TEST(InstrumentCatalog, TheSplashNameIsTheFirstVariationElseTheName)
{
    EXPECT_EQ(InstrumentCatalog::GetSplashName(87), "Zorvek");
    EXPECT_EQ(InstrumentCatalog::GetSplashName(60), InstrumentCatalog::GetName(60));
    auto& variations = PresetCatalog::InstrumentVariations();
    const auto saved = variations;
    variations[30] = {"Variations", {"Stereo", "Mono"}, false};
    variations[31] = {"Variations", {}, false};
    EXPECT_EQ(InstrumentCatalog::GetSplashName(30), "Stereo");
    EXPECT_EQ(InstrumentCatalog::GetSplashName(31), InstrumentCatalog::GetName(31)) << "a set without values";
    variations = saved;
    EXPECT_EQ(InstrumentCatalog::GetSplashName(200), "");
}

TEST(InstrumentCatalog, PartsOfMultiPartInstrumentsAreNamedByLayout)
{
    struct Case
    {
        unsigned part;
        uint32_t id;
        const char* prefix;
        const char* label;
    };
    const Case cases[] = {
        {0, 87, "", ""},
        {3, 87, "", ""},
        {0, 60, "", ""},
        {2, 60, "_Slot2_", "Part 2"},
        {1, 1, "_Slot1_", "Part 1"},
        {0, 13, "Voice0_", "Voice 1"},
        {0, 7, "PROG0_", "Upper"},
        {1, 7, "PROG1_", "Lower"},
        {2, 4, "Patch2_", "Patch 3"},
    };
    for (const auto& c : cases)
    {
        const SlotNaming naming = GetSlotNaming(c.part, c.id);
        EXPECT_EQ(naming.prefix, c.prefix) << c.id << "/" << c.part;
        EXPECT_EQ(naming.label, c.label) << c.id << "/" << c.part;
    }
    const std::pair<uint32_t, uint32_t> counts[] = {{87, 0}, {60, 2}, {50, 2}, {7, 2}, {4, 0}, {13, 12}, {26, 10}};
    for (const auto& [id, count] : counts)
        EXPECT_EQ(GetSlotCountForInstrument(id), count) << id;
}

TEST(PresetVocabulary, TablesHoldTheirCountsAndOrders)
{
    EXPECT_EQ(InstrumentTypes().size(), 15u);
    EXPECT_EQ(FxTypes().size(), 18u);
    const std::pair<const NameTable*, std::vector<size_t>> characteristics[] = {
        {&InstrumentCharacteristics(), {46, 51, 25}}, {&FxCharacteristics(), {39, 51, 27}}};
    for (const auto& [table, sizes] : characteristics)
    {
        ASSERT_EQ(table->size(), 3u);
        EXPECT_EQ(table->at("Characteristics").size(), sizes[0]);
        EXPECT_EQ(table->at("Genres").size(), sizes[1]);
        EXPECT_EQ(table->at("Styles").size(), sizes[2]);
    }
    EXPECT_EQ(LegacyTypeRenames().size(), 6u);
    EXPECT_EQ(LegacySubtypeRenames().size(), 2u);
    EXPECT_EQ(LegacySubtypeRenames().at("Piano").size(), 4u);
    EXPECT_EQ(LegacySubtypeRenames().at("Brass & Winds").size(), 5u);
    EXPECT_EQ(LegacyCharacteristicRenames().size(), 14u);
    const std::map<std::string, size_t> subtypeMaps {
        {"Bass", 6}, {"Lead", 10}, {"Pad", 14}, {"Sound Effects", 3}, {"Strings", 3}};
    ASSERT_EQ(LegacyCharacteristicSubtypes().size(), subtypeMaps.size());
    for (const auto& [type, size] : subtypeMaps)
        EXPECT_EQ(LegacyCharacteristicSubtypes().at(type).size(), size) << type;

    const std::vector<std::string> order {"Bass",           "Keys",  "Lead",          "Pad",           "Piano",
                                          "Electric Piano", "Organ", "Strings",       "Brass & Winds", "Drums",
                                          "Sequence",       "Vocal", "Sound Effects", "Custom",        "Template"};
    EXPECT_EQ(InstrumentTypeOrder(), order);
    std::vector<std::string> keys;
    for (const auto& [type, subtypes] : InstrumentTypes())
        keys.push_back(type);
    EXPECT_EQ(keys[2], "Custom");
    EXPECT_EQ(keys[13], "Template");
    EXPECT_EQ(InstrumentTypes().at("Lead").front(), "Solo Lead");
    EXPECT_EQ(InstrumentTypes().at("Lead").back(), "Synced Lead");
    const auto& fxGenres = FxCharacteristics().at("Genres");
    EXPECT_EQ(std::find(fxGenres.begin(), fxGenres.end(), "Latin"), fxGenres.end());
    EXPECT_EQ(*(std::find(fxGenres.begin(), fxGenres.end(), "Modern") + 1), "Neo-Classical");
    EXPECT_EQ(DefaultFactoryPacks(), std::vector<std::string>({"Factory", "Vintage Factory"}));
    EXPECT_EQ(FxFactoryPacks(), std::vector<std::string>({"Factory", "Mono", "Stereo", "MonoToStereo"}));
    EXPECT_EQ(FactoryPacksFor(87), DefaultFactoryPacks());
}

TEST(PresetVocabulary, LookupsFollowTheVocabularyOfTheInstrument)
{
    for (const uint32_t id : {0u, 87u, 105u, 9999u})
        EXPECT_FALSE(UsesFxTaxonomy(id)) << id;
    EXPECT_EQ(FindTypeOfSubtype("Sub Bass", 87), std::optional<std::string>("Bass"));
    EXPECT_EQ(FindTypeOfSubtype("Percussion", 87), std::optional<std::string>("Drums"));
    EXPECT_EQ(FindTypeOfSubtype("Doubler", 87), std::nullopt);
    // The effect vocabulary's owning types, in key order.
    const auto owner = [](const std::string& subtype) -> std::optional<std::string> {
        for (const auto& [type, subtypes] : FxTypes())
            if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
                return type;
        return std::nullopt;
    };
    EXPECT_EQ(owner("Doubler"), std::optional<std::string>("Delay"));
    EXPECT_EQ(owner("Enhancer"), std::optional<std::string>("Other"));
    EXPECT_EQ(owner("Template"), std::optional<std::string>("Other"));
    EXPECT_EQ(owner("Bass Line"), std::nullopt);

    EXPECT_TRUE(IsValidCharacteristic("Characteristics", " Ad Libs", 87));
    EXPECT_FALSE(IsValidCharacteristic("Characteristics", "Ad Libs", 87));
    EXPECT_FALSE(IsValidCharacteristic("Moods", "Dark", 87));
    EXPECT_TRUE(IsValidCharacteristic("Styles", "Zorvek", 87));
    const auto& fxGenres = FxCharacteristics().at("Genres");
    EXPECT_NE(std::find(fxGenres.begin(), fxGenres.end(), "Hip Hop / Trap"), fxGenres.end());
    EXPECT_EQ(LegacyCharacteristicRenames().at("Hip Hop / Trap"), "Hip Hop/Trap");
    EXPECT_EQ(LegacyCharacteristicRenames().at("Aggressive"), "");
    EXPECT_EQ(LegacyCharacteristicSubtypes().at("Bass").at("Aggressive"), "Hard Bass");
    EXPECT_EQ(LegacyTypeRenames().at("Guitar"), "Keys");
    EXPECT_EQ(LegacyTypeRenames().at("Percussive"), "Drums");
    EXPECT_EQ(LegacyTypeRenames().at("Percussion"), "Drums");
}
