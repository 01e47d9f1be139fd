#pragma once
// The controller-side owner of macros and of parameter-to-parameter mappings: for each of the three slots,
// which source (a hardware control, a macro, a proxy) drives which target with what amount, range and
// envelope; base and effective values; the mapping file; assignment as undo steps; the audio side's view.
#include "wrapperlib/src/Macros/IControlledPartListener.h"
#include "wrapperlib/src/Macros/IMappingPresets.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Macros/IParamSelectorWidget.h"
#include "wrapperlib/src/Macros/MappingAudioView.h"
#include "wrapperlib/src/Macros/MappingRecords.h"
#include "wrapperlib/src/Macros/ParamMappingInstrumentData.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class IUndoSystem;
class PresetData;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IParamManager;
class IPresetManagerLink;
class ParamInterface;
struct ParamDescriptor;

// What the manager calls on the macro panel while one is registered.
class IMacroPanel
{
public:
    virtual ~IMacroPanel() = default;
    virtual void Refresh() = 0;
    virtual void UpdateMacroKnobsEnabled() = 0;
    virtual void RebindToFirstSlot(uint32_t slot) = 0;
    // The add-destination button: repainted when the mapping mode changes, untoggled after an assignment.
    virtual void RepaintAddDestination() {}
    virtual void UntoggleAddDestination() {}
    // The panel's signals, raised by the parameter selectors.
    virtual void RaiseOpenEditViewPanel(int /*slot*/) {}
    virtual void RaiseOpenMacroPanel() {}
    virtual void RaiseCloseMacroPanel() {}
};

// The free scans of a preset's stored mapping data.
bool PresetHasMacroData(const JuceVelmoraLib::PresetData& preset, uint32_t slot);
bool PresetHasHardwareMappings(const JuceVelmoraLib::PresetData& preset, uint32_t slot);

class ParamMappingMgr : public IParamMappingMgr, public IParamListener
{
public:
    // Change sources of the manager's writes and of the notifications it tells apart.
    enum Source : int
    {
        kWriteMapping = 2,
        kSlotSelection = 4,
        kHardwareHold = 5,
        kNotifyOnly = 6,
        kWriteCompanion = 8,
        kWriteEffective = 9,
        kWriteRepair = 11,
    };
    // Positions in the plug-in's reserved table and in the internal one.
    enum Reserved : int
    {
        kControllerTabSelect1 = 3,
        kMapAssignModeOn = 12,
        kMapControllerTab = 13,
        kMacroEdited = 14,
        kCurrentMapAssignTarget = 15,
        kMacroAssignedParamIdChanged = 16,
        kSplitPointMode = 40,
    };
    enum ReservedInternal : int
    {
        kMidiAssign = 2,
        kMidiAssignTarget = 3,
        kMidiController = 7,
        kMidiControllerName = 8,
        kHardwareMappingChanged = 19,
    };

    // The words of the mapping file: its elements, attributes and keywords.
    struct MappingFileWords
    {
        static constexpr const char* kBlock = "block";
        static constexpr const char* kNbBlock = "nbblock";
        static constexpr const char* kParam = "param";
        static constexpr const char* kInstrument = "instrument";
        static constexpr const char* kSlot = "slot";
        static constexpr const char* kDefaultMappingMacro = "defaultmappingmacro";
        static constexpr const char* kDestSlot = "dest_slot";
        static constexpr const char* kPrefixSlot = "prefix_slot";
        static constexpr const char* kCurrent = "current";
        static constexpr const char* kAny = "any";
        static constexpr const char* kDefaultMapping = "default_mapping";
        static constexpr const char* kId = "id";
        static constexpr const char* kDest = "dest";
        static constexpr const char* kParamMapping = "param_mapping";
        static constexpr const char* kMappedTo = "mapped_to";
        static constexpr const char* kName = "name";
        static constexpr const char* kSelectable = "selectable";
    };
    // The same words in their order.
    static constexpr std::array<const char*, 17> kMappingFileWords {
        MappingFileWords::kBlock,      MappingFileWords::kNbBlock,        MappingFileWords::kParam,
        MappingFileWords::kInstrument, MappingFileWords::kSlot,           MappingFileWords::kDefaultMappingMacro,
        MappingFileWords::kDestSlot,   MappingFileWords::kPrefixSlot,     MappingFileWords::kCurrent,
        MappingFileWords::kAny,        MappingFileWords::kDefaultMapping, MappingFileWords::kId,
        MappingFileWords::kDest,       MappingFileWords::kParamMapping,   MappingFileWords::kMappedTo,
        MappingFileWords::kName,       MappingFileWords::kSelectable};

    // undo is the history a change of a mapping's target is recorded in (null: none).
    explicit ParamMappingMgr(IParamManager& params, JuceVelmoraLib::IUndoSystem* undo = nullptr);
    // The MIDI configuration whose controller assignments the labels show (null while there is none).
    void SetMidiConfig(JuceVelmoraLib::IMidiConfigManager* config)
    {
        if (mMidiConfig != config)
            mMidiConfig = config;
    }
    // The preset manager the controller made and the preset manager as edits see it (its loading state,
    // browser and edited mark); each null while it does not exist.
    void SetPresets(IMappingPresets* presets, IPresetManagerLink* link)
    {
        if (mPresets != presets)
            mPresets = presets;
        if (mLink != link)
            mLink = link;
    }
    void SetControlledPartListener(IControlledPartListener* listener) { mPartListener = listener; }
    IControlledPartListener* GetControlledPartListener() const { return mPartListener; }
    ~ParamMappingMgr() override;

    // ---- lifecycle ----
    bool Init(int32_t instrumentId);
    bool InitMacroParameters(SlotMapping& tables, uint32_t slot, int32_t instrumentId, size_t expected);
    void InitMappableParameters(SlotMapping& tables, uint32_t slot, int32_t instrumentId);
    bool InitializeSlot(uint32_t slot, int32_t instrumentId, bool load);
    void SwapSlotMappings(uint32_t slot) override;
    void ResetForPresetLoad() override;
    void LoadCurrentSlot(int32_t source, bool defaults, bool macros, bool hardwareOdd, int32_t slot,
                         std::optional<int32_t> macro = std::nullopt) override;
    bool ClearSlot(uint32_t slot, bool reapplyMacros);
    void Terminate();
    // The mapping file; the resources folder's "mapping.pref.xml" unless set.
    void SetMappingFilePath(const std::string& path) { mMappingFile = path; }
    bool LoadConfig();

    // ---- queries ----
    ParamId GetMappedTarget(ParamId mappingParam, int32_t slot) const;
    bool GetParamMappingEntry(ParamId source, ParamId& outTarget, uint64_t position) const;
    bool GetParamMappingByName(const std::string& sourceName, ParamId& outTarget, uint64_t position,
                               int32_t slot) const;
    std::vector<ParamId> GetSourcesMappedTo(ParamId target) const;
    // The total-value companion of the source's first mapping; false when the source has none.
    bool GetTotalValueParam(ParamId source, ParamId& outId);
    bool GetDestinationRecord(ParamId source, uint64_t k, ParamId& outMappingParam, DestinationRecord& outRecord,
                              DestinationLocation& outLocation);
    // More than 36 mappings onto one target throw std::bad_alloc; the audio view's build keeps the first 36
    // and counts the others instead.
    DestinationRecordList CollectDestinations(ParamId target) const { return CollectDestinations(target, true); }
    DestinationRecordList CollectDestinations(ParamId target, bool throwWhenFull) const;
    bool IsListened(ParamId id) const;
    bool IsMacroMapped(size_t macro) const;
    // Over the macros "Macro Edited" counts, in the current slot's mappings: a macro with a target at all, and
    // a macro with an internal parameter as a target (a stored target below -1). Both false without
    // "Macro Edited".
    bool HasAssignedMacro() const override;
    bool HasMacroMappedToInternalParam() const override;
    const MappableInfo* FindSource(ParamId id) const;
    std::optional<ParamId> FindSourceByName(const std::string& name, int32_t mappedSlot) const;
    // A target's name as its selectors show it: a name alias's text, a display rule, a source's target
    // (with the family's slot prefix) or a macro's name; the descriptor's display name otherwise.
    void GetDisplayNameParts(ParamId target, std::string& name, std::string& prefix) const;
    std::string BuildDisplayName(ParamId target, bool withPrefix) const;
    // ---- the registered selectors ----
    struct CollectedMapping
    {
        ParamId mSource = kNoParamId;
        ParamId mTarget = kNoParamId;
        ParamId mSecondTarget = kNoParamId;
        int64_t mIndex = 0;
    };
    // Adds the widget to (removes it from) the source the name resolves to in slot 0's instrument.
    void RecordParamSelector(const std::string& sourceName, IParamSelectorWidget* widget);
    void UnrecordParamSelector(const std::string& sourceName, IParamSelectorWidget* widget);
    std::vector<CollectedMapping> CollectMappings() const;
    // The texts of the source's widgets for its mapping onto target at position (-1: the macro itself).
    void UpdateMappingLabels(ParamId source, ParamId target, int64_t position);
    void RefreshMappingIndicators();
    // Gives the target, and the plain sources mapped onto it, their names as display names.
    void RefreshDisplayNames(ParamId target, int depth = 0);
    const MappingFamily* FindMacroFamily(const SlotMapping& tables, size_t macro) const;
    const SlotMapping& CurrentTables(uint32_t slot) const { return mCurrent[slot]; }
    const std::vector<MappingEntry>& Families() const { return mFamilies; }
    const ParamMappingInstrumentData::DefaultMacroLists& DefaultMacros() const { return mDefaultMacros; }
    uint32_t GetCurrentMappingPage(int32_t kind) const;
    uint32_t GetCurrentSlot() const override { return mCurrentSlot; }
    bool IsMappingInProgress() const { return mMappingInProgress; }

    // ---- values ----
    void SetMapping(ParamId mappingParam, int32_t slot, ParamId target, MappingFamily* family = nullptr,
                    std::optional<size_t> position = std::nullopt);
    float GetOrAddBaseValue(ParamId id, float fallback);
    void SetBaseValue(ParamId id, float value);
    bool FindBaseValue(ParamId id, float& out) const;
    void RemoveBaseValue(ParamId id);
    void ApplyBaseValue(int source, ParamId target, float base);
    void OnSourceValueChanged(int source, ParamId id, float value);
    void SetMacroValue(ParamId macro, float value);
    void OnCompanionEdited(int source, ParamId companion) override;
    void ForwardProxyEdit(int source, ParamId id, float value);
    void OnMacroNameChanged(ParamId id) override;
    void UpdateMappingRange(int source, int32_t macro, size_t position);
    bool InsertEnvelopePoint(const MappingEnvelope& envelope, float x, float y);
    // The inert envelope: its first two points at 0 and a single point counted.
    void ResetEnvelope(const MappingEnvelope& envelope);
    void UpdateSwitchRange(const MappingFamily& family, int32_t slot, size_t position);
    std::optional<ParamId> FindFreeAssignableSource(ParamId source) const;
    float ComputeDestinationOffset(const DestinationRecord& record, ParamId target) const;
    float SumDestinationOffsets(const DestinationRecordList& records, ParamId target) const;
    void ResetDestinationCompanions(const DestinationRecord& record);
    float EvaluateFormula(const std::string& formula, float fallback, float current) const;

    // ---- assignment ----
    void AssignMacroDestination(ParamId source, ParamId target, int64_t k);
    ParamId SetAssignSource(ParamId source);
    void AssignTargetToEditedMacro(ParamId target);
    bool AssignDestinationByName(const std::string& sourceName, const std::string& destinationName, int64_t k,
                                 int indirection);
    // Enters assign mode for the named source of slot 0; always -1.
    ParamId StartAssignMode(const std::string& sourceName);
    std::optional<size_t> GetMacroPosition(ParamId id) const;
    bool MapsToEndTarget(ParamId source) const;
    struct DestinationChoice
    {
        int32_t mGroup = 0;
        std::string mName;
        std::string mText;
    };
    // What a source's selector offers: the current page's selectable destinations and the custom targets.
    std::vector<DestinationChoice> GetDestinationChoices(const std::string& sourceName, bool showPrefix) const;
    // True when target leads back to source along mappings (target == source included).
    bool DrivesSource(ParamId target, ParamId source) const;

    // ---- macro generation and repair ----
    bool GenerateMacro(int32_t part, std::optional<int32_t> macro = std::nullopt) override;
    ParamId FindPartMacroForHardwareControl(int32_t macro);
    bool UnmapRemapMacro(uint32_t slot, int32_t macro) override;

    // ---- reserved-parameter accessors ----
    void SetMappingMode(bool on);
    void SetSplitPointMode(bool on);
    void SetCurrentMapAssignTarget(ParamId id);
    void NotifyMacroAssignmentChanged(ParamId id, bool flag);
    std::optional<int32_t> GetEditedMacro() const;
    void SetEditedMacro(int32_t macro);

    // ---- events ----
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;
    void SelectSlot(uint32_t part) override { SelectSlot(part, {}); }
    // loaded, when given, hears each slot once it is loaded.
    void SelectSlot(uint32_t part, const std::function<void(uint32_t)>& loaded);
    struct SlotLoadFlags
    {
        bool mDefaults = false;
        bool mMacros = false;
        bool mHasMacroData = false;
        bool mHardwareOdd = false;
    };
    // Which defaults a slot takes when the preset loads into it.
    SlotLoadFlags ComputeSlotLoadFlags(const JuceVelmoraLib::PresetData& preset, uint32_t part, uint32_t slot) const;
    void ProcessHwSlotSelection(uint32_t currentSlot, uint32_t index) override;
    // The part-select hold state of the hardware slot buttons.
    bool AreTwoSlotButtonsHeld() const { return mTwoButtonsHeld; }
    bool IsSlotButtonHeld(uint32_t slot) const override
    {
        return slot < kControllerSlotCount && mCurrent[slot].mButtonHeld;
    }
    bool IsHardwareSelectionBusy() const { return mHwSelectionBusy; }
    // The parameters toggled during the current hold (emptied at each release), and whether the hold served
    // as a modifier.
    bool IsInHeldList(ParamId id) const override
    {
        return std::find(mHeldList.begin(), mHeldList.end(), id) != mHeldList.end();
    }
    void AddToHeldList(ParamId id) override { mHeldList.push_back(id); }
    void SetHoldUsed() override { mHoldUsed = true; }
    void SetSelectionEnabled(bool enabled) { mSelectionEnabled = enabled; }
    void SetBatchUpdate(bool batch) { mBatchUpdate = batch; }

    void SetMacroPanel(IMacroPanel* panel) { mPanel = panel; }
    IMacroPanel* GetMacroPanel() const { return mPanel; }
    // The source being assigned in assign mode.
    ParamId GetAssignSource() const { return mAssignSource; }
    // The parameter of that name in slot 0's instrument.
    std::optional<ParamId> ResolveSourceName(const std::string& name) const
    {
        return ResolveName(SlotInstrument(0), 0, name);
    }
    IParamManager& GetParamManager() const { return mParams; }
    IMappingPresets* GetPresets() const { return mPresets; }
    // Marks the current preset edited by the parameter, or by a mapping change for no parameter (nothing
    // without a manager).
    void MarkPresetEdited(ParamId id, uint32_t slot, int32_t singleId);
    // The values of reserved parameters of the plug-in's table and of the internal one; none when missing.
    std::optional<float> GetReservedValue(int index) const;
    std::optional<float> GetReservedInternalValue(int index) const;

    // ---- the audio side ----
    // Read and cleared by the process-data manager.
    MappingViewPublisher& GetAudioView() { return mAudioView; }
    // Publishes a pending rebuild; false while the audio side still reads the idle view.
    bool PublishAudioView();
    bool HasPendingAudioView() const { return mAudioViewDirty; }

    // ---- IParamMappingMgr ----
    bool IsEditingMapping() const override { return mEditingMapping; }
    bool SlotMappingFlag(uint32_t, int) const override { return false; }
    bool GetParamMapping(ParamId id, ParamId& outId) const override;
    std::vector<Destination> GetMappedDestinations(ParamId id) const override;
    std::optional<ParamId> GetParamMappingByName(const std::string& name, int32_t index, int32_t slot) override;
    void ForwardProxyEdit(int source, ParamId id, const ParamValue& value) override;
    void SetMacroValue(ParamId id, const ParamValue& value) override;
    void ApplyBaseValue(int source, ParamId entryId, const ParamValue& value) override;
    bool Initialize(int32_t instrumentId) override { return Init(instrumentId); }
    void InitializeSlot(uint32_t slot, int32_t instrumentId) override;
    void ClearSlot(uint32_t slot) override { ClearSlot(slot, false); }
    void SetControllerNames(const std::vector<std::string>& names) override { mControllerNames = names; }
    // Stores the mark, then shows the current mappings again on every registered selector: selectors made
    // while a view was built have not seen them.
    void SetGuiBuilding(bool building) override;
    bool IsGuiBuilding() const { return mGuiBuilding; }
    void SetStateLoading(bool) override {}
    void Shutdown() override { Terminate(); }
    bool IsAssignMode() const override { return mMappingInProgress; }
    ParamId GetCurrentTarget() const override;
    bool HasMultipleMappings(ParamId source) const override;
    bool IsMappedWithoutMappableSource(ParamId id) const override;
    std::vector<ParamId> GetParamsMappedToTarget(ParamId target) const override { return GetSourcesMappedTo(target); }
    void MapToTarget(ParamId target, ParamId id, int32_t entry) override { AssignMacroDestination(id, target, entry); }
    void RemoveMapping(ParamId id, ParamId) override { AssignMacroDestination(id, kNoParamId, 0); }
    void AssignToCurrentMacro(ParamId id) override { AssignTargetToEditedMacro(id); }
    void SetMappingMode(int32_t mode) override { SetMappingMode(mode != 0); }
    bool HasUserChangedMacro() const override { return mMacroDataChanged; }

private:
    bool IsPresetLoading() const;
    bool HasPresetBrowser() const;
    // Writes the value into the current preset's record (nothing for no parameter or without a manager).
    void StorePresetValue(ParamId id, float value);

    struct Pending
    {
        ParamId mSource = kNoParamId;
        ParamId mTarget = kNoParamId;
        uint64_t mRun = 0;
    };
    // Top-level operations publish the audio view once they end.
    // Counts the manager's own writes under way, so that their notifications are told apart.
    struct OwnWrite
    {
        explicit OwnWrite(int& depth) : mDepth(depth) { ++mDepth; }
        ~OwnWrite() { --mDepth; }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;
        int& mDepth;
    };
    class Operation
    {
    public:
        explicit Operation(ParamMappingMgr& owner) : mOwner(owner) { ++mOwner.mOperationDepth; }
        ~Operation()
        {
            if (--mOwner.mOperationDepth == 0 && mOwner.mAudioViewDirty)
                mOwner.PublishAudioView();
        }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        ParamMappingMgr& mOwner;
    };

    const ParamDescriptor* Descriptor(ParamId id) const;
    ParamInterface* Param(ParamId id) const;
    // Whether a target of one of the macros "Macro Edited" counts answers the test.
    template <typename Test>
    bool AnyMacroTarget(Test test) const;
    float Value(ParamId id, float fallback = 0.0f) const;
    void Write(int source, ParamId id, float value);
    void WriteData(int source, ParamId id, const void* bytes, size_t length);
    std::optional<ParamId> Reserved(int index) const;
    std::optional<ParamId> ReservedInternal(int index) const;
    int32_t SlotInstrument(uint32_t slot) const;
    std::optional<ParamId> ResolveName(int32_t instrumentId, uint32_t slot, const std::string& name) const;
    std::pair<uint32_t, int32_t> GetFamilyType(const std::string& name, uint32_t slot,
                                               std::map<std::string, std::pair<uint32_t, int32_t>>& cache) const;
    const MappingEntry* FindEntry(const std::string& name) const;
    bool LoadMappedParams(const xml_tools::Node& node, const std::string& prefix, int32_t index, int depth);
    // The default macros of every hosted instrument from its own mapping file, where it has one.
    void LoadInstrumentMappingFiles(const std::string& resourcesFolder);
    bool LoadSlotPages(const xml_tools::Node& param, MappingEntry& entry);
    bool LoadInstrumentPages(const xml_tools::Node& param, MappingEntry& entry);
    void Listen(ParamId id);
    void Unlisten(ParamId id);
    bool ListenToTarget(ParamId target);
    bool FindMappingTarget(ParamId source, const MappableInfo& info, ParamId& outTarget, uint64_t position) const;
    void ApplyTargetValue(const DestinationRecordList& records, ParamId target, float base, float total);
    void WriteDestinationValues(const DestinationRecordList& records, ParamId target, float base, float total);
    bool IsSourceParam(ParamId id) const { return FindSource(id) != nullptr; }
    uint64_t MappingCount(ParamId id) const;
    // What one LoadCurrentSlot carries through its steps; mSlot is the slot it loads.
    struct SlotLoad
    {
        bool mDefaults;
        bool mMacroDefaults;
        bool mHardwareOdd;
        int32_t mSlotArgument;
        std::optional<int32_t> mMacro;
        uint32_t mSlot;
    };
    // The steps of LoadCurrentSlot: each family's positions, then the loaded targets and their labels.
    void LoadFamily(const SlotLoad& load, const std::string& familyName, MappingFamily& family,
                    std::vector<Pending>& pending);
    // The target the mapping parameter stores (kNoParamId for none); a malformed one is unmapped.
    ParamId ReadStoredTarget(const std::string& familyName, MappingFamily& family, size_t position,
                             const ParamInterface& parameter, int32_t destSlot, const SlotLoad& load);
    // The hardware, plain and macro families' defaults; false when the position is left as it is.
    bool ApplyLoadDefaults(const SlotLoad& load, const std::string& familyName, MappingFamily& family,
                           const MappingEntry& entry, const MappingPage& destinations, int32_t instrument,
                           size_t position, int32_t destSlot, ParamId& target, std::vector<Pending>& pending);
    // A data parameter's text or a list parameter's item text; nothing for other kinds or a missing one.
    std::optional<std::string> ParamText(ParamId id) const;
    // The item text of "MIDI Controller"; empty without it.
    std::string SelectedControllerName() const;
    // Listens to a loaded target; false (unmapped) when it does not exist.
    bool ListenToLoadedTarget(MappingFamily& family, size_t position, int32_t destSlot, ParamId target);
    // The sources that got their labels, in ascending order.
    std::set<ParamId> ApplyLoadedTargets(int32_t source, const std::vector<Pending>& pending);
    void RefreshLoadedLabels(const SlotMapping& tables, const std::set<ParamId>& labelled);
    void ApplyMacroDefaults(MappingFamily& family, const MappingEntry& entry, size_t position, int32_t destSlot,
                            ParamId& target, std::vector<Pending>& pending);
    // Before a macro default maps the target: every other mapping of a macro "Macro Edited" counts, in the three
    // slots' tables, that leads to it is unassigned, and the pending entries of its source lose their target. The
    // position being defaulted is known by its macro number and position: the load may work on other tables.
    // The macros the "Macro Edited" parameter counts (0 without it).
    size_t EditedMacroCount();
    void UnassignSharedMacroTarget(ParamId target, int32_t keepMacro, size_t keepPosition,
                                   std::vector<Pending>& pending);
    void PrepareDestination(MappingFamily& family, size_t position, int32_t macro, ParamId target,
                            const MappingRange& range);
    bool WriteEnvelopePoint(const MappingFamily& family, const std::string& familyName, size_t position, uint32_t point,
                            float x, float y);
    // The old-id repairs of a stored target; kNoParamId stays.
    ParamId RepairStoredTarget(ParamId target, int32_t destSlot, uint32_t slot, int32_t slotArgument) const;
    void DropCycles(uint32_t slot);
    // After a slot selection: every macro target of the three slots takes its minimum as base value, and
    // amounts still at 0.5 or 1.0 follow the range.
    void ResetMacroBasesFromMinimums();
    void MarkAudioViewDirty() { mAudioViewDirty = true; }
    void RebuildAudioView(MappingAudioView& view) const;
    SlotMapping& Working() { return mCurrent[mWorkingSlot]; }
    const SlotMapping& Working() const { return mCurrent[mWorkingSlot]; }
    void ApplyInstrumentRules(ParamId id);
    void Guarded(const char* operation, const std::function<void()>& body);
    void UpdateMacroIndicator(IParamSelectorWidget& widget, const ParamDescriptor& macro);
    void ClearWidgetTexts(SlotMapping& tables);
    // The macro's text in the working slot's tables; empty when it has none there.
    std::string WorkingMacroText(ParamId macro) const;

    IParamManager& mParams;
    IMappingPresets* mPresets = nullptr;
    IPresetManagerLink* mLink = nullptr;
    IControlledPartListener* mPartListener = nullptr;
    JuceVelmoraLib::IUndoSystem* mUndo = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    bool mInitialised = false;
    std::string mMappingFile;
    std::vector<std::string> mControllerNames;
    std::vector<MappingEntry> mFamilies;
    IMacroPanel* mPanel = nullptr;
    bool mMappingInProgress = false;
    ParamId mAssignSource = kNoParamId;
    uint32_t mCurrentSlot = 0;
    int32_t mSelectedPart = 0;
    uint32_t mWorkingSlot = 0;
    int32_t mInitInstrument = 0;
    bool mHwSelectionBusy = false;
    bool mReselecting = false;
    bool mBatchUpdate = false;
    bool mSelectionEnabled = true;
    bool mSelectionRunning = false;
    bool mEditingMapping = false;
    bool mGuiBuilding = false;
    std::vector<BaseValue> mBaseValues;
    std::array<SlotMapping, kControllerSlotCount> mCurrent;
    std::array<SlotMapping, kControllerSlotCount> mStaged;
    ParamMappingInstrumentData::DefaultMacroLists mDefaultMacros;
    ParamMappingInstrumentData::InstrumentRecords mInstrumentData;
    bool mMacroDataChanged = false;
    std::atomic<bool> mMappingsChanged {false};
    bool mTwoButtonsHeld = false;
    std::vector<ParamId> mHeldList;
    bool mHoldUsed = false;
    std::vector<ParamId> mRegisteredReserved;
    // Every parameter the manager registered on.
    std::set<ParamId> mListening;
    int mOperationDepth = 0;
    int mOwnWrites = 0;
    // Nesting of base values passed on through part macros.
    int mApplyDepth = 0;
    bool mAudioViewDirty = false;
    MappingViewPublisher mAudioView;
    // Undo steps hold a weak reference: they do nothing once the manager is gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
} // namespace WrapperLib
