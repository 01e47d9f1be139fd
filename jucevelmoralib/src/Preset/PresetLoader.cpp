/*
 * Brings a preset file into the instrument in two stages: InitPresetToLoad reads, checks and
 * converts it, then LoadPreparedPreset hands the result to the preset manager. Load runs both. The
 * load-in-progress flag goes up in the first stage and stays up on success, so the second stage
 * has to follow to lower it. LoadPreset is a separate entry that applies a finished preset through
 * a parameter wrapper. The current request and last path are shared between threads under
 * mRequestMutex.
 */
#include "jucevelmoralib/src/Preset/PresetLoader.h"

#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

PresetLoader::PresetLoader(IPresetManager* manager) : mPresetManager(manager), mGuard(std::make_shared<ManagerGuard>())
{
    mGuard->manager = manager;
}

// Clearing the pointer under the lock waits for a stamp that is just running, and makes one still
// queued return without touching the manager. The guard itself lives on in the queued callback's
// shared_ptr.
PresetLoader::~PresetLoader()
{
    std::lock_guard<std::mutex> lock(mGuard->mutex);
    mGuard->manager = nullptr;
}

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

namespace
{
// The major number of a dotted version text, converted the way std::stoi does; throws on a text that is no
// number or too large.
int ParseMajorVersion(const std::string& text)
{
    // "5.12.0" gives 5. Without a dot, find returns npos and the whole text is converted.
    return std::stoi(text.substr(0, text.find('.')));
}

// An id outside the catalogue has version 0, so a preset for it with major number 1 or higher is
// refused as too new.
int CurrentInstrumentVersion(int32_t instrumentId)
{
    if (instrumentId < 0 || static_cast<uint32_t>(instrumentId) >= InstrumentCatalog::Size)
        return 0;
    return InstrumentCatalog::Get(static_cast<uint32_t>(instrumentId)).version;
}
} // namespace

// kResultFailed means there was no file for a whole-preset request; kResultNotApplied means
// something was found but refused. On a read or version refusal outPreset is emptied. On success
// the flag stays raised for LoadPreparedPreset.
int PresetLoader::InitPresetToLoad(const PresetLoadRequest& request, PresetData& outPreset, bool beginUndo)
{
    // The flag is down while the request is exchanged and goes up once the new one is in place.
    mLoadInProgress.exchange(false);
    SetCurrentRequest(request);
    mLoadInProgress.exchange(true);
    // Every refusal lowers the flag again, so that a failed load blocks no later conversion.
    const auto refuse = [this](int code) {
        mLoadInProgress.exchange(false);
        return code;
    };
    // Called before the file is looked at, so the manager hears of loads that are refused later as
    // well.
    if (beginUndo && mPresetManager)
        mPresetManager->OnBeforePresetLoad(request.mPart);

    std::error_code error;
    // The error_code form reports a failed lookup without throwing; together with an empty path it
    // counts as a missing file below.
    const fs::file_status status = fs::status(request.mPath, error);
    const bool exists = !request.mPath.empty() && !error && status.type() != fs::file_type::not_found &&
                        status.type() != fs::file_type::none;
    if (!exists)
    {
        if (request.mPart == 0 || mPresetManager == nullptr)
        {
            CLOG("preset", LogLevel::Error, "Error preset file does not exist at path: ", request.mPath.string());
            return refuse(kResultFailed);
        }
        // A part request without a file empties that part of the current preset.
        PresetData current = mPresetManager->GetCurrentPreset();
        if (current.mId.mName.empty())
            current.mId.mName = "Tmp";
        current.mId.mMode = PresetDataId::eMode_Multi;
        current.RemoveSlot(request.mPart);
        outPreset = std::move(current);
        mPresetManager->MarkEdited(static_cast<int>(request.mPart));
        return kResultOk;
    }

    // Only a regular file is opened: a folder, a FIFO or a device is no preset.
    PresetData read;
    // The type is tested first, so ReadPresetFile is not called for anything but a regular file.
    // eRead_Convert is added whatever the request says: presets reach the checks below already
    // migrated.
    if (status.type() != fs::file_type::regular ||
        !PresetData::ReadPresetFile(request.mPath, read, request.mReadOption | PresetData::eRead_Convert))
    {
        outPreset = PresetData();
        CLOG("preset", LogLevel::Error, "Error could not read preset file");
        return refuse(kResultNotApplied);
    }

    const std::string& version = read.mId.mInstrumentVersion;
    // A version that is empty or has no dot skips the check altogether.
    if (!version.empty() && version.find('.') != std::string::npos)
    {
        try
        {
            const int major = ParseMajorVersion(version);
            const int current = CurrentInstrumentVersion(read.mId.mInstrumentId);
            // Only major numbers count: with current version 3, a preset of 3.9 passes and one of
            // 4.0 is refused.
            if (major > current)
            {
                outPreset = PresetData();
                CLOG("preset", LogLevel::Error, "Error instrument preset version mismatch: ", major, " > ", current);
                return refuse(kResultNotApplied);
            }
        }
        catch (const std::exception& e)
        {
            outPreset = PresetData();
            CLOG("preset", LogLevel::Error,
                 "Error while checking if the current plugin's version is compatible with the preset's version",
                 e.what());
            return refuse(kResultNotApplied);
        }
    }

    // A playlist preset of the multi-instrument host played by a single instrument: its first part.
    if (read.mId.mPlaylistPreset != 0 && !IsMultiInstrumentId(request.mInstrumentId) &&
        IsMultiInstrumentId(read.mId.mInstrumentId))
    {
        CLOG("preset", LogLevel::Warning,
             "Loading a playlist Tonarium preset into a single product: automatic conversion done");
        read.ConvertTonariumSlotToPluginSingle(1, true);
        // The first part may belong to another instrument than the one asking. outPreset then
        // still receives the converted preset, so the caller can tell which instrument it is for,
        // although the result says not applied.
        if (read.mId.mInstrumentId != request.mInstrumentId)
        {
            LogPresetConverted("preset", "PresetLoader.cpp", ':', __LINE__, "InitPresetToLoad",
                               read.mId.mInstrumentId >= 0 ? static_cast<uint32_t>(read.mId.mInstrumentId)
                                                           : InstrumentCatalog::Size);
            outPreset = std::move(read);
            return refuse(kResultNotApplied);
        }
    }

    // Only parts 1 and 2 can take a single-instrument preset; a higher part is refused before the
    // conversion is tried. A multi preset goes through without conversion.
    if (request.mPart != 0)
    {
        // A single-instrument preset loaded into a part takes that part's multi form.
        if (!IsMultiInstrumentId(read.mId.mInstrumentId) &&
            (request.mPart > 2 || !read.ConvertPresetToTonariumSlot(request.mPart, PresetDataId::eMode_Multi)))
        {
            CLOG("preset", LogLevel::Error, "Preset \"", request.mPath.string(), "\" cannot be loaded into part ",
                 request.mPart);
            return refuse(kResultNotApplied);
        }
        outPreset = std::move(read);
        if (mPresetManager)
            mPresetManager->MarkEdited(static_cast<int>(request.mPart));
        return kResultOk;
    }

    // The reverse case: a single preset opened whole in the multi host becomes its part 1. The FX
    // selectors are adjusted only if that conversion succeeded.
    if (IsMultiInstrumentId(request.mInstrumentId) && !IsMultiInstrumentId(read.mId.mInstrumentId))
    {
        if (read.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single))
            read.AdjustFxSelectors();
    }
    outPreset = std::move(read);
    // Part loads have returned by now, so only whole presets are stamped as opened.
    if (mPresetManager && mPresetManager->FindPresetBrowserController())
    {
        std::string path = request.mPath.generic_string();
        std::replace(path.begin(), path.end(), '\\', '/');
        PostLastOpenStamp(path);
    }
    return kResultOk;
}

// Runs the stamp at once on the message thread, or when no message manager exists; otherwise it is
// queued. The lambda holds copies of the guard and the path instead of this, since the loader may
// be gone before it runs.
void PresetLoader::PostLastOpenStamp(const std::string& path)
{
    const std::shared_ptr<ManagerGuard> guard = mGuard;
    const auto stamp = [guard, path] {
        // Held during the browser call too, so the manager cannot be cleared halfway.
        // OnPresetFileOpened must therefore not destroy this loader, which would lock the same
        // mutex again.
        std::lock_guard<std::mutex> lock(guard->mutex);
        if (guard->manager == nullptr)
            return;
        if (IPresetBrowserController* browser = guard->manager->FindPresetBrowserController())
            browser->OnPresetFileOpened(path);
    };
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
        stamp();
    else
        juce::MessageManager::callAsync(stamp);
}

bool PresetLoader::LoadPreparedPreset(const PresetLoadRequest& request, PresetData& preset)
{
    // The load-in-progress flag is lowered however the load ends.
    const Velmora::ScopeExit loadEnd([this] { SetLoadInProgress(false); });
    if (mPresetManager == nullptr)
        return false;
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
        return false;
    if (request.mPart == 0)
    {
        if (request.mPath.empty())
            return false;
        // The path is noted before the load, so it stays the last path even if the load fails. The
        // lock ends with this block and is not held while the manager works.
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mLastPresetPath = request.mPath;
    }
    const bool loaded = mPresetManager->LoadPresetData(preset, request);
    // Lowered here already, so the callbacks below see the load as finished; the scope exit covers
    // the early returns and exceptions.
    SetLoadInProgress(false);
    // Other load modes get no notification from here. In sync mode the browser is told even when
    // loaded is false, while the modified mark needs a successful load.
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
    // The group has to be chosen before ApplyPresetData.
    if (stateGroup)
        wrapper->UseStateGroup();
    else
        wrapper->UseLoadPresetGroup();
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        CLOG("preset", LogLevel::Error,
             "can not load a preset that has no bank nor preset name : ", preset.mId.ToString());
        return false;
    }
    // The timing label names the preset and each child, so a slow multi preset can be traced to
    // its parts.
    std::string timingName = "PresetLoader::LoadPreset " + preset.mId.ToString();
    for (const PresetDataId& child : preset.mChildren)
        timingName += "\n Single - " + child.ToString();
    Velmora::CTiming timing(timingName, LogLevel::Info, "timing");
    return wrapper->ApplyPresetData(preset, part, loadMode);
}

// Returns a copy made under the lock; a reference could change while the caller reads it.
std::filesystem::path PresetLoader::GetCurrentRequestPath() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mCurrentRequest.mPath;
}

void PresetLoader::SetCurrentRequest(const PresetLoadRequest& request)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mCurrentRequest = request;
    // The mode is also kept in an atomic, which can be read without the mutex. Storing it inside
    // the lock keeps two competing requests from leaving the mode of one beside the data of the
    // other.
    mCurrentLoadMode.store(request.mLoadMode, std::memory_order_release);
}
} // namespace JuceVelmoraLib
