#pragma once
// Reads a requested preset file into a record, prepares it for the part it goes to and hands it to the
// preset manager. This base loads synchronously on the calling thread; the plug-in derives its
// asynchronous loader from it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <mutex>

namespace JuceVelmoraLib
{
class IPresetManager;
class IPresetParamWrapper;
class PresetData;

// One load request.
struct PresetLoadRequest
{
    // Load modes: 0 runs at once on the caller, 1 is an interactive load from the browser (prepared in the
    // controller's shadow slot table), any other value is queued too.
    static constexpr int32_t kLoadSync = 0;
    static constexpr int32_t kLoadInteractive = 1;

    std::filesystem::path mPath;
    // 0 the whole preset, 1 or 2 one part of a multi preset.
    uint32_t mPart = 0;
    int32_t mInstrumentId = 0;
    // Flags handed to PresetData::ReadPresetFile.
    uint32_t mReadOption = 1;
    uint8_t mMarkModified = 0;
    int32_t mLoadMode = kLoadSync;
};

class PresetLoader
{
public:
    // Results of reading and of step 1.
    static constexpr int kResultOk = 0;
    static constexpr int kResultFailed = 1;
    // Reading: the file could not be read. Step 1: nothing to apply (superseded, flushed or stopped).
    static constexpr int kResultNotApplied = 2;

    explicit PresetLoader(IPresetManager* manager);
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;
    virtual ~PresetLoader();

    // Reads and applies the request on the calling thread.
    virtual void Load(const PresetLoadRequest& request);
    // Step 1 of a load, called by the preset manager: 0 applied, 1 failed (2 only in derived loaders).
    virtual int PrepareLoad(PresetData& preset, const PresetLoadRequest& request, IPresetParamWrapper* wrapper);
    virtual void Stop() {}
    virtual bool IsBusy() const { return false; }
    // True from the moment a request is handed over until its load has ended: queued requests count.
    virtual bool HasPendingWork() const { return IsBusy(); }
    // True while a synchronous request waits for queued work to be dropped: a wait inside a load should end.
    virtual bool IsFlushRequested() const { return false; }

    // 0 prepared (a part request without a file empties that part); 1 the file of a whole-preset request does
    // not exist; 2 refused: unreadable, of a newer instrument version, or a playlist preset of another
    // instrument. Records the request as the current one and raises the load-in-progress flag, which every
    // refusal lowers again. With beginUndo the manager's pre-load hook runs first.
    int InitPresetToLoad(const PresetLoadRequest& request, PresetData& outPreset, bool beginUndo);
    // Hands a prepared record to the preset manager; lowers the load-in-progress flag on every exit.
    bool LoadPreparedPreset(const PresetLoadRequest& request, PresetData& preset);
    // Selects the wrapper's state or load-preset group and applies the record through it.
    static bool LoadPreset(PresetData& preset, uint32_t part, IPresetParamWrapper* wrapper, bool stateGroup,
                           int32_t loadMode);

    IPresetManager* GetPresetManager() const { return mPresetManager; }

    // The request being prepared (read from any thread).
    std::filesystem::path GetCurrentRequestPath() const;
    int32_t GetCurrentLoadMode() const { return mCurrentLoadMode.load(std::memory_order_acquire); }
    void SetCurrentRequest(const PresetLoadRequest& request);

    bool IsLoadInProgress() const { return mLoadInProgress.load(); }
    void SetLoadInProgress(bool inProgress) { mLoadInProgress.store(inProgress); }

protected:
    IPresetManager* mPresetManager = nullptr;

private:
    // The manager while this loader lives; what is posted to the message thread checks it there.
    struct ManagerGuard
    {
        std::mutex mutex;
        IPresetManager* manager = nullptr;
    };
    // The browser stamps the file's last-open time, on the message thread.
    void PostLastOpenStamp(const std::string& path);

    mutable std::mutex mRequestMutex;
    PresetLoadRequest mCurrentRequest;
    std::filesystem::path mLastPresetPath;
    std::atomic<int32_t> mCurrentLoadMode {PresetLoadRequest::kLoadSync};
    std::atomic<bool> mLoadInProgress {false};
    std::shared_ptr<ManagerGuard> mGuard;
};
} // namespace JuceVelmoraLib
