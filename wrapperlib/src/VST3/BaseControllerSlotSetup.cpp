// Setting a slot up for an instrument: its parameter file, parameters, mappings, actions and preferences.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <tuple>

namespace WrapperLib
{
namespace
{
// The resource name (with version) of a catalogued instrument; empty for none or an unknown id.
std::string ResourceNameOf(int32_t instrumentId)
{
    using JuceVelmoraLib::InstrumentCatalog;
    // Valid ids run from 1 to Size - 1. Excluding negative ids first also makes the cast to
    // unsigned exact.
    if (instrumentId <= 0 || static_cast<uint32_t>(instrumentId) >= InstrumentCatalog::Size)
        return {};
    return InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrumentId));
}

// The descriptors are process-wide: two instances may finish the same read at once.
std::mutex gFlagsMutex;

// Takes the flag from both the host and the internal parameters of an instrument. As the
// descriptors are shared, the change shows in every instance of the process.
void ClearMidiAssignable(int32_t instrumentId)
{
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc == nullptr)
        return;
    // Clearing a bit reads, changes and writes the whole flag word. Without the lock, two
    // instances finishing together would race on the same words.
    std::lock_guard<std::mutex> lock(gFlagsMutex);
    for (ParamDescriptor& d : desc->mVstParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
    for (ParamDescriptor& d : desc->mInternalParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
}
} // namespace

// Makes the loader that ParseParamFile runs. The caller tests the result for null, so a
// replacement of this method may return none; the read then counts as failed.
std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(int32_t instrumentId, int32_t option,
                                                                   const std::vector<std::string>& names)
{
    return std::make_unique<ContentLoader>(instrumentId, option != 0, names);
}

// Returns whether the instrument's descriptors are available, and the path of its file. The two
// are separate: an unknown instrument or a file that is not found gives false with an empty path,
// but a file that fails to parse gives false with its path, whose folder LoadProcessorDescriptors
// still uses.
std::pair<bool, std::string> BaseController::ParseParamFile(int32_t instrumentId)
{
    const std::string name = ResourceNameOf(instrumentId);
    if (name.empty())
        return {false, {}};
    std::string path;
    if (instrumentId == kProductInstrumentId && !mParamXML.empty())
    {
        // The controller's own instrument is described by the controller's own file.
        path = mParamXML;
    }
    else
    {
        const std::string file = name + ".xml";
        std::string folder;
        if (!Velmora::Resources::GetInstance()->FindFile(file, folder, true))
            return {false, {}};
        // Adds a slash only where one is needed: "a/b" and "a/b/" both lead to "a/b/x.xml", and an
        // empty folder leaves the bare file name.
        path = folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
    }

    // Read already, by this instance or another.
    if (Velmora::MultiThreadLoader::GetLoadStatus(path) == Velmora::MultiThreadLoader::Loaded)
        return {true, path};

    bool parsed = false;
    {
        const Velmora::ScopedResourcesFolder scope(stlutils::GetParentFolder(path));
        std::unique_ptr<ContentLoader> loader = CreateContentLoader(instrumentId, 0, {});
        if (loader != nullptr && loader->Load(path, mHostName) == Velmora::MultiThreadLoader::Loaded)
        {
            // Reached only when this call did the read; a file found loaded returned earlier. The
            // id comes from the loader, so the flags are cleared for the instrument the file was
            // loaded as.
            ClearMidiAssignable(loader->GetInstrumentId());
            parsed = true;
        }
        else
        {
            CLOG("param", LogLevel::Error, "The parameter file '", path, "' has not been parsed correctly");
        }
    }
    return {parsed, path};
}

// Takes the outgoing instrument out of a live slot and moves in what the shadow slot has prepared.
// It must run while the live record still carries the old instrument id, because that id decides
// whether preferences are stored.
void BaseController::ReleaseSlotObjects(uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotRecord& live = GetSlotRecord(slot, false);
    SlotRecord& shadow = GetSlotRecord(slot, true);
    if (live.mInstrumentId != 0)
        StoreSlotPreferences(slot, std::nullopt);
    if (mPresetManager != nullptr)
        mPresetManager->RemovePartFromCurrentPreset(slot);
    UnloadSlotGui(slot, false);
    // The objects prepared in the shadow slot become the slot's.
    live.mActions.clear();
    live.mPresetParamLocks.clear();
    // The live containers are empty by now, so the swap also leaves the shadow's containers empty.
    // Without the clearing, the old actions and locks would survive in the shadow slot.
    std::swap(live.mActions, shadow.mActions);
    std::swap(live.mPresetParamLocks, shadow.mPresetParamLocks);
}

namespace
{
// The processor of an instrument: the first descriptor whose library path names it; -1 for none.
int32_t ProcessorIndexOf(const std::string& name)
{
    // Searching for an empty string succeeds at position 0, so without this test an empty name
    // would match the first descriptor.
    if (name.empty())
        return -1;
    // A match anywhere in the library path counts and the first one wins, so the order of the
    // descriptors matters when one instrument's name is contained in another's path.
    for (const ProcessorDescriptor& descriptor : *ProcessorDescriptors::GetInstance())
        if (descriptor.mType.find(name) != std::string::npos)
            return descriptor.mId;
    // Asked again at every part's load: told once per name.
    static std::mutex toldLock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> hold(toldLock);
    // insert reports true only for a name not yet in the set. The set is shared by all instances,
    // hence the lock around it.
    if (told.insert(name).second)
        CLOG("description", LogLevel::Error, "The processor fullname has not been found in any libpath xml tags for ",
             name);
    return -1;
}

// Whether the entry holds an engine of the processor (-1: holds none).
bool Holds(const PlugInSlot& entry, int32_t processorIndex)
{
    // The processor id counts only together with a handler: an entry with id 3 but no handler
    // holds none, so it matches -1 and not 3.
    return processorIndex < 0 ? !entry.mHandler : entry.mHandler && entry.mProcessorId == processorIndex;
}
} // namespace

// Works on the prepared list and leaves the list of playing engines alone. An index of -1 asks for
// an entry without an engine. False means that there is no hosting, no such slot, or that the
// manager could not fill the entry.
bool BaseController::PrepareSlotEngine(uint32_t slot, int32_t processorIndex, int32_t instrumentId)
{
    if (!mParts.Hosting() || slot >= mParts.Hosting()->PlugIns().GetPreparedEngineList().size())
        return false;
    PlugInsManager& manager = mParts.Hosting()->PlugIns();
    PlugInSlot& prepared = manager.GetPreparedEngineList()[slot];
    if (!manager.PutProcessorInstanceInSlot(prepared, processorIndex, PlugInsManager::kProductId))
        return false;
    // An entry prepared with -1 may have no handler; there is nothing to bind then, and the call
    // still succeeds.
    if (prepared.mHandler)
        manager.CheckSlotBinding(prepared, false, EngineSlotView {slot, instrumentId}, {});
    return true;
}

// Loads an instrument into a slot's live or shadow record: parameters first, then mappings,
// actions, engine and preferences. Slot 0 takes a shorter way and returns early. Engines are only
// prepared here and marked as pending, so the playing one goes on.
void BaseController::LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotView view = GetTableSlotView(slot, shadow);
    if (!view.IsValid())
        return;
    SlotRecord& record = *view.mSlot;
    // This is the live slot's instrument even when the shadow record is being filled. The two can
    // differ: with 5 live and an empty shadow, a request for 5 has previous 5 and current 0.
    const int32_t previous = GetSlotRecord(slot, false).mInstrumentId;
    const bool cacheMode = mParts.Hosting() && mParts.Hosting()->PlugIns().IsEngineCacheInUse();
    // With the engine cache in use, loading the same instrument again also counts as a requested
    // change.
    const bool changeRequested = cacheMode || instrumentId != previous;

    if (slot == 0)
    {
        // The preset loader's table needs the slot's parameters whatever the engine does.
        CreateParameters(view, GetReservedIds(shadow), record.mInstrumentId);
        // Past this line the cache is in use, so changeRequested is true and the pending flag set
        // below follows the result of PrepareSlotEngine alone.
        if (!cacheMode)
            return;
        if (shadow)
        {
            record.mPreferences.Load();
            ApplySlotPreferences(0);
        }
        const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor();
        if (main == nullptr)
            CLOG("description", LogLevel::Error, "ProcessorDescriptors: main processor not found.");
        // A new engine of the slot's instrument takes over from the playing one when the load is made live.
        record.mEngineChangePending = PrepareSlotEngine(0, main != nullptr ? main->mId : -1, record.mInstrumentId) &&
                                      changeRequested;
        return;
    }

    const std::string name = ResourceNameOf(instrumentId);
    const int32_t processorIndex = ProcessorIndexOf(name);
    const int32_t current = record.mInstrumentId;
    // Compares with the engine now playing in the slot. If that one already runs the wanted
    // processor, no engine is prepared, even with the cache in use.
    const bool engineChange = mParts.Hosting() && changeRequested &&
                              slot < mParts.Hosting()->PlugIns().GetSlotCount() &&
                              !Holds(mParts.Hosting()->PlugIns().GetEngineList()[slot], processorIndex);
    // A shadow load of a named instrument is done in full even if the shadow already holds it,
    // while a live load of the same instrument is not: 5 onto 5 gives true for the shadow and
    // false for the live slot.
    const bool reload = !name.empty() && (current != instrumentId || shadow);

    // A slot without instrument keeps none of its objects.
    if (name.empty())
    {
        record.mActions.clear();
        record.mPresetParamLocks.clear();
        record.mLinkedParams.clear();
        record.mSamplesManager.reset();
    }
    // Empties the prepared entry before the parameters are rebuilt; the new engine is put in near
    // the end, when the parameters and actions are in place.
    if (engineChange)
        PrepareSlotEngine(slot, -1, 0);

    // Lives until the method returns, so it spans the parameter read, the actions and the engine
    // preload.
    const Velmora::ScopedResourcesFolder folderScope;
    int32_t effective = current;
    if (instrumentId != current || reload)
    {
        JuceVelmoraLib::Performance::ScopedTimer timer(("Reload params " + name).c_str(), mPerformance, LogLevel::Info);
        // A shadow load must leave the mappings of the playing slot alone.
        if (!shadow && mParts.mParams.GetMappingManager() != nullptr)
            mParts.mParams.GetMappingManager()->ClearSlot(slot);

        bool parsed = false;
        std::string paramFile;
        if (instrumentId != 0)
            std::tie(parsed, paramFile) = ParseParamFile(instrumentId);
        // If the parameter file cannot be read, the slot ends up without an instrument: a failed
        // request for 7 gives 0 here, and the engine step below then asks for processor -1.
        effective = parsed ? instrumentId : 0;

        // Must come before the record's id is overwritten below, as the release reads the old id
        // to store that instrument's preferences.
        if (!shadow && effective != previous)
            ReleaseSlotObjects(slot);
        CreateParameters(view, GetReservedIds(shadow), effective);
        record.mInstrumentId = effective;

        if (!name.empty())
        {
            // Slot 0's instrument is read from the same table, live or shadow, as the slot being
            // filled, so the two belong to one load.
            FillPartControllerProxies(GetSlotRecord(0, shadow).mInstrumentId, effective, GetReservedIds(shadow), slot,
                                      name);
            const std::string programData = platform::ProgramDataFolder();
            const std::string ownFolder = programData + "/" + ProductInfo::kVendor + "/" + name;
            std::error_code error;
            // The instrument's preferences are written under the user's data folder, in a folder of its own,
            // never into the bundle.
            if (!programData.empty())
                std::filesystem::create_directories(std::filesystem::path(ownFolder) / Velmora::GetTmpFolderName(),
                                                    error);
            // create_directories reports failure through the error code and does not throw, so
            // this test decides: a folder that could not be made leads to the place beside the
            // resources.
            if (!std::filesystem::is_directory(ownFolder, error))
            {
                // The instrument's writable files sit next to its resources folder.
                const std::string paramFolder = stlutils::GetParentFolder(paramFile);
                const std::string base = stlutils::GetParentFolder(paramFolder);
                if (!base.empty())
                    std::filesystem::create_directories(std::filesystem::path(base) / Velmora::GetTmpFolderName(),
                                                        error);
                record.mPreferences.SetPrefFilePath(paramFolder);
            }
            else
            {
                record.mPreferences.SetPrefFilePath(
                    (std::filesystem::path(ownFolder) / Velmora::GetTmpFolderName()).string());
            }
        }
    }

    // The mappings prepared here become the slot's when the load is made live.
    if (instrumentId != previous && mParts.mParams.GetMappingManager() != nullptr)
    {
        // Given the effective id, so an instrument whose file failed gets the mappings of id 0 and
        // not those of the requested one.
        mParts.mParams.GetMappingManager()->InitializeSlot(slot, effective);
        record.mMappingReload = true;
    }

    // In a live load this has to follow ReleaseSlotObjects, which clears the slot's actions;
    // loaded any earlier, the new ones would be thrown away.
    if (reload)
        LoadActions(slot, shadow, name);

    if (engineChange)
    {
        JuceVelmoraLib::Performance::ScopedTimer timer(("Preload engine " + name).c_str(), mPerformance,
                                                       LogLevel::Info);
        PrepareSlotEngine(slot, effective != 0 ? processorIndex : -1, effective);
        record.mEngineChangePending = true;
    }

    if (instrumentId != current || reload)
    {
        // Comes after the folder has been chosen above, since loading relies on the path set
        // there, and after the parameters exist to which the preferences are applied.
        record.mPreferences.Load();
        ApplySlotPreferences(slot);
    }
}
} // namespace WrapperLib
