// Conversion of the legacy taxonomy of preset identities.
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include <algorithm>
#include <set>

namespace JuceVelmoraLib
{
namespace
{
// The rename tables are the preset vocabulary's.
const RenameTable& TypeRenames()
{
    return LegacyTypeRenames();
}

// Keyed by type first and by old subtype second. The lookup comes after the type rename, so the
// outer key is the renamed type.
const std::map<std::string, RenameTable>& FactorySubtypeRenames()
{
    return LegacySubtypeRenames();
}

// A characteristic mapped to an empty text is dropped during the conversion.
const RenameTable& CharacteristicRenames()
{
    return LegacyCharacteristicRenames();
}

// Matches whole texts and respects case.
bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Effect instruments get a fixed type and subtype; answers whether the id is one of them.
void ConvertEffect(int32_t id, std::string& type, std::string& subtype)
{
    struct Row
    {
        std::vector<int32_t> ids;
        const char* type;
        const char* subtype;
    };
    static const std::vector<Row> rows {
        {{29, 30, 33}, "EQ", "Classic EQ"},
        {{24, 31, 32}, "Filter", "Sequenced Filter"},
        {{40, 41, 42}, "Dynamics", "Compressor"},
        {{43}, "Reverb", "Room"},
        {{44}, "Delay", "Tape Delay"},
        {{45}, "Delay", "Digital Delay"},
        {{46}, "Delay", "Analog Delay"},
        {{47}, "Reverb", "Spring"},
        {{49}, "Reverb", "Plate"},
        {{54, 61}, "Modulation", "Chorus"},
        {{55}, "Modulation", "Flanger"},
        {{56}, "Modulation", "Phaser"},
    };
    // An id found in no row leaves type and subtype as they were.
    for (const Row& row : rows)
        if (std::find(row.ids.begin(), row.ids.end(), id) != row.ids.end())
        {
            type = row.type;
            subtype = row.subtype;
            return;
        }
}

// Derives the subtype from the old type and characteristics, and for some types replaces the type
// as well. It is called only while the subtype is still empty, so a branch that finds nothing
// leaves it empty.
void ConvertByLegacyType(PresetDataId& id)
{
    const std::string& legacy = id.mLegacyType;
    const auto& list = id.mLegacyCharacteristics;
    if (legacy == "Bass" || legacy == "Lead" || legacy == "Pad" || legacy == "SFX" || legacy == "Strings")
    {
        if (legacy == "SFX")
            id.mType = "Sound Effects";
        // The legacy type "SFX" takes the map of its current name.
        const RenameTable& map = LegacyCharacteristicSubtypes().at(legacy == "SFX" ? "Sound Effects" : legacy);
        // The first characteristic with an entry in the map decides, so the order of the stored
        // list matters.
        for (const std::string& c : list)
        {
            const auto it = map.find(c);
            if (it != map.end())
            {
                id.mSubtype = it->second;
                break;
            }
        }
    }
    else if (legacy == "Brass")
    {
        id.mType = "Brass & Winds";
        id.mSubtype = "Synth Brass";
    }
    else if (legacy == "Keys")
        id.mSubtype = Contains(list, "Funky") ? "Plucked Keys" : "Classic Synth Keys";
    else if (legacy == "Organ")
        id.mSubtype = "Synth Organ";
    else if (legacy == "Sequence")
    {
        // The name is searched in lower case, so "ARP" and "Arpeggio" both match, and the name
        // wins over the "Noise" characteristic.
        std::string lower = id.mName;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("arp") != std::string::npos)
            id.mSubtype = "Arpeggio";
        else if (Contains(list, "Noise"))
            id.mSubtype = "Noise Sequence";
    }
}
} // namespace

// Works in steps that build on each other: fill the type, derive a missing subtype, rename the
// type, then for factory presets the subtype and characteristics, and finally sort the
// characteristics into categories. The result is true in every case.
bool PresetDataId::ConvertLegacyTaxonomy()
{
    const bool effect = PresetCatalog::IsEffect(mInstrumentId);
    if (mType.empty())
        mType = mLegacyType;
    // A subtype already present is kept, and presets named "Default" get none derived.
    if (mSubtype.empty() && mName != "Default")
    {
        const int32_t id = mInstrumentId;
        if (id == 16 || id == 28)
        {
            mType = "Piano";
            const auto& variations = PresetCatalog::InstrumentVariations();
            const auto it = variations.find(id);
            // An index of -1 means no variation and is skipped. Any other index must lie within
            // the instrument's list, since at() throws otherwise.
            if (it != variations.end() && mVariationIndex != -1)
            {
                const std::string& variation = it->second.values.at(static_cast<size_t>(mVariationIndex));
                if (variation == "Piano Upright")
                    mSubtype = "Acoustic Upright";
                else if (variation == "Piano Grand")
                    mSubtype = "Acoustic Grand";
            }
        }
        else if (id == 9 || id == 17)
        {
            mType = "Electric Piano";
            mSubtype = "Classic EP";
        }
        else if (id == 23)
        {
            mType = "Electric Piano";
            mSubtype = "Clavinet";
        }
        else if (id == 18 || id == 38)
        {
            mType = "Organ";
            mSubtype = "Tonewheel Organ";
        }
        else if (id == 11 || id == 14)
        {
            mType = "Organ";
            mSubtype = "Combo Organ";
        }
        else if (effect)
            ConvertEffect(id, mType, mSubtype);
        else if (!mLegacyCharacteristics.empty())
            ConvertByLegacyType(*this);

        const auto& types = PresetCatalog::PresetTypeTable(effect);
        // A type that differs from the old one and is known neither as a current nor as a renamed
        // type is taken for a subtype: it moves down and the old label becomes the type.
        if (mLegacyType != mType && !types.count(mType) && !TypeRenames().count(mType))
        {
            mSubtype = mType;
            mType = mLegacyLabel;
        }
    }
    // Has to precede the factory step, whose subtype table is looked up by the renamed type.
    if (const auto it = TypeRenames().find(mType); it != TypeRenames().end())
        mType = it->second;

    if (mIsFactory)
    {
        if (const auto type = FactorySubtypeRenames().find(mType); type != FactorySubtypeRenames().end())
        {
            if (const auto sub = type->second.find(mSubtype); sub != type->second.end())
            {
                static const std::set<int32_t> acousticBrass {22, 26, 35, 53, 69, 71, 77, 78, 82, 84};
                // Below id 86, instruments outside the set get one of two general subtypes, chosen
                // by whether the table's new name contains "Brass". Instrument 26 is in the set
                // and takes the table's name as it stands; instrument 12 is not and gets "Brass
                // Synth" or "Winds Synth".
                if (mType == "Brass & Winds" && !acousticBrass.count(mInstrumentId) && mInstrumentId < 86)
                    mSubtype = sub->second.find("Brass") != std::string::npos ? "Brass Synth" : "Winds Synth";
                else
                    mSubtype = sub->second;
            }
        }
        // Through the set, two old names that share a new one end up as a single entry, and the
        // list comes out sorted.
        std::set<std::string> renamed;
        for (const std::string& c : mLegacyCharacteristics)
        {
            const auto it = CharacteristicRenames().find(c);
            if (it == CharacteristicRenames().end())
                renamed.insert(c);
            else if (!it->second.empty())
                renamed.insert(it->second);
        }
        mLegacyCharacteristics.assign(renamed.begin(), renamed.end());
        // Looks at the list after renaming, so it must stay behind the assignment above.
        if (mSubtype == "Ambient Pad")
            mSubtype = Contains(mLegacyCharacteristics, "Soundtrack") ? "Atmosphere" : "Classic Synth Pad";
    }

    // Categories that are already filled are left alone, so a second conversion does not add the
    // same texts again.
    if (mCharacteristics.empty())
    {
        const auto& categories = PresetCatalog::CharacteristicCategoryTable(effect);
        for (const std::string& c : mLegacyCharacteristics)
        {
            // Fallback for a text that no category of the table lists.
            std::string category = "Characteristics";
            for (const auto& [name, texts] : categories)
                if (Contains(texts, c))
                {
                    category = name;
                    break;
                }
            mCharacteristics[category].push_back(c);
        }
    }

    // Runs after the sorting, because both texts are looked for only in the fallback category.
    if (mIsFactory && !effect)
    {
        const auto it = mCharacteristics.find("Characteristics");
        if (it != mCharacteristics.end())
        {
            auto& list = it->second;
            if (auto v = std::find(list.begin(), list.end(), "Vintage Factory"); v != list.end())
                list.erase(v);
            if (auto l = std::find(list.begin(), list.end(), "Long Release"); l != list.end())
                *l = "Long";
        }
    }
    return true;
}

// Keeps only texts that the table lists for their category, in their old order. A category unknown
// to the table is left whole, and one that loses all its texts stays as an empty entry.
bool PresetDataId::FilterCharacteristics()
{
    const auto& table = PresetCatalog::CharacteristicCategoryTable(PresetCatalog::IsEffect(mInstrumentId));
    for (auto& [category, texts] : mCharacteristics)
    {
        const auto it = table.find(category);
        if (it == table.end())
            continue;
        std::vector<std::string> kept;
        for (const std::string& text : texts)
            if (Contains(it->second, text))
                kept.push_back(text);
        texts = std::move(kept);
    }
    return true;
}

// Takes the first other type in table order that lists the subtype. True means that the type has
// changed.
bool PresetDataId::DeriveTypeFromSubtype()
{
    for (const auto& [type, subtypes] : PresetCatalog::PresetTypeTable(PresetCatalog::IsEffect(mInstrumentId)))
    {
        if (type != mType && Contains(subtypes, mSubtype))
        {
            mType = type;
            // Leaves at once: going on would compare the remaining types with the new mType.
            return true;
        }
    }
    return false;
}
} // namespace JuceVelmoraLib
