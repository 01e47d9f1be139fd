/*
 * Loads presets in two steps and ties the current preset to the controller, the engines, the undo
 * history and the browser. LoadPresetData runs step 1 under mLoadMutex, raises mStep2Pending, then
 * either calls RunStep2 directly or posts it to the message thread. RunStep2 takes the same mutex,
 * moves the prepared values into the live slots and engines, makes the preset current and tells
 * the host and browser. The atomic flags mStep2Pending, mStep2Running, mPresetLoading and
 * mTerminating carry the progress between threads. Many other methods are thin bridges that return
 * a neutral value when the manager was built without peers.
 */
#include "wrapperlib/src/Preset/PresetManager.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/AsyncPresetLoader.h"
#include "wrapperlib/src/Preset/PresetBrowserNavigation.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerPrograms.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/IEngineSlots.h"
#include "wrapperlib/src/VST3/IHardwareScreens.h"
#include "wrapperlib/src/VST3/ISlotGuis.h"
#include "wrapperlib/src/VST3/ISlotTables.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/PresetParametersLock.h"
#include "wrapperlib/src/actions/SampleExportHelper.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace WrapperLib
{
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::PresetLoader;
using JuceVelmoraLib::PresetLoadRequest;

namespace
{
// The interval at which LoadPresetData looks again whether the pending step 2 has started.
constexpr auto kWaitStep = std::chrono::milliseconds(5);
// The group mask CollectStateRecord sets on the parameter wrapper before it builds a record.
constexpr uint32_t kSavedInStateFlag = 0x1;

// Stricter than CanRunStep2Here: a thread that merely holds the message manager's lock does not
// count. Without a message manager the answer is false, and asking does not create one.
bool OnMessageThread()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Step 2 runs at once on the message thread, on a thread holding the message manager's lock, and when no
// message thread exists; otherwise it is posted.
bool CanRunStep2Here()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->currentThreadHasLockedMessageManager();
}

// Null stands for both an unknown instrument and an unknown name. The pointer refers into the
// shared descriptor table, so callers do not own it.
const ParamDescriptor* FindNamedDescriptor(int32_t instrumentId, const std::string& name)
{
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc == nullptr)
        return nullptr;
    const auto index = desc->FindParamIndexByName(name);
    return index ? &desc->GetDescriptor(*index) : nullptr;
}
} // namespace

// The peer pointers are all taken from the same struct, so they are all set or all null. That is
// why many methods test mCore alone before they use mSlots, mSteps, mParams or another peer.
PresetManager::PresetManager(const PresetPeers* peers)
    : JuceVelmoraLib::IPresetManager(std::make_unique<AsyncPresetLoader>(this, peers)),
      mCore(peers != nullptr ? &peers->mCore : nullptr), mLookup(peers != nullptr ? &peers->mLookup : nullptr),
      mSlots(peers != nullptr ? &peers->mSlots : nullptr), mSteps(peers != nullptr ? &peers->mSteps : nullptr),
      mTables(peers != nullptr ? &peers->mTables : nullptr), mParams(peers != nullptr ? &peers->mParams : nullptr),
      mUndo(peers != nullptr ? &peers->mUndo : nullptr),
      mPeripherals(peers != nullptr ? &peers->mPeripherals : nullptr),
      mEngines(peers != nullptr ? &peers->mEngines : nullptr), mGuis(peers != nullptr ? &peers->mGuis : nullptr),
      mScreens(peers != nullptr ? &peers->mScreens : nullptr),
      mPrograms(peers != nullptr ? &peers->mPrograms : nullptr), mAlive(std::make_shared<AliveToken>(AliveToken {this}))
{
    // The cast holds because the initialiser above gave the base class an AsyncPresetLoader.
    mLoader = static_cast<AsyncPresetLoader*>(GetPresetLoader());
    auto wrapper = std::make_unique<PresetParamWrapper>(this, peers);
    wrapper->UseNoGroup();
    SetPresetParamWrapper(std::move(wrapper));
    const JuceVelmoraLib::DeveloperModes modes = JuceVelmoraLib::ReadDeveloperModes();
    mSoundDesignModeAvailable = modes.mSoundDesignAvailable;
    mSoundDesignModeActive = modes.mSoundDesignActive;
    mValidatorModeActive = modes.mValidatorActive;
    mCurrentPreset.mId.mInstrumentId = kProductInstrumentId;
}

void PresetManager::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mMidiConfig, managers.mMidiConfig);
    TakeManager(mPerformance, managers.mPerformance);
    if (mLoader != nullptr)
        mLoader->SetManagers(managers);
}

bool PresetManager::LoadInstrumentParams(int32_t instrumentId)
{
    // Instrument 0 means no instrument here and is refused before any parsing.
    return mSlots != nullptr && instrumentId != 0 && mSlots->ParseParamFile(instrumentId).first;
}

int32_t PresetManager::SlotInstrumentId(uint32_t slot) const
{
    // Uses mLookup and mCore without a check, so callers must have tested mCore first.
    return mLookup->GetSlotInstrumentId(slot, mCore->UseShadowSet());
}

UndoControllerFlags PresetManager::UndoFlags() const
{
    UndoControllerFlags flags;
    flags.mInitialized = mCore->IsInitialized();
    flags.mTerminating = mCore->IsTerminating();
    flags.mRestoringState = mCore->IsApplyingPresetData();
    return flags;
}

JuceVelmoraLib::DeclarativeUI::UIBuilder* PresetManager::GetUIBuilder()
{
    return mGuis != nullptr ? mGuis->GetSlotGuiBuilder(0) : nullptr;
}

void PresetManager::CreateUIBuilder(int slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root,
                                    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>& out)
{
    if (mCore != nullptr && slot >= 0)
        out = mSteps->MakeUIBuilder(static_cast<uint32_t>(slot), root);
}

PresetManager::~PresetManager()
{
    // Raised before the loader is stopped: a worker polling in LoadPresetData for a pending step 2
    // sees it and returns. Otherwise, with this destructor occupying the message thread, a posted
    // step 2 could never run and the join would wait for ever.
    mTerminating.store(true);
    // Posted step 2 calls share this token. With the pointer null they return without touching the
    // destroyed manager.
    mAlive->mManager = nullptr;
    // The worker calls back into this object: it stops before any member goes.
    if (PresetLoader* loader = GetPresetLoader())
        loader->Stop();
    // The store's import and the tags use the browser; the browser's population uses the companions.
    // The browser owns the playlists and ends them with itself.
    mPlaylists = nullptr;
    // The tags went to the browser that started; a browser set in its place since took that one with it.
    if (mTagsBrowser != nullptr && mTagsBrowser == FindPresetBrowserController())
        mTagsBrowser->SetTagsManager(nullptr);
    // The tags were built on the browser and the browser holds a raw pointer to the companions. So
    // the tags go before the browser, and the companions after it.
    mTags.reset();
    SetPresetBrowserController(nullptr);
    mCompanions.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Playlists and tags
void PresetManager::OnBrowserControllerCreated(JuceVelmoraLib::PresetBrowserController& browser)
{
    // The browser gets a plain pointer while ownership stays here, so the companions must live as
    // long as the browser may use them.
    mCompanions = std::make_unique<JuceVelmoraLib::PlaylistsAndTagsCompanions>(&browser);
    browser.SetCompanions(mCompanions.get());
}

void PresetManager::OnBrowserControllerStarted(JuceVelmoraLib::PresetBrowserController& browser)
{
    JuceVelmoraLib::PresetBrowserController* target = &browser;
    // The browser's start made its playlist controller; in playlist mode its steps and keys walk the current
    // playlist.
    mPlaylists = browser.GetPlaylistController();
    mTags = std::make_unique<JuceVelmoraLib::TagsManager>(target);
    mTags->ReloadTags();
    // Edited presets carry their tags along to their new paths.
    browser.SetTagsManager(mTags.get());
    // Remembered so that the destructor detaches the tags only from the browser that received
    // them, and only while that browser is still the current one.
    mTagsBrowser = &browser;
}

std::string PresetManager::GetCurrentPlaylistName()
{
    std::string playlist, uuid;
    // Empty when there is no playlist controller or when it has no state keys to give.
    // GetCurrentPlaylistEntryUuid makes the same call and returns the other key.
    return mPlaylists != nullptr && mPlaylists->GetStateKeys(playlist, uuid) ? playlist : std::string();
}

std::string PresetManager::GetCurrentPlaylistEntryUuid()
{
    std::string playlist, uuid;
    return mPlaylists != nullptr && mPlaylists->GetStateKeys(playlist, uuid) ? uuid : std::string();
}

bool PresetManager::PlaylistExists(const std::string& name)
{
    return mPlaylists != nullptr && mPlaylists->PlaylistExists(name);
}

void PresetManager::SelectPlaylist(const std::string& name)
{
    if (mPlaylists != nullptr)
        mPlaylists->SetCurrentPlaylist(name);
}

bool PresetManager::SelectPlaylistEntry(const std::string& uuid)
{
    return mPlaylists != nullptr && mPlaylists->SelectItemByUuid(uuid);
}

void PresetManager::SelectFirstPresetOfFirstSong()
{
    // The current playlist again, with no entry to find: its first song's first preset is marked.
    if (mPlaylists != nullptr)
        mPlaylists->RestoreStateKeys(mPlaylists->mCurrentPlaylist, std::string());
}

// ---------------------------------------------------------------------------------------------------------
// Flags and reserved parameters
bool PresetManager::IsRestoringState()
{
    return mCore != nullptr && mCore->IsApplyingPresetData();
}

void PresetManager::SetPresetStepRunning(bool running)
{
    mPresetStepRunning.store(running);
}

// Gives no value when there is no core, when the name is not reserved, or when the slot has no
// such parameter. Callers then skip their change silently.
std::optional<ParamId> PresetManager::FindReservedParam(const char* name, int slot) const
{
    if (mCore == nullptr)
        return std::nullopt;
    const std::optional<int> index = ReservedParamIndexOf(name);
    if (!index)
        return std::nullopt;
    const auto id = mParams->GetReservedParamId(*index, slot);
    if (!id)
        return std::nullopt;
    return *id;
}

void PresetManager::SetReservedValue(const char* name, int slot, float value)
{
    if (const auto id = FindReservedParam(name, slot))
        mParams->SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
}

void PresetManager::SetPresetLoading(bool loading, int part)
{
    if (mCore == nullptr)
        return;
    // Raised before the parameter moves and lowered after it, so that its own change never counts as an
    // edit of the preset.
    if (loading)
        mPresetLoading.store(true);
    // The parameter moves only for a whole preset, outside a state restore, and when the engine
    // has not already switched by itself. The flag and the undo bracket do not depend on this:
    // loading part 1 raises mPresetLoading and opens the undo step but leaves the PresetLoading
    // parameter alone.
    if (part == 0 && !mCore->IsApplyingPresetData() && !mEngineKeepsValues)
    {
        if (const auto id = FindReservedParam("PresetLoading", 0))
        {
            CLOG("audio_engine", LogLevel::Notice, "[Controller] set param PresetLoading to ", loading ? 1 : 0);
            mParams->SetParamValue(ParamChangeSource::Internal, *id, ParamValue(loading ? 1.0f : 0.0f));
        }
    }
    if (!loading)
        mPresetLoading.store(false);
    if (loading)
    {
        BeginPresetLoadUndo(false);
    }
    else
    {
        EndPresetLoadUndo();
        NotifyPresetLoadEnded();
    }
}

void PresetManager::UpdatePresetModeParam(int part)
{
    if (mCore == nullptr)
        return;
    // Part 0 uses the preset's own mode. A part n uses child n - 1, so part 2 reads mChildren[1].
    // If that child does not exist, the preset's own mode is used.
    int32_t mode = mCurrentPreset.mId.mMode;
    if (part > 0 && static_cast<size_t>(part) <= mCurrentPreset.mChildren.size())
        mode = mCurrentPreset.mChildren[static_cast<size_t>(part) - 1].mMode;
    // Bookkeeping: no undo step and no edit mark.
    if (const auto id = FindReservedParam("PresetMode", part))
        mParams->SetParamValue(ParamChangeSource::Bookkeeping, *id,
                               ParamValue(mode == PresetDataId::eMode_Multi ? 1.0f : 0.0f));
}

std::optional<ParamId> PresetManager::FindReservedInternalParam(const char* name) const
{
    if (mCore == nullptr)
        return std::nullopt;
    const std::optional<int> index = ReservedInternalParamIndexOf(name);
    if (!index)
        return std::nullopt;
    const auto id = mParams->GetReservedInternalParamId(*index, 0);
    if (!id)
        return std::nullopt;
    return *id;
}

void PresetManager::SetHardwareFilterMode(float value)
{
    if (const auto id = FindReservedInternalParam("Hardware MarlixMk2 Filter Mode"))
        mParams->SetParamValue(ParamChangeSource::Internal, *id, ParamValue(value));
}

void PresetManager::SetHardwareFilterDisplay(float value)
{
    const auto id = FindReservedInternalParam("Hardware MarlixMk2 Filter Display");
    if (!id)
        return;
    // The value is an item index and the parameter wants 0 to 1. With 5 items, 3.7 is cut to 3 and
    // becomes 3 / 4 = 0.75. A list of one item or none gives 0, which avoids dividing by zero.
    const size_t items = mParams->GetParamDescriptor(*id).GetItemList().Size();
    const float whole = std::trunc(value);
    const float normalised = items > 1 ? whole / static_cast<float>(items - 1) : 0.0f;
    mParams->SetParamValue(ParamChangeSource::Internal, *id, ParamValue(normalised));
}

std::string PresetManager::GetParamNameFromDisplayName(const std::string& displayName)
{
    if (mCore == nullptr)
        return {};
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        SlotInstrumentId(0));
    if (desc == nullptr)
        return {};
    // Internal parameters are searched first, so when both lists carry the same display name the
    // internal one wins. An unknown display name gives an empty string.
    for (const auto* list : {&desc->mInternalParamDescriptors, &desc->mVstParamDescriptors})
        for (const ParamDescriptor& descriptor : *list)
            if (descriptor.mDisplayName == displayName)
                return descriptor.mName;
    return {};
}

std::string PresetManager::GetParamDisplayName(int32_t instrumentId, const std::string& name)
{
    const ParamDescriptor* descriptor = mCore != nullptr ? FindNamedDescriptor(instrumentId, name) : nullptr;
    // An unknown parameter keeps its given name, so there is still something to show.
    return descriptor != nullptr ? descriptor->mDisplayName : name;
}

std::pair<std::string, std::string> PresetManager::GetParamValueTexts(int32_t instrumentId, const std::string& name,
                                                                      float value, const std::array<int, 3>& version)
{
    const ParamDescriptor* descriptor = mCore != nullptr ? FindNamedDescriptor(instrumentId, name) : nullptr;
    if (descriptor == nullptr)
        return IPresetManager::GetParamValueTexts(instrumentId, name, value, version);
    // A parameter without an item list is shown as its mapped number instead of an item text.
    if (descriptor->mItemList == nullptr)
    {
        std::ostringstream text;
        text << descriptor->mMapping.NormalizedToMapped(value);
        return {descriptor->mDisplayName, text.str()};
    }
    // The items of the version the value was saved with, when a versioned description covers it.
    const ItemList* items = descriptor->mItemList;
    const auto& versions = descriptor->mVersionedMappings;
    // Relies on the records being sorted by ascending version. A value saved after the newest
    // record uses the current item list and skips the search.
    if (!versions.empty() && !(versions.back().mVersion < version))
    {
        // Takes the last record whose version is not above the saved one. With records 1.0.0,
        // 2.0.0 and 3.0.0, a value of version 2.5.0 gets 2.0.0, and one of version 0.9.0 falls
        // back to the first record. A chosen record with no items leaves the current list in use.
        const VersionedValueRecord* chosen = &versions.front();
        for (const VersionedValueRecord& record : versions)
        {
            if (version < record.mVersion)
                break;
            chosen = &record;
        }
        if (chosen->mItemList != nullptr && chosen->mItemList->Size() != 0)
            items = chosen->mItemList;
    }
    const size_t count = items->Size();
    if (count == 0)
        return {descriptor->mDisplayName, std::string()};
    // Splits 0 to 1 into equal bands, one for each item. With 4 items, 0.5 gives index 2, and 1.0
    // gives 4, which is held at 3. Zero and negative results are handled before the cast, because
    // converting a negative float to an unsigned type is undefined.
    const float scaled = std::trunc(static_cast<float>(count) * value);
    const size_t index = scaled <= 0.0f ? 0 : std::min(static_cast<size_t>(scaled), count - 1);
    return {descriptor->mDisplayName, items->mTexts[index]};
}

void PresetManager::SetMapControllerTab(float value)
{
    SetReservedValue("MapControllerTab", 0, value);
}

float PresetManager::GetMapControllerTab()
{
    const auto id = FindReservedParam("MapControllerTab", 0);
    // Without the parameter, which includes having no core, the answer is 0 and the lookup is
    // never touched.
    return id ? mLookup->GetHostFloat(*id, mCore->UseShadowSet()) : 0.0f;
}

void PresetManager::StopUrlAudioStream()
{
    SetReservedValue("UrlAudioStreamerPlay", 0, 0.0f);
}

void PresetManager::SetSoundDesignMode(int on)
{
    mSoundDesignModeActive = on != 0;
    const std::filesystem::path folder = JuceVelmoraLib::GetDeveloperMarkerFolder();
    // The overload with an error code is used so that a folder that cannot be created does not
    // throw.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A marker that cannot be written changes only this run.
    WriteFileAtomically((folder / "sounddesignmode.txt").string(), std::to_string(on));
}

// ---------------------------------------------------------------------------------------------------------
// The current preset
void PresetManager::SetCurrentPreset(const PresetData& preset, const std::filesystem::path& path, unsigned part)
{
    // Copies the record. TakeCurrentPreset passes the same record a second time as one that may be
    // taken over, so its caller must not count on its contents afterwards.
    AssignCurrent(preset, nullptr, path, part);
}

void PresetManager::TakeCurrentPreset(PresetData& preset, const std::filesystem::path& path, unsigned part)
{
    AssignCurrent(preset, &preset, path, part);
}

void PresetManager::AssignCurrent(const PresetData& preset, PresetData* takeOver, const std::filesystem::path& path,
                                  unsigned part)
{
    // The use period of the preset current until now ends here.
    mStatistics.RecordPresetUsage(mCore != nullptr && mCore->IsInitialized(), mCurrentPreset.mId);
    // Comes after the usage record above, which needs the id of the previous preset before it is
    // overwritten.
    AssignCurrentPreset(preset, takeOver, path, part);
    // A whole multi-instrument preset in single mode plays through slot 1, so the PresetMode
    // parameter of part 1 is updated instead of that of part 0.
    int modePart = static_cast<int>(part);
    if (JuceVelmoraLib::IsMultiInstrumentId(mCurrentPreset.mId.mInstrumentId) && part == 0 &&
        mCurrentPreset.mId.mMode == PresetDataId::eMode_Single)
        modePart = 1;
    UpdatePresetModeParam(modePart);
}

void PresetManager::SetParamEdited(JuceVelmoraLib::PresetParamId id, unsigned part, unsigned index)
{
    IPresetManager::SetParamEdited(id, part, index);
    // A multi preset of the multi-instrument host that still plays one part becomes multi when a parameter
    // outside the mappings of slot 0 changes.
    if (mCore == nullptr || mCurrentPreset.mId.mInstrumentId != JuceVelmoraLib::PresetCatalog::kTonariumId ||
        mCurrentPreset.mId.mMode != PresetDataId::eMode_Single || (id & ~kInternalParamBit) >= kParamSlotStride)
        return;
    const InstrumentParamDesc* host = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        JuceVelmoraLib::PresetCatalog::kTonariumId);
    if (host == nullptr)
        return;
    const ParamDescriptor& descriptor = host->GetDescriptor(id);
    const bool mappable = (descriptor.mMappingRoles & MappingRole::Mappable) != 0;
    // A parameter that is Mappable and has a mapping count other than 4 leaves the preset single.
    // Any other slot 0 parameter triggers the conversion. The range test above strips the internal
    // bit first, so internal and VST parameters of slot 0 are treated alike.
    if (!mappable || descriptor.mMappingCount == 4)
        ConvertSingleOnSlot1ToMulti();
}

void PresetManager::MarkPresetModified(ParamId id, uint32_t slot, int32_t singleId)
{
    // A negative single id means that there is none and is passed on as the largest unsigned
    // value.
    SetParamEdited(id, slot, singleId < 0 ? ~0u : static_cast<unsigned>(singleId));
}

void PresetManager::StoreCurrentPresetValue(ParamId id, float value)
{
    if (mCore == nullptr)
        return;
    const ParamDescriptor& descriptor = mParams->GetParamDescriptor(id);
    // Only a named parameter with a float default can be stored, because the record's key is built
    // from the slot and the name, and the value written is a float. Anything else is logged and
    // dropped.
    if (descriptor.mName.empty() || !descriptor.mDefaultValue.IsFloat())
    {
        CLOG("preset", LogLevel::Warning, "No float parameter ", id, " to store in the current preset");
        return;
    }
    mCurrentPreset.mParamValues[InstrumentParamDesc::MakeSlotParamName(GetParamSlot(id), descriptor.mName)] = value;
}

void PresetManager::SetInitialEngineValue(ParamId id, float value)
{
    if (mCore != nullptr && mEngines != nullptr)
        mEngines->MirrorEngineValue(id, value);
}

bool PresetManager::IsMultiPreset() const
{
    return mCurrentPreset.mId.mMode == PresetDataId::eMode_Multi;
}

std::vector<int32_t> PresetManager::GetPartInstrumentIds() const
{
    std::vector<int32_t> ids;
    for (const PresetDataId& part : mCurrentPreset.mChildren)
        ids.push_back(part.mInstrumentId);
    return ids;
}

void PresetManager::SetCurrentPartIndex(unsigned part)
{
    if (part > 2)
    {
        CLOG("preset", LogLevel::Error, "No part ", part, " to make current");
        return;
    }
    // The part is stored even when no GUI is rebuilt, which is the case for part 0 and for a
    // manager without a core. Parts above 2 are refused and the previous one stays.
    mCurrentPart = part;
    if (part != 0 && mCore != nullptr)
        mGuis->RebuildSlotGui(part);
}

void PresetManager::RecordUsageEventText(const std::string& category, const std::string& action,
                                         const std::string& value)
{
    mStatistics.AddStatisticsEvent(category, action, nlohmann::json(value), 1);
}

void PresetManager::RemovePartFromCurrentPreset(unsigned part)
{
    // Only a preset with both a name and a pack name loses the part; otherwise the call does
    // nothing.
    if (!mCurrentPreset.mId.mName.empty() && !mCurrentPreset.mId.mPackName.empty())
        mCurrentPreset.RemoveSlot(part);
}

bool PresetManager::SavePreset(const PresetData& identitySource, unsigned part, bool makeCurrent)
{
    // The identity is cleaned on a copy, so the caller's record keeps its product ids and extra
    // texts while the saved one carries neither, for the preset itself or for its children.
    PresetData copy = identitySource;
    copy.mId.mProductIds.clear();
    copy.mId.mExtraText.clear();
    for (PresetDataId& child : copy.mChildren)
    {
        child.mProductIds.clear();
        child.mExtraText.clear();
    }
    return IPresetManager::SavePreset(copy, part, makeCurrent);
}

void PresetManager::CheckPresetSamples(JuceVelmoraLib::PresetValidationReport& validator, const PresetData& preset)
{
    const int32_t instrument = preset.mId.mInstrumentId;
    if (!UsesSamples(instrument))
        return;
    const std::string name = JuceVelmoraLib::PresetCatalog::GetDisplayName(instrument, true);
    // Settings are parsed once per instrument and then reused. Each failure below returns before
    // the cache is filled, so a later check tries the file again.
    auto cached = mSampleSettingsCache.find(instrument);
    if (cached == mSampleSettingsCache.end())
    {
        const std::string file = name + "_actions.xml";
        std::string folder;
        if (!Velmora::Resources::GetInstance()->FindFile(file, folder, false))
        {
            CLOG("preset", LogLevel::Error, "Samples check : couldn't find the file ", file);
            return;
        }
        const std::string path = folder.empty() ? file : (std::filesystem::path(folder) / file).string();
        SampleSettings settings;
        bool found = false;
        // Reading and parsing may throw. The exception ends as a log entry and the check stops
        // there, without passing the error to the caller.
        try
        {
            xml_tools::Document document;
            std::string buffer;
            if (!xml_tools::LoadXmlDocument(path, document, buffer))
            {
                CLOG("preset", LogLevel::Error, "Samples check : couldn't read the file ", file);
                return;
            }
            const ActionNode* root = document.first_node("rootnode");
            if (root == nullptr)
            {
                CLOG("preset", LogLevel::Error, "Samples check : couldn't find the node rootnode in the file ", file);
                return;
            }
            ActionsContext context;
            SampleExportHelper::ReadSettings(settings, found, path, *root, context, instrument);
        }
        catch (const std::exception& error)
        {
            CLOG("preset", LogLevel::Error, "Samples check : couldn't read the file ", file, " : ", error.what());
            return;
        }
        if (!found)
        {
            CLOG("preset", LogLevel::Error, "Samples check : couldn't find the node samplesmanager in the file ", file);
            return;
        }
        cached = mSampleSettingsCache.emplace(instrument, std::move(settings)).first;
    }
    const std::filesystem::path samples = JuceVelmoraLib::ISamplesManager::GetSamplesFolder(name);
    for (const std::string& parameter : cached->second.mSampleParamNames)
    {
        // A sample parameter that the preset does not mention is skipped, not reported.
        const auto value = preset.mStringValues.find(parameter);
        if (value == preset.mStringValues.end())
            continue;
        const std::string relative =
            JuceVelmoraLib::ISamplesManager::DeserializeAudioSample(value->second).mPath.ToString();
        const std::string path = ToGenericPathString(samples / relative);
        if (!path.empty())
            JuceVelmoraLib::PresetValidator::CheckSample(validator, preset, path,
                                                         std::filesystem::path(relative).filename().string(), nullptr);
    }
}

void PresetManager::CallWithSampleSettings(PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files,
                                           int flag)
{
    if (mCore == nullptr)
        return;
    mPeripherals->WithSampleSettings(preset, [&](const SampleSettings& settings) {
        SampleFiles::CollectPresetSamplesForExport(preset, files, settings, std::string(), flag != 0);
    });
}

void PresetManager::ProcessPresetSamples(PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files, int flag)
{
    CallWithSampleSettings(preset, files, flag);
}

void PresetManager::PlaceImportedPresetSamples(PresetData& preset, std::vector<JuceVelmoraLib::FileToImport>& files,
                                               bool /*flag*/)
{
    if (mCore == nullptr)
        return;
    mPeripherals->WithSampleSettings(preset, [&](const SampleSettings& settings) {
        SampleFiles::RelocateImportedPresetSamples(preset, files, settings, std::string());
    });
}

std::string PresetManager::GetInstrumentDisplayName(unsigned part)
{
    // A part outside the controller's slots, or a manager without a core, gets the product's own
    // name. This test also guards SlotInstrumentId, which needs the peers.
    if (mCore == nullptr || part >= kControllerSlotCount)
        return JuceVelmoraLib::PresetCatalog::GetDisplayName(kProductInstrumentId, true);
    return JuceVelmoraLib::PresetCatalog::GetDisplayName(SlotInstrumentId(part), true);
}

// ---------------------------------------------------------------------------------------------------------
// Single and multi
namespace
{
// Converts to the signed index the mapping manager takes. No macro stays no macro, so zero is not
// confused with a missing choice.
std::optional<int32_t> MacroIndex(std::optional<unsigned> macro)
{
    return macro ? std::optional<int32_t>(static_cast<int32_t>(*macro)) : std::nullopt;
}
} // namespace

bool PresetManager::GenerateSlotMacro(unsigned slot, std::optional<unsigned> macro)
{
    IParamMappingMgr* mapping = mCore != nullptr ? mSlots->GetParamMappingMgr() : nullptr;
    if (mapping == nullptr)
        return false;
    return mapping->GenerateMacro(static_cast<int32_t>(slot), MacroIndex(macro));
}

bool PresetManager::ReloadSlotMacros(unsigned slot, std::optional<unsigned> macro)
{
    IParamMappingMgr* mapping = mCore != nullptr ? mSlots->GetParamMappingMgr() : nullptr;
    if (mapping == nullptr)
        return false;
    // Written back as the preset manager's changes; a given macro takes its default destinations.
    constexpr int32_t kPresetManagerSource = 2;
    mapping->LoadCurrentSlot(kPresetManagerSource, false, false, false, static_cast<int32_t>(slot), MacroIndex(macro));
    // True says that the reload was requested, not that a mapping changed.
    return true;
}

bool PresetManager::GenerateMacro(int macro, JuceVelmoraLib::MacroMappingInfo)
{
    const int part = GetSelectedPart();
    // Negative numbers are refused before the casts; as unsigned values they would become very
    // large indexes.
    return macro >= 0 && part >= 0 && GenerateSlotMacro(static_cast<unsigned>(part), static_cast<unsigned>(macro));
}

bool PresetManager::LoadSlotMappings(int part, JuceVelmoraLib::MacroMappingInfo)
{
    return part >= 0 && ReloadSlotMacros(static_cast<unsigned>(part), std::nullopt);
}

bool PresetManager::CheckMacroMappings()
{
    IParamMappingMgr* mapping = mCore != nullptr ? mSlots->GetParamMappingMgr() : nullptr;
    if (mapping == nullptr)
        return false;
    constexpr int32_t kMacroCount = 4;
    constexpr int32_t kMultiHostId = 60;
    const uint32_t slots = mCurrentPreset.mId.mInstrumentId == kMultiHostId ? 3 : 1;
    bool changed = false;
    for (int32_t macro = 0; macro < kMacroCount; ++macro)
        for (uint32_t slot = 0; slot < slots; ++slot)
            changed = mapping->UnmapRemapMacro(slot, macro) || changed;
    return changed;
}

bool PresetManager::ConvertSingleOnSlot1ToMulti()
{
    PresetLoader* loader = GetPresetLoader();
    // A conversion rewrites the current preset, so it is refused while a load is in progress.
    if (loader != nullptr && loader->IsLoadInProgress())
    {
        CLOG("preset", LogLevel::Warning, "Cannot convert to multi during a preset load");
        return false;
    }
    // The base records the conversion's usage event.
    IPresetManager::ConvertSingleOnSlot1ToMulti();
    if (loader != nullptr)
        loader->SetLoadInProgress(false);
    return true;
}

bool PresetManager::ConvertMultiToSingle(int removedPart)
{
    PresetLoader* loader = GetPresetLoader();
    if (loader != nullptr && loader->IsLoadInProgress())
    {
        CLOG("preset", LogLevel::Warning, "Cannot come back to single during a preset load");
        return false;
    }
    IPresetManager::ConvertMultiToSingle(removedPart);
    // Lowered again after the base conversion, since a mark left standing would make the check
    // above refuse the next conversion.
    if (loader != nullptr)
        loader->SetLoadInProgress(false);
    return true;
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues)
{
    IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(copyValues);
    // Runs after the base conversion because it reads the mode that the conversion may have
    // changed.
    UpdatePresetModeParam(mSelectedPart);
}

void PresetManager::SelectPart(int part)
{
    // Kept before it is overwritten, for the test below: mapping mode is switched off only when
    // the selection returns from another part to part 0.
    const int previous = mSelectedPart;
    mSelectedPart = part;
    if (mCore == nullptr)
        return;
    if (part != 0)
    {
        // Asked from the GUI's own handlers: a rebuild that cannot run (no browser yet) leaves the part selected.
        try
        {
            mGuis->RebuildSlotGui(static_cast<uint32_t>(part));
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Error, "The GUI of part ", part, " was not rebuilt: ", error.what());
        }
    }
    if (IParamMappingMgr* mapping = mSlots->GetParamMappingMgr())
    {
        mapping->SelectSlot(static_cast<uint32_t>(part));
        if (part == 0 && previous != 0)
            mapping->SetMappingMode(0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Controller bridges
bool PresetManager::SetStateFromPresetData(PresetData& preset)
{
    return mCore != nullptr && mSteps->setStateFromPresetData(preset, true);
}

void PresetManager::GetCurrentStateData(PresetData& out)
{
    out = mCore != nullptr ? CollectStateRecord() : PresetData();
}

bool PresetManager::FindSlotValue(const std::string& name, std::string& out, uint32_t slot)
{
    return mCore != nullptr && mSlots->FindSlotValue(name, out, slot);
}

void PresetManager::SetSlotValue(const std::string& name, std::string&& text, bool store, uint32_t slot)
{
    // Nothing is moved out of the text. Forwarding to the const-reference overload keeps the core
    // check in one place.
    SetSlotValue(name, static_cast<const std::string&>(text), store, slot);
}

void PresetManager::SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot)
{
    if (mCore != nullptr)
        mSlots->SetSlotValue(name, text, store, slot);
}

void PresetManager::SetSlotValue(const std::string& name, float value, bool store, uint32_t slot)
{
    if (mCore != nullptr)
        mSlots->SetSlotFloatValue(name, value, store, slot);
}

bool PresetManager::FindSlotFloatValue(const std::string& name, float& out, uint32_t slot)
{
    return mCore != nullptr && mSlots->FindSlotFloatValue(name, out, slot);
}

bool PresetManager::GetAudioSideFlag()
{
    return mCore != nullptr && mEngines->GetAudioSideFlag();
}

bool PresetManager::GetControllerFlag()
{
    return mCore != nullptr && mSteps->GetControllerFlag();
}

void PresetManager::ExportNks()
{
    if (mCore != nullptr)
        mSteps->ExportNks();
}

void PresetManager::SetPreviewFile(const std::string& file)
{
    if (mCore != nullptr)
        mSteps->SetPreviewFile(file);
}

void PresetManager::SelectMidiControllerByName(const std::string& name)
{
    if (mCore != nullptr)
        mPeripherals->SelectMidiControllerByName(name);
}

JuceVelmoraLib::IUndoSystem* PresetManager::GetUndoSystem()
{
    return mCore != nullptr ? mUndo->GetHistoryGetter().GetUndoSystem() : nullptr;
}

JuceVelmoraLib::IUndoSystemGetter* PresetManager::GetUndoSystemGetter()
{
    return mCore != nullptr ? &mUndo->GetHistoryGetter() : nullptr;
}

void PresetManager::ShowHardwareDisplayText(const std::string& text)
{
    if (mCore != nullptr)
        mScreens->SetHardwareDisplayText(text);
}

// The recorder's preset step needs the browser's reload of a preset; until that target is wired the
// preset-load brackets do nothing.
void PresetManager::BeginPresetLoadUndo(bool flag)
{
    if (mCore == nullptr || mUndo->GetTargets().mPresets == nullptr)
        return;
    try
    {
        mUndo->BeginPresetLoadUndo(0, UndoFlags());
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "preset load undo not opened : ", error.what());
    }
}

void PresetManager::EndPresetLoadUndo()
{
    if (mCore == nullptr || mUndo->GetTargets().mPresets == nullptr)
        return;
    // Errors must stay in here: RunStep2's cleanup object can reach this through SetPresetLoading
    // from its destructor, and an exception leaving a destructor ends the program.
    try
    {
        mUndo->EndPresetLoadUndo(UndoFlags());
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "preset load undo not closed : ", error.what());
    }
}

void PresetManager::AbortPresetLoadUndo()
{
    if (mCore != nullptr)
        mUndo->AbortPresetLoadUndo();
}

// ---------------------------------------------------------------------------------------------------------
// The controller's link
int PresetManager::GetLoaderMode() const
{
    const PresetLoader* loader = GetPresetLoader();
    return loader != nullptr ? loader->GetCurrentLoadMode() : 0;
}

bool PresetManager::IsAsyncLoading() const
{
    const PresetLoader* loader = GetPresetLoader();
    return loader != nullptr && loader->IsBusy();
}

// Reads the files one by one and hands their values to the callback with the file's position in
// the list. If the second of three files cannot be read, the callback sees indexes 0 and 2. A
// callback that returns false ends the walk early, and the result is still true; false means that
// nothing could be started at all.
bool PresetManager::WithPresetValues(const std::vector<std::filesystem::path>& paths,
                                     const std::function<bool(size_t, const SlotPresetValues&)>& use)
{
    // Step 1 uses the same parameter wrapper under this lock.
    std::unique_lock<std::mutex> lock(mLoadMutex);
    if (mCore == nullptr || mTerminating.load())
        return false;
    // The shadow set's instrument is the one its load would write: its values are read without a parameter set.
    const int32_t instrument = mTables->GetSlotRecord(0, true).mInstrumentId;
    if (instrument == 0 || InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument) == nullptr)
        return false;
    // The cast relies on the constructor having installed a PresetParamWrapper.
    auto& wrapper = static_cast<PresetParamWrapper&>(RequirePresetParamWrapper());
    SlotPresetValues values;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        PresetData preset;
        if (!PresetData::ReadPresetFile(paths[i], preset, PresetData::eRead_Convert) ||
            !IsPresetVersionSupported(preset, kProductInstrumentId))
        {
            CLOG("preset", LogLevel::Error, "could not read the preset ", paths[i].generic_string());
            continue;
        }
        if (wrapper.ReadSlotValues(preset, JuceVelmoraLib::IPresetParamWrapper::kShadowTable, values) &&
            !use(i, values))
            break;
    }
    return true;
}

bool PresetManager::HasLoadInFlight() const
{
    // The loader's stages first, then step 2's, in the order a load passes them (see HasPendingWork).
    const PresetLoader* loader = GetPresetLoader();
    // Reading the stages in the order a load passes them leaves no gap: a load that moves on
    // between two reads is found at a later stage. In the reverse order it could slip past all the
    // checks.
    return (loader != nullptr && loader->HasPendingWork()) || mStep2Pending.load() || mStep2Running.load();
}

void PresetManager::Stop()
{
    // The database's population winds down while the rest of the run ends.
    if (JuceVelmoraLib::IPresetBrowserController* browser = FindPresetBrowserController())
        browser->StopPopulation();
    // The end of the run: the last preset's use period and the run's own record.
    if (!mRunRecorded)
    {
        mRunRecorded = true;
        mStatistics.RecordPresetUsage(mCore != nullptr && mCore->IsInitialized(), mCurrentPreset.mId);
        mStatistics.RecordRunStatistics();
    }
    // Has to precede the loader's stop, so that a worker waiting for a pending step 2 leaves its
    // loop and can be joined.
    mTerminating.store(true);
    if (PresetLoader* loader = GetPresetLoader())
        loader->Stop();
}

// ---------------------------------------------------------------------------------------------------------
// The state's services
std::string PresetManager::GetSelectedPlaylistEntryName() const
{
    return mPlaylists ? mPlaylists->GetSelectedPresetDisplayText(false) : std::string();
}

PresetData PresetManager::CollectStateRecord()
{
    JuceVelmoraLib::IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
    // The state group only; the apply origin stays as it is.
    auto& own = static_cast<PresetParamWrapper&>(wrapper);
    own.SetGroupMask(kSavedInStateFlag);
    PresetData record;
    own.BuildRecord(record, 0);
    return record;
}

void PresetManager::ResetPendingLoads()
{
    // Lowering the pending mark frees threads that poll for it in LoadPresetData.
    mStep2Pending.exchange(false);
    mStep2Running.exchange(false);
    if (PresetLoader* loader = GetPresetLoader())
    {
        loader->SetLoadInProgress(false);
        // With an empty request as the current one, a step 2 still posted for a file no longer
        // matches the path test in RunStep2 and ends there without loading.
        loader->SetCurrentRequest(PresetLoadRequest {});
    }
}

bool PresetManager::LoadRecord(PresetData& record)
{
    return LoadPresetData(record, PresetLoadRequest {});
}

bool PresetManager::TakeRecord(PresetData& record)
{
    // Copied before the load because the record may be taken over during it. After a successful
    // load the copies replace the part lists of the current preset; after a failure they are
    // dropped.
    std::vector<PresetDataId> children = record.mChildren;
    std::vector<std::vector<PresetDataId>> groups = record.mChildrenOfChildren;
    if (!LoadPresetData(record, PresetLoadRequest {}, true))
        return false;
    mCurrentPreset.mChildren = std::move(children);
    mCurrentPreset.mChildrenOfChildren = std::move(groups);
    return true;
}

void PresetManager::CopyPartsToCurrent(const PresetData& record)
{
    mCurrentPreset.mChildren = record.mChildren;
    mCurrentPreset.mChildrenOfChildren = record.mChildrenOfChildren;
}

// The browser keeps its part of the state once it exists; until then that part is empty and states
// are written and restored without it.
bool PresetManager::HasBrowserController()
{
    return true;
}

bool PresetManager::SelectBrowserPart(int currentPart, int requestedPart)
{
    // Part 0 exists in any preset, parts 1 and 2 only in a two-part multi. When the part does not
    // exist the browser is not called.
    const bool exists = requestedPart == 0 ||
                        ((requestedPart == 1 || requestedPart == 2) && mCurrentPreset.mId.IsTwoPartMulti());
    auto* browser = FindPresetBrowserController();
    return exists && browser != nullptr && browser->SelectPart(currentPart, requestedPart);
}

void PresetManager::ShowBrowserPart(int part)
{
    if (auto* browser = FindPresetBrowserController())
        browser->ShowPart(part);
}

int PresetManager::GetBrowsingMode()
{
    auto* browser = FindPresetBrowserController();
    return browser != nullptr ? browser->GetBrowsingMode() : 0;
}

bool PresetManager::IsStageView()
{
    auto* browser = FindPresetBrowserController();
    return browser != nullptr && browser->IsStageView();
}

void PresetManager::SetBrowsingMode(int mode, bool)
{
    if (auto* browser = FindPresetBrowserController())
        browser->SetBrowsingMode(mode, false);
}

bool PresetManager::IsStandaloneHost()
{
    return mCore != nullptr && mCore->IsStandaloneHost();
}

bool PresetManager::MidiConfigHasEmbeddedMark()
{
    JuceVelmoraLib::IMidiConfigManager* midi = mMidiConfig;
    return midi != nullptr && midi->IsCurrentConfigModified();
}

std::string PresetManager::GetMidiConfigXml()
{
    JuceVelmoraLib::IMidiConfigManager* midi = mMidiConfig;
    return midi != nullptr ? midi->ExportCurrentConfig() : std::string();
}

bool PresetManager::ApplyMidiConfigXml(const std::string& xml)
{
    JuceVelmoraLib::IMidiConfigManager* midi = mMidiConfig;
    // With no manager or no text there is nothing to apply, and that counts as success.
    if (midi == nullptr || xml.empty())
        return true;
    return midi->ApplyConfig(xml);
}

// ---------------------------------------------------------------------------------------------------------
// Loading: step 1
std::vector<uint32_t> PresetManager::TargetSlots(unsigned part) const
{
    // A given part stands for its own slot, or for no slot when it is out of range.
    if (part != 0)
        return part < kControllerSlotCount ? std::vector<uint32_t> {part} : std::vector<uint32_t> {};
    std::vector<uint32_t> slots;
    // Part 0 covers each slot that is filled now or will be after the load. With live instruments
    // in slots 0 and 1 and prepared ones in 0 and 2, the result is 0, 1 and 2, so a slot being
    // emptied is handled as well as one being filled.
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        if (mTables->GetSlotRecord(slot, false).mInstrumentId != 0 ||
            mTables->GetSlotRecord(slot, true).mInstrumentId != 0)
            slots.push_back(slot);
    return slots;
}

void PresetManager::FadeOutEngines(unsigned part)
{
    if (mEngines != nullptr && mEngines->AreEnginesPlaying())
        for (uint32_t slot : TargetSlots(part))
            mSlots->FadeOutSlot(slot);
}

void PresetManager::ResumeSlots(unsigned part)
{
    // The counterpart of FadeOutEngines. The load paths call it after a failure as well as a
    // success, because a faded slot would otherwise stay silent.
    if (mCore == nullptr)
        return;
    for (uint32_t slot : TargetSlots(part))
        mSlots->SetSlotPlaying(slot);
}

bool PresetManager::LoadPresetData(PresetData& preset, const PresetLoadRequest& request)
{
    return LoadPresetData(preset, request, false);
}

bool PresetManager::LoadPresetData(PresetData& preset, const PresetLoadRequest& request, bool takeRecord)
{
    const int32_t loadMode = request.mLoadMode;
    // The message thread must not wait here, since a posted step 2 needs that very thread to run.
    // The call returns true without loading this preset.
    if (OnMessageThread() && (mStep2Pending.load() || mStep2Running.load()))
        return true;
    PresetLoader* loader = GetPresetLoader();
    while (mStep2Pending.load())
    {
        if (mTerminating.load())
            return false;
        // A synchronous request flushing the queue must not wait for a step 2 it may itself block.
        if (loader != nullptr && loader->IsFlushRequested() && !OnMessageThread())
            return false;
        std::this_thread::sleep_for(kWaitStep);
    }
    // Checked again because termination may have begun after the last turn of the loop.
    if (mTerminating.load())
        return false;

    std::unique_lock<std::mutex> lock(mLoadMutex);
    // A preset of a newer instrument version is refused before any value is written.
    if (!IsPresetVersionSupported(preset, kProductInstrumentId))
    {
        CLOG_AT("preset", LogLevel::Error,
                "Preset saved by a newer version of the instrument, not loaded : ", preset.mId.ToString());
        return false;
    }

    const unsigned part = request.mPart;
    // An interactive load prepares its values in the shadow slot table: the engines play on until step 2, which
    // fades them out right before it hands them the values.
    if (loadMode != PresetLoadRequest::kLoadInteractive)
        FadeOutEngines(part);

    // Starts as failed, so an exception before the loader answers is treated like a failed step 1.
    int result = PresetLoader::kResultFailed;
    SetPresetStepRunning(true);
    try
    {
        JuceVelmoraLib::IPresetParamWrapper& wrapper = RequirePresetParamWrapper();
        result = loader != nullptr ? loader->PrepareLoad(preset, request, &wrapper) : PresetLoader::kResultFailed;
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "preset load failed in step 1 : ", error.what());
        result = PresetLoader::kResultFailed;
    }
    SetPresetStepRunning(false);
    if (result != PresetLoader::kResultOk)
    {
        // The lock is released before the slots resume. A result of not applied, such as a
        // superseded request, returns true because it is no error; a real failure returns false.
        lock.unlock();
        ResumeSlots(part);
        return result == PresetLoader::kResultNotApplied;
    }

    // Raised while the mutex is still held, so that the handover to step 2 shows in
    // HasLoadInFlight and later loads wait for it. The mutex must then be released, because
    // RunStep2 locks it again, possibly on this same thread.
    mStep2Pending.store(true);
    lock.unlock();
    // A state restore runs both steps on its own thread; a posted step 2 would leave the faded-out slot
    // silent until the message thread got to it.
    if (!IsRestoringState() && !CanRunStep2Here())
    {
        // The posted load owns a copy, since the caller's record may be gone when the message
        // thread gets to it. Returning true here means that step 2 was posted, not that it has
        // succeeded.
        auto load = std::make_shared<PendingPresetLoad>();
        load->mPreset = preset;
        load->mRequest = request;
        load->mLoadMode = loadMode;
        PostStep2(std::move(load));
        return true;
    }
    // Run at once: step 2 reads the caller's record, no copy of it.
    PendingPresetLoad load;
    // The pointer is good for the direct call only, because the caller's record outlives it. If
    // RunStep2 has to postpone itself, it copies the preset first.
    load.mRecord = &preset;
    load.mTakeRecord = takeRecord;
    load.mRequest = request;
    load.mLoadMode = loadMode;
    return RunStep2(load);
}

void PresetManager::PostStep2(std::shared_ptr<PendingPresetLoad> load)
{
    // The closure holds the shared token instead of the manager, and the destructor clears the
    // pointer in it.
    std::shared_ptr<AliveToken> alive = mAlive;
    const bool posted = juce::MessageManager::callAsync([alive, load] {
        if (alive->mManager != nullptr)
            alive->mManager->RunStep2(*load);
    });
    if (!posted)
    {
        CLOG_AT("preset", LogLevel::Error, "step 2 of the load of ", load->mPreset.mId.mName, " could not be posted");
        // No step 2 will come to lower this mark. Left standing, it would keep later loads waiting
        // or turn them away.
        mStep2Pending.store(false);
        ResumeSlots(load->mRequest.mPart);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Loading: step 2
void PresetManager::CopyShadowSlotValues(uint32_t slot)
{
    const SlotRecord& live = mTables->GetSlotRecord(slot, false);
    const SlotRecord& shadow = mTables->GetSlotRecord(slot, true);
    // Values are matched by index, which makes sense only when both tables hold the same
    // instrument. An empty slot has nothing to copy.
    if (live.mInstrumentId == 0 || live.mInstrumentId != shadow.mInstrumentId)
        return;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        live.mInstrumentId);
    if (desc == nullptr)
        return;
    const SlotView liveView = mTables->GetTableSlotView(slot, false);
    const SlotView shadowView = mTables->GetTableSlotView(slot, true);
    // The preset group is what step 1 wrote into the shadow slot table; the rest of it may be stale.
    auto copy = [&](const std::vector<ParamDescriptor>& descriptors, bool internal) {
        for (uint32_t index = 0; index < descriptors.size(); ++index)
        {
            // A parameter with neither flag keeps its live value.
            if (!(descriptors[index].mFlags & (ParamFlags::SavedInPreset | ParamFlags::ResetOnLoad)))
                continue;
            const ParamId id = MakeParamId(slot, index, internal);
            BaseParameter* from = mTables->FindParameterIn(id, shadowView);
            BaseParameter* to = mTables->FindParameterIn(id, liveView);
            // Equal values are skipped, so unchanged live parameters are not written again.
            if (from == nullptr || to == nullptr || from->GetValue() == to->GetValue())
                continue;
            // Written silently: RunStep2 notifies the slot's parameters once, after all values are
            // in place and the engines have them.
            to->SetValue(ParamValue(from->GetValue()), ParamChangeSource::PresetLoad, NotifyMode::Never);
        }
    };
    copy(desc->mInternalParamDescriptors, true);
    copy(desc->mVstParamDescriptors, false);
}

void PresetManager::ReplaySlotValues(uint32_t slot)
{
    SlotRecord& record = mTables->GetSlotRecord(slot, false);
    for (const auto& linked : record.mLinkedParams)
    {
        if (!linked)
            continue;
        for (const LinkedParam& member : linked->GetMembers())
        {
            // Sent as it is when a member has no id, when its parameter is not found, or when the
            // value is not a float. The linked object is thus told about each member, in order.
            float value = -1.0f;
            if (member.mId != kNoParamId)
                if (const BaseParameter* parameter = mTables->FindParameterIn(member.mId,
                                                                              mTables->GetTableSlotView(slot, false)))
                    if (parameter->GetValue().IsFloat())
                        value = parameter->GetValue().GetFloat();
            linked->ParamChangedNotification(member.mId, ParamValue(value), ParamChangeSource::PresetLoad);
        }
    }
}

// Makes the prepared values live. The order is: ask for the engine swap, raise the loading flag,
// commit the slots, restore locked values, send the values to the engines, set the current preset,
// then notify. The result tells whether the engines took the values, and is false when something
// threw.
bool PresetManager::RunStep2(PendingPresetLoad& load)
{
    if (mStep2Running.load())
    {
        // Another step 2 is running: this one comes back later rather than leave its pending mark.
        auto later = std::make_shared<PendingPresetLoad>();
        // A copy is needed because the record may belong to a caller that returns before the
        // postponed call runs.
        later->mPreset = load.Preset();
        later->mRequest = load.mRequest;
        later->mLoadMode = load.mLoadMode;
        PostStep2(std::move(later));
        return false;
    }
    const PresetLoader* loader = GetPresetLoader();
    // The loader's current request has a different path when another request has taken over. The
    // stale load is then dropped: its mark is lowered and its slots play again, and the result is
    // true because nothing went wrong.
    if (mCore == nullptr || loader == nullptr || loader->GetCurrentRequestPath() != load.mRequest.mPath)
    {
        mStep2Pending.store(false);
        ResumeSlots(load.mRequest.mPart);
        return true;
    }
    // Settles a race that the plain read above cannot exclude: of two threads arriving together,
    // only the one that changes the flag from false to true goes on.
    if (mStep2Running.exchange(true))
        return false;

    const PresetData& preset = load.Preset();
    const unsigned part = load.mRequest.mPart;
    const bool shadow = load.mLoadMode == PresetLoadRequest::kLoadInteractive;
    // A program the engine switched to at its sample: the controller, the editor and the host follow.
    const bool engineKeeps = part == 0 && shadow && mPrograms->TakeProgramFollow(load.mRequest.mPath);
    JuceVelmoraLib::Performance::ScopedTimer timer(("Load '" + preset.mId.mName + "' Step 2").c_str(), mPerformance,
                                                   LogLevel::Info);
    std::unique_lock<std::mutex> lock(mLoadMutex);
    // Lowered after mStep2Running is up, so the load stays visible throughout. A thread waiting in
    // LoadPresetData now leaves its loop and waits at the mutex instead.
    mStep2Pending.store(false);

    // Every exit lowers the flags this step raised and gives the engine slots back.
    bool loadingRaised = false;
    bool slotsLocked = false;
    // Declared after the lock, so it is destroyed first and the flags go down while mLoadMutex is
    // still held. The two references let it see how far the step had come at the moment of the
    // exit.
    struct Step2End
    {
        PresetManager& manager;
        unsigned part;
        bool& loadingRaised;
        bool& slotsLocked;
        ~Step2End()
        {
            if (slotsLocked)
                manager.mSlots->LockEngineSlots(false, part);
            if (loadingRaised && manager.mPresetLoading.load())
                manager.SetPresetLoading(false, static_cast<int>(part));
            manager.ResumeSlots(part);
            // Cleared only after SetPresetLoading above has read it; cleared earlier, the
            // PresetLoading parameter would move for a program the engine had switched to by
            // itself.
            manager.mEngineKeepsValues = false;
            manager.mStep2Running.store(false);
        }
    } end {*this, part, loadingRaised, slotsLocked};

    bool result = false;
    // Set before SetPresetLoading is called, because that method reads it to decide whether the
    // parameter moves.
    mEngineKeepsValues = engineKeeps;
    try
    {
        const std::vector<uint32_t> slots = TargetSlots(part);
        if (mEngines->AreEnginesPlaying() && !engineKeeps)
        {
            if (part == 0)
            {
                // A preset of a single instrument with id 5 asks for 5, 0 and 0. A
                // multi-instrument preset fills the second and third entries with the instruments
                // of its two parts.
                std::array<int32_t, 3> ids {preset.mId.mInstrumentId, 0, 0};
                if (JuceVelmoraLib::IsMultiInstrumentId(preset.mId.mInstrumentId))
                {
                    ids[1] = preset.GetSlotInstrumentId(1);
                    ids[2] = preset.GetSlotInstrumentId(2);
                }
                mSlots->RequestEngineSwapAll(ids, shadow);
            }
            else
            {
                mSlots->RequestEngineSwap(part, preset.mId.mInstrumentId, shadow);
            }
        }

        // The swap is asked here and lands at a block boundary; there is no separate wait for the engines'
        // update: nothing lowers that request before the swap, and dropping the prepared engine while the old
        // one fades out in its place would cut the fade off.
        bool sameInstruments = true;
        for (uint32_t slot : slots)
            sameInstruments = sameInstruments && mTables->GetSlotRecord(slot, false).mInstrumentId ==
                                                     mTables->GetSlotRecord(slot, true).mInstrumentId;
        // In real time the engines play the previous preset until the new values go in between two blocks: no
        // fade, and the engines are not held while the controller takes the values over.
        const bool betweenBlocks = shadow && sameInstruments && mSlots->CanSendValuesBetweenBlocks(part);
        // An interactive load was not faded in step 1, so the fade comes here, unless the values
        // can go in between two blocks or the engine has already switched. Other load modes were
        // faded before step 1.
        if (shadow && !betweenBlocks && !engineKeeps)
            FadeOutEngines(part);
        SetPresetLoading(true, static_cast<int>(part));
        loadingRaised = true;
        if (!betweenBlocks && !engineKeeps)
        {
            mSlots->LockEngineSlots(true, part);
            // Set after the lock call, so the cleanup gives back only what was really taken.
            slotsLocked = true;
        }

        // A whole preset brings its own values: the mappings' base values of the previous one go. The
        // assignments stay: the preset's own mapping values have just been applied to them.
        if (part == 0)
            if (IParamMappingMgr* mapping = mSlots->GetParamMappingMgr())
                mapping->ResetForPresetLoad();
        for (uint32_t slot : slots)
        {
            // Asked again for each slot, since the earlier answer covers all slots together. With
            // live instrument 5 and prepared 5, the values are copied and the slot is committed
            // with false. With live 5 and prepared 7 in an interactive load, nothing is copied and
            // the slot is committed with true.
            const bool sameInstrument = mTables->GetSlotRecord(slot, false).mInstrumentId ==
                                        mTables->GetSlotRecord(slot, true).mInstrumentId;
            // The same instrument keeps its live parameters and takes the prepared values: the slot's actions,
            // widgets and host listeners stay registered on the live ones.
            if (shadow && sameInstrument)
                CopyShadowSlotValues(slot);
            if (engineKeeps)
                mPrograms->AdoptEngineValues(slot);
            // What is queued for the engine stays: it plays the program already.
            if (!engineKeeps)
                mSlots->CommitSlotLoad(slot, shadow && !sameInstrument);
        }

        // Locked values are put back after the commit, which could overwrite them, and before the
        // values are sent, so the engines receive the locked ones.
        bool locksRestored = false;
        for (uint32_t slot : slots)
            for (const auto& presetLock : mTables->GetSlotRecord(slot, false).mPresetParamLocks)
                if (presetLock && presetLock->RestoreLockedValues())
                    locksRestored = true;
        // Comes after the locks are restored, so the linked parameters are told the final values.
        for (uint32_t slot : slots)
            ReplaySlotValues(slot);
        for (uint32_t slot : slots)
            if (auto& samples = mTables->GetSlotRecord(slot, false).mSamplesManager)
                samples->RefreshAllSamples();

        if (engineKeeps)
            result = true;
        else
            result = betweenBlocks ? mSlots->SendValuesBetweenBlocks(part) : mSlots->SendValuesToEngines(part);
        // Only a direct call can give its record away; a posted load has no caller's record and is
        // copied. After a takeover the preset reference may look at an emptied record, so the
        // lines that follow use the request instead.
        if (load.mTakeRecord && load.mRecord != nullptr)
            TakeCurrentPreset(*load.mRecord, load.mRequest.mPath, part);
        else
            SetCurrentPreset(preset, load.mRequest.mPath, part);
        if (IParamMappingMgr* mapping = mSlots->GetParamMappingMgr())
            mapping->SelectSlot(part);
        if (slotsLocked)
        {
            mSlots->LockEngineSlots(false, part);
            // Cleared once the slots are released, so the cleanup object does not release them a
            // second time.
            slotsLocked = false;
        }

        // The GUI refresh notifies the slot's listeners and lowers the preset-loading flag.
        mSlots->NotifySlotParameters(static_cast<int>(part), ParamChangeSource::PresetLoad, nullptr);
        // The engines have the preset: they play again now, not after the host and the browser are told.
        ResumeSlots(part);
        // Skipped during a state restore, like the host notification below.
        if (part == 0 && !mCore->IsApplyingPresetData())
            mPrograms->OnPresetMadeCurrent(load.mRequest.mPath);
        if (auto* handler = mCore->GetComponentHandler(); handler != nullptr && !mCore->IsApplyingPresetData())
            handler->restartComponent(Steinberg::Vst::kParamValuesChanged);

        if (load.mLoadMode == PresetLoadRequest::kLoadInteractive)
        {
            // Restored locks make the sound differ from the stored preset, so the preset counts as
            // modified even when the request did not ask for it.
            if (load.mRequest.mMarkModified != 0 || locksRestored)
            {
                mModified = true;
                NotifyPresetLoaded();
            }
            auto* browser = FindPresetBrowserController();
            if (browser == nullptr)
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            browser->OnPresetLoadFinished(part != 0);
        }
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "preset load failed in step 2 : ", error.what());
        result = false;
    }
    return result;
}
IHardwareNavigationBrowser* PresetManager::GetNavigationBrowser()
{
    // The cast also yields null for a browser controller of another type, and navigation is then
    // not available.
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(FindPresetBrowserController());
    if (browser == nullptr)
    {
        mNavigation.reset();
        return nullptr;
    }
    // The adapter is bound to one browser, so it is rebuilt when the address changes. The manager
    // keeps ownership: a caller should fetch the pointer again rather than store it, because a
    // rebuild destroys the earlier adapter.
    if (!mNavigation || &mNavigation->Browser() != browser)
        mNavigation = std::make_unique<PresetBrowserNavigation>(*browser);
    return mNavigation.get();
}

bool PresetManager::IsTwoPartPreset() const
{
    const int32_t kind = mCurrentPreset.mId.mInstrumentId;
    // Needs mode 1, instrument 1 or 60, and an instrument in each of the first two children. With
    // children 5 and 0 the answer is false, although HasAnyPartEntry says true.
    return mCurrentPreset.mId.mMode == 1 && (kind == 1 || kind == 60) && mCurrentPreset.mChildren.size() >= 2 &&
           mCurrentPreset.mChildren[0].mInstrumentId != 0 && mCurrentPreset.mChildren[1].mInstrumentId != 0;
}

bool PresetManager::HasAnyPartEntry() const
{
    for (const auto& child : mCurrentPreset.mChildren)
        if (child.mInstrumentId != 0)
            return true;
    return false;
}

bool PresetManager::IsFirstPartFilledOrAbsent() const
{
    // A list without children passes, while one whose first child has instrument 0 does not: no
    // children gives true, and children 0 and 7 give false.
    return mCurrentPreset.mChildren.empty() || mCurrentPreset.mChildren[0].mInstrumentId != 0;
}

std::unique_ptr<IPluginPresetManager> CreatePluginPresetManager(const PresetPeers& peers)
{
    auto manager = std::make_unique<PresetManager>(&peers);
    // The folder is set after construction, so the manager is returned with its presets folder
    // known.
    manager->SetPresetsFolder(JuceVelmoraLib::GetPresetsFolder());
    return manager;
}
void PresetManager::RefreshPresetBrowser()
{
    JuceVelmoraLib::IPresetBrowserController* browser = FindPresetBrowserController();
    // Unlike the browser bridges above, which quietly do nothing, this one throws when no browser
    // exists, so callers must be ready for that.
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    browser->RefreshFilters(true);
}

JuceVelmoraLib::IHardwareOutputManager* PresetManager::GetHardwareOutputManager()
{
    return mScreens != nullptr ? mScreens->GetOwnedOutputManager() : nullptr;
}
} // namespace WrapperLib
