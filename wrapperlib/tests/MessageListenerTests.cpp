// The message listener on its own: what a kind and a timer do is what the part they are for gave it.
#include "testkit/LogCapture.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <stdexcept>
#include <vector>

namespace
{
using WrapperLib::BaseControllerMessageListener;
using WrapperLib::ParamValue;
using Message = BaseControllerMessageListener::PostMessageToMessageQueue;
using Job = BaseControllerMessageListener::PostedJob;

TEST(MessageListener, KindsAndJobsRunWhatTheirPartGaveAndNothingOnceDetached)
{
    testkit::LogCapture log("internal error\n");
    BaseControllerMessageListener listener;
    std::vector<std::pair<int32_t, int32_t>> edits;
    // The two numbers of a message arrive as mFirst and mSecond, so the message with 11 and 42
    // below is recorded as that pair.
    listener.SetKindHandler(BaseControllerMessageListener::kSetParamValue, [&](const Message& message) {
        edits.push_back({message.mFirst, message.mSecond});
    });
    // The exception has to end inside handleMessage: if it got out, the test would fail there. Its
    // text is looked for in the log instead.
    listener.SetKindHandler(BaseControllerMessageListener::kApplyHostEdits,
                            [](const Message&) { throw std::runtime_error("drain failed"); });
    int jobs = 0;

    listener.handleMessage(Message(BaseControllerMessageListener::kSetParamValue, 11, 42, ParamValue(0.5f)));
    // A kind nobody handles, a kind past the last one and a throwing handler change nothing else.
    listener.handleMessage(Message(BaseControllerMessageListener::kCheckSampleRate, 0, 0, ParamValue(0.0f)));
    listener.handleMessage(Message(42, 0, 0, ParamValue(0.0f)));
    listener.handleMessage(Message(BaseControllerMessageListener::kApplyHostEdits, 0, 0, ParamValue(0.0f)));
    // Sent after the throwing handler, so it also shows that the listener keeps working after a
    // failure.
    listener.handleMessage(Job([&] { ++jobs; }));
    EXPECT_EQ(edits, (std::vector<std::pair<int32_t, int32_t>> {{11, 42}}));
    EXPECT_EQ(jobs, 1);
    EXPECT_TRUE(log.Contains("drain failed"));

    listener.Detach();
    // The numbers differ from the first edit, but the size alone decides: it stays 1 if the
    // detached listener drops the message. The job brings its own function and still must not run.
    listener.handleMessage(Message(BaseControllerMessageListener::kSetParamValue, 12, 43, ParamValue(0.5f)));
    listener.handleMessage(Job([&] { ++jobs; }));
    EXPECT_EQ(edits.size(), 1u);
    EXPECT_EQ(jobs, 1);
}

TEST(MessageListener, AOneShotJobStopsItsTimerARepeatingOneKeepsItAndATimerWithoutAJobStops)
{
    // Sets up the JUCE message system that timers depend on. It is declared before the listener,
    // so it is torn down after it.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    BaseControllerMessageListener listener;
    int once = 0;
    int every = 0;
    // The last argument makes a job one-shot: true stops the timer after the run, false leaves it
    // running.
    listener.SetTimerJob(
        BaseControllerMessageListener::kWrittenStateTimer, [&] { ++once; }, true);
    listener.SetTimerJob(
        BaseControllerMessageListener::kEngineSwapTimer, [&] { ++every; }, false);
    // The interval is 60000 ms, far longer than the test, so the callbacks called by hand below
    // are the only ones. The focus timer gets no job on purpose.
    for (const int timer :
         {BaseControllerMessageListener::kWrittenStateTimer, BaseControllerMessageListener::kEngineSwapTimer,
          BaseControllerMessageListener::kFocusTimer})
        listener.startTimer(timer, 60000);

    for (const int timer :
         {BaseControllerMessageListener::kWrittenStateTimer, BaseControllerMessageListener::kEngineSwapTimer,
          BaseControllerMessageListener::kFocusTimer})
        listener.timerCallback(timer);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(every, 1);
    EXPECT_FALSE(listener.isTimerRunning(BaseControllerMessageListener::kWrittenStateTimer));
    EXPECT_TRUE(listener.isTimerRunning(BaseControllerMessageListener::kEngineSwapTimer));
    EXPECT_FALSE(listener.isTimerRunning(BaseControllerMessageListener::kFocusTimer));

    listener.Detach();
    listener.timerCallback(BaseControllerMessageListener::kEngineSwapTimer);
    EXPECT_EQ(every, 1);
    // The repeating timer does not stop itself after its job, so the test stops it before the
    // listener goes away.
    listener.stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}
} // namespace
