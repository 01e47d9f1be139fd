#include "jucevelmoralib/src/Preset/PresetLoader.h"

#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/IPresetBrowserController.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <system_error>

namespace JuceVelmoraLib
{
PresetLoader::PresetLoader(IPresetManager* manager) : mPresetManager(manager) {}

PresetLoader::~PresetLoader() = default;

void PresetLoader::Load(const PresetLoadRequest& request)
{
    PresetData preset;
    if (InitPresetToLoad(request, preset, true) == kResultOk)
        LoadPreparedPreset(request, preset);
}

int PresetLoader::PrepareLoad(PresetData& preset, const PresetLoadRequest& request, IPresetParamWrapper* wrapper)
{
    if (mPresetManager == nullptr)
        return kResultFailed;
    return mPresetManager->LoadPresetData(preset, request) ? kResultOk : kResultFailed;
}

int PresetLoader::InitPresetToLoad(const PresetLoadRequest& request, PresetData& outPreset, bool synchronous)
{
    SetCurrentRequest(request);
    SetLoadInProgress(true);

    std::error_code error;
    if (request.mPath.empty() || !std::filesystem::is_regular_file(request.mPath, error))
    {
        CLOG("preset", LogLevel::Error, "Preset file not found: \"", request.mPath.string(), "\"",
             synchronous ? " (sync)" : " (async)");
        SetLoadInProgress(false);
        return kResultFailed;
    }

    // The reader leaves the record untouched unless the whole file was read.
    PresetData read;
    if (!PresetData::ReadPresetFile(request.mPath, read, request.mReadOption | PresetData::eRead_Convert))
    {
        CLOG("preset", LogLevel::Error, "Preset file refused, it could not be read: \"", request.mPath.string(),
             "\"");
        SetLoadInProgress(false);
        return kResultNotApplied;
    }

    // A single-instrument preset loaded into a part takes that part's multi form.
    if (request.mPart != 0 && !IsMultiInstrumentId(read.mId.mInstrumentId))
    {
        if (request.mPart > 2 || !read.ConvertPresetToTonariumSlot(request.mPart, PresetDataId::eMode_Multi))
        {
            CLOG("preset", LogLevel::Error, "Preset \"", request.mPath.string(), "\" cannot be loaded into part ",
                 request.mPart);
            SetLoadInProgress(false);
            return kResultNotApplied;
        }
    }
    outPreset = std::move(read);
    return kResultOk;
}

bool PresetLoader::LoadPreparedPreset(const PresetLoadRequest& request, PresetData& preset)
{
    // The load-in-progress flag is lowered however the load ends.
    const Velmora::ScopeExit loadEnd([this] { SetLoadInProgress(false); });
    if (mPresetManager == nullptr)
        return false;
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        CLOG("preset", LogLevel::Error, "Preset without name or pack refused: \"", request.mPath.string(), "\"");
        return false;
    }
    if (request.mPart == 0)
    {
        if (request.mPath.empty())
            return false;
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mLastPresetPath = request.mPath;
    }
    const bool loaded = mPresetManager->LoadPresetData(preset, request);
    SetLoadInProgress(false);
    if (request.mLoadMode == PresetLoadRequest::kLoadSync)
    {
        if (loaded && request.mMarkModified != 0)
        {
            mPresetManager->SetModified(true);
            mPresetManager->NotifyPresetLoaded();
        }
        mPresetManager->GetPresetBrowserController().OnPresetLoadFinished(request.mPart != 0);
    }
    return loaded;
}

bool PresetLoader::LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper* wrapper, bool stateGroup,
                              int32_t loadMode)
{
    if (wrapper == nullptr)
    {
        CLOG("preset", LogLevel::Error, "No parameter wrapper to apply preset ", preset.mId.mName);
        return false;
    }
    if (stateGroup)
        wrapper->UseStateGroup();
    else
        wrapper->UseLoadPresetGroup();
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        CLOG("preset", LogLevel::Error, "Cannot apply a preset without name or pack name: '", preset.mId.mName,
             "' in '", preset.mId.mPackName, "'");
        return false;
    }
    Velmora::CTiming timing("Apply preset '" + preset.mId.mName + "'", LogLevel::Info, "timing");
    return wrapper->ApplyPresetData(preset, part, loadMode);
}

PresetLoadRequest PresetLoader::GetCurrentRequest() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mCurrentRequest;
}

std::filesystem::path PresetLoader::GetCurrentRequestPath() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mCurrentRequest.mPath;
}

void PresetLoader::SetCurrentRequest(const PresetLoadRequest& request)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mCurrentRequest = request;
    mCurrentLoadMode.store(request.mLoadMode, std::memory_order_release);
}

std::filesystem::path PresetLoader::GetLastPresetPath() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mLastPresetPath;
}
} // namespace JuceVelmoraLib
