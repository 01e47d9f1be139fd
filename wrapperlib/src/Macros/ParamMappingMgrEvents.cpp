// Parameter events, slot selection, loading and clearing a slot's mappings, and the audio side's view.
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/Versions.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
// Keeps the controller and macro mappings of the slots in step with their parameters and with the
// loaded preset. Parameter events enter through ParamChangedNotification, which either changes the
// slot or mode or refreshes the cached target of a changed mapping parameter. SelectSlot decides
// from the preset which slots to load and with which defaults, and LoadCurrentSlot then works in
// two passes: it reads or defaults each family's targets into a pending list, then applies values
// and labels from that list. The passes share mCurrent, the per-slot tables, and mWorkingSlot,
// which has to be set before a load. PublishAudioView copies the resulting targets, links and base
// values into a separate view for the audio side.
constexpr const char* kNoBrowser = "The preset Browser Controller hasn't been created yet";

// The first four bytes of a stored text as an integer; -1 (with a log line) when there are fewer.
int32_t StoredMapping(const std::string& key, const std::string& bytes)
{
    // Longer texts are accepted and only their first four bytes count. A shorter one reads as -1,
    // the same value as an unmapped position, so damaged data never looks like a mapping to the
    // callers below.
    if (bytes.size() < sizeof(int32_t))
    {
        CLOG("parameters", LogLevel::Error, "Preset mapping data ", key, " holds ", bytes.size(),
             " bytes; read as unmapped");
        return -1;
    }
    int32_t value = 0;
    // Copying the bytes avoids reading an integer through a char pointer that may not be aligned
    // for it. The value is taken in the machine's own byte order.
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Slot 0 has no prefix, so its keys look like "Macro2_Mapped5", while slot 1 uses
// "_Slot1_Macro2_Mapped5". The keys searched for in a preset depend on this exact form.
std::string SlotPrefix(uint32_t slot)
{
    return slot == 0 ? std::string() : "_Slot" + std::to_string(slot) + "_";
}
} // namespace

// True as soon as one of four macros has a value above zero or one of its 32 positions holds
// something other than -1. Macros that all rest at zero with no mapping count as no data, which
// lets ComputeSlotLoadFlags ask for default macros. Macro and position numbers start at 1 here,
// unlike the hardware positions, which start at 0.
bool PresetHasMacroData(const JuceVelmoraLib::PresetData& preset, uint32_t slot)
{
    const std::string prefix = SlotPrefix(slot);
    for (int i = 1; i <= 4; ++i)
    {
        if (const auto it = preset.mParamValues.find(prefix + "__Macro" + std::to_string(i));
            it != preset.mParamValues.end() && it->second > 0.0f)
            return true;
        for (int j = 1; j <= 32; ++j)
        {
            const std::string key = prefix + "Macro" + std::to_string(i) + "_Mapped" + std::to_string(j);
            if (const auto it = preset.mStringValues.find(key); it != preset.mStringValues.end())
                if (StoredMapping(key, it->second) != -1)
                    return true;
        }
    }
    return false;
}

// Looks for one mapped position among the 20 hardware positions, numbered 0 to 19. Slot 0 always
// answers false, so ComputeSlotLoadFlags starts that slot with its defaults switched on.
bool PresetHasHardwareMappings(const JuceVelmoraLib::PresetData& preset, uint32_t slot)
{
    if (slot != 1 && slot != 2)
        return false;
    for (int i = 0; i < 20; ++i)
    {
        const std::string key = SlotPrefix(slot) + kHardwareFamilyName + std::to_string(i);
        if (const auto it = preset.mStringValues.find(key); it != preset.mStringValues.end())
            if (StoredMapping(key, it->second) != -1)
                return true;
    }
    return false;
}

// ---- events ----

void ParamMappingMgr::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // Writes with these two sources carry no user intent. Ranges, base values and the tab position
    // written by SelectSlot go out as kWriteCompanion, and reacting to them here would start a new
    // selection or mapping pass from inside the running one.
    if (source == kNotifyOnly || source == kWriteCompanion)
        return;
    Guarded("ParamChangedNotification", [&] {
        // Data values, such as the four bytes of a mapping parameter, count as 0 here. Branches
        // that must tell a real 0 from a data value test IsFloat themselves.
        const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
        if (const auto name = ReservedInternal(kMidiControllerName); name && *name == id)
        {
            // A different controller can bring different default mappings, so the slots are
            // selected again from the start. Changes that come from a slot selection or a batch
            // update are left out, because the selection would otherwise run again from within
            // itself.
            if (source != kSlotSelection && !mBatchUpdate)
            {
                mReselecting = true;
                // The destructor lowers the flag on each way out, including an exception from
                // SelectSlot. A flag left up would make later code believe that a reselection is
                // still running.
                struct Clear
                {
                    bool& mFlag;
                    ~Clear() { mFlag = false; }
                } clear {mReselecting};
                SelectSlot(0);
            }
            return;
        }
        if (const auto mode = Reserved(kMapAssignModeOn); mode && *mode == id)
        {
            if (v > 0.0f)
            {
                // Entering map assign mode ends MIDI learn and forgets the previously chosen learn
                // target and assign source. The kMidiAssign branch further down does the reverse,
                // so the two modes do not stay on together.
                if (const auto learn = ReservedInternal(kMidiAssign))
                    Write(kWriteMapping, *learn, 0.0f);
                if (const auto selected = ReservedInternal(kMidiAssignTarget))
                    Write(kWriteMapping, *selected, -1.0f);
                SetAssignSource(kNoParamId);
            }
            // Set before the loop, which reads it. While the mode is on, the selectors of the
            // mapped sources are all shown as defined; when it goes off, each one falls back to
            // its own IsDefined state.
            mMappingInProgress = v > 0.0f;
            if (mCurrentSlot < kControllerSlotCount)
                for (const CollectedMapping& mapping : CollectMappings())
                    if (const auto it = mCurrent[mCurrentSlot].mWidgets.find(mapping.mSource);
                        it != mCurrent[mCurrentSlot].mWidgets.end())
                        for (IParamSelectorWidget* widget : it->second)
                            widget->Emit(IParamSelectorWidget::SetParamDefined,
                                         mMappingInProgress || widget->IsDefined() ? 1 : 0);
            return;
        }
        // Only an edit from the GUI drops the current assign target. Unlike the neighbouring
        // branches this one does not return, so the event still reaches the source and table
        // updates at the end.
        const auto edited = Reserved(kMacroEdited);
        if (edited && *edited == id && EditPathOf(source).mIsGuiEdit)
        {
            SetCurrentMapAssignTarget(kNoParamId);
            if (mPanel != nullptr)
                mPanel->Refresh();
        }
        if (const auto learn = ReservedInternal(kMidiAssign); learn && *learn == id)
        {
            if (v > 0.0f)
                SetMappingMode(false);
            if (mPanel != nullptr)
                mPanel->UpdateMacroKnobsEnabled();
            return;
        }
        const auto tab = Reserved(kMapControllerTab);
        if (tab && *tab == id)
        {
            if (source == kSlotSelection || mBatchUpdate)
                return;
            // A hardware hold arrives on the same parameter as the tab but does not change the
            // part. It only switches split point mode and records the hold on slot 0; values above
            // 0.5 count as held.
            if (source == kHardwareHold)
            {
                const bool held = v > 0.5f;
                SetSplitPointMode(held);
                mCurrent[0].mButtonHeld = held;
                return;
            }
            // Turns the tab's 0 to 1 range into a slot. With 0.5 the product is 1.5, which
            // truncates to slot 1; with 1.0 it is 3, which the clamp brings back to 2. The same
            // formula reads both the steps of a half written by ProcessHwSlotSelection and the
            // steps of a third written by SelectSlot.
            const uint32_t slot = static_cast<uint32_t>(std::clamp(static_cast<int>(v * 3.0f), 0, 2));
            if (slot == mCurrentSlot)
                return;
            // Both slot members have to change before the load, because LoadCurrentSlot works on
            // mWorkingSlot when no macro is given and its slot argument does not redirect it. No
            // defaults are requested: the tab only shows another part, and the stored mappings
            // must survive that.
            mCurrentSlot = slot;
            mWorkingSlot = slot;
            if (mPresets != nullptr && !IsPresetLoading())
                LoadCurrentSlot(kWriteMapping, false, false, false, static_cast<int32_t>(slot));
            if (!HasPresetBrowser())
                throw std::runtime_error(kNoBrowser);
            if (mPresets != nullptr)
                mPresets->ShowBrowserPart(static_cast<int>(slot));
            if (mPanel != nullptr)
                mPanel->Refresh();
            // An assignment begun on the old part is ended, since its sources and selectors belong
            // to the slot just left.
            SetMappingMode(false);
            if (mPartListener != nullptr)
                mPartListener->OnControlledPartChanged();
            return;
        }
        // The three slot buttons have consecutive ids, so the distance from the first is the
        // button's index, 0 to 2. Only float values are taken, because 1 and 0 are read below as
        // press and release.
        if (const auto first = Reserved(kControllerTabSelect1);
            first && id >= *first && id < *first + 3 && tab && value.IsFloat())
        {
            const uint32_t button = id - *first;
            bool rewrite = true;
            if (mMappingInProgress)
                CLOG("gui", LogLevel::Notice, "Cannot process hw event to select slot : mapping in progress");
            else if (v == 1.0f)
            {
                // A press only records the hold and opens split point mode. The part changes on
                // release, when it is known whether the button served as a modifier in between.
                mCurrent[button].mButtonHeld = true;
                SetSplitPointMode(true);
                if (mCurrent[1].mButtonHeld && mCurrent[2].mButtonHeld)
                    mTwoButtonsHeld = true;
            }
            else if (v == 0.0f)
            {
                // A release without a recorded press is ignored, for example when the press came
                // while a mapping was in progress and was refused above. Otherwise the release
                // alone would switch the part.
                if (!mCurrent[button].mButtonHeld)
                    rewrite = false;
                else
                {
                    mCurrent[button].mButtonHeld = false;
                    SetSplitPointMode(false);
                    // A button used as a modifier during its hold does not also switch parts.
                    if (!mTwoButtonsHeld && !mHoldUsed)
                        ProcessHwSlotSelection(mCurrentSlot, button);
                    else if (!mCurrent[0].mButtonHeld && !mCurrent[1].mButtonHeld && !mCurrent[2].mButtonHeld)
                        mTwoButtonsHeld = false;
                    mHeldList.clear();
                    // The modifier mark lasts until the last button is up, so each button of a
                    // combined hold is kept from switching parts.
                    if (!mCurrent[0].mButtonHeld && !mCurrent[1].mButtonHeld && !mCurrent[2].mButtonHeld)
                        mHoldUsed = false;
                }
            }
            // The tab parameter is written back with its present value, also after a refused
            // press. Only a release that had no recorded press skips this.
            if (rewrite)
                Write(kWriteMapping, *tab, Value(*tab));
            return;
        }
        // The manager's own writes come back here too: they only update the tables below.
        const bool replaying = mParams.IsReplayingUndo();
        // A value moves its mappings only when the manager is not writing itself, when it is a
        // float, and when the edit path moves mappings or an undo is being replayed. Without the
        // mOwnWrites test, a value passed on to a mapped parameter would come back here and be
        // passed on again.
        if (mOwnWrites == 0 && value.IsFloat() && (EditPathOf(source).mMovesMappings || replaying))
            OnSourceValueChanged(source, id, v);
        // If the changed id is itself a mapping parameter, mMappingIndex leads to its family and
        // position, and the cached target is read again. Undo and other outside changes to a
        // mapping thereby reach mTargets, which DropCycles and the audio view rely on. The
        // position is checked because the index and the target list are separate containers.
        for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        {
            SlotMapping& tables = mCurrent[slot];
            const auto it = tables.mMappingIndex.find(id);
            if (it == tables.mMappingIndex.end())
                continue;
            const auto family = tables.mFamilies.find(it->second.mFamily);
            if (family != tables.mFamilies.end() && it->second.mPosition < family->second.mTargets.size())
            {
                family->second.mTargets[it->second.mPosition] = GetMappedTarget(id, family->second.mDestSlot);
                MarkAudioViewDirty();
            }
        }
    });
}

// Switches the browser to the part of the released button and, if the browser agrees, moves the
// tab parameter to match. A refused selection leaves the tab as it was.
void ParamMappingMgr::ProcessHwSlotSelection(uint32_t currentSlot, uint32_t index)
{
    const auto tab = Reserved(kMapControllerTab);
    if (!tab)
        return;
    // While this flag is up, SelectSlot does not write the tab or move the browser, so a selection
    // that runs during SelectBrowserPart cannot compete with the one being made here.
    mHwSelectionBusy = true;
    struct Clear
    {
        bool& mFlag;
        ~Clear() { mFlag = false; }
    } clear {mHwSelectionBusy};
    if (!HasPresetBrowser())
        throw std::runtime_error(kNoBrowser);
    if (mPresets != nullptr && mPresets->SelectBrowserPart(static_cast<int>(currentSlot), static_cast<int>(index)))
    {
        // Lowered before the tab is written, so that whatever follows from the write sees no
        // hardware selection under way. The guard above still covers a refusal or an exception.
        mHwSelectionBusy = false;
        CLOG("gui", LogLevel::Info, "Process hw event to select slot - idx = ", index);
        // Indices 0, 1 and 2 become 0, 0.5 and 1. Reading them back as three times the value,
        // truncated and clamped to 2, gives the same indices.
        Write(kWriteMapping, *tab, static_cast<float>(index) * 0.5f);
    }
}

// Decides, from the preset and the stored data, whether a slot's hardware mappings and macros are
// replaced by defaults on load. It starts from one rule, that missing data gets defaults, and then
// takes defaults away or forces them. SelectSlot calls it once for each slot it loads.
ParamMappingMgr::SlotLoadFlags ParamMappingMgr::ComputeSlotLoadFlags(const JuceVelmoraLib::PresetData& preset,
                                                                     uint32_t part, uint32_t slot) const
{
    const JuceVelmoraLib::PresetDataId& id = preset.mId;
    SlotLoadFlags flags;
    flags.mHasMacroData = PresetHasMacroData(preset, slot);
    flags.mMacros = !flags.mHasMacroData;
    const bool hasMappings = PresetHasHardwareMappings(preset, slot);
    flags.mDefaults = !hasMappings;
    // The changed mark is kept per slot. A slot whose hardware mappings were altered keeps them
    // even when none is stored, because an empty layout may then be the wanted one.
    const auto changedId = mParams.GetReservedInternalParamId(kHardwareMappingChanged, static_cast<int>(slot));
    const bool changed = changedId && Value(*changedId) > 0.0f;
    if (changed)
        flags.mDefaults = false;
    const bool firstVersion = !id.mHostVersionFirst.empty();
    const bool plain = !(id.mIsFactory || id.mPlaylistPreset != 0 || firstVersion);
    // A preset without a name is one the preset manager could not read.
    const bool valid = !id.mName.empty();
    if (!valid)
    {
        // An unreadable preset gets hardware defaults unless the mappings were changed and the
        // preset is a factory one, belongs to a playlist or has a first host version. For a plain
        // preset the changed mark is therefore overridden.
        if (!(changed && !plain))
            flags.mDefaults = true;
        // Outside factory presets, an unreadable preset also asks for defaults at the odd hardware
        // positions below 8, which ApplyLoadDefaults evaluates.
        flags.mHardwareOdd = !id.mIsFactory;
    }
    if (id.mMode == JuceVelmoraLib::PresetDataId::eMode_Multi)
    {
        // Slot 0 of a multi converted from a single keeps its defaults.
        const bool converted = id.mRuntimeFlag2 || id.mRuntimeFlag3;
        // Loading one part of a multi must not disturb the others. With part 1, slot 2 loses both
        // kinds of defaults, slot 1 keeps its flags, and slot 0 loses them too unless the multi
        // was converted. Part 0 means the whole preset, so nothing is taken away.
        if (part != 0 && ((slot != 0 && part != slot) || (slot == 0 && !converted)))
        {
            flags.mDefaults = false;
            flags.mMacros = false;
        }
        return flags;
    }
    // A single gives up its macro defaults only when it has hardware mappings, has no macro data
    // and no first host version, and is not an unreadable factory preset outside a playlist. Slot
    // 0 always leaves here, since it never reports hardware mappings.
    if ((id.mIsFactory && !valid && id.mPlaylistPreset == 0) || !hasMappings || flags.mHasMacroData || firstVersion)
        return flags;
    flags.mMacros = false;
    return flags;
}

// Loads the mappings of the slots the current preset uses, then settles which slot is shown. Part
// 0 stands for the whole preset and 1 or 2 for a single part. The callback runs after each slot of
// the loop has been loaded, but not after the extra load that can follow.
void ParamMappingMgr::SelectSlot(uint32_t part, const std::function<void(uint32_t)>& loaded)
{
    if (!mSelectionEnabled)
        return;
    Guarded("SelectSlot", [&] {
        mSelectionRunning = true;
        // The flag is lowered by the destructor, so an exception during a load or from the missing
        // browser cannot leave the selection marked as running.
        struct Clear
        {
            bool& mFlag;
            ~Clear() { mFlag = false; }
        } clear {mSelectionRunning};
        const JuceVelmoraLib::PresetData* preset = mPresets != nullptr ? mPresets->FindCurrentPreset() : nullptr;
        // Kept because mCurrentSlot is overwritten below. The comparison with the tab's slot later
        // tells whether the shown slot really changed.
        const uint32_t previous = mCurrentSlot;
        std::vector<uint32_t> slots {0};
        bool generate = false;
        bool emptyPart = false;
        bool hadMacros = false;
        mCurrentSlot = 0;
        if (preset != nullptr)
        {
            const JuceVelmoraLib::PresetDataId& id = preset->mId;
            // The size test comes before the index, since a preset may have fewer children than
            // parts. A part without a child is not treated as empty.
            emptyPart = (part == 1 || part == 2) && part <= preset->mChildren.size() &&
                        preset->mChildren[part - 1].mInstrumentId == 0;
            const bool multi = id.mMode == JuceVelmoraLib::PresetDataId::eMode_Multi;
            const bool bothParts = multi && id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0;
            if (id.mInstrumentId != 1 && id.mInstrumentId != 60)
                generate = part != 0 && !emptyPart;
            else if (bothParts || part != 0)
            {
                // Slot 0 comes last on purpose of the final step, where the last slot of the list
                // becomes the current one if neither the tab nor macro generation calls for
                // another load.
                slots = {1, 2, 0};
                if ((part == 1 || part == 2) && emptyPart)
                {
                    // When the requested part is empty, only the opposite slot is loaded: part 1
                    // leads to slot 2 and part 2 to slot 1. No macro is generated for a part
                    // without an instrument.
                    mCurrentSlot = part == 1 ? 2 : 1;
                    slots = {mCurrentSlot};
                }
                else
                    generate = part != 0 && !emptyPart;
            }
            else
            {
                // The whole preset was asked for but not both parts are filled, so a single slot
                // is loaded: slot 1 if its part has an instrument, otherwise slot 2.
                mCurrentSlot = id.mInstrumentPart1 != 0 ? 1 : 2;
                slots = {mCurrentSlot};
            }
        }
        for (uint32_t slot : slots)
        {
            // Has to precede LoadCurrentSlot, which takes its tables from mWorkingSlot when it is
            // called without a macro.
            mWorkingSlot = slot;
            // Without a preset to look at, the stored mappings stand as they are.
            SlotLoadFlags flags;
            if (preset != nullptr)
                flags = ComputeSlotLoadFlags(*preset, part, slot);
            hadMacros = hadMacros || flags.mHasMacroData;
            LoadCurrentSlot(kSlotSelection, flags.mDefaults, flags.mMacros, flags.mHardwareOdd,
                            static_cast<int32_t>(slot));
            if (loaded)
                loaded(slot);
        }
        // Runs after the loop because it needs the slots' mappings in place. It is skipped for
        // part 0 and for an empty part.
        if (generate)
            GenerateMacro(static_cast<int32_t>(part));
        const auto tab = Reserved(kMapControllerTab);
        bool changed = false;
        if (tab && preset != nullptr && !preset->mId.mName.empty())
        {
            // A readable preset lets the tab parameter decide the shown slot. For an unnamed one
            // the tab is not consulted, and the slot chosen above stands.
            mCurrentSlot = static_cast<uint32_t>(std::clamp(static_cast<int>(Value(*tab) * 3.0f), 0, 2));
            changed = mCurrentSlot != previous;
        }
        mWorkingSlot = mCurrentSlot;
        // With several slots loaded and either the shown slot changed or a macro generated, the
        // shown slot is loaded once more without defaults, so the mappings just written are read
        // and not replaced. Otherwise the last slot of the list becomes current, except for an
        // empty part, which keeps the choice made above.
        if (slots.size() >= 2 && (changed || generate))
            LoadCurrentSlot(kSlotSelection, false, false, false, 0);
        else if (!emptyPart)
            mCurrentSlot = mWorkingSlot = slots.back();
        if (tab && !mHwSelectionBusy)
        {
            // Slots 0, 1 and 2 are written as 0, a third and two thirds, which the tab branch
            // reads back as the same slots. The companion source keeps ParamChangedNotification
            // from treating this as a tab change by the user. Nothing is written while a hardware
            // selection is busy, as that one sets the tab itself.
            Write(kWriteCompanion, *tab, static_cast<float>(mCurrentSlot) * 0.33333334f);
            if (!HasPresetBrowser())
                throw std::runtime_error(kNoBrowser);
            if (mPresets != nullptr)
                mPresets->ShowBrowserPart(static_cast<int>(mCurrentSlot));
        }
        mMacroDataChanged = hadMacros;
        if (mPanel != nullptr)
            mPanel->UpdateMacroKnobsEnabled();
    });
}

// ---- loading and clearing ----

ParamId ParamMappingMgr::RepairStoredTarget(ParamId target, int32_t destSlot, uint32_t slot, int32_t slotArgument) const
{
    const JuceVelmoraLib::PresetData* preset = mPresets != nullptr ? mPresets->FindCurrentPreset() : nullptr;
    // A multi converted from the current single already holds ids of today's scheme.
    if (preset == nullptr || target == kNoParamId || slotArgument != 0 ||
        preset->mId.mMode != JuceVelmoraLib::PresetDataId::eMode_Multi || preset->mId.mRuntimeFlag2)
        return target;
    // Versions compare number by number; a missing text is older than any.
    const std::string& text = preset->mId.mHostVersionLast;
    const VersionNumbers last = text.empty() ? VersionNumbers {} : ParseVersion(text);
    auto older = [&](const VersionNumbers& version) { return text.empty() || last < version; };
    const int32_t parts[2] = {preset->mId.mInstrumentPart1, preset->mId.mInstrumentPart2};
    // The internal marker bit is taken off first, because the arithmetic below works on the bare
    // number; it is put back afterwards.
    const uint32_t plain = target & ~kInternalParamBit;
    // Older presets packed the slots 60000 ids apart, and ids are now 1000000 apart. For 125000
    // the quotient is 2, so 1880000 is added and the result is 2005000, the same index 5000 in
    // slot 2. Ids from 180000 up lie beyond three such blocks and are left alone. This has to come
    // before the slot and index are taken from the target below.
    if (destSlot == 0 && older({5, 2, 0}) && plain < 180000)
        target = (plain + (plain / 60000) * 940000) | (target & kInternalParamBit);
    if (slot != 0)
        return target;
    const uint32_t targetSlot = GetParamSlot(target);
    const uint32_t index = GetParamIndex(target);
    if (targetSlot == 1 || targetSlot == 2)
    {
        const int32_t part = parts[targetSlot - 1];
        // Looks up the first macro by name in the part's instrument and adds the offset. If the
        // name is not found, the target is returned as it was, so a failed lookup does not lose
        // the mapping.
        auto macroOne = [&](uint32_t offset) {
            const auto first = ResolveName(part, targetSlot, "__Macro1");
            return first ? *first + offset : target;
        };
        // Indices 1180 to 1183 become the four macros of the same part, so 1182 turns into the id
        // two after that of "__Macro1". The second case below does the same for internal ids 142
        // to 145 and a fixed list of instruments.
        if (older({5, 2, 0}) && part == 22 && !IsInternalParam(target) && index >= 1180 && index <= 1183)
            return macroOne(index - 1180);
        constexpr int32_t kRenumbered[] = {71, 77, 78, 82, 84, 86, 96, 101};
        if (older({5, 8, 5}) &&
            std::find(std::begin(kRenumbered), std::end(kRenumbered), part) != std::end(kRenumbered) &&
            IsInternalParam(target) && index >= 142 && index <= 145)
            return macroOne(index - 142);
    }
    return target;
}

// Writes one x and y pair, or logs and returns false if either list is too short for the point.
// Callers that write a series use the result to stop at the first point that does not fit.
bool ParamMappingMgr::WriteEnvelopePoint(const MappingFamily& family, const std::string& familyName, size_t position,
                                         uint32_t point, float x, float y)
{
    const MappingEnvelope& envelope = family.mEnvelopes[position];
    if (point >= envelope.mXCount || point >= envelope.mYCount)
    {
        CLOG("parameters", LogLevel::Error, "Envelope point ", point, " of ", familyName, " position ", position,
             " is beyond the envelope's ", std::min(envelope.mXCount, envelope.mYCount), " points; not written");
        return false;
    }
    Write(kWriteCompanion, envelope.mX[point], x);
    Write(kWriteCompanion, envelope.mY[point], y);
    return true;
}

// Sets the companion parameters of a newly mapped macro position: total value, envelope, minimum
// and maximum. All formulas are evaluated against the target's value read at the start, so the
// writes made here do not influence each other. UpdateMappingRange comes last because it needs the
// finished bounds.
void ParamMappingMgr::PrepareDestination(MappingFamily& family, size_t position, int32_t macro, ParamId target,
                                         const MappingRange& range)
{
    const float current = Value(target);
    // Companion lists may be shorter than the family. A missing entry gives kNoParamId in place of
    // a read past the end.
    auto at = [&](const std::vector<ParamId>& list) { return position < list.size() ? list[position] : kNoParamId; };
    Write(kWriteCompanion, at(family.mTotalValues), current);
    const std::string name = MacroFamilyName(static_cast<size_t>(macro));
    if (position < family.mEnvelopes.size())
    {
        const MappingEnvelope& envelope = family.mEnvelopes[position];
        const uint32_t n = std::min(envelope.mXCount, envelope.mYCount);
        if (envelope.mPointCount != kNoParamId && n > 0)
        {
            // The count parameter holds the number of points less one, divided by the capacity n.
            // Two points are therefore 1/n, the straight line written next from x 0 to x 1.
            Write(kWriteCompanion, envelope.mPointCount, 1.0f / static_cast<float>(n));
            WriteEnvelopePoint(family, name, position, 0, 0.0f, EvaluateFormula(range.mEnvYMin, 0.0f, current));
            WriteEnvelopePoint(family, name, position, 1, 1.0f, EvaluateFormula(range.mEnvYMax, 1.0f, current));
            if (!range.mEnvYMid.empty())
                InsertEnvelopePoint(envelope, EvaluateFormula(range.mEnvXMid, 0.5f, current),
                                    EvaluateFormula(range.mEnvYMid, 0.5f, current));
            else if (!range.mSteps.empty())
            {
                std::vector<std::string> steps = range.mSteps;
                // The last level is repeated so that it has an end point. Three steps a, b, c give
                // four points at x 0, 1/3, 2/3 and 1 with the levels a, b, c, c.
                steps.push_back(steps.back());
                const size_t k = range.mSteps.size();
                for (size_t point = 0; point <= k; ++point)
                    if (!WriteEnvelopePoint(family, name, position, static_cast<uint32_t>(point),
                                            static_cast<float>(point) / static_cast<float>(k),
                                            EvaluateFormula(steps[point], 0.0f, current)))
                        break;
                // k steps need k + 1 points, hence k/n in this scale: 4 steps in an envelope of 32
                // points give 0.125. The limit n - 1 stands for a completely used envelope when
                // there are more steps than room.
                Write(kWriteCompanion, envelope.mPointCount,
                      static_cast<float>(std::min<size_t>(k, n - 1)) / static_cast<float>(n));
            }
        }
    }
    const float lo = EvaluateFormula(range.mMin, 0.0f, current);
    const float hi = EvaluateFormula(range.mMax, 1.0f, current);
    // The range is widened so that the target's present value lies inside it and mapping does not
    // make it jump. With bounds 0.2 and 0.6 and a value of 0.8, the maximum becomes 0.8. An
    // inverted range widens the other way: 0.8 down to 0.2 with a value of 0.9 gives 0.9 down to
    // 0.2.
    if (lo < hi)
    {
        Write(kWriteCompanion, at(family.mMinimums), std::min(lo, current));
        Write(kWriteCompanion, at(family.mMaximums), std::max(hi, current));
    }
    else
    {
        Write(kWriteCompanion, at(family.mMinimums), std::max(lo, current));
        Write(kWriteCompanion, at(family.mMaximums), std::min(hi, current));
    }
    UpdateMappingRange(kWriteMapping, macro, position);
}

// Replaces one macro position with the instrument's default. A default with a resolvable name is
// mapped, a name that cannot be resolved leaves the stored mapping in place, and no name at all
// unmaps the position. Position 0 also carries the macro's own name, and its value if unmapped, so
// these are written once per macro.
void ParamMappingMgr::ApplyMacroDefaults(MappingFamily& family, const MappingEntry& entry, size_t position,
                                         int32_t destSlot, ParamId& target, std::vector<Pending>& pending)
{
    const int32_t macro = entry.mIndex;
    const int32_t instrument = Working().mInstrument;
    const DefaultMacro* defaults = nullptr;
    // An instrument outside the catalogue has no default macros: its positions are unmapped, not defaulted from
    // another instrument's list, and the load goes on.
    if (macro >= 0 && HasMappingLists(instrument))
    {
        const auto& list = mDefaultMacros[static_cast<size_t>(instrument)];
        if (static_cast<size_t>(macro) < list.size())
            defaults = &list[static_cast<size_t>(macro)];
    }
    std::string name;
    MappingRange range;
    // Families can have more positions than the default macro has destinations. The surplus
    // positions keep an empty name and are unmapped below.
    if (defaults != nullptr && position < defaults->mDestinations.size())
    {
        const ResolvedDestination resolved = ResolveMappingDestination(
            defaults->mDestinations[position], mWorkingSlot,
            [&](const std::string& n) { return ResolveName(instrument, mWorkingSlot, n); }, mParams);
        name = resolved.mName;
        range = resolved.mRange;
    }
    const ParamId mappingParam = family.mMappingParams[position];
    if (!name.empty())
    {
        if (const auto resolved = ResolveName(instrument, mWorkingSlot, name))
        {
            // Any other macro position holding this target is released before the new mapping is
            // set, so that two macros do not drive one parameter.
            UnassignSharedMacroTarget(*resolved, macro, position, pending);
            target = *resolved;
            SetMapping(mappingParam, destSlot, target, &family, position);
        }
        else
            CLOG("parameters", LogLevel::Error, "ParamMappingMgr: Can't find parameter '", name, "' in slot ",
                 mWorkingSlot);
    }
    else
    {
        SetMapping(mappingParam, kAnySlot, kNoParamId, &family, position);
        if (position == 0 && static_cast<size_t>(macro) < Working().mMacros.size())
            Write(kWriteCompanion, Working().mMacros[static_cast<size_t>(macro)], 0.0f);
    }
    if (position == 0 && static_cast<size_t>(macro) < Working().mMacroNames.size())
    {
        const ParamId nameParam = Working().mMacroNames[static_cast<size_t>(macro)];
        std::string text = defaults != nullptr ? defaults->mName : std::string();
        // A record naming a display parameter takes that parameter's current text.
        if (defaults != nullptr && !defaults->mDisplayParamName.empty())
            if (const auto shown = ResolveName(instrument, mWorkingSlot, defaults->mDisplayParamName))
                if (const auto current = ParamText(*shown))
                    text = *current;
        if (nameParam != kNoParamId)
            WriteData(kWriteMapping, nameParam, text.data(), text.size());
    }
    // Without a default the stored target is still prepared; the pending pass then resets its companions.
    if (target != kNoParamId)
    {
        PrepareDestination(family, position, macro, target, range);
        // The preset record keeps the macro's value as the destination now reads it.
        const ParamId owner = position < family.mSources.size() ? family.mSources[position] : kNoParamId;
        StorePresetValue(owner, Value(owner));
    }
}

// The number of macros is taken from the item count of the macro selector parameter. Without that
// parameter it is 0, and UnassignSharedMacroTarget then has nothing to visit.
size_t ParamMappingMgr::EditedMacroCount()
{
    if (const auto edited = Reserved(kMacroEdited))
        if (const ParamInterface* parameter = Param(*edited))
            return parameter->GetItemCount();
    return 0;
}

// Searches the macro families of all slots for positions that hold the target and releases them.
// The position about to receive it is passed over, otherwise a reload of the same default would
// first tear down its own mapping.
void ParamMappingMgr::UnassignSharedMacroTarget(ParamId target, int32_t keepMacro, size_t keepPosition,
                                                std::vector<Pending>& pending)
{
    const size_t macros = EditedMacroCount();
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        for (size_t macro = 0; macro < macros; ++macro)
        {
            // An absent family has no mapping to remove.
            const auto found = mCurrent[slot].mFamilies.find(MacroFamilyName(macro));
            if (found == mCurrent[slot].mFamilies.end())
                continue;
            MappingFamily& other = found->second;
            for (size_t i = 0; i < other.mMappingParams.size(); ++i)
            {
                if (static_cast<int32_t>(macro) == keepMacro && i == keepPosition)
                    continue;
                if (GetMappedTarget(other.mMappingParams[i], static_cast<int32_t>(slot)) != target)
                    continue;
                CLOG("macro", LogLevel::Error,
                     "Safety handling of parameters shared between multiple macros - should never happen");
                const ParamId source = i < other.mSources.size() ? other.mSources[i] : kNoParamId;
                AssignMacroDestination(source, kNoParamId, static_cast<int64_t>(i));
                // A source the assignment does not know (outside the slots' sources) is only unmapped.
                if (GetMappedTarget(other.mMappingParams[i], static_cast<int32_t>(slot)) == target)
                    SetMapping(other.mMappingParams[i], kAnySlot, kNoParamId, &other, i);
                // Its other positions keep theirs.
                for (Pending& entry : pending)
                    if (source != kNoParamId && entry.mSource == source && entry.mTarget == target)
                        entry.mTarget = kNoParamId;
            }
        }
}

// Releases each mapping whose target leads back to its own source. All slots are examined, since a
// source in one slot can drive a target in another. The lists are bounded by both sizes, as
// targets and sources are separate vectors.
void ParamMappingMgr::DropCycles(uint32_t slot)
{
    (void)slot;
    for (uint32_t s = 0; s < kControllerSlotCount; ++s)
        for (auto& [name, family] : mCurrent[s].mFamilies)
            for (size_t i = 0; i < family.mTargets.size() && i < family.mSources.size(); ++i)
            {
                const ParamId source = family.mSources[i];
                const ParamId target = family.mTargets[i];
                if (source == kNoParamId || target == kNoParamId || !DrivesSource(target, source))
                    continue;
                CLOG("parameters", LogLevel::Error, "Mapping cycle: ", source, " drives ", target,
                     ", which drives it back; the mapping of ", source, " onto ", target, " is dropped");
                // Once one mapping of a loop is released, later checks see the shortened chain, so
                // the remaining mappings of that loop can stay.
                SetMapping(family.mMappingParams[i], kAnySlot, kNoParamId, &family, i);
            }
}

// After a slot selection, the base value of each mapped macro target is set to the mapping's
// minimum, and untouched amounts are fitted to the range. Positions without a target or without
// the companion parameters are passed over.
void ParamMappingMgr::ResetMacroBasesFromMinimums()
{
    auto at = [](const std::vector<ParamId>& list, size_t i) { return i < list.size() ? list[i] : kNoParamId; };
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        const SlotMapping& tables = mCurrent[slot];
        for (size_t macro = 0; macro < tables.mMacros.size(); ++macro)
        {
            const MappingFamily* family = FindMacroFamily(tables, macro);
            if (family == nullptr)
                continue;
            // Targets are made absolute as the load reads them: a family whose destinations lie in any slot
            // stores absolute ids, one of the current slot ids within the table's slot.
            const MappingEntry* entry = FindEntry(MacroFamilyName(static_cast<size_t>(macro)));
            const int32_t dest = entry == nullptr || entry->mDestSlot == kCurrentSlot ? static_cast<int32_t>(slot)
                                                                                      : entry->mDestSlot;
            for (size_t l = 0; l < family->mMappingParams.size(); ++l)
            {
                // Slot 0 reads its ids as absolute. The other slots use the family's destination
                // slot, so that an id stored relative to a slot is resolved to the right
                // parameter.
                const ParamId target = GetMappedTarget(family->mMappingParams[l], slot == 0 ? kAnySlot : dest);
                if (target == kNoParamId)
                    continue;
                const ParamId minimum = at(family->mMinimums, l);
                const ParamId maximum = at(family->mMaximums, l);
                if (at(family->mBaseValues, l) != kNoParamId && minimum != kNoParamId)
                    SetBaseValue(target, Value(minimum));
                const ParamId amount = at(family->mAmounts, l);
                if (amount == kNoParamId || minimum == kNoParamId || maximum == kNoParamId)
                    continue;
                // Amounts left at the two factory values follow the range instead.
                const float value = Value(amount);
                // Half of one plus the signed width of the range: a minimum of 0.2 and a maximum
                // of 0.8 give 0.8, a full range gives 1, equal bounds give 0.5 and a fully
                // inverted range gives 0. Other amounts count as set by hand and are kept.
                if (value == 0.5f || value == 1.0f)
                    Write(kWriteCompanion, amount, (Value(maximum) + 1.0f - Value(minimum)) * 0.5f);
            }
        }
    }
}

// Reads the mappings of the working slot into its tables and applies them. The slot argument
// selects the tables only when a single macro is loaded; in a full load it serves the log text and
// the decision in RepairStoredTarget, and the caller must have set mWorkingSlot.
void ParamMappingMgr::LoadCurrentSlot(int32_t source, bool defaults, bool macroDefaults, bool hardwareOdd, int32_t slot,
                                      std::optional<int32_t> macro)
{
    Guarded("LoadCurrentSlot", [&] {
        Velmora::CTiming timing("LoadCurrentSlot " + std::to_string(slot) + " Mappings (" +
                                    std::to_string(defaults ? 1 : 0) + ") and macros (" +
                                    std::to_string(macroDefaults ? 1 : 0) + ")",
                                LogLevel::Info, "timing");
        const uint32_t savedWorking = mWorkingSlot;
        if (macro && slot >= 0 && slot < static_cast<int32_t>(kControllerSlotCount))
            mWorkingSlot = static_cast<uint32_t>(slot);
        // Only a load for a single macro moves mWorkingSlot, so only then is it put back. This
        // also holds when the range check below returns early or a step throws.
        struct Restore
        {
            uint32_t& mSlot;
            uint32_t mValue;
            bool mActive;
            ~Restore()
            {
                if (mActive)
                    mSlot = mValue;
            }
        } restore {mWorkingSlot, savedWorking, macro.has_value()};
        if (mWorkingSlot >= kControllerSlotCount)
            return;
        const SlotLoad load {defaults, macroDefaults, hardwareOdd, slot, macro, mWorkingSlot};
        SlotMapping& tables = mCurrent[load.mSlot];
        if ((macroDefaults || macro) && !HasMappingLists(tables.mInstrument))
            CLOG("macro", LogLevel::Warning, "Instrument ", tables.mInstrument, " of slot ", load.mSlot,
                 " is not in the catalogue: its macros get no defaults");
        ClearWidgetTexts(tables);
        // Collects what the families ask for, to be applied after all of them are read. Values
        // pushed during the reading could pass through mappings that are still those of the
        // previous state.
        std::vector<Pending> pending;
        for (auto& [familyName, family] : tables.mFamilies)
            LoadFamily(load, familyName, family, pending);

        // A loop can run through several families, so it can only be judged when all of them are
        // loaded, and it is removed before values are sent along the mappings.
        DropCycles(load.mSlot);
        // Base values are taken from the minimums only on a slot selection. A mere change of tab
        // must not reset them. It precedes ApplyLoadedTargets, which starts shared macro targets
        // from their base value.
        if (source == kSlotSelection)
            ResetMacroBasesFromMinimums();
        RefreshLoadedLabels(tables, ApplyLoadedTargets(source, pending));
        RefreshMappingIndicators();
        MarkAudioViewDirty();
    });
}

// Goes through one family's positions: read the stored target, replace it by a default if the load
// asks for it, then listen to the result and queue it. A family without an entry or without a page
// for the current instrument or slot is logged and left out, and the load continues with the next
// one.
void ParamMappingMgr::LoadFamily(const SlotLoad& load, const std::string& familyName, MappingFamily& family,
                                 std::vector<Pending>& pending)
{
    const uint32_t s = load.mSlot;
    const MappingEntry* entry = FindEntry(familyName);
    if (entry == nullptr)
    {
        CLOG("parameters", LogLevel::Notice, "Can't find mapping family ", familyName);
        return;
    }
    // A family tied to the current slot takes the slot being loaded; any other brings its own
    // fixed destination, which may also be kAnySlot. The instrument below is 0 when that
    // destination is not one of the controller slots.
    const int32_t d = entry->mDestSlot == kCurrentSlot ? static_cast<int32_t>(s) : entry->mDestSlot;
    const uint32_t page = GetCurrentMappingPage(entry->mKind);
    if (page >= entry->mPages.size())
    {
        // Per-instrument pages are indexed by instrument identifier.
        std::string where;
        if (entry->mKind == MappingEntry::PerInstrument)
        {
            const std::string name = JuceVelmoraLib::InstrumentCatalog::GetName(page);
            where = " in instrument " + (name.empty() ? std::to_string(page) : name);
        }
        else if (entry->mKind == MappingEntry::PerSlot)
            where = " in slot " + std::to_string(page);
        CLOG("parameters", LogLevel::Error, "No mapping for param ", familyName, where);
        return;
    }
    const int32_t instrument = d >= 0 && d < static_cast<int32_t>(kControllerSlotCount)
                                   ? mCurrent[static_cast<size_t>(d)].mInstrument
                                   : 0;
    const MappingPage& destinations = entry->mPages[page];
    uint64_t run = 0;
    for (size_t i = 0; i < family.mMappingParams.size(); ++i)
    {
        const ParamId owner = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
        // Counts the position within a run of equal sources, which is how a macro's several
        // destinations are told apart. Sources A, A, B give 0, 1, 0. It is computed before the
        // check for a missing parameter, so a gap does not shift the numbers of the later
        // destinations.
        run = (owner == kNoParamId || i == 0 || family.mSources[i - 1] != owner) ? 0 : run + 1;
        const ParamInterface* parameter = Param(family.mMappingParams[i]);
        if (parameter == nullptr)
            continue;
        ParamId target = ReadStoredTarget(familyName, family, i, *parameter, d, load);
        // False means that the position is finished: it is neither listened to nor queued, and its
        // label is not touched by the second pass.
        if (!ApplyLoadDefaults(load, familyName, family, *entry, destinations, instrument, i, d, target, pending))
            continue;
        if (ListenToLoadedTarget(family, i, d, target))
            pending.push_back({owner, target, run});
    }
}

// Turns the stored number into an absolute target id. Data of the wrong length and ids that cannot
// be made absolute are logged and unmapped, so that the same error does not return on the next
// load. The value -1 is an ordinary unmapped position and only updates the cached target.
ParamId ParamMappingMgr::ReadStoredTarget(const std::string& familyName, MappingFamily& family, size_t i,
                                          const ParamInterface& parameter, int32_t d, const SlotLoad& load)
{
    const ParamId mappingParam = family.mMappingParams[i];
    const uint32_t s = load.mSlot;
    ParamId target = kNoParamId;
    const auto stored = ReadMappingValue(parameter.GetValue());
    if (!stored)
    {
        CLOG("parameters", LogLevel::Error, "Mapping parameter ", parameter.GetName(), " holds ",
             parameter.GetValue().GetLength(), " bytes instead of 4; unmapped");
        SetMapping(mappingParam, kAnySlot, kNoParamId, &family, i);
    }
    else if (*stored == -1)
        family.mTargets[i] = kNoParamId;
    else
    {
        // Ids of a family with a fixed slot are stored relative to it, so a stored 5 with
        // destination slot 2 means 5 plus two strides. Families that may point anywhere store
        // absolute ids and need no offset.
        const int64_t offset = d == kAnySlot ? 0 : static_cast<int64_t>(std::max(0, d)) * kParamSlotStride;
        const auto absolute = AbsoluteMappedId(*stored, offset);
        if (!absolute)
        {
            const auto shown = static_cast<uint32_t>(static_cast<int64_t>(*stored) + offset);
            CLOG("common", LogLevel::Error, "Incorrect mapped id ", shown, " on slot ", s, " mapping_family ",
                 familyName, " idx ", i);
            SetMapping(mappingParam, d, kNoParamId, &family, i);
        }
        else
        {
            target = *absolute;
            const ParamId repaired = RepairStoredTarget(target, d, s, load.mSlotArgument);
            // A repaired id is written back to the mapping parameter, so later readers of the
            // stored value find the present numbering too.
            if (repaired != target)
            {
                target = repaired;
                SetMapping(mappingParam, d, target, &family, i);
            }
            family.mTargets[i] = target;
        }
    }
    return target;
}

// Applies the defaults that suit the family: hardware positions by controller layout, plain
// positions by instrument page, and the rest as macros. The target is passed by reference and
// changed to the default, so the caller goes on with the new id.
bool ParamMappingMgr::ApplyLoadDefaults(const SlotLoad& load, const std::string& familyName, MappingFamily& family,
                                        const MappingEntry& entry, const MappingPage& destinations, int32_t instrument,
                                        size_t i, int32_t d, ParamId& target, std::vector<Pending>& pending)
{
    const ParamId mappingParam = family.mMappingParams[i];
    const ParamId owner = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
    const bool special = familyName == kHardwareFamilyName || familyName == kPlainFamilyName;
    // Defaults are taken for the whole slot, or with the odd flag alone just for positions 1, 3, 5
    // and 7.
    const bool hold = load.mDefaults || (load.mHardwareOdd && (i % 2) == 1 && i < 8);
    if (familyName == kHardwareFamilyName && !load.mMacro)
    {
        if (hold && i < destinations.size())
        {
            // The selected controller's layout names its own default; the last matching layout wins.
            std::string name = destinations[i].mName;
            const std::string controller = SelectedControllerName();
            for (const ControllerLayout& layout : destinations[i].mLayouts)
                if (!controller.empty() && layout.mName == controller)
                    name = layout.mParam;
            if (const auto resolved = ResolveName(instrument, static_cast<uint32_t>(std::max(0, d)), name))
            {
                target = *resolved;
                SetMapping(mappingParam, d, target, &family, i);
                // The preset record of the control is set to the value its new target has now, so
                // control and target start from the same position.
                StorePresetValue(owner, Value(target));
            }
            else if (!name.empty() && name != "-")
                CLOG("parameters", LogLevel::Error, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", d);
        }
        else if (!hold && target != kNoParamId)
            SetMapping(mappingParam, d, target, &family, i);
    }
    else if (familyName == kPlainFamilyName && !load.mMacro)
    {
        if (hold)
        {
            target = kNoParamId;
            if (!entry.mDefaultMapping || i >= destinations.size())
            {
                // No default: the source's selectors say so and the mapping stays as stored.
                if (owner != kNoParamId && GetParamSlot(owner) < kControllerSlotCount)
                {
                    SlotMapping& owning = mCurrent[GetParamSlot(owner)];
                    // Loops over a copy of the list, so a selector that is added or removed during
                    // these calls does not invalidate the iteration.
                    if (const auto widgets = owning.mWidgets.find(owner); widgets != owning.mWidgets.end())
                        for (IParamSelectorWidget* widget : std::vector<IParamSelectorWidget*>(widgets->second))
                            widget->SetSelectorText("-");
                }
                return false;
            }
            const ResolvedDestination resolved = ResolveMappingDestination(
                destinations[i], static_cast<uint32_t>(std::max(0, d)),
                [&](const std::string& n) { return ResolveName(instrument, static_cast<uint32_t>(std::max(0, d)), n); },
                mParams);
            if (const auto id = ResolveName(instrument, static_cast<uint32_t>(std::max(0, d)), resolved.mName))
                target = *id;
            else if (!resolved.mName.empty() && resolved.mName != "-")
                CLOG("parameters", LogLevel::Error, "ParamMappingMgr: Can't find parameter '", resolved.mName,
                     "' in slot ", d);
            // An unresolved default unmaps too: left as stored, the mapping would drive its old target unlistened
            // while its selector reads undefined.
            SetMapping(mappingParam, d, target, &family, i);
        }
        else if (target != kNoParamId)
        {
            const ParamDescriptor* descriptor = Descriptor(target);
            const bool known = descriptor != nullptr && std::any_of(destinations.begin(), destinations.end(),
                                                                    [&](const MappingDestination& destination) {
                                                                        return destination.mName == descriptor->mName;
                                                                    });
            // A stored target that is not among the page's destinations is remembered by name as a
            // custom one. Targets without a descriptor have no name to record.
            if (descriptor != nullptr && !known)
                family.mCustomTargets.insert(descriptor->mName);
        }
    }
    else if (!special || load.mMacro)
    {
        // A load for a single macro reaches this point with the hardware and plain families too,
        // because both branches above exclude it. The index comparison then picks out the family
        // of the requested macro, and the other positions keep their stored targets.
        if (load.mMacroDefaults || (load.mMacro && *load.mMacro == entry.mIndex))
            ApplyMacroDefaults(family, entry, i, d, target, pending);
    }
    return true;
}

// Gives the text a parameter shows: its data as text, or the name of the selected list item. Other
// parameters and indices outside the item list give no text, and the caller keeps its own.
std::optional<std::string> ParamMappingMgr::ParamText(ParamId id) const
{
    const ParamInterface* parameter = Param(id);
    if (parameter == nullptr)
        return std::nullopt;
    if (parameter->GetValue().IsData())
        return DataText(parameter->GetValue());
    const ParamDescriptor* descriptor = Descriptor(id);
    if (descriptor == nullptr || !parameter->IsList())
        return std::nullopt;
    const auto& texts = descriptor->GetItemList().mTexts;
    const int index = DiscreteItemIndex(static_cast<int>(texts.size()), Value(id));
    if (index < 0 || static_cast<size_t>(index) >= texts.size())
        return std::nullopt;
    return texts[static_cast<size_t>(index)];
}

std::string ParamMappingMgr::SelectedControllerName() const
{
    const auto id = ReservedInternal(kMidiController);
    const ParamInterface* parameter = id ? Param(*id) : nullptr;
    // An empty name matches no controller layout, so hardware defaults then use the destination's
    // general name.
    if (parameter == nullptr || !parameter->IsList())
        return {};
    return ParamText(*id).value_or(std::string());
}

// Registers for changes of a loaded target. If the parameter does not exist or registration fails,
// the mapping is released and false keeps it out of the pending list, so one bad id does not end
// the load of the remaining positions.
bool ParamMappingMgr::ListenToLoadedTarget(MappingFamily& family, size_t i, int32_t d, ParamId target)
{
    // No target: nothing to listen to, but the pending pass still resets the companions and the label.
    if (target == kNoParamId)
        return true;
    const ParamId mappingParam = family.mMappingParams[i];
    if (Param(target) == nullptr)
    {
        CLOG("common", LogLevel::Error, "Mapped Param Id not found ", static_cast<uint32_t>(target));
        SetMapping(mappingParam, d, kNoParamId, &family, i);
        return false;
    }
    try
    {
        ListenToTarget(target);
    }
    catch (const std::exception&)
    {
        CLOG("common", LogLevel::Error, "Mapped Param Id not found ", static_cast<uint32_t>(target));
        SetMapping(mappingParam, d, kNoParamId, &family, i);
        return false;
    }
    return true;
}

// The second pass of a load: pushes each target's present value through its new mapping and
// updates the labels. Returns the sources whose labels were touched, so the caller can refresh
// their display names once each.
std::set<ParamId> ParamMappingMgr::ApplyLoadedTargets(int32_t source, const std::vector<Pending>& pending)
{
    std::set<ParamId> applied;
    std::set<ParamId> missing;
    std::set<ParamId> labelled;
    for (const Pending& entry : pending)
    {
        if (entry.mSource == kNoParamId)
            continue;
        ParamId mappingParam = kNoParamId;
        DestinationRecord record;
        DestinationLocation location;
        const bool found = GetDestinationRecord(entry.mSource, entry.mRun, mappingParam, record, location);
        // The mapping is looked up again because it may have been released after it was queued.
        // Amount and range left over from the old target would otherwise act on the next one
        // assigned here.
        if (found && record.mAmount != kNoParamId && GetMappedTarget(mappingParam, kAnySlot) == kNoParamId)
            ResetDestinationCompanions(record);
        if (entry.mTarget == kNoParamId)
        {
            labelled.insert(entry.mSource);
            UpdateMappingLabels(entry.mSource, kNoParamId, static_cast<int64_t>(entry.mRun));
            continue;
        }
        // A target that is gone by now gives no value and no label; the mapping lets go of it.
        if (missing.count(entry.mTarget) != 0 || (entry.mTarget != kNoParamId && Param(entry.mTarget) == nullptr))
        {
            if (missing.insert(entry.mTarget).second)
                CLOG("common", LogLevel::Error, "Mapped Param Id not found ", static_cast<uint32_t>(entry.mTarget));
            if (found)
                SetMapping(mappingParam, kAnySlot, kNoParamId, location.mFamily, location.mPosition);
            continue;
        }
        labelled.insert(entry.mSource);
        // A target several sources share takes its value once; every source still gets its label.
        if (!applied.insert(entry.mTarget).second)
        {
            UpdateMappingLabels(entry.mSource, entry.mTarget, static_cast<int64_t>(entry.mRun));
            continue;
        }
        const float current = Value(entry.mTarget);
        if (found && record.mMinimum != kNoParamId && record.mMaximum != kNoParamId)
        {
            const float lo = Value(record.mMinimum);
            const float hi = Value(record.mMaximum);
            // Bounds within 0 to 1 form a usable range, and the target's value is sent through it
            // as an ordinary change. Bounds outside it, or not a number, fail the comparison, and
            // the minimum is applied as base value directly.
            if (lo >= 0.0f && lo <= 1.0f && hi >= 0.0f && hi <= 1.0f)
                OnSourceValueChanged(source, entry.mTarget, current);
            else
                ApplyBaseValue(source, entry.mTarget, lo);
        }
        else if (MappingCount(entry.mTarget) < 2)
            OnSourceValueChanged(source, entry.mTarget, current);
        else
        {
            // A macro target: the record's source and the sources that drive it start from its base value.
            if (found && record.mSource != kNoParamId)
            {
                // The existing base value is preferred, and the current value is used only if
                // there is none yet. The source and its drivers receive the same number, so none
                // of them starts with an offset against the others.
                const float base = GetOrAddBaseValue(entry.mTarget, current);
                Write(kWriteCompanion, record.mSource, base);
                for (ParamId driver : GetSourcesMappedTo(record.mSource))
                    Write(kWriteCompanion, driver, base);
            }
            SetMacroValue(entry.mTarget, current);
        }
        UpdateMappingLabels(entry.mSource, entry.mTarget, static_cast<int64_t>(entry.mRun));
    }
    return labelled;
}

// Runs after the targets have been applied, because the display names and the values shown by the
// hardware controls are derived from the final mappings.
void ParamMappingMgr::RefreshLoadedLabels(const SlotMapping& tables, const std::set<ParamId>& labelled)
{
    for (ParamId labelledSource : labelled)
        RefreshDisplayNames(labelledSource);
    for (ParamId nameParam : tables.mMacroNames)
        if (nameParam != kNoParamId)
            OnMacroNameChanged(nameParam);

    // Each mapped hardware control is given the effective value of its target, so the control
    // agrees with the parameter it moves after the load.
    if (const auto it = tables.mFamilies.find(kHardwareFamilyName); it != tables.mFamilies.end())
        for (ParamId owner : it->second.mSources)
        {
            ParamId target = kNoParamId;
            if (owner != kNoParamId && GetParamMapping(owner, target))
                Write(kWriteEffective, owner, Value(target));
        }
}

// Empties a slot's tables and releases the mappings in other slots that point into it. With
// reapplyMacros set, the macro mappings of slot 0 are released as well and their targets' values
// sent out again. The source and widget tables are not cleared here. A slot number out of range
// has nothing to clear and also returns true.
bool ParamMappingMgr::ClearSlot(uint32_t slot, bool reapplyMacros)
{
    if (slot >= kControllerSlotCount)
        return true;
    Operation scope(*this);
    // The panel moves off the slot first, while its tables are still filled.
    if (mPanel != nullptr)
        mPanel->RebindToFirstSlot(slot);
    SlotMapping& tables = mCurrent[slot];
    ClearWidgetTexts(tables);
    // The listeners and base values have to go before the containers are cleared, since these
    // lists are the record of what was registered.
    for (ParamId id : tables.mListened)
    {
        Unlisten(id);
        RemoveBaseValue(id);
    }
    for (const auto& [id, index] : tables.mMappingIndex)
        Unlisten(id);
    tables.mMappingIndex.clear();
    tables.mListened.clear();
    tables.mFamilies.clear();
    tables.mMacros.clear();
    tables.mMacroNames.clear();
    tables.mMacroTexts.clear();
    // The cleared slot has no families left at this point, so the loop meets those of the other
    // slots. It reads the stored values rather than the cached targets, and leaves unmapped or
    // unreadable ones alone.
    for (uint32_t s = 0; s < kControllerSlotCount; ++s)
        for (auto& [name, family] : mCurrent[s].mFamilies)
            for (size_t i = 0; i < family.mMappingParams.size(); ++i)
            {
                const ParamInterface* parameter = Param(family.mMappingParams[i]);
                if (parameter == nullptr)
                    continue;
                const auto stored = ReadMappingValue(parameter->GetValue());
                if (!stored || *stored == -1)
                    continue;
                const uint32_t storedSlot = GetParamSlot(static_cast<ParamId>(*stored));
                const ParamId owner = i < family.mSources.size() ? family.mSources[i] : kNoParamId;
                const bool macroOwner = MappingCount(owner) > 1 && IsSourceParam(owner);
                if (storedSlot == slot || (reapplyMacros && s == 0 && macroOwner))
                {
                    SetMapping(family.mMappingParams[i], kAnySlot, kNoParamId, &family, i);
                    // The stored id was copied before the mapping was released, so the former
                    // target can still be named here and its value passed on without the macro.
                    if (reapplyMacros && s == 0 && macroOwner)
                        OnSourceValueChanged(kWriteMapping, static_cast<ParamId>(*stored),
                                             Value(static_cast<ParamId>(*stored)));
                }
            }
    // Other slots may still listen to parameters of the cleared slot. The iterator is advanced
    // through the result of erase, because the erased position is no longer valid.
    for (uint32_t s = 0; s < kControllerSlotCount; ++s)
    {
        std::set<ParamId>& listened = mCurrent[s].mListened;
        for (auto it = listened.begin(); it != listened.end();)
        {
            if (GetParamSlot(*it) == slot)
            {
                Unlisten(*it);
                RemoveBaseValue(*it);
                it = listened.erase(it);
            }
            else
                ++it;
        }
    }
    MarkAudioViewDirty();
    return true;
}

// Clears the slots without reapplying macros, as no value needs to be sent on during shutdown,
// then gives up the listeners on the reserved parameters. The initialised flag falls last, after
// everything registered has been released.
void ParamMappingMgr::Terminate()
{
    Operation scope(*this);
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        ClearSlot(slot, false);
    for (ParamId id : mRegisteredReserved)
        Unlisten(id);
    mRegisteredReserved.clear();
    mInitialised = false;
}

// ---- the audio side's view ----

void ParamMappingMgr::RebuildAudioView(MappingAudioView& view) const
{
    view.Clear();
    for (const BaseValue& entry : mBaseValues)
        view.AddBaseValue(entry.first, entry.second);
    // A set, because several families can share a target while the view needs it only once. The
    // ids are also added in ascending order.
    std::set<ParamId> targets;
    for (const SlotMapping& tables : mCurrent)
        for (const auto& [name, family] : tables.mFamilies)
            for (ParamId target : family.mTargets)
                if (target != kNoParamId)
                    targets.insert(target);
    for (ParamId target : targets)
    {
        const ParamInterface* parameter = Param(target);
        // Two-item lists are marked separately from continuous parameters and longer lists. A
        // target whose parameter is missing is still added, as not two-state.
        const bool twoState = parameter != nullptr && parameter->IsList() && parameter->GetItemCount() == 2;
        view.AddTarget(target, twoState, CollectDestinations(target, false));
    }
    for (const SlotMapping& tables : mCurrent)
        for (const auto& [source, info] : tables.mSources)
        {
            const ParamDescriptor* descriptor = Descriptor(source);
            ParamId linked = kNoParamId;
            // Only sources whose descriptor marks a plain link and whose first mapping has a
            // target are added. The first test keeps macros and hardware controls out of the link
            // list.
            if (descriptor != nullptr && IsPlainMappingLink(*descriptor) && GetParamMappingEntry(source, linked, 0) &&
                linked != kNoParamId)
                view.AddLink(source, linked);
        }
    // Called after all entries have been added, as the view is complete only from here on.
    view.Finish();
}

// Fills the view obtained from BeginWrite and makes it available with EndWrite. If no view can be
// had or the rebuild throws, it returns false and leaves mAudioViewDirty as it was, so a later
// call can try again.
bool ParamMappingMgr::PublishAudioView()
{
    try
    {
        MappingAudioView* view = mAudioView.BeginWrite();
        if (view == nullptr)
            return false;
        RebuildAudioView(*view);
        mAudioView.EndWrite();
        mAudioViewDirty = false;
        // Raised after EndWrite, so whoever sees the flag finds the new view already published.
        mMappingsChanged.store(true);
        return true;
    }
    catch (const std::exception& error)
    {
        CLOG("parameters", LogLevel::Error, "[ParamMappingMgr] PublishAudioView: ", error.what());
        return false;
    }
}
} // namespace WrapperLib
