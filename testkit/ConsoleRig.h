#pragma once
// A console over a fake controller, a stand-in GUI message thread and a real client on the socket.
#include "ipc/src/NamedPipeClient.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "testkit/PrivateRuntimeDir.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/MessageThreadRunner.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/Remote/RemoteController.h"
#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace consoletest
{
using namespace WrapperLib;

// A reply as the client reads it: the protocol drops the body's final line feed.
inline std::string AsReceived(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A thread that runs posted tasks in order, standing in for the GUI message thread.
class TestMessageThread : public IMessageThreadRunner
{
public:
    TestMessageThread() : mThread([this] { Run(); }) {}
    ~TestMessageThread() override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    bool IsAvailable() override { return true; }
    bool IsMessageThread() override { return std::this_thread::get_id() == mThread.get_id(); }
    bool Post(std::function<void()> task) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTasks.push_back(std::move(task));
        }
        mChanged.notify_all();
        return true;
    }
    // Runs the task on the thread and waits for it.
    void RunAndWait(std::function<void()> task)
    {
        std::promise<void> done;
        Post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    void Run()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [this] { return mStop || !mTasks.empty(); });
                if (mTasks.empty())
                    return;
                task = std::move(mTasks.front());
                mTasks.pop_front();
            }
            task();
        }
    }
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mTasks;
    bool mStop = false;
    std::thread mThread;
};

// Records what the console asks of the performance recorder.
struct FakeRecorder : JuceVelmoraLib::Performance::IPerformanceManager
{
    void SetEnabled(bool) override {}
    bool IsActive() override { return true; }
    bool PushAudioStatistics(const JuceVelmoraLib::Performance::AudioStatistics&) override { return true; }
    JuceVelmoraLib::Performance::StatisticsAggregate GetAudioAggregate() override { return {}; }
    size_t GetAudioHistoryCapacity() override { return 0; }
    size_t CopyAudioHistory(JuceVelmoraLib::Performance::AudioStatistics*, size_t) override { return 0; }
    bool IsPollingThreadRunning() override { return true; }
    bool PushRenderStatistics(const JuceVelmoraLib::Performance::RenderFrameStatistics&) override { return true; }
    JuceVelmoraLib::Performance::StatisticsAggregate GetRenderAggregate() override { return {}; }
    size_t CopyRenderHistory(JuceVelmoraLib::Performance::RenderFrameStatistics*) override { return 0; }
    void SetDataPoint(const char*, const char*, float) override {}
    bool GetDataPoint(const char* name, char (&unit)[3], float& value) override
    {
        if (std::string(name) != "Startup")
            return false;
        unit[0] = 'm';
        unit[1] = 's';
        unit[2] = 0;
        value = 12.5f;
        return true;
    }
    void ClearDataPoints() override { calls.push_back("clear"); }
    bool GetMemoryUsage(uint64_t&, uint64_t&) override { return false; }
    void StartRecording(const char* name) override { calls.push_back(std::string("start ") + name); }
    void StopRecording() override { calls.push_back("stop"); }
    void DumpStatistics(const char* path, const JuceVelmoraLib::Performance::PerformanceDumpOptions& o) override
    {
        calls.push_back(std::string("dump ") + path + " " + (o.mWriteAudio ? "a" : "-") + (o.mWriteRender ? "r" : "-") +
                        (o.mWriteDataPoints ? "d" : "-") + (o.mClearAfterDump ? "c" : "-"));
    }
    void Poll() override {}
    void UpdateAggregates() override {}
    std::vector<std::string> calls;
};

// A controller with a handful of parameters: Cutoff (0..1000), Mode (4 values), Blob (4 bytes), Stream,
// two macros mapped onto each other, and "Part" copies of Cutoff in slots 1 and 2.
class FakeHost : public IConsoleHost
{
public:
    FakeHost()
    {
        auto add = [this](ParamId id, const std::string& name) -> ParamDescriptor& {
            ParamDescriptor& d = mDescriptors[id];
            d.mName = name;
            mIds[name] = id;
            mValues[id] = ParamValue(0.0f);
            return d;
        };
        ParamDescriptor& cutoff = add(0, "Cutoff");
        cutoff.mMapping = MappingTools::PotardMapper(0.0f, 1000.0f);
        ParamDescriptor& mode = add(1, "Mode");
        mode.mIsDiscrete = true;
        mModeItems.mTexts = {"A", "B", "C", "D"};
        mode.mItemList = &mModeItems;
        ParamDescriptor& blob = add(2, "Blob");
        const char zeros[4] = {};
        blob.mDefaultValue = ParamValue(zeros, 4);
        mValues[2] = ParamValue("abcd", 4);
        ParamDescriptor& stream = add(3, "Stream");
        stream.mIsStream = true;
        add(10, "__Macro1");
        add(11, "__Macro2");
        mDescriptors[1000000].mName = "Cutoff";
        mDescriptors[1000000].mMapping = MappingTools::PotardMapper(0.0f, 1000.0f);
        mValues[1000000] = ParamValue(0.25f);
        mMappings[10] = {11};
        mMappings[11] = {10};
    }

    std::optional<ParamId> ResolveParamName(uint32_t slot, const std::string& name) override
    {
        if (slot == 0 && name == "_Slot1_Cutoff")
            return 1000000;
        if (slot == 1 && name == "Cutoff")
            return 1000000;
        if (slot != 0)
            return std::nullopt;
        const auto it = mIds.find(name);
        return it == mIds.end() ? std::nullopt : std::optional<ParamId>(it->second);
    }
    std::optional<ParamId> ResolveSlotFormName(uint32_t, const std::string& name) override
    {
        return ResolveParamName(0, name);
    }
    std::optional<uint32_t> FindProductParamIndex(const std::string& name) override
    {
        const auto it = mIds.find(name);
        return it == mIds.end() ? std::nullopt : std::optional<uint32_t>(it->second);
    }
    std::vector<std::string> GetParamKeyNames(uint32_t slot) override
    {
        if (slot != 0)
            return {"Cutoff"};
        return {"Cutoff", "Mode", "Blob", "Stream", "__Macro1", "__Macro2", "cutoff"};
    }
    const ParamDescriptor& GetParamDescriptor(ParamId id) override { return mDescriptors.at(id); }
    float GetParamFloatValue(ParamId id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValues.at(id).IsFloat() ? mValues.at(id).GetFloat() : -1.0f;
    }
    ParamValue GetParamValue(ParamId id) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValues.at(id);
    }
    void SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mSetsReleased.wait(lock, [this] { return !mHoldSets; });
        mValues[id] = value;
        mSources.push_back(source);
        ++mSetCount;
    }
    bool GetParamMappingEntry(ParamId source, ParamId& target, uint64_t entry) override
    {
        const auto it = mMappings.find(source);
        if (it == mMappings.end() || entry >= it->second.size())
            return false;
        target = it->second[entry];
        return true;
    }
    std::vector<ParamId> GetMappedParamIds() override { return {10, 11}; }
    bool HasStandaloneHostLink() override { return mLink; }
    void SendStandaloneHostMessage(int32_t kind, const void* data) override
    {
        const auto* message = static_cast<const StandaloneMidiMessage*>(data);
        std::lock_guard<std::mutex> lock(mMutex);
        mMidi.emplace_back(kind, std::vector<uint8_t>(message->bytes, message->bytes + message->size));
    }
    std::optional<bool> IsLoadingPreset() override { return loading; }
    JuceVelmoraLib::IPresetManager* GetPresetManager() override { return presetManager; }
    JuceVelmoraLib::PresetBrowserController* GetPresetBrowser() override { return presetBrowser; }
    void SetSmoothPresetTransition(bool on) override { transitions.push_back(on); }
    JuceVelmoraLib::DeclarativeUI::SShared* GetGuiRegistry() override { return guiRegistry; }
    JuceVelmoraLib::DeclarativeUI::ViewComp* GetRootView() override { return rootView; }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() override { return &recorder; }
    std::string GetTemporaryFolder() override { return temporaryFolder; }
    std::vector<std::string> GetProtectedFolders() override { return protectedFolders; }
    std::shared_ptr<PlayedNoteSet> GetPlayedNotes() override { return playedNotes; }

    // While held, a set waits on the GUI thread until the sets are let go.
    void HoldSets(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mHoldSets = hold;
        }
        mSetsReleased.notify_all();
    }
    int SetCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSetCount;
    }
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> Midi()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMidi;
    }

    bool mLink = true;
    FakeRecorder recorder;
    std::optional<bool> loading = false;
    JuceVelmoraLib::IPresetManager* presetManager = nullptr;
    JuceVelmoraLib::PresetBrowserController* presetBrowser = nullptr;
    std::vector<bool> transitions;
    JuceVelmoraLib::DeclarativeUI::SShared* guiRegistry = nullptr;
    JuceVelmoraLib::DeclarativeUI::ViewComp* rootView = nullptr;
    std::string temporaryFolder;
    std::vector<std::string> protectedFolders;
    std::shared_ptr<PlayedNoteSet> playedNotes = std::make_shared<PlayedNoteSet>();

private:
    std::mutex mMutex;
    std::condition_variable mSetsReleased;
    bool mHoldSets = false;
    std::map<ParamId, ParamDescriptor> mDescriptors;
    std::map<std::string, ParamId> mIds;
    std::map<ParamId, ParamValue> mValues;
    std::map<ParamId, std::vector<ParamId>> mMappings;
    ItemList mModeItems;
    std::vector<int> mSources;
    int mSetCount = 0;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> mMidi;
};

// One console with its stand-in GUI thread and a client connected over the socket.
struct ConsoleRig
{
    explicit ConsoleRig(std::chrono::milliseconds wait = std::chrono::seconds(30))
        : gui(std::make_shared<TestMessageThread>())
    {
        RemoteController::Options options;
        options.runner = gui;
        options.wait = wait;
        console = std::make_unique<RemoteController>(&host, "Zorvek.control", options);
        client = std::make_unique<Velmora::IPC::NamedPipeClient>("tester", "Zorvek.control", nullptr, 10000, true);
    }
    ~ConsoleRig()
    {
        host.HoldSets(false);
        client.reset();
        if (console)
            gui->RunAndWait([this] { console.reset(); });
    }
    // Sends one command line and waits for its reply.
    std::string Ask(const std::string& line, int32_t* code = nullptr)
    {
        std::string reply;
        Velmora::IPC::IPCErrorCode result = client->SendRequest(line, false);
        if (result.code == 0)
            result = client->GetReply(&reply);
        if (code != nullptr)
            *code = result.code;
        return reply;
    }

    // Asks a command that only reads until the GUI thread serves it within the console's wait. On a loaded
    // machine a short wait can end before the thread ran it or finished it; the console says so, and the
    // thread is let finish before the next try.
    std::string AskServed(const std::string& line)
    {
        std::string reply;
        for (int tries = 0; tries < 100; ++tries)
        {
            reply = Ask(line);
            if (reply.rfind("Error: timed out waiting for the GUI thread", 0) != 0 &&
                reply != "Error: the GUI thread is busy with an earlier command.")
                break;
            gui->RunAndWait([] {});
        }
        return reply;
    }

    testkit::PrivateRuntimeDir runtime;
    FakeHost host;
    std::shared_ptr<TestMessageThread> gui;
    std::unique_ptr<RemoteController> console;
    std::unique_ptr<Velmora::IPC::NamedPipeClient> client;
};
} // namespace consoletest
