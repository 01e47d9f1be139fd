// Setting a slot up for an instrument: its parameter file, parameters, mappings, actions and preferences.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/Resources.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "platform/KnownFolders.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <filesystem>
#include <mutex>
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
    if (instrumentId <= 0 || static_cast<uint32_t>(instrumentId) >= InstrumentCatalog::Size)
        return {};
    return InstrumentCatalog::GetResourceName(static_cast<uint32_t>(instrumentId));
}

std::string ParentFolder(const std::string& path)
{
    const size_t last = path.find_last_of('/');
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

// Makes a folder the resource lookup's current one for the life of the scope.
class ResourcesFolderScope
{
public:
    ResourcesFolderScope(Velmora::Resources& resources, const std::string& folder)
        : mResources(resources), mPrevious(resources.GetResourcesFolder())
    {
        if (!folder.empty())
            mResources.SetResourcesFolder(folder);
    }
    ~ResourcesFolderScope() { mResources.SetResourcesFolder(mPrevious); }
    ResourcesFolderScope(const ResourcesFolderScope&) = delete;
    ResourcesFolderScope& operator=(const ResourcesFolderScope&) = delete;

private:
    Velmora::Resources& mResources;
    std::string mPrevious;
};

// The descriptors are process-wide: two instances may finish the same read at once.
std::mutex gFlagsMutex;

void ClearMidiAssignable(int32_t instrumentId)
{
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (desc == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gFlagsMutex);
    for (ParamDescriptor& d : desc->mVstParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
    for (ParamDescriptor& d : desc->mInternalParamDescriptors)
        d.mFlags &= ~ParamFlags::MidiAssignable;
}
} // namespace

std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(int32_t instrumentId, int32_t option,
                                                                   const std::vector<std::string>& names)
{
    return std::make_unique<ContentLoader>(instrumentId, option != 0, names);
}

std::pair<bool, std::string> BaseController::ParseParamFile(int32_t instrumentId)
{
    const std::string name = ResourceNameOf(instrumentId);
    if (name.empty())
        return {false, {}};
    Velmora::Resources& resources = *Velmora::Resources::GetInstance();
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
        if (!resources.FindFile(file, folder, true))
            return {false, {}};
        path = folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
    }

    // Read already, by this instance or another.
    if (Velmora::MultiThreadLoader::GetLoadStatus(path) == Velmora::MultiThreadLoader::Loaded)
        return {true, path};

    bool parsed = false;
    {
        ResourcesFolderScope scope(resources, ParentFolder(path));
        std::unique_ptr<ContentLoader> loader = CreateContentLoader(instrumentId, 0, {});
        if (loader != nullptr && loader->Load(path, mHostName) == Velmora::MultiThreadLoader::Loaded)
        {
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

void BaseController::LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow)
{
    if (slot >= kControllerSlotCount)
        return;
    SlotView view = GetTableSlotView(slot, shadow);
    if (!view.IsValid())
        return;
    SlotRecord& record = *view.mSlot;
    const int32_t previous = GetSlotRecord(slot, false).mInstrumentId;

    if (slot == 0)
    {
        // Slot 0 always holds the controller's own instrument; its engine is swapped by the preset manager.
        CreateParameters(view, GetReservedIds(shadow), instrumentId);
        return;
    }

    const std::string name = ResourceNameOf(instrumentId);
    const int32_t current = record.mInstrumentId;
    const bool reload = !name.empty() && (current != instrumentId || shadow);

    // A slot without instrument keeps none of its objects.
    if (name.empty())
    {
        record.mActions.clear();
        record.mPresetParamLocks.clear();
        record.mLinkedParams.clear();
        record.mSamplesManager.reset();
    }

    Velmora::Resources& resources = *Velmora::Resources::GetInstance();
    ResourcesFolderScope folderScope(resources, std::string());
    std::string paramFile;
    int32_t effective = record.mInstrumentId;
    if (instrumentId != current || reload)
    {
        Velmora::CTiming timing("Reload params " + name, LogLevel::Info, "timing");
        if (!shadow && mMappingMgr != nullptr)
            mMappingMgr->ClearSlot(slot);

        bool parsed = false;
        if (instrumentId != 0)
            std::tie(parsed, paramFile) = ParseParamFile(instrumentId);
        effective = parsed ? instrumentId : 0;

        CreateParameters(view, GetReservedIds(shadow), effective);
        record.mInstrumentId = effective;

        if (!name.empty())
        {
            const std::string ownFolder = platform::ProgramDataFolder() + "/" + ProductInfo::kVendor + "/" + name;
            std::error_code error;
            if (!std::filesystem::is_directory(ownFolder, error))
            {
                const std::string paramFolder = ParentFolder(paramFile);
                if (!paramFolder.empty())
                    std::filesystem::create_directories(paramFolder + "/tmp", error);
                record.mPreferences.SetPrefFilePath(paramFolder + "/");
            }
            else
            {
                record.mPreferences.SetPrefFilePath(ownFolder + "/tmp");
            }
        }
    }

    if (instrumentId != previous && mMappingMgr != nullptr)
        mMappingMgr->InitializeSlot(slot, effective);

    if (reload)
        LoadActions(slot, shadow, name);

    if (instrumentId != current || reload)
    {
        record.mPreferences.Load();
        if (!shadow)
            ApplySlotPreferences(slot);
    }
}
} // namespace WrapperLib
