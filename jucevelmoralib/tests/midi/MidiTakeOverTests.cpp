// Controller value conversion: the take-over codes, their per-slot records, resets and refused values.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JuceVelmoraLib;

namespace
{
struct Step
{
    float mX;
    float mCurrent;
    bool mChanged;
    float mExpected;
};

// Feeds the steps to one slot of one table, the parameter following every change the way callers apply it.
void RunSteps(MidiConfigManager& manager, int32_t code, const std::vector<Step>& steps, int32_t table = 1)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        float value = steps[i].mCurrent;
        EXPECT_EQ(manager.ApplyControllerValue(table, 10, 2, code, steps[i].mX, value), steps[i].mChanged);
        EXPECT_NEAR(value, steps[i].mExpected, 1e-5f);
    }
}
} // namespace

TEST(MidiTakeOverTest, LegacyRelativeEdges)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    const struct
    {
        float mX;
        float mExpected;
    } cases[] = {{0.0f, 64.0f / 127.0f},           {1.0f / 127.0f, 65.0f / 127.0f},  {63.0f / 127.0f, 1.0f},
                 {64.0f / 127.0f, 64.0f / 127.0f}, {65.0f / 127.0f, 63.0f / 127.0f}, {1.0f, 1.0f / 127.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mX);
        float value = 0.3f;
        EXPECT_TRUE(manager.ApplyControllerValue(1, 1, 0, MidiTakeOverMode::LegacyRelative, c.mX, value));
        EXPECT_FLOAT_EQ(value, c.mExpected);
    }
    float centre = 0.0f;
    manager.ApplyControllerValue(0, 1, 0, MidiTakeOverMode::LegacyRelative, 0.5f, centre);
    EXPECT_EQ(centre, 64.0f / 127.0f);
}

TEST(MidiTakeOverTest, HookWaitsUntilTheControllerPassesTheParameter)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    RunSteps(
        manager, MidiTakeOverMode::Hook,
        {{0.2f, 0.5f, false, 0.5f}, {0.4f, 0.5f, false, 0.5f}, {0.6f, 0.5f, true, 0.6f}, {0.3f, 0.6f, true, 0.3f}});
}

TEST(MidiTakeOverTest, HookCatchesAtOnceWithinOneStepAndWaitsAgainAfterAutomation)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    RunSteps(manager, MidiTakeOverMode::Hook,
             {{0.505f, 0.5f, true, 0.505f},
              // Automation moved the parameter to 0.9: the record resets and waits for the controller.
              {0.5f, 0.9f, false, 0.9f},
              {0.4f, 0.9f, false, 0.9f},
              // Repeated input is no movement.
              {0.4f, 0.9f, false, 0.9f}});
}

TEST(MidiTakeOverTest, ScaleConvergesTowardsTheController)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    // The first event only records its input.
    RunSteps(manager, MidiTakeOverMode::Scale, {{0.3f, 0.8f, false, 0.8f}, {0.4f, 0.8f, true, 0.82667f}});
    manager.ResetTakeOverState(10, 2);
    RunSteps(manager, MidiTakeOverMode::Scale, {{0.9f, 0.2f, false, 0.2f}, {0.85f, 0.2f, true, 0.19059f}});
    // At the top of the controller's range there is no room to scale: the value is reported changed as it is.
    manager.ResetTakeOverState(10, 2);
    RunSteps(manager, MidiTakeOverMode::Scale, {{0.95f, 0.3f, false, 0.3f}, {1.0f, 0.3f, true, 0.3f}});
}

TEST(MidiTakeOverTest, ScaleHooksOnceItMeetsTheController)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    // p > c: the step is at least 1/64 and overshoots the controller, which catches it.
    RunSteps(manager, MidiTakeOverMode::Scale,
             {{0.5f, 0.2f, false, 0.2f}, {0.52f, 0.5f, true, 0.52f}, {0.1f, 0.52f, true, 0.1f}});
}

TEST(MidiTakeOverTest, NoneKnobAndGlobalJump)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    RunSteps(manager, MidiTakeOverMode::None, {{0.1f, 0.9f, true, 0.1f}});
    RunSteps(manager, MidiTakeOverMode::Knob, {{0.7f, 0.1f, true, 0.7f}});
    RunSteps(manager, MidiTakeOverMode::Global, {{0.2f, 0.7f, true, 0.2f}});
    manager.SetGlobalTakeOverMode(MidiTakeOverMode::Hook);
    manager.ResetTakeOverState(10, 2);
    RunSteps(manager, MidiTakeOverMode::Global, {{0.9f, 0.2f, false, 0.2f}});
    // Codes above 5 never change the value.
    RunSteps(manager, 9, {{0.3f, 0.2f, false, 0.2f}});
}

TEST(MidiTakeOverTest, TablesKeepSeparateRecordsAndResetsReachBoth)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.2f, 0.5f, false, 0.5f}}, 0);
    // Table 1 has no previous input: the crossing does not count there.
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.6f, 0.5f, false, 0.5f}}, 1);
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.6f, 0.5f, true, 0.6f}}, 0);

    // A whole-table reset (a configuration switch, the transport start) forgets the hooked record.
    manager.ResetAllTakeOverStates();
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.3f, 0.6f, false, 0.6f}}, 0);
    // Selecting another configuration resets too.
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.7f, 0.6f, true, 0.7f}}, 0);
    manager.SetCurrentMidiConfigName({"Other", false});
    RunSteps(manager, MidiTakeOverMode::Hook, {{0.2f, 0.7f, false, 0.7f}}, 0);
}

TEST(MidiTakeOverTest, NaNAndOutOfRangeValuesAreRefused)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int32_t mTable, mCc, mChannel;
        float mX, mValue;
    } cases[] = {{1, 10, 2, nan, 0.5f},   {1, 10, 2, 0.5f, nan},  {1, 10, 2, -0.1f, 0.5f}, {1, 10, 2, 1.5f, 0.5f},
                 {1, 130, 0, 0.5f, 0.5f}, {1, 0, 16, 0.5f, 0.5f}, {2, 10, 2, 0.5f, 0.5f},  {1, -1, 0, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        float value = c.mValue;
        EXPECT_FALSE(manager.ApplyControllerValue(c.mTable, c.mCc, c.mChannel, MidiTakeOverMode::None, c.mX, value));
        if (!std::isnan(c.mValue))
        {
            EXPECT_EQ(value, c.mValue);
        }
    }
}

// A controller slot out of range answers -1 and writes the failed checks in order; on an audio thread the lines
// are queued and written later, and nothing is thrown there.
TEST(MidiTakeOverTest, AnOutOfRangeSlotWritesItsFailedChecks)
{
    const std::string cc = "out of range CC";
    const std::string channel = "out of range channel";
    const std::string index = "out of range controller index";
    const struct
    {
        int32_t mCc, mChannel;
        std::vector<std::string> mExtras;
    } cases[] = {
        {130, 0, {cc}}, {0, 16, {channel, index}}, {-1, 0, {index}}, {5, -1, {index}}, {200, 20, {cc, channel, index}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mCc) + " " + std::to_string(c.mChannel));
        testkit::LogCapture log("internal debug\n");
        {
            CLog::ScopedAudioThread audio;
            EXPECT_EQ(MidiConfigManager::GetMidiAssignmentIndex(c.mCc, c.mChannel), -1);
        }
        CLog::GetInstance()->DrainAudioLines();
        const auto lines = log.Starting("assert fail  => ");
        ASSERT_EQ(lines.size(), c.mExtras.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].level, "error");
            EXPECT_NE(lines[i].message.find("\nat file : "), std::string::npos);
            EXPECT_TRUE(lines[i].message.ends_with(c.mExtras[i])) << lines[i].message;
        }
    }
    testkit::LogCapture log("internal debug\n");
    EXPECT_EQ(MidiConfigManager::GetMidiAssignmentIndex(129, 15), 2079);
    EXPECT_TRUE(log.Lines().empty());
}
