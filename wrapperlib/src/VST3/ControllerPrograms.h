#pragma once
// The programs: the factory bank the host lists, a host's or a MIDI program change loading its preset (on the
// message thread, the latest one when it came from elsewhere), the programs handed to the audio side once
// blocks run and what follows a program slot 0's engine switched to on its own, and the gathering of each
// factory program's values for that engine. A part of the composition root, whose peers reach it through its
// face; the engine hosting is lent to it while it lives.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/FactoryPrograms.h"
#include "wrapperlib/src/VST3/IControllerPrograms.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace WrapperLib
{
class BaseControllerMessageListener;
class ControllerEngineHosting;
class ControllerEngineSlots;
class ControllerParamManager;
class ControllerParamRegistry;
class IControllerCore;
class IPresetManagerLink;
class VstParam;

// What the programs read: their peers and the controller's input channel.
struct ProgramPeers
{
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    ControllerEngineSlots& mEngines;
    // The instrument's input MIDI channel (0: any).
    int32_t& mInputMidiChannel;
};

class ControllerPrograms final : public IControllerPrograms
{
public:
    explicit ControllerPrograms(const ProgramPeers& peers) : mPeers(peers) {}
    ControllerPrograms(const ControllerPrograms&) = delete;
    ControllerPrograms& operator=(const ControllerPrograms&) = delete;

    // The preset link and the message listener.
    void SetManagers(const ControllerManagers& managers);
    // The engine hosting while it lives; new engines have no programs gathered yet.
    void SetHosting(ControllerEngineHosting* hosting);
    // The factory bank the host lists as programs.
    FactoryPrograms& Factory() { return mFactory; }
    // Once the parameters exist: the host id of channel 1's program parameter, kept for the audio side; none
    // without program parameters.
    std::optional<ParamId> BindProgramParameters();

    // ---- IControllerPrograms ----
    int64_t FirstProgramParamId() const override { return mFirstProgramParamId.load(); }
    int32_t TakeOfferedProgram() override { return mOfferedProgram.exchange(-1); }
    void NoteUntoldProgram(int32_t channel, int32_t program) override { mUntoldProgram.store(channel * 128 + program); }
    uint32_t ProgramsForgotten() const override { return mProgramsForgotten.load(); }
    ForgottenPrograms ProgramsWhenForgotten() const override
    {
        const int32_t packed = mProgramsWhenForgotten.load();
        return {packed / 128 - 1, packed % 128};
    }
    void NoteEngineSwitch(int32_t program) override
    {
        mEngineProgram.store(program);
        mEngineSwitchTime.store(std::chrono::steady_clock::now().time_since_epoch().count());
        mEngineAhead.store(true);
    }
    // Any thread: slot 0's engine switched to a program less than limit ago and the controller has not followed
    // it yet.
    bool IsFollowingEngine(std::chrono::steady_clock::duration limit) const
    {
        if (!mEngineAhead.load())
            return false;
        const auto since = std::chrono::steady_clock::now().time_since_epoch() -
                           std::chrono::steady_clock::duration(mEngineSwitchTime.load());
        return since < limit;
    }
    // Any thread: while slot 0's engine plays a program it switched to and the controller has not followed yet, the
    // value of the id the engine plays (a program parameter: that program); none otherwise.
    std::optional<float> EngineValueWhileAhead(ParamId id) const;
    void ApplyProgramChangeValue(ParamId id, float value) override;
    bool TakeProgramFollow(const std::filesystem::path& path) override;
    void AdoptEngineValues(uint32_t slot) override;
    void OnPresetMadeCurrent(const std::filesystem::path& path) override;
    // Message thread: a host's state has been applied whose preset is the file (empty: none of the factory bank).
    // Once a program has played, its factory program is every channel's on both sides; for any other preset, or
    // before any program played, the channels' programs are forgotten, so that a change to any program loads it.
    void OnStateRestored(const std::filesystem::path& preset);

    // hostParameter, slot 0's parameter of the id when it has one, carries the descriptor's program-change flag.
    // A host's value (hostValue) equal to the program its channel last took changes nothing.
    bool ApplyProgramChange(ParamId id, float value, int32_t globalChannel, const VstParam* hostParameter,
                            bool hostValue = false);
    // The message thread's share of a program change made on another thread.
    void ApplyPendingProgramChange();
    // A MIDI program change that reached the audio processor as an event (channel 0 to 15).
    void ApplyMidiProgramChange(int32_t channel, int32_t program);
    // How a call gathers the programs: only by taking what another instance gathered; giving way between two
    // presets to a thread that waits for the message thread (the drain goes on with the rest); or all at once.
    enum class Gathering
    {
        SharedOnly,
        GivingWay,
        Whole,
    };
    // Message thread: each factory program's values, gathered for slot 0's engine so that it switches programs
    // on its own; done once (again while a preset load is in flight).
    void PrepareEnginePrograms(Gathering gathering = Gathering::GivingWay);
    // GUI thread, from the drain, while the controller runs: a program change that came with the host's block;
    // taken: slot 0's engine plays the program's values already.
    void FollowEngineProgramChange(int32_t channel, int32_t program, bool taken);
    // GUI thread, at the drain, while the controller runs: a switch not told, the hand-overs no block took, the
    // programs to gather.
    void FollowEnginePrograms();

private:
    // Message thread: whether a program the host sets through the controller goes to the audio side to switch.
    bool OffersProgramToEngine(int program) const;
    // Message thread: the controller, the editor and the host follow a program the engine switched to.
    void FollowEngineProgram(int32_t channel, int32_t program);
    // Message thread, at the drain: a program handed over that no block took within a while loads as before.
    void SettleProgramHandOver();
    // Message thread: every channel's program parameter shows the program (0 to 127) and, with take, takes it
    // as its own.
    void ShowCurrentProgram(int program, bool take = true);
    // Message thread: no channel plays a program it took any more, on either side: a change to any program loads it.
    void ForgetPrograms();
    // The audio side forgets its channels' programs at its next block, each channel taking the program instead
    // (-1: none).
    void ForgetOnAudioSide(int32_t program);
    // The factory program of a preset file, found by its path or, for the browser's copy of the bank, by its pack
    // and name; -1 for none.
    int ProgramOfFile(const std::filesystem::path& path) const;

    // Initialized and not terminating: what the engine hands back is followed.
    bool Running() const;

    const ProgramPeers mPeers;
    ControllerEngineHosting* mHosting = nullptr;
    // Shared with the audio side. The host id of the program parameter of channel 1; -1 without one.
    std::atomic<int64_t> mFirstProgramParamId {-1};
    // A program handed to the audio side (channel x 128 + program); -1: none.
    std::atomic<int32_t> mOfferedProgram {-1};
    // A switch of the audio side the controller was not told of (the drain's queue was full); -1: none.
    std::atomic<int32_t> mUntoldProgram {-1};
    std::atomic<uint32_t> mProgramsForgotten {0};
    // (taken program + 1) x 128 + shown program, as the last count left them.
    std::atomic<int32_t> mProgramsWhenForgotten {0};
    // The program slot 0's engine switched to last, and whether the controller still lags behind it.
    std::atomic<int32_t> mEngineProgram {-1};
    std::atomic<bool> mEngineAhead {false};
    // The steady-clock time of that switch.
    std::atomic<int64_t> mEngineSwitchTime {0};
    IPresetManagerLink* mPresets = nullptr;
    BaseControllerMessageListener* mListener = nullptr;
    FactoryPrograms mFactory;
    // The latest program change made off the message thread: its id above, its value's bits below; -1: none.
    std::atomic<int64_t> mPendingProgramChange {-1};
    // Per channel, the program it last took (loaded or waiting to load) plus one; 0: none yet.
    std::array<std::atomic<int32_t>, 16> mChannelPrograms {};
    // The factory program that loaded last; -1 before any.
    int mCurrentProgram = -1;
    // The program every channel's parameter shows, and whether they have shown one taken.
    int mShownProgram = 0;
    bool mProgramTaken = false;
    // The programs slot 0's engine switches to on its own have been gathered; held while they are.
    std::atomic<bool> mEngineProgramsPrepared {false};
    std::mutex mEngineProgramsMutex;
    // Of the gathering under way: the presets read so far, the programs they gave and when it began.
    size_t mProgramsRead = 0;
    // In real time the drain gathers from a while after the activation, once the host is done starting the instance:
    // the steady-clock time in nanoseconds, kNotActivated before any activation.
    static constexpr int64_t kNotActivated = std::numeric_limits<int64_t>::max();
    std::atomic<int64_t> mGatheringDue {kNotActivated};
    int mProgramsGathered = 0;
    std::chrono::steady_clock::time_point mGatheringStart;
    // The steady-clock time the offered program was handed over.
    std::atomic<int64_t> mProgramOfferTime {0};
    // Message thread: the preset files of programs the engine switched to whose loads have not reached step 2,
    // with the steady-clock time each was asked for.
    std::vector<std::pair<std::filesystem::path, int64_t>> mProgramFollows;
};
} // namespace WrapperLib
