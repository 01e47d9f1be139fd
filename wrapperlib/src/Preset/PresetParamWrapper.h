#pragma once
// The plug-in's bridge between preset records and its parameters: reads a slot's values into a record and
// writes a record back into the normal or the shadow slot table, converting values of older versions.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/SlotPresetValues.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace WrapperLib
{
class IControllerSlots;
class IControllerSlotSteps;
class IParamManager;
class ISlotTables;
struct PresetPeers;
class PresetVersionConversion;
class BaseParameter;
class InstrumentParamDesc;
struct ParamDescriptor;

class PresetParamWrapper : public JuceVelmoraLib::IPresetParamWrapper
{
public:
    // How values are written: directly into the parameter objects (the number is the origin they are told),
    // or through the controller's parameter manager.
    static constexpr int32_t kApplyDirect = 1;
    static constexpr int32_t kApplyThroughManager = 2;
    static constexpr int32_t kApplyPresetLoad = 4;
    // The longest value a variable-size data parameter takes from a record.
    static constexpr size_t kMaxVariableDataSize = 64 * 1024;

    PresetParamWrapper(JuceVelmoraLib::IPresetManager* manager, const PresetPeers* peers);

    int UseNoGroup() override;
    void UseStateGroup() override;
    void UseLoadPresetGroup() override;
    void UseSavePresetGroup() override;
    void UsePresetGroupThroughManager() override;
    void UseMidiAssignableGroup() override;

    void FilterPresetData(JuceVelmoraLib::PresetData& preset, unsigned slot, int table) override;
    void UpdateVersionedValue(JuceVelmoraLib::PresetData& preset, JuceVelmoraLib::PresetParamId id, int table) override;
    bool RunPresetConverter(JuceVelmoraLib::PresetData& preset, unsigned part, int table) override;
    bool ConvertToCurrentParameterSet(JuceVelmoraLib::PresetData& preset) override;
    void ApplyParameter(const JuceVelmoraLib::PresetData& preset, JuceVelmoraLib::PresetParamId id, int table) override;
    void StoreParameter(JuceVelmoraLib::PresetData& preset, JuceVelmoraLib::PresetParamId id, int table) override;
    std::string GetParamDisplayName(JuceVelmoraLib::PresetParamId id) override;
    std::string GetParamName(JuceVelmoraLib::PresetParamId id) override;
    int GetProcessorInstance(JuceVelmoraLib::PresetParamId id) override;
    JuceVelmoraLib::PresetParamIdList GetPresetParamIds(unsigned part, int table) override;
    bool ApplyPresetData(JuceVelmoraLib::PresetData& preset, unsigned part, int table) override;
    std::string GetInstrumentVersion(int32_t instrumentId) override;

    // The record BuildPresetData gives (the current preset's record, filtered, every value of the group
    // stored), with slot 0's values written in one walk of each map in name order.
    JuceVelmoraLib::PresetData& BuildRecord(JuceVelmoraLib::PresetData& out, unsigned part);

    // Slot 0's values as a load of the preset into that table sets them (the preset converted as the load
    // converts it), without writing a parameter; false for a preset without a name or a bank, or a table whose
    // slot 0 holds no instrument.
    bool ReadSlotValues(JuceVelmoraLib::PresetData& preset, int table, SlotPresetValues& values);

    // The state's build changes the group only (the origin stays).
    void SetGroupMask(uint32_t mask) { mGroupMask.store(mask); }
    int32_t GetApplyOrigin() const { return mApplyOrigin.load(); }

private:
    InstrumentParamDesc* SlotDescriptors(uint32_t slot, int table) const;
    // Null when the id names no parameter of the slot's instrument.
    const ParamDescriptor* FindDescriptor(ParamId id, int table) const;
    BaseParameter* FindParameter(ParamId id, int table) const;
    bool InGroup(uint32_t flags, bool forApply) const;
    void ConvertVersionedValue(JuceVelmoraLib::PresetData& preset, const ParamDescriptor& descriptor,
                               const std::string& key, uint32_t slot) const;
    // The record's value of a descriptor, if it holds one (the number or the text, by the descriptor's kind).
    struct RecordValue
    {
        const float* mNumber = nullptr;
        const std::string* mText = nullptr;
    };
    RecordValue FindRecordValue(const JuceVelmoraLib::PresetData& preset, const ParamDescriptor& descriptor,
                                const std::string& key) const;
    // The record's values of every descriptor of a slot-0 instrument, by descriptor index.
    void MatchRecordValues(const JuceVelmoraLib::PresetData& preset, const InstrumentParamDesc& desc,
                           std::vector<RecordValue>& internalValues, std::vector<RecordValue>& vstValues) const;
    // The value a load sets for the descriptor from the record's value (logged when the record's is refused).
    ParamValue DescriptorValue(const JuceVelmoraLib::PresetData& preset, const ParamDescriptor& descriptor,
                               const std::string& key, const RecordValue& stored) const;
    // The value is of the descriptor's kind and, for fixed-size data, no longer than its size.
    static bool Fits(const ParamDescriptor& descriptor, const ParamValue& value);
    void WriteDescriptorValue(const JuceVelmoraLib::PresetData& preset, ParamId id, const ParamDescriptor& descriptor,
                              const std::string& key, const RecordValue& stored, int table);
    // Converts the record's values as a load of the part converts them; the slots the load applies.
    std::vector<uint32_t> ConvertForApply(JuceVelmoraLib::PresetData& preset, unsigned part, int table);
    bool UserChangedMacro() const;
    // What a store does with a parameter's value: nothing, erase its entry, or write the number or the text.
    struct StoreChoice
    {
        enum Kind
        {
            kNone,
            kEraseNumber,
            kEraseText,
            kNumber,
            kText
        } mKind = kNone;
        float mNumber = 0.0f;
        std::string_view mText;
    };
    StoreChoice ChooseStore(const ParamDescriptor& descriptor, ParamId id, const BaseParameter* parameter,
                            bool userChangedMacro) const;

    IControllerSlots* mSlots = nullptr;
    IControllerSlotSteps* mSteps = nullptr;
    ISlotTables* mTables = nullptr;
    IParamManager* mParams = nullptr;
    PresetVersionConversion* mConversion = nullptr;
    std::atomic<uint32_t> mGroupMask {0};
    std::atomic<int32_t> mApplyOrigin {kApplyPresetLoad};
};
} // namespace WrapperLib
