/*
 * Feeds controller changes to the RPN decoder and compares the messages that come out. Controllers
 * 101 and 100 carry the high and low half of an RPN number, 99 and 98 those of an NRPN number, 6
 * and 38 those of the value. Each half has 7 bits, so a pair gives high * 128 + low: NRPN 1, 2
 * with data 3, 5 is number 130, value 389.
 */
#include "wrapperlib/src/Midi/MidiRPN.h"

#include "testkit/LogCapture.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

using namespace WrapperLib;

namespace
{
struct Step
{
    int controller, channel, value;
};

// (number, value, NRPN, channel) of each message the run completes.
using Message = std::tuple<int, int, bool, int>;

// Uses a new mapping for each run, so no half-received number or value leaks from one case into
// the next.
std::vector<Message> Feed(const std::vector<Step>& steps)
{
    ControllerMidiMapping mapping;
    std::vector<Message> messages;
    for (const Step& step : steps)
    {
        const MidiRPNMessage message = mapping.FeedRpn(step.controller, step.channel, static_cast<uint8_t>(step.value));
        if (message.mValid)
            messages.emplace_back(message.mParamNumber, message.mValue, message.mIsNrpn, message.mChannel);
    }
    return messages;
}
} // namespace

TEST(MidiRPN, RunsOfControllersGiveTheirMessages)
{
    // A completed message takes the channel of its data bytes, as 7, 129 on channel 2 shows. In
    // the interleaved case channel 1 discards channel 0's first 4, so only later bytes yield 4 *
    // 128 = 512.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<Message> messages;
    } cases[] = {
        {"RPN in order", {{101, 0, 0}, {100, 0, 0}, {6, 0, 2}, {38, 0, 0}}, {{0, 256, false, 0}}},
        {"NRPN, value LSB first: the message comes with the MSB",
         {{99, 0, 1}, {98, 0, 2}, {38, 0, 5}, {6, 0, 3}},
         {{130, 389, true, 0}}},
        {"a data byte twice without its partner", {{101, 0, 0}, {100, 0, 0}, {6, 0, 1}, {6, 0, 2}}, {}},
        {"number on one channel, data on another",
         {{101, 1, 0}, {100, 1, 7}, {6, 2, 1}, {38, 2, 1}},
         {{7, 129, false, 2}}},
        {"a channel change between the data bytes", {{101, 1, 0}, {100, 1, 7}, {6, 1, 1}, {38, 2, 1}}, {}},
        {"interleaved channels drop the other's half value",
         {{101, 0, 0}, {100, 0, 1}, {6, 0, 4}, {6, 1, 4}, {38, 0, 0}, {6, 0, 4}, {38, 0, 0}},
         {{1, 512, false, 0}}},
        {"after construction a lone data MSB completes RPN 0", {{6, 0, 3}}, {{0, 384, false, 0}}},
        {"a message consumes its bytes",
         {{101, 0, 0}, {100, 0, 0}, {6, 0, 1}, {38, 0, 1}, {6, 0, 1}, {38, 0, 1}},
         {{0, 129, false, 0}}},
        {"a missing number byte",
         {{101, 0, 0}, {100, 0, 0}, {6, 0, 1}, {38, 0, 1}, {101, 0, 2}, {6, 0, 1}, {38, 0, 1}},
         {{0, 129, false, 0}}},
        {"data before the number is dropped by the number",
         {{99, 0, 0}, {98, 0, 0}, {6, 0, 9}, {99, 0, 1}, {98, 0, 1}, {38, 0, 1}},
         {}},
        {"an RPN number byte turns a half NRPN number into an RPN",
         {{99, 0, 1}, {100, 0, 2}, {6, 0, 0}, {38, 0, 1}},
         {{130, 1, false, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Feed(c.steps), c.messages);
    }
}

TEST(MidiRPN, CompleteMessagesAreLoggedAtDebugLevel)
{
    testkit::LogCapture log("midi debug\n");
    MidiRPN rpn;
    // Sets the halves directly, bypassing the controller decoding, to test the assembly alone.
    rpn.mParamMsb = 1;
    rpn.mParamLsb = 2;
    rpn.mDataMsb = 3;
    rpn.mDataLsb = 5;
    rpn.mIsNrpn = true;
    const MidiRPNMessage message = rpn.BuildMessage();
    EXPECT_TRUE(message.mValid);
    EXPECT_EQ(log.Containing("<== NPRN Param MSB : 1 LSB : 2 => 130").size(), 1u);
    EXPECT_EQ(log.Containing("<== NPRN Data  MSB : 3 LSB : 5 => 389").size(), 1u);
    // Building consumes the halves and the NRPN flag, so a second build has nothing to work with
    // and is invalid.
    EXPECT_EQ(rpn.mParamMsb, MidiRPN::kUnset);
    EXPECT_FALSE(rpn.mIsNrpn);
    EXPECT_FALSE(rpn.BuildMessage().mValid);
}
