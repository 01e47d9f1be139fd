/*
 * Checks how a preset's old type and characteristics are turned into today's type, subtype and
 * characteristics. The conversion reads the type and category tables of the shared catalogue, so
 * the test puts small tables in their place and restores the saved ones at the end.
 */
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;

TEST(PresetTaxonomy, LegacyTypesConvert)
{
    auto& types = PresetCatalog::PresetTypeTable(false);
    const auto saved = types;
    // Without characteristic categories every legacy characteristic files under "Characteristics".
    auto& categories = PresetCatalog::CharacteristicCategoryTable(false);
    const auto savedCategories = categories;
    categories.clear();
    // The expected subtypes depend on these lists; a subtype missing here cannot be checked
    // against its type.
    types = {{"Bass", {"Hard Bass", "Sub Bass"}}, {"Keys", {"Plucked Keys", "Classic Synth Keys"}},
             {"Sequence", {"Arpeggio"}},          {"Drums", {}},
             {"Pad", {"Classic Synth Pad"}},      {"Custom", {}}};
    struct Case
    {
        const char* legacyType;
        std::vector<std::string> characteristics;
        const char* name;
        bool factory;
        const char* type;
        const char* subtype;
    };
    // An old type missing from the table, "Weird", is kept as it is, while "Percussive" becomes
    // "Drums". With no characteristics the subtype stays empty.
    const std::vector<Case> cases {
        {"Keys", {"Funky"}, "A", false, "Keys", "Plucked Keys"},
        {"Keys", {}, "A", false, "Keys", ""},
        {"Sequence", {"Dark"}, "My ARP line", false, "Sequence", "Arpeggio"},
        {"Bass", {"Soft", "Dark", "Hard"}, "A", false, "Bass", "Sub Bass"},
        {"Percussive", {}, "A", false, "Drums", ""},
        {"Weird", {}, "A", false, "Weird", ""},
        {"Pad", {"Quiet"}, "A", true, "Pad", "Classic Synth Pad"},
    };
    for (const Case& c : cases)
    {
        PresetDataId id;
        id.mInstrumentId = 87;
        id.mLegacyType = c.legacyType;
        id.mLegacyCharacteristics = c.characteristics;
        id.mName = c.name;
        id.mIsFactory = c.factory;
        EXPECT_TRUE(id.ConvertLegacyTaxonomy());
        EXPECT_EQ(id.mType, c.type) << c.legacyType;
        EXPECT_EQ(id.mSubtype, c.subtype) << c.legacyType;
    }
    // Here the unknown name is in mType and not in the legacy field, so it moves down to the
    // subtype under "Custom".
    PresetDataId moved;
    moved.mType = "Weird";
    moved.ConvertLegacyTaxonomy();
    EXPECT_EQ(moved.mType, "Custom");
    EXPECT_EQ(moved.mSubtype, "Weird");

    PresetDataId factory;
    factory.mIsFactory = true;
    factory.mLegacyType = "Bass";
    // A subtype that is already set wins over one derived from the characteristics.
    factory.mSubtype = "Set";
    factory.mLegacyCharacteristics = {"Long", "Quiet", "Dark"};
    factory.ConvertLegacyTaxonomy();
    EXPECT_EQ(factory.mLegacyCharacteristics, std::vector<std::string> {"Dark"});
    EXPECT_EQ(factory.mSubtype, "Set");
    EXPECT_EQ(factory.mCharacteristics.at("Characteristics"), std::vector<std::string> {"Dark"});

    PresetDataId derive;
    derive.mType = "Keys";
    derive.mSubtype = "Sub Bass";
    // "Sub Bass" is listed under "Bass", so the type is corrected; the second call finds nothing
    // to change and returns false.
    EXPECT_TRUE(derive.DeriveTypeFromSubtype());
    EXPECT_EQ(derive.mType, "Bass");
    EXPECT_FALSE(derive.DeriveTypeFromSubtype());
    types = saved;
    categories = savedCategories;
}
