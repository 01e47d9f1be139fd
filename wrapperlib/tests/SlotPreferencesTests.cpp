#include "wrapperlib/src/VST3/SlotPreferences.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>

using namespace WrapperLib;

namespace
{
constexpr uint32_t kPref = ParamFlags::SavedInPrefFile;

// One instrument in every slot, its parameter values kept by id, and a record of every call.
struct FakeSlots : ISlotPreferenceHost
{
    FakeSlots()
    {
        std::filesystem::create_directories(dir.Path() / "tmp");
        for (Preferences& p : prefs)
            p.SetPrefFilePath(dir.Path().string() + "/");
        channelItems.mTexts.assign(17, "ch");

        Add(false, "Tune", kPref, ParamValue(0.5f), 3);                        // 0
        Add(false, "Cutoff", 0x3, ParamValue(0.5f), 4);                        // 1, not a preference
        Add(true, "MIDI Channel", kPref, ParamValue(0.0f), -1, &channelItems); // internal 0
        const uint8_t zeros[8] = {};
        Add(true, "Layout", kPref, ParamValue(zeros, 8), 5);                           // internal 1
        Add(true, "Memo", kPref | ParamFlags::VariableSize, ParamValue(zeros, 2), -1); // internal 2
        Add(true, "Zoom", kPref | ParamFlags::OptimizeSave, ParamValue(0.5f), -1);     // internal 3
        Add(true, "Stream", kPref, ParamValue(zeros, 8), 6, nullptr, true);            // internal 4
    }

    void Add(bool internal, const std::string& name, uint32_t flags, const ParamValue& def, int32_t engine,
             ItemList* items = nullptr, bool stream = false)
    {
        ParamDescriptor d;
        d.mName = name;
        d.mFlags = flags;
        d.mDefaultValue = def;
        d.mEngineParamIndex = engine;
        d.mItemList = items;
        d.mIsStream = stream;
        auto& target = internal ? desc.mInternalParamDescriptors : desc.mVstParamDescriptors;
        const uint32_t index = uint32_t(target.size()) | (internal ? kInternalParamBit : 0);
        desc.AddDescriptor(target, std::move(d), index);
        for (uint32_t slot = 0; slot < 3; ++slot)
            values[index + slot * kParamSlotStride] = def;
    }

    static ParamId Internal(uint32_t slot, uint32_t index) { return MakeParamId(slot, index, true); }

    const InstrumentParamDesc* GetSlotInstrument(uint32_t slot, bool) override
    {
        return slot < 3 && hasInstrument[slot] ? &desc : nullptr;
    }
    Preferences& GetSlotPreferences(uint32_t slot) override { return prefs[slot]; }
    bool IsInitialized() override { return initialized; }
    bool SetParamValueFromPreferences(ParamId id, const ParamValue& value) override
    {
        set[id] = value;
        values[id] = value;
        return true;
    }
    void SendPreferenceToEngine(ParamId id, const ParamValue& value) override { engine[id] = value; }
    void UpdateHardwareStateFromParam(ParamId id) override { hardware.push_back(id); }
    ParamId GetMidiChannelParamId() override { return Internal(0, 0); }
    void SetMidiChannelIndex(int32_t index) override { midiChannel = index; }
    float GetParamFloatValue(ParamId id) override { return values.at(id).GetFloat(); }
    std::optional<ParamValue> GetParamValue(ParamId id) override
    {
        const auto it = values.find(id);
        return it == values.end() ? std::nullopt : std::optional<ParamValue>(it->second);
    }

    testkit::TempDir dir;
    InstrumentParamDesc desc;
    ItemList channelItems;
    Preferences prefs[3];
    bool hasInstrument[3] = {true, false, true};
    bool initialized = false;
    std::map<ParamId, ParamValue> values;
    std::map<ParamId, ParamValue> set;
    std::map<ParamId, ParamValue> engine;
    std::vector<ParamId> hardware;
    int32_t midiChannel = -1;
};

ParamValue Bytes(std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> v(bytes);
    return ParamValue(v.data(), v.size());
}
} // namespace

TEST(SlotPreferences, StoredValuesReachParametersAndBeforeInitialisationTheEngine)
{
    FakeSlots slots;
    Preferences& p = slots.prefs[0];
    p.SetParamValue("Tune", 0.8f);
    p.SetParamValue("Cutoff", 0.1f);  // not a preference parameter
    p.SetParamValue("Unknown", 0.3f); // not in the instrument
    p.SetParamValue("Layout", 0.4f);  // a float for a data parameter
    const uint8_t four[4] = {1, 2, 3, 4};
    const uint8_t sixteen[16] = {};
    p.SetDataValue("Layout", four, 4);
    p.SetDataValue("Memo", sixteen, 16);  // longer than its default, but of variable size
    p.SetDataValue("Tune", four, 4);      // data for a float parameter
    p.SetDataValue("Stream", sixteen, 8); // an address: never taken from a file

    EXPECT_TRUE(ApplySlotPreferences(slots, 0));
    EXPECT_FLOAT_EQ(slots.set.at(0).GetFloat(), 0.8f);
    EXPECT_EQ(slots.set.count(1), 0u);
    EXPECT_EQ(slots.set.at(FakeSlots::Internal(0, 1)), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(slots.set.at(FakeSlots::Internal(0, 2)).GetLength(), 16u);
    EXPECT_EQ(slots.set.count(FakeSlots::Internal(0, 4)), 0u);
    EXPECT_EQ(slots.set.size(), 3u);
    // Engine writes for bound parameters, whatever the kind of the entry (Tune's data entry comes last).
    EXPECT_EQ(slots.engine.at(0), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(slots.engine.at(FakeSlots::Internal(0, 1)), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(slots.engine.count(FakeSlots::Internal(0, 4)), 0u);
    EXPECT_EQ(slots.hardware, (std::vector<ParamId> {0, FakeSlots::Internal(0, 1)}));

    slots.engine.clear();
    slots.initialized = true;
    ApplySlotPreferences(slots, 0);
    EXPECT_TRUE(slots.engine.empty());
}

TEST(SlotPreferences, DataLongerThanAFixedSizeParameterIsNotApplied)
{
    FakeSlots slots;
    const uint8_t nine[9] = {};
    slots.prefs[0].SetDataValue("Layout", nine, 9);
    ApplySlotPreferences(slots, 0);
    EXPECT_EQ(slots.set.count(FakeSlots::Internal(0, 1)), 0u);
}

TEST(SlotPreferences, MidiChannelPreferenceSetsTheChannelIndex)
{
    const std::pair<float, int32_t> cases[] = {{0.5f, 8}, {1.0f, 16}, {-0.2f, 0}, {0.0f, 0}, {0.99f, 16}};
    for (const auto& [value, index] : cases)
    {
        FakeSlots slots;
        slots.prefs[0].SetParamValue("MIDI Channel", value);
        ApplySlotPreferences(slots, 0);
        EXPECT_EQ(slots.midiChannel, index) << value;
    }
    EXPECT_EQ(MidiChannelIndexFor(0.5f, 0), 0);
    EXPECT_EQ(MidiChannelIndexFor(std::numeric_limits<float>::quiet_NaN(), 17), 0);
    EXPECT_EQ(MidiChannelIndexFor(std::numeric_limits<float>::infinity(), 17), 16);
}

TEST(SlotPreferences, EmptySlotIsLeftAlone)
{
    FakeSlots slots;
    slots.prefs[1].SetParamValue("Tune", 0.9f);
    EXPECT_TRUE(ApplySlotPreferences(slots, 1));
    EXPECT_TRUE(StoreParamsInPreferences(slots, 1));
    EXPECT_TRUE(slots.set.empty());
    EXPECT_FALSE(std::filesystem::exists(slots.prefs[1].GetPrefFilePath()));
}

TEST(SlotPreferences, StoringWritesTheFileAndDropsOptimisedDefaults)
{
    FakeSlots slots;
    slots.values[0] = ParamValue(0.7f);
    slots.values[FakeSlots::Internal(0, 1)] = Bytes({9, 9, 9, 9, 9, 9, 9, 9});
    slots.prefs[0].SetParamValue("Zoom", 0.8f); // stored earlier; the value went back to its default
    ASSERT_TRUE(StoreParamsInPreferences(slots, 0));

    Preferences reloaded;
    reloaded.SetPrefFilePath(slots.dir.Path().string() + "/");
    ASSERT_TRUE(reloaded.Load());
    std::map<std::string, float> floats;
    for (const auto& e : reloaded.mParamValues)
        floats[e.mName] = e.mValue;
    EXPECT_EQ(floats, (std::map<std::string, float> {{"MIDI Channel", 0.0f}, {"Tune", 0.7f}}));
    std::map<std::string, std::vector<uint8_t>> data;
    for (const auto& e : reloaded.mDataValues)
        data[e.mName] = e.mBytes;
    EXPECT_EQ(data.at("Layout"), std::vector<uint8_t>(8, 9));
    EXPECT_EQ(data.count("Stream"), 0u);

    // One parameter: stored whatever its optimisation flag.
    slots.values[FakeSlots::Internal(0, 3)] = ParamValue(0.5f);
    ASSERT_TRUE(StoreParamsInPreferences(slots, 0, FakeSlots::Internal(0, 3)));
    ASSERT_TRUE(reloaded.Load());
    bool zoom = false;
    for (const auto& e : reloaded.mParamValues)
        zoom |= e.mName == "Zoom" && e.mValue == 0.5f;
    EXPECT_TRUE(zoom);

    // A non-zero optimised value is stored.
    slots.values[FakeSlots::Internal(0, 3)] = ParamValue(0.25f);
    ASSERT_TRUE(StoreParamsInPreferences(slots, 0));
    ASSERT_TRUE(reloaded.Load());
    zoom = false;
    for (const auto& e : reloaded.mParamValues)
        zoom |= e.mName == "Zoom" && e.mValue == 0.25f;
    EXPECT_TRUE(zoom);
}

TEST(SlotPreferences, FindSlotValueReadsTheNamedText)
{
    Preferences p;
    p.mGuiTexts["MidiController"] = "Marlix 61";
    std::string out = "unchanged";
    EXPECT_FALSE(FindSlotValue(p, "Missing", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(FindSlotValue(p, "MidiController", out));
    EXPECT_EQ(out, "Marlix 61");
    EXPECT_TRUE(FindSlotValue(p, "MidiController", p.mGuiTexts["MidiController"]));
    EXPECT_EQ(p.mGuiTexts["MidiController"], "Marlix 61");
}
