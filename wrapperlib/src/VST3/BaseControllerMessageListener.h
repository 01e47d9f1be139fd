#pragma once
// Work for the GUI thread: messages and jobs posted from any thread, and timers. What a message kind and a
// timer do is given by the part they are for (SetKindHandler, SetTimerJob). Detached, every message, job
// and timer does nothing.
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/IMessageTimers.h"
#include "wrapperlib/src/VST3/ParamManagerFaces.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace WrapperLib
{

class BaseControllerMessageListener : public juce::MessageListener,
                                      public juce::MultiTimer,
                                      public IEditPoster,
                                      public IMessageTimers
{
public:
    // Message kinds.
    enum Kind : int32_t
    {
        kSetParamValue = 0,
        kSetParamValueFromAnyThread = 1,
        eApplyStoredState = 2,
        kNotifyMarkedSlots = 3,
        kCheckSampleRate = 4,
        eLoadMonoStereoDefaultPreset = 5,
        // (6 was MIDI learn's, which posts its own job now.)
        // The host's edits made off the message thread, latest value per parameter.
        kApplyHostEdits = 7,
        // A program change that arrived off the message thread, the latest one.
        kApplyProgramChange = 8,
    };

    // Timer ids.
    enum Timer : int
    {
        kEngineSwapTimer = 0,
        kLikeStateTimer = 1,
        kFocusTimer = 2,
        kHardwareTabTimer = 3,
        kPreviewTimer = 4,
        // A hardware controller quiet long enough: its host gestures end.
        kControllerGestureTimer = 5,
        // (6 was the typeface list's, which the first view starts now.)
        // The state written last is let go a while after it was written.
        kWrittenStateTimer = 7,
        // The bytes of the state applied last are let go a while after the apply.
        kAppliedStateTimer = 8,
        kTimerCount = 9,
    };
    static constexpr int kWrittenStateKeptMs = 1000;
    static constexpr int kAppliedStateKeptMs = 1000;

    class PostMessageToMessageQueue : public juce::Message
    {
    public:
        PostMessageToMessageQueue(int32_t kind, int32_t first, int32_t second, ParamValue&& value)
            : mKind(kind), mFirst(first), mSecond(second), mValue(std::move(value))
        {
        }
        int32_t mKind;
        int32_t mFirst;
        int32_t mSecond;
        ParamValue mValue;
    };

    // Work a part posts for itself.
    class PostedJob : public juce::Message
    {
    public:
        explicit PostedJob(std::function<void()> job) : mJob(std::move(job)) {}
        std::function<void()> mJob;
    };

    // What a message of a kind does on the message thread.
    using KindHandler = std::function<void(const PostMessageToMessageQueue& message)>;

    BaseControllerMessageListener() = default;
    ~BaseControllerMessageListener() override;

    // Message thread, before anything is posted: the kind's handler (a kind without one is ignored), and the
    // job of a timer id (a timer without one stops when it fires); a one-shot job stops its timer first.
    void SetKindHandler(Kind kind, KindHandler handler);
    void SetTimerJob(int timer, std::function<void()> job, bool oneShot) override;

    // Queued for the message thread; a message of another class is ignored there.
    void Post(int32_t kind, int32_t first, int32_t second, ParamValue&& value);
    // Queued for the message thread, where it runs unless the listener was detached first.
    void PostJob(std::function<void()> job);
    // The parameter manager's edits made off the message thread, and its gesture timer.
    bool PostEdit(IParamManager& params, bool fromAnyThread, int source, ParamId id, const ParamValue& value) override;
    bool StartControllerGestureTimer(int milliseconds) override;
    void StartTimer(int timer, int milliseconds) override { startTimer(timer, milliseconds); }
    void StopTimer(int timer) override { stopTimer(timer); }
    bool IsTimerRunning(int timer) const override { return isTimerRunning(timer); }
    void handleMessage(const juce::Message& message) override;
    void timerCallback(int timerId) override;

    void Detach() { mDetached = true; }

private:
    static constexpr int32_t kKindCount = kApplyProgramChange + 1;
    struct TimerJob
    {
        std::function<void()> mJob;
        bool mOneShot = false;
    };

    std::atomic<bool> mDetached {false};
    std::array<KindHandler, kKindCount> mKindHandlers;
    std::array<TimerJob, kTimerCount> mTimerJobs;
};
} // namespace WrapperLib
