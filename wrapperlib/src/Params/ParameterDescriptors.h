#pragma once
// The catalogue of every instrument's parameters: one ParamDescriptor per parameter, an InstrumentParamDesc
// per instrument, the process-wide table by instrument id and a controller's view by ParamId.
#include "basictools/CSingleton.h"
#include "basictools/PotardMapper.h"
#include "basictools/PotardMappingTable.h"
#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace WrapperLib
{
// mFlags bits.
namespace ParamFlags
{
inline constexpr uint32_t SavedInState = 0x1;
inline constexpr uint32_t SavedInPreset = 0x2;
inline constexpr uint32_t SavedInPrefFile = 0x4;
inline constexpr uint32_t NotSetModified = 0x8;
inline constexpr uint32_t IgnoreOnLoad = 0x10;
inline constexpr uint32_t AudioSampleObject = 0x40;
inline constexpr uint32_t AudioSamplePath = 0x80;
inline constexpr uint32_t ResetOnLoad = 0x100;
inline constexpr uint32_t VariableSize = 0x200;
inline constexpr uint32_t OptimizeSave = 0x400;
inline constexpr uint32_t OptimizeLoad = 0x800;
inline constexpr uint32_t HideOnMono = 0x1000;
inline constexpr uint32_t HistoryIgnoreFromUI = 0x2000;
inline constexpr uint32_t HistoryIgnoreFromProcessor = 0x4000;
inline constexpr uint32_t SavedInPresetIfUserChangeMacro = 0x8000;
inline constexpr uint32_t MidiAssignable = 0x10000;
inline constexpr uint32_t RealtimeMidi = 0x20000;
inline constexpr uint32_t ParamTransferTarget = 0x40000;
} // namespace ParamFlags

// mVstFlags bits.
namespace VstFlags
{
inline constexpr uint32_t CanAutomate = 0x1;
inline constexpr uint32_t ReadOnly = 0x2;
inline constexpr uint32_t MidiCcHelper = 0x400;
inline constexpr uint32_t MeterValue = 0x800;
inline constexpr uint32_t ProgramChange = 0x8000;
inline constexpr uint32_t Bypass = 0x10000;
} // namespace VstFlags

// mTransmission values.
namespace Transmission
{
inline constexpr int32_t ToProcessor = 0;
inline constexpr int32_t ToPreProcessor = 1;
inline constexpr int32_t Shared = 2;
inline constexpr int32_t NotTransmitted = 3;
} // namespace Transmission

// Bits of a descriptor's mapping roles.
namespace MappingRole
{
inline constexpr uint32_t Mappable = 1u << 0;
inline constexpr uint32_t MapAssignable = 1u << 1;
inline constexpr uint32_t MappingParam = 1u << 2;
inline constexpr uint32_t MappingAmount = 1u << 3;
inline constexpr uint32_t MappingAmountEnv = 1u << 4;
inline constexpr uint32_t MappingBaseValue = 1u << 5;
inline constexpr uint32_t MappingTotalValue = 1u << 6;
inline constexpr uint32_t MappingMinValue = 1u << 7;
inline constexpr uint32_t MappingMaxValue = 1u << 8;
inline constexpr uint32_t MacroName = 1u << 9;
} // namespace MappingRole

// A descriptor's mapping roles: set while descriptions load and by the mapping manager, read by edits on
// any thread. Copies carry the bits (descriptors are kept in vectors).
class MappingRoles
{
public:
    MappingRoles() = default;
    MappingRoles(uint32_t bits) : mBits(bits) {}
    MappingRoles(const MappingRoles& other) noexcept : mBits(other.Load()) {}
    MappingRoles& operator=(const MappingRoles& other) noexcept
    {
        Store(other.Load());
        return *this;
    }
    MappingRoles& operator=(uint32_t bits)
    {
        Store(bits);
        return *this;
    }
    operator uint32_t() const { return Load(); }

    uint32_t Load() const { return mBits.load(std::memory_order_acquire); }
    void Store(uint32_t bits) { mBits.store(bits, std::memory_order_release); }
    void Set(uint32_t mask, bool on)
    {
        if (on)
            mBits.fetch_or(mask, std::memory_order_acq_rel);
        else
            mBits.fetch_and(~mask, std::memory_order_acq_rel);
    }

private:
    std::atomic<uint32_t> mBits {0};
};

struct ParamFacts;

struct ParamDescriptor
{
    std::string mMidiPrefixName;
    MappingRoles mMappingRoles;
    std::string mMappingParamName;
    uint64_t mMappingCount = 1;
    int32_t mMappedSlot = -1;
    int32_t mMappingIndex = -1;
    std::string mMappableParamName;
    int32_t mReversedLinkMaster = -1;
    bool mIsDiscrete = false;
    bool mIsMidiChannelParam = false;
    float mRpnScaleFactor = 1.0f;
    ItemList* mItemList = nullptr;
    std::vector<VersionedValueRecord> mVersionedMappings;
    ParamValue mDefaultValue {0.5f};
    bool mResetable = false;
    float mResetValue = 0.5f;
    uint32_t mVstFlags = VstFlags::CanAutomate;
    std::string mName;
    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mUnit;
    std::string mTextDescription;
    std::string mParentGroupName;
    std::string mGroupName;
    MappingTools::PotardMapper mMapping;
    int32_t mSingleId = -1;
    // Where hosts list the parameter: the lower first, those without one after them (-1: none).
    int32_t mHostOrder = -1;
    // False: hosts see the parameter as not automatable, though it keeps its place among the automatable ones.
    bool mHostAutomation = true;

    // The flags hosts see.
    uint32_t HostVstFlags() const { return mHostAutomation ? mVstFlags : mVstFlags & ~VstFlags::CanAutomate; }
    uint32_t mFlags = 0x10003;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mIsStream = false;
    int32_t mStreamSize = -1;
    int32_t mProcessorInstance = -1;
    std::string mProcessorParamName;
    int32_t mEngineParamIndex = -1;
    std::optional<int32_t> mPreProcessorParamIndex;
    int32_t mTransmission = Transmission::ToProcessor;
    bool mSendToPreProDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;

    // The item list, or one shared empty list when the parameter has none.
    const ItemList& GetItemList() const;

    // What every parameter made from the descriptor shares (see ShareParamFacts); null until the description
    // is read.
    std::shared_ptr<const ParamFacts> mSharedFacts;
};

// A parameter that drives one mapped parameter directly: it takes part in mappings with a single mapping and
// no mapping index.
inline bool IsPlainMappingLink(const ParamDescriptor& descriptor)
{
    return (descriptor.mMappingRoles.Load() & MappingRole::Mappable) != 0 && descriptor.mMappingIndex == -1 &&
           descriptor.mMappingCount == 1;
}

// All descriptors of one instrument with the indexes derived from them. Indexes carry bit 31 for internal
// descriptors. Descriptors are only added, never removed; the derived lists point into the two vectors and
// are re-pointed whenever a vector grows.
class InstrumentParamDesc
{
public:
    using IndexedDescriptor = std::pair<uint32_t, ParamDescriptor*>;
    static constexpr uint32_t kMidiCcHelperCount = 2080;
    // The helpers of one MIDI channel: 128 controllers, channel aftertouch and pitch bend.
    static constexpr int32_t kMidiCcHelpersPerChannel = 130;

    InstrumentParamDesc();
    InstrumentParamDesc(const InstrumentParamDesc&) = delete;
    InstrumentParamDesc& operator=(const InstrumentParamDesc&) = delete;
    InstrumentParamDesc(InstrumentParamDesc&&) = default;
    InstrumentParamDesc& operator=(InstrumentParamDesc&&) = default;

    // Out of range: logged, the fallback descriptor.
    const ParamDescriptor& GetDescriptor(uint32_t index) const;
    ParamDescriptor& GetDescriptor(uint32_t index);
    // Out of range throws CException.
    const ParamDescriptor& GetDescriptorForVelmoraMandatoryParameter(uint32_t index) const;

    uint32_t GetFirstMIDICCHelperVstIndex() const;
    static bool IsMIDICCHelperIndex(uint32_t firstHelper, uint32_t vstIndex);
    // True when the index (internal bit included) lies in a block the reader appended itself after the
    // declared parameters; false before the reader has appended that block.
    bool IsReservedParamIndex(uint32_t index) const;

    std::optional<uint32_t> FindParamIndexByName(const std::string& name) const;
    // Every descriptor's index (internal bit included) in the order of their names, the order of a preset
    // record's maps; built on first use and again after descriptors were added.
    std::shared_ptr<const std::vector<uint32_t>> NameOrder() const;
    // A name already present throws CException "<name>: duplicate parameter name.".
    void AddParamName(const std::string& name, uint32_t index);
    void AddDescriptor(std::vector<ParamDescriptor>& target, const ParamDescriptor& descriptor, uint32_t index);
    void AddDescriptor(std::vector<ParamDescriptor>& target, ParamDescriptor&& descriptor, uint32_t index);
    // A name already present throws CException "Custom mapping '<name>' already defined".
    MappingTools::TablePotardMapping& AddCustomMapping(const std::string& name,
                                                       std::unique_ptr<MappingTools::TablePotardMapping> mapping);
    ItemList& NewItemList();
    ItemList& NewItemListFor(ParamDescriptor& descriptor);

    bool SetDescriptorPlugInsBinding(uint32_t index, std::optional<int32_t> preProcessorIndex, int32_t engineIndex);
    bool SetShouldBeSentToEngine(uint32_t index);
    void RegisterMidiChannelParams(const std::string& name, uint32_t controller);
    void RegisterChannelControllerParam(const std::string& name, int32_t channel, uint32_t controller);
    static std::string MakeSlotParamName(uint32_t slot, const std::string& baseName);

    // Room for the expected counts, so that inserting does not reallocate.
    void Reserve(size_t vstCount, size_t internalCount);

    std::vector<ParamDescriptor> mVstParamDescriptors;
    std::map<uint32_t, std::vector<std::optional<uint32_t>>> mMidiChannelParams;
    std::map<std::pair<int32_t, uint32_t>, uint32_t> mChannelControllerParams;
    std::vector<ParamDescriptor> mInternalParamDescriptors;
    std::vector<IndexedDescriptor> mMappableParams;
    std::vector<IndexedDescriptor> mPrefFileParams;
    std::vector<ParamDescriptor*> mVersionedParams;
    std::set<uint32_t> mStateOnlyParams;
    std::set<uint32_t> mUnsavedParams;
    std::vector<uint32_t> mOptimizeLoadParams;
    std::vector<IndexedDescriptor> mEngineListenerParams;
    // [group][0] state, [group][1] preset; group 0 internal floats, 1 internal data, 2 VST.
    std::array<std::array<std::vector<IndexedDescriptor>, 2>, 3> mLoadLists;
    std::set<uint32_t> mStreamParams;
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    std::unordered_map<std::string, std::unique_ptr<MappingTools::TablePotardMapping>> mCustomMappings;
    std::string mInstrumentVersionGenerated;
    ParamDescriptor mFallbackDescriptor;
    uint32_t mFirstMIDIHelper = 0xFFFFFFFFu;
    // Where the reader started appending its own VST and internal parameters; 0xFFFFFFFF until then.
    uint32_t mFirstReservedVstIndex = 0xFFFFFFFFu;
    uint32_t mFirstReservedInternalIndex = 0xFFFFFFFFu;
    std::array<uint8_t, 3> mVersion {0, 0, 0};
    std::unordered_map<std::string, uint32_t> mParamNameIndex;
    std::map<int32_t, uint32_t> mEngineIndexToParam;

private:
    struct NameOrderCache
    {
        std::mutex mLock;
        size_t mVstCount = 0;
        size_t mInternalCount = 0;
        std::shared_ptr<const std::vector<uint32_t>> mOrder;
    };
    std::unique_ptr<NameOrderCache> mNameOrder = std::make_unique<NameOrderCache>();

    template <class Descriptor>
    void AddDescriptorImpl(std::vector<ParamDescriptor>& target, Descriptor&& descriptor, uint32_t index);
    void Repoint(const ParamDescriptor* oldBegin, size_t count, ParamDescriptor* newBegin);
    ParamDescriptor* Locate(uint32_t index);
};

// The descriptors of every instrument, by instrument id; created on first use.
// The MIDI all-sounds-off controller's parameter: a command the binding pulses, never a value to restore.
inline constexpr const char* kAllSoundsOffParamName = "VST3_CtrlAllSoundsOff";

class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    static InstrumentParamDescArray* GetInstance() { return CSingleton<InstrumentParamDescArray>::GetInstance(); }

    bool HasInstrument(int32_t id) const;
    void CreateInstrumentParamDesc(int32_t id);
    // Unknown id throws std::out_of_range.
    InstrumentParamDesc& GetInstrumentParamDesc(int32_t id);
    InstrumentParamDesc* FindInstrumentParamDesc(int32_t id);
    size_t GetVstParamCount(int32_t id);
    size_t GetInternalParamCount(int32_t id);
    int32_t GetFirstMIDICCHelperVstIndex(int32_t id);
    // True for an unknown instrument or an index beyond the list (logged).
    bool IsBadParamIndex(int32_t id, uint32_t index, bool vstList);
    std::optional<uint32_t> FindParamIndexByName(int32_t id, const std::string& name);
    std::optional<ParamId> FindParamIdByName(int32_t id, uint32_t slot, const std::string& name);
    // "_Slot<n>_<name>" names slot n; any other form is looked up whole in slot 0.
    std::optional<ParamId> ResolveParamName(int32_t id, const std::string& name);
    bool GetParamIdFromEngineIndex(int32_t id, uint32_t slot, int32_t engineIndex, ParamId& outId);
    std::optional<uint32_t> GetMidiChannelParamIndex(int32_t id, uint32_t controller, uint32_t channel);
    // 0 found (outIndex written), 1 not found.
    int FindChannelControllerParam(int32_t id, int32_t channel, uint32_t controller, uint32_t& outIndex);
    // Writes the parameter-name list (escaped, replaced atomically); false when it cannot be written.
    // Unknown id throws std::out_of_range.
    bool WriteParamListXml(const std::string& path, int32_t id);

private:
    friend class CSingleton<InstrumentParamDescArray>;
    InstrumentParamDescArray() = default;

    // Guards the table itself; descriptors are owned by pointer, so a found one stays valid after unlocking.
    mutable std::mutex mCreateMutex;
    std::unordered_map<int32_t, std::unique_ptr<InstrumentParamDesc>> mInstruments;

    // The first instruments again, published for lookups without the lock (the audio thread finds its
    // descriptors here); entries are only ever added.
    static constexpr size_t kPublishedCapacity = 64;
    struct Published
    {
        std::atomic<int32_t> mId {0};
        std::atomic<InstrumentParamDesc*> mDesc {nullptr};
    };
    std::array<Published, kPublishedCapacity> mPublished;
    std::atomic<size_t> mPublishedCount {0};
};

// A controller's view of the descriptors by ParamId.
class InstrumentParamDescProxy
{
public:
    bool GetSlotIdFromParamId(ParamId id, uint32_t& outSlotId) const;
    const ParamDescriptor& GetDescriptor(ParamId id, int32_t instrumentId) const;
    const ParamDescriptor& GetInstrumentDescriptor(int32_t instrumentId, uint32_t index) const;

    uint32_t mSlotNb = kControllerSlotCount;
    ParamDescriptor mFallbackDescriptor;
};
} // namespace WrapperLib
