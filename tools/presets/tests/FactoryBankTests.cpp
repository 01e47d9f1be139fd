// The committed factory presets as the plug-in finds and reads them, and the tool that writes them.
#include "generated/ProductInfo.h"
#include "testkit/TempDir.h"
#include "tools/presets/FactoryBank.h"
#include "wrapperlib/src/VST3/DefaultPresets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

namespace fs = std::filesystem;
using JuceVelmoraLib::PresetData;

namespace
{
// Goes through the tool's own loader, so the tests judge the committed files by the same parameter
// list that the tool writes them from.
const WrapperLib::InstrumentParamDesc& Desc()
{
    return presets::LoadDescription(ZORVEK_DESCRIPTION_FILE);
}

// Looks a preset up in the tool's table by its exact name. A name the table lacks throws, which
// GoogleTest reports as a failure of the running test, so a renamed preset is named in the output.
const presets::PresetSpec& Spec(const std::string& name)
{
    for (const presets::PresetSpec& spec : presets::FactoryPresets())
        if (spec.mName == name)
            return spec;
    throw std::runtime_error("no preset " + name);
}

// The value a load of the record gives the named parameter: the record's, else the default of an optimised one.
float Normalised(const PresetData& record, const std::string& name)
{
    // The record wins over the description: a stored value is returned before the name is looked
    // up, even when the description does not know it.
    const auto found = record.mParamValues.find(name);
    if (found != record.mParamValues.end())
        return found->second;
    const auto index = Desc().FindParamIndexByName(name);
    // NaN stands for "no value". It equals nothing and every ordered comparison with it is false,
    // so a missing parameter cannot pass a check by looking like 0.
    if (!index)
        return std::numeric_limits<float>::quiet_NaN();
    // Only a float parameter flagged OptimizeSave may be absent from a record, because its default
    // can be filled in again. Without the flag an absent value counts as lost and gives NaN.
    const WrapperLib::ParamDescriptor& d = Desc().GetDescriptor(*index);
    return (d.mFlags & WrapperLib::ParamFlags::OptimizeSave) != 0 && d.mDefaultValue.IsFloat()
               ? d.mDefaultValue.GetFloat()
               : std::numeric_limits<float>::quiet_NaN();
}

// Every float value of the preset group as a load of the record gives it.
std::map<std::string, float> LoadedValues(const PresetData& record)
{
    // The keys come from the description, not from the record. A parameter the record lacks still
    // gets an entry, with its default or NaN, so the maps of two records always have the same
    // names and can be compared one to one.
    std::map<std::string, float> values;
    // Saved parameters are taken from both descriptor lists. Walking just one would let a value
    // lost from the other go unnoticed.
    for (const std::vector<WrapperLib::ParamDescriptor>* list :
         {&Desc().mInternalParamDescriptors, &Desc().mVstParamDescriptors})
        for (const WrapperLib::ParamDescriptor& d : *list)
            if ((d.mFlags & WrapperLib::ParamFlags::SavedInPreset) != 0 && d.mDefaultValue.IsFloat())
                values[d.mName] = Normalised(record, d.mName);
    return values;
}
} // namespace

TEST(FactoryBank, EveryCommittedPresetReadsBackWhole)
{
    // The bank lies at product, pack folder and bank folder below the preset root, the same path
    // the default preset is looked up under.
    const fs::path bank = fs::path(ZORVEK_PRESET_ROOT) / "Zorvek" / "Factory" / "Factory";
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(bank))
    {
        // Counted before the read, so the final comparison covers the directory's entries and not
        // just the readable ones.
        ++count;
        PresetData record;
        ASSERT_TRUE(PresetData::ReadPresetFile(entry.path(), record, PresetData::eRead_CheckFileSystem))
            << entry.path();
        // The name inside the record and the file name have to agree, or a preset would show one
        // name and be found under another.
        EXPECT_EQ(record.mId.mName, entry.path().filename().string());
        EXPECT_EQ(record.mId.mPackName, "Factory");
        EXPECT_EQ(record.mId.mInstrumentId, 87);
        EXPECT_TRUE(record.mId.mIsFactory);
        // Two sources for the version have to match the file: the description and the generated
        // product header. Raising one without writing the bank again fails here.
        EXPECT_EQ(record.mId.mInstrumentVersion, Desc().mInstrumentVersionGenerated);
        EXPECT_EQ(record.mId.mInstrumentVersion, ProductInfo::kVersion);
        EXPECT_EQ(record.mId.mSoundDesigner, ProductInfo::kVendor);
        // Whole: every value of the group is in the file or left out at its default by the save optimisation.
        for (const auto& [name, value] : LoadedValues(record))
            EXPECT_FALSE(std::isnan(value)) << name << " missing from " << record.mId.mName;
        // The other direction: nothing in the file may be unknown to the description or lie
        // outside the preset group, so a parameter renamed or taken out of the group shows up as a
        // stale entry.
        for (const auto& [name, value] : record.mParamValues)
        {
            const auto index = Desc().FindParamIndexByName(name);
            // Has to be an ASSERT, since the next line dereferences the index.
            ASSERT_TRUE(index) << name << " in " << record.mId.mName;
            EXPECT_NE(Desc().GetDescriptor(*index).mFlags & WrapperLib::ParamFlags::SavedInPreset, 0u) << name;
            // Written as two inclusive comparisons, so NaN fails as well as a value out of range.
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name << " = " << value;
        }
    }
    // Catches a file left behind after its table entry was removed, and an entry whose file was
    // not committed.
    EXPECT_EQ(count, presets::FactoryPresets().size());
}

TEST(FactoryBank, TheInitPresetIsTheDefaultOfEveryBank)
{
    const std::string root = ZORVEK_PRESET_ROOT;
    // Each case pairs the bank name asked for with the path expected back. An empty path means
    // that no default was found for that bank.
    const struct
    {
        const char* bank;
        const char* path;
    } cases[] = {{"", "Zorvek/Factory/Factory/Init"},
                 {"Factory", "Zorvek/Factory/Factory/Init"},
                 // Banks the product does not have: the message falls back to "Factory".
                 {"Mono", ""},
                 {"MonoToStereo", ""},
                 {"Stereo", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(WrapperLib::FindDefaultPresetPath("Zorvek", root, WrapperLib::kFeaturedPresetsFileName, c.bank, ""),
                  c.path)
            << c.bank;

    PresetData record;
    // The path found above is loaded the way it was returned, relative to the preset root, so the
    // lookup and the load are shown to agree on its form.
    ASSERT_TRUE(WrapperLib::LoadDefaultPresetFile("Zorvek/Factory/Factory/Init", root, record));
    EXPECT_EQ(record.mId.mName, "Init");
    // Built afresh from the table and the description. A default changed in the description
    // without writing the bank again makes the committed file differ.
    const PresetData expected = presets::BuildPreset(Desc(), Spec("Init"), Desc().mInstrumentVersionGenerated);
    EXPECT_EQ(record.mParamValues, expected.mParamValues) << "the init preset is the description's defaults";
}

// The browser's "New Preset" loads the bank's "Default" (its file, where the browser looks for it): a template of
// the description's defaults, the same sound as "Init".
TEST(FactoryBank, TheDefaultPresetIsATemplateOfTheDescriptionsDefaults)
{
    PresetData record;
    const fs::path file = fs::path(ZORVEK_PRESET_ROOT) / "Zorvek" / "Factory" / "Factory" / "Default";
    ASSERT_TRUE(PresetData::ReadPresetFile(file, record, PresetData::eRead_CheckFileSystem)) << file;
    EXPECT_EQ(record.mId.mName, "Default");
    EXPECT_TRUE(record.mId.mIsFactory);
    // The type sets this preset apart from the sounds of the bank; subtype and characteristics
    // stay empty because it describes no sound.
    EXPECT_EQ(record.mId.mType, "Template");
    EXPECT_EQ(record.mId.mSubtype, "");
    EXPECT_TRUE(record.mId.mCharacteristics.empty());
    // Compared with a newly built "Init" rather than the committed file, so a stale "Init" cannot
    // hide a stale "Default".
    const PresetData init = presets::BuildPreset(Desc(), Spec("Init"), Desc().mInstrumentVersionGenerated);
    // Map equality covers the names as well as the values: both records must also leave out the
    // same parameters.
    EXPECT_EQ(record.mParamValues, init.mParamValues);
    EXPECT_EQ(record.mStringValues, init.mStringValues);
}

// A factory preset written whole before the save optimisation (kept as it was) gives the same values as the
// committed one.
TEST(FactoryBank, AKeptWholePresetGivesTheValuesOfTheCommittedOne)
{
    PresetData kept;
    PresetData committed;
    ASSERT_TRUE(PresetData::ReadPresetFile(fs::path(ZORVEK_PRESETS_TEST_FIXTURES) / "full-init", kept,
                                           PresetData::eRead_CheckFileSystem));
    ASSERT_TRUE(PresetData::ReadPresetFile(fs::path(ZORVEK_PRESET_ROOT) / "Zorvek" / "Factory" / "Factory" / "Init",
                                           committed, PresetData::eRead_CheckFileSystem));
    // Proves that the fixture still has its values written out. If it were saved again in the
    // optimised form, both sides would take their defaults from the description and the comparison
    // below would prove little.
    ASSERT_GT(kept.mParamValues.size(), 1000u);
    // For the kept file the values come from the file itself; for the committed one, omitted
    // values come from the description. A changed default therefore appears as a difference
    // between the two.
    const std::map<std::string, float> keptValues = LoadedValues(kept);
    const std::map<std::string, float> committedValues = LoadedValues(committed);
    ASSERT_EQ(keptValues.size(), committedValues.size());
    // Compares the bits, not the numbers: 0.0 and -0.0 are equal as floats but would be different
    // values in the file.
    for (const auto& [name, value] : keptValues)
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(committedValues.at(name))) << name;
    EXPECT_EQ(kept.mStringValues, committed.mStringValues);
}

TEST(FactoryBank, PresetsCarryTheValuesOfTheirTable)
{
    const std::string version = Desc().mInstrumentVersionGenerated;
    const PresetData acid = presets::BuildPreset(Desc(), Spec("Acid Line"), version);
    // Switches sit exactly on 0 or 1 and are compared exactly. Fractions such as 15/63 are
    // rounded, so they use EXPECT_FLOAT_EQ.
    EXPECT_EQ(Normalised(acid, "Sequencer_OnOff"), 1.0f);
    // A list value is its item's index divided by the last index: 16 steps is item 15 of 0 to 63,
    // hence 15/63.
    EXPECT_FLOAT_EQ(Normalised(acid, "Sequencer_SeqLength"), 15.0f / 63.0f) << "16 steps of 1-64";
    EXPECT_EQ(Normalised(acid, "Sequencer_ArpSeq_Velocity1"), 1.0f) << "an accented first step";
    EXPECT_EQ(Normalised(acid, "Sequencer_ArpSeq_Slide3"), 1.0f);
    EXPECT_EQ(Normalised(acid, "Sequencer_ArpSeq_State8"), 0.0f) << "a rest";

    const PresetData germanium = presets::BuildPreset(Desc(), Spec("Germanium Acid"), version);
    // Item 4 of the eight drive models, numbered 0 to 7.
    EXPECT_FLOAT_EQ(Normalised(germanium, "Distortion_Disto_ModuleType"), 4.0f / 7.0f);
    const PresetData tape = presets::BuildPreset(Desc(), Spec("Tape Squelch"), version);
    // The last item of a list normalises to 1, here drive model 7 of 7.
    EXPECT_FLOAT_EQ(Normalised(tape, "Distortion_Disto_ModuleType"), 1.0f);
    EXPECT_FLOAT_EQ(Normalised(tape, "Osc303_Waveform"), 1.0f);
    const PresetData dub = presets::BuildPreset(Desc(), Spec("Dub Echo"), version);
    // Effect type 3 of 0 to 17, where 0 is the empty slot.
    EXPECT_FLOAT_EQ(Normalised(dub, "FX1_ModuleType"), 3.0f / 17.0f);
}

TEST(FactoryBank, ATableEntryTheDescriptionCannotTakeIsRefused)
{
    // One case for each way an entry can be refused. The last field is a piece of the message that
    // must appear, so a refusal for the wrong reason fails too.
    const struct
    {
        const char* name;
        presets::Value value;
        const char* why;
    } cases[] = {
        {"NoSuchParameter", 0.5f, "not in the instrument description"},
        {"Osc303_Waveform", std::string("Triangle"), "no item 'Triangle'"},
        {"FilterEnv303_Cutoff", 1.5f, "outside [0, 1]"},
        {"FilterEnv303_Cutoff", std::numeric_limits<float>::quiet_NaN(), "outside [0, 1]"},
        {"PresetLoading", 1.0f, "not stored in presets"},
    };
    for (const auto& c : cases)
    {
        // The bad entry is the only one in the table, so whatever is thrown must come from it.
        const presets::PresetSpec spec {"Broken", "", "", {{c.name, c.value}}};
        try
        {
            presets::BuildPreset(Desc(), spec, "1.0");
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.name << " was taken";
        }
        catch (const std::exception& e)
        {
            const std::string text = e.what();
            // The message must name the preset and the parameter, since that is what leads back to
            // the faulty table entry.
            EXPECT_NE(text.find(std::string("preset 'Broken', parameter ") + c.name), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
    }
}

TEST(FactoryBank, TheCheckFindsMissingDifferentAndExtraFiles)
{
    testkit::TempDir dir;
    const std::string root = dir.Path().string();
    ASSERT_TRUE(presets::WriteBank(Desc(), root));
    std::string report;
    // A freshly written bank has to pass first. Otherwise the differences found below could not be
    // put down to the three changes made to it.
    EXPECT_TRUE(presets::CheckBank(Desc(), root, report)) << report;

    // One change for each kind of finding: altered content, a file the table does not know, and a
    // file taken away.
    dir.Write("Zorvek/Factory/Factory/Acid Line", "changed");
    dir.Write("Zorvek/Factory/Factory/Old Preset", "left over");
    fs::remove(dir.Path() / "Zorvek" / "presets.featured.xml");
    // Emptied so that the searches below can match only text from the second check.
    report.clear();
    EXPECT_FALSE(presets::CheckBank(Desc(), root, report));
    // The trailing newline pins the whole path: a longer name starting with "Acid Line" would not
    // match.
    EXPECT_NE(report.find("different: Zorvek/Factory/Factory/Acid Line\n"), std::string::npos) << report;
    EXPECT_NE(report.find("extra: Zorvek/Factory/Factory/Old Preset\n"), std::string::npos) << report;
    EXPECT_NE(report.find("missing: Zorvek/presets.featured.xml\n"), std::string::npos) << report;

    // Writing again restores the bank and drops presets the table no longer holds.
    ASSERT_TRUE(presets::WriteBank(Desc(), root));
    report.clear();
    EXPECT_TRUE(presets::CheckBank(Desc(), root, report)) << report;
}

// The bank shows the instrument's range: every subtype of the bass type, every drive model and every effect.
TEST(FactoryBank, TheBankCoversEveryBassSubtypeDriveModelAndEffect)
{
    const std::string version = Desc().mInstrumentVersionGenerated;
    std::set<std::string> subtypes;
    std::set<std::string> types;
    std::set<float> drives;
    std::set<float> effects;
    // Collects the effects that can be heard: the section is on, the slot is not empty and its wet
    // share is above 0. A missing parameter gives NaN, which fails these comparisons and is not
    // counted.
    const auto slotEffects = [&](const PresetData& record) {
        if (Normalised(record, "FX_Enable") != 1.0f)
            return;
        for (int slot = 1; slot <= 4; ++slot)
        {
            const std::string prefix = "FX" + std::to_string(slot) + "_";
            // Type 0 is the empty slot. The normalised value itself serves as the key, since equal
            // types give equal floats.
            const float type = Normalised(record, prefix + "ModuleType");
            if (type > 0.0f && Normalised(record, prefix + "Dry_Wet") > 0.0f)
                effects.insert(type);
        }
    };
    for (const presets::PresetSpec& spec : presets::FactoryPresets())
    {
        const PresetData record = presets::BuildPreset(Desc(), spec, version);
        types.insert(record.mId.mType);
        if (record.mId.mType == "Bass")
            subtypes.insert(record.mId.mSubtype);
        // A drive model counts only when some of its signal is mixed in; a preset that merely
        // stores a model at 0 does not show it.
        if (Normalised(record, "Distortion_DryWet") > 0.0f)
            drives.insert(Normalised(record, "Distortion_Disto_ModuleType"));
        slotEffects(record);
    }
    EXPECT_GE(presets::FactoryPresets().size(), 32u);
    // An exact set, so a misspelt or new subtype fails as surely as a missing one.
    EXPECT_EQ(subtypes, (std::set<std::string> {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}));
    EXPECT_TRUE(types.count("Sequence") && types.count("Lead") && types.count("Sound Effects"));
    EXPECT_EQ(drives.size(), 8u) << "every drive model";
    // A slot has 18 types, 0 to 17; without the empty one 17 remain.
    EXPECT_EQ(effects.size(), 17u) << "every effect but the empty slot";
}

// A factory sequence file holds, per step, what the sequence browser reads back into the pattern.
TEST(FactoryBank, SequenceFilesReadBackAsTheirSteps)
{
    ASSERT_GE(presets::FactorySequences().size(), 16u);
    const presets::SequenceSpec& first = presets::FactorySequences().front();
    const std::string text = presets::BuildSequenceFile(Desc(), first);
    // Reads one attribute of the entry with the given key. An absent key or attribute gives an
    // empty string, which matches none of the expected texts.
    const auto valueOf = [&](const std::string& key, const char* attribute) {
        // The closing quote is part of the search, so "Velocity1" does not find "Velocity10".
        const size_t line = text.find("key=\"" + key + "\" ");
        const std::string tag = std::string(" ") + attribute + "=\"";
        const size_t at = line == std::string::npos ? line : text.find(tag, line);
        // A hit beyond the end of the line belongs to a later entry and must not be taken for this
        // one's.
        if (at == std::string::npos || at > text.find('\n', line))
            return std::string();
        const size_t from = at + tag.size();
        return text.substr(from, text.find('"', from) - from);
    };
    // Step 1 of the first line: an accented root; step 2 an octave up; step 3 slides.
    EXPECT_EQ(valueOf("Velocity1", "normalized"), "1.000000");
    EXPECT_EQ(valueOf("Octave2", "normalized"), "0.666667");
    EXPECT_EQ(valueOf("Slide3", "normalized"), "1.000000");
    EXPECT_EQ(valueOf("Pitch3", "normalized"), "0.250000") << "3 semitones of 12";
    EXPECT_EQ(valueOf("Length", "value"), "16") << "a list parameter holds its item's text";
    EXPECT_EQ(valueOf("State8", "normalized"), "0.000000") << "a rest";

    // A shorter line pads with rests and sets its length.
    const std::string shorter = presets::BuildSequenceFile(Desc(),
                                                           {"Short", {{0, 0, true, false}, {5, 1, false, true}}});
    // Two steps give a length of 2, and step 3 is the first one filled with a rest.
    EXPECT_NE(shorter.find("key=\"Length\" value=\"2\""), std::string::npos) << shorter;
    EXPECT_NE(shorter.find("key=\"State3\" value=\"Off\""), std::string::npos) << shorter;
    // A sequence without steps has no valid length and is refused, not written as sixteen rests.
    EXPECT_THROW(presets::BuildSequenceFile(Desc(), {"Empty", {}}), std::exception);
}
