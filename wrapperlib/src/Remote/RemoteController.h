#pragma once
// The text command console: a local client's one-line commands, received on the console's server, run on
// the GUI message thread within a time limit, and answered with their reply text.
#include "ipc/src/IPCServer.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
}

namespace WrapperLib
{
class IConsoleHost;
class IMessageThreadRunner;
class PlayedNoteSet;
class StaleParamNames;

// Its signals are found by name like a component's, so GUI wiring can connect the console's own signal.
class RemoteController : public IRemoteController, public JuceVelmoraLib::DeclarativeUI::Signals
{
public:
    // The words of one request; word 0 is the command name.
    struct Tokens : std::vector<std::string>
    {
        using std::vector<std::string>::vector;
        // The word at index, or the shared empty word past the end.
        const std::string& Get(size_t index) const;
    };

    struct Command
    {
        std::string usage;
        std::string description;
        std::string details;
        std::function<std::string(const Tokens&)> run;
        std::function<std::string(const Tokens&, size_t)> complete;
    };

    // How long a request waits for the message thread before it is answered without its command's reply.
    static constexpr std::chrono::milliseconds kConsoleWait {30000};

    struct Options
    {
        std::shared_ptr<IMessageThreadRunner> runner; // JUCE's message thread when empty
        std::chrono::milliseconds wait {kConsoleWait};
        std::optional<uid_t> peerUid; // the process's own user when empty
    };

    static constexpr const char* kCompleteWord = "--complete";
    static constexpr const char* kLogCategory = "rcon";
    static constexpr const char* kPreActionSignal = "__Internal_PreActionvoid";

    RemoteController(IConsoleHost* host, const char* name);
    RemoteController(IConsoleHost* host, const char* name, Options options);
    ~RemoteController() override;

    // The service thread's handler: hands the request to the message thread and answers within the wait.
    void OnMessageReceived(const std::shared_ptr<Velmora::IPC::IMessageServer::Session>& session,
                           const std::string& body, bool replyRequested);
    void HandleRequest(const std::string& body, std::string& reply);
    std::string ProcessCommand(std::string_view line);
    std::string Help(std::string_view name) const;
    const Command& GetCommand(const std::string& name) const;
    // Offers the console's signal without arguments under its name; any other name is not the console's.
    bool CreateSignal(const std::string& name) override;

    static Tokens Tokenize(std::string_view line, std::string& error);
    std::string CompleteCommandName(std::string_view prefix) const;
    static std::string CompleteFromList(std::string_view prefix, const std::vector<std::string>& candidates,
                                        bool allWhenNoMatch);

    // The loader thread marks a slot's parameter names stale; the next completion rebuilds them.
    void MarkParamNamesStale(uint32_t slot);

    Velmora::IPC::IPCServer& GetServer() { return mServer; }

private:
    struct PendingRequest;
    struct Liveness;

    void BuildCommandTable();
    // Posts a task to the message thread that runs only while the console lives (never during its destruction).
    bool PostWhileAlive(std::function<void()> task);
    // On the service thread: the question's answer from the message thread; empty when it did not come by the
    // deadline or the console closes.
    std::optional<bool> AskMessageThread(std::function<bool()> question,
                                         std::chrono::steady_clock::time_point deadline);
    // On the service thread: waits (within the console's wait) until the preset load a command started has ended.
    void AwaitPresetLoad();
    // The key of the main slot's parameter shown under this name (the name itself when it is a key, or when no
    // parameter shows it): what the help's examples name.
    std::string ExampleKey(const std::string& displayName) const;
    void AddCommand(const std::string& name, Command command);

    // MIDI
    std::string RunCc(const Tokens& words);
    std::string RunNote(const Tokens& words);
    std::string RunMidi(const Tokens& words);
    std::string RunNotePlayed(const Tokens& words);
    std::string CompleteCc(const Tokens& words, size_t index);
    std::string CompleteNote(const Tokens& words, size_t index);
    static int ParseMidiNumber(const std::string& word, int maximum);
    std::string SendMidiBytes(const std::vector<uint8_t>& bytes);
    std::string SendMidiHex(std::string text);

    // Parameters
    std::string RunSet(const Tokens& words);
    std::string RunGet(const Tokens& words);
    std::string RunShowMacro(const Tokens& words);
    std::string CompleteSet(const Tokens& words, size_t index);
    std::string CompleteGet(const Tokens& words, size_t index);
    std::string CompleteShowMacro(const Tokens& words, size_t index);
    std::optional<ParamId> ResolveParamId(uint32_t slot, const std::string& name);
    std::string SetParam(uint32_t slot, const std::string& name, const std::string& value);
    std::string GetParam(uint32_t slot, const std::string& name);
    std::string CompleteParamName(uint32_t slot, const std::string& prefix);
    std::string DescribeParamValue(uint32_t slot, const std::string& name);
    void PrintMappingTree(std::string& text, ParamId id, int depth, const std::string& indent);
    std::vector<std::string> GetMacroParamNames();
    std::string GetParamKeyName(ParamId id);

    // Presets
    std::string RunIsLoadingPreset(const Tokens& words);
    std::string RunStep(const Tokens& words);
    std::string RunLoad(const Tokens& words);
    std::string RunSmoothTransition(const Tokens& words);
    std::string RunList(const Tokens& words);
    std::string RunListPresets(const Tokens& words);
    std::string RunGetPreset(const Tokens& words);
    std::string RunImport(const Tokens& words);
    std::string RunExport(const Tokens& words);
    std::string RunSave(const Tokens& words);
    std::string RunSaveAs(const Tokens& words);
    std::string RunSaveTo(const Tokens& words);
    std::string RunDeleteBank(const Tokens& words);
    std::string CompleteLoad(const Tokens& words, size_t index);
    std::string LoadPreset(uint32_t slot, const std::string& preset, const std::string& bank,
                           const std::string& instrument);
    std::string ListPresets(int kind, const std::string& bank, int instrumentId);
    std::string GetPresetInfo(uint32_t slot);
    std::string ImportFile(const std::string& path);
    std::string ExportBank(const std::string& bank, const std::string& path);
    std::string CompletePresetName(const Tokens& words);
    std::string CompleteBankName(const Tokens& words);
    std::string CompleteInstrumentName(const Tokens& words);
    // Where a command may write name: a bare name (when allowed) goes into the temporary folder, any other
    // path must be absolute and pass the write rule. The empty text and the path, or the refusal.
    std::string ResolveWritePath(const std::string& name, bool bareNameAllowed, std::string& path);

    // GUI
    std::string RunClick(const Tokens& words);
    std::string RunMouse(const Tokens& words);
    std::string RunSignal(const Tokens& words);
    std::string RunDebugRepaint(const Tokens& words);
    std::string CompleteDebugRepaint(const Tokens& words, size_t index);
    JuceVelmoraLib::DeclarativeUI::SmartComponent* FindComponent(const std::string& name);
    std::string SimulateClick(JuceVelmoraLib::DeclarativeUI::SmartComponent* component);
    std::string ClickSmartFilledItem(const std::string& name, const std::string& indexWord);
    std::string ClickSmartFilledChild(const std::string& name, const std::string& indexWord);
    std::string SendSignal(const std::string& slotName, const std::string& componentName);

    // Diagnostics
    std::string RunLogs(const Tokens& words);
    std::string RunPerf(const Tokens& words);

    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::Signal<void()>> mPreActionSignal;
    IConsoleHost* mHost;
    std::map<std::string, Command> mCommandTable;
    Velmora::IPC::IPCServer mServer;

    struct CaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::multiset<std::string, CaseLess> mParamNameSets[3];
    std::shared_ptr<StaleParamNames> mStaleNames;
    std::unordered_map<std::string, uint8_t> mNoteNumberTable;
    std::shared_ptr<PlayedNoteSet> mPlayedNotes;

    std::shared_ptr<IMessageThreadRunner> mRunner;
    std::chrono::milliseconds mWait;
    std::atomic<bool> mClosing {false};
    std::mutex mRequestMutex;
    std::shared_ptr<PendingRequest> mWaiting;      // the request the service thread waits for
    std::shared_ptr<PendingRequest> mStillRunning; // a request that outlived its wait
    std::shared_ptr<Liveness> mLiveness;
    // Set on the message thread by a command that started a preset load: its reply waits for the load's end.
    bool mAwaitLoad = false;
};
} // namespace WrapperLib
