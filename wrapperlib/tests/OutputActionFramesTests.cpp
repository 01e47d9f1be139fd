/*
 * Pins the exact MIDI bytes that output actions produce and how the manager behaves around them.
 * Handlers are looked up by action type and protocol version and run against a recording port,
 * whose frames are compared byte for byte. A second group feeds in values that do not fit a SysEx
 * frame and expects one log line and no output. The last test runs the manager itself, from a
 * changed parameter through its queue and timer ticks to the port.
 */
#include "wrapperlib/src/Midi/MakerSysexId.h"
#include "wrapperlib/src/Midi/OutputActionHandlers.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "testkit/RecordingMidiPort.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace WrapperLib;
using Bytes = std::vector<uint8_t>;

namespace
{
const uint8_t I0 = MakerSysexId[0], I1 = MakerSysexId[1], I2 = MakerSysexId[2];

// Passes the length along, so NUL bytes inside the text survive. The LCD cases depend on that.
ParamValue Text(const std::string& text)
{
    return ParamValue(text.data(), text.size());
}

struct FrameCase
{
    const char* name;
    OutputAction action;
    ParamValue value;
    std::vector<Bytes> frames;
};

// The parameter id is fixed at 7, which is the key the manager test uses for last values. -1 means
// that no item or no subcommand is set.
OutputAction Make(OutputActionType type, int32_t version, int32_t item, int32_t sub = -1)
{
    OutputAction action;
    action.mType = type;
    action.mVersion = version;
    action.mParamId = 7;
    action.mItemId = item;
    action.mSubCommandId = sub;
    return action;
}

// Takes the action by value, changes that copy and returns it, so a table row can set extra fields
// in place.
template <typename F>
OutputAction With(OutputAction action, F change)
{
    change(action);
    return action;
}

std::vector<Bytes> Frames(const OutputAction& action, const ParamValue& value)
{
    auto record = std::make_shared<WrapperLibTest::PortRecord>();
    WrapperLibTest::RecordingMidiPort port(record);
    const auto handler = FindOutputActionHandler(action.mType, action.mVersion);
    // A missing handler yields a marker frame that matches no expected one. An empty list would
    // look like a handler that rightly sent nothing.
    if (handler == nullptr)
        return {{0xEE}};
    // The two context bytes differ so that a mix-up shows: value and property frames carry 0x21,
    // while LED, LCD and connect frames carry 0x05.
    handler(port, action, value, ActionContext {0x21, 0x05});
    return record->Messages();
}
} // namespace

TEST(OutputActionFrames, GoldenFramesPerTypeAndVersion)
{
    using T = OutputActionType;
    const std::string longText(120, 'a');
    // A fixed on value replaces the scaled one, so 100 goes out as 0x64 even at 0.0. Otherwise 1.0
    // is 0x7F, 0.5 is 63.5 rounded up to 0x40, and NaN becomes 0. With four steps the value is a
    // step from 0 to 3. An LED needs more than 0.5 to light up.
    const FrameCase cases[] = {
        {"v1 set_value on value",
         With(Make(T::SetValue, 1, 5), [](auto& a) { a.mOnValue = 100; }),
         ParamValue(0.0f),
         {{0xF0, I0, I1, I2, 0x02, 0x02, 0x03, 0x05, 0x64, 0xF7}}},
        {"v1 set_value 1.0",
         Make(T::SetValue, 1, 5),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x02, 0x02, 0x03, 0x05, 0x7F, 0xF7}}},
        {"v1 set_value 0.5",
         Make(T::SetValue, 1, 5),
         ParamValue(0.5f),
         {{0xF0, I0, I1, I2, 0x02, 0x02, 0x03, 0x05, 0x40, 0xF7}}},
        {"v1 set_value NaN",
         Make(T::SetValue, 1, 5),
         ParamValue(std::nanf("")),
         {{0xF0, I0, I1, I2, 0x02, 0x02, 0x03, 0x05, 0x00, 0xF7}}},
        {"v2 set_value four steps",
         With(Make(T::SetValue, 2, 5), [](auto& a) { a.mDiscreteValueCount = 4; }),
         ParamValue(0.74f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x21, 0x00, 0x05, 0x02, 0xF7}}},
        {"v2 set_value four steps at 1.0",
         With(Make(T::SetValue, 2, 5, 3), [](auto& a) { a.mDiscreteValueCount = 4; }),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x21, 0x03, 0x05, 0x03, 0xF7}}},
        {"v2 set_value list",
         With(Make(T::SetValue, 2, -1),
              [](auto& a) {
                  // With a list, each item is first set to 0 and the chosen one then gets 0x7F.
                  // 0.9 picks the third position, item 7. The 0 in the list holds a position but
                  // gets no frame.
                  a.mItems = {3, 0, 7};
              }),
         ParamValue(0.9f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x21, 0x00, 0x03, 0x00, 0xF7},
          {0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x21, 0x00, 0x07, 0x00, 0xF7},
          {0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x21, 0x00, 0x07, 0x7F, 0xF7}}},
        {"v1 set_led at 0.5",
         Make(T::SetLed, 1, 4),
         ParamValue(0.5f),
         {{0xF0, I0, I1, I2, 0x02, 0x08, 0x03, 0x04, 0x00, 0xF7}}},
        {"v2 set_led at 0.51",
         Make(T::SetLed, 2, 4),
         ParamValue(0.51f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x05, 0x10, 0x04, 0x7F, 0xF7}}},
        {"v2 set_led list, position of 0",
         With(Make(T::SetLed, 2, -1),
              [](auto& a) {
                  // 0.4 picks the second position, which holds 0. The other two are switched off
                  // and nothing is switched on.
                  a.mItems = {3, 0, 7};
              }),
         ParamValue(0.4f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x05, 0x10, 0x03, 0x00, 0xF7},
          {0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x05, 0x10, 0x07, 0x00, 0xF7}}},
        {"v2 set_led_color",
         With(Make(T::SetLedColor, 2, 4), [](auto& a) { a.mOnValue = 9; }),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x02, 0x05, 0x11, 0x04, 0x09, 0xF7}}},
        {"v2 set_value_wide",
         Make(T::SetValueWide, 2, 6),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x0A, 0x21, 0x00, 0x06, 0x7F, 0x7F, 0xF7}}},
        {"v2 lcd",
         Make(T::Lcd, 2, -1),
         Text(std::string("Hi\0Yo", 5)),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x04, 0x05, 0x60, 'H', 'i', 0x00, 'Y', 'o', 0xF7}}},
        {"v2 lcd one NUL", Make(T::Lcd, 2, -1), Text(std::string("\0", 1)), {}},
        {"v2 lcd NUL then letter",
         Make(T::Lcd, 2, -1),
         Text(std::string("\0A", 2)),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x04, 0x05, 0x60, 0x00, 'A', 0xF7}}},
        {"v2 lcd float", Make(T::Lcd, 2, -1), ParamValue(0.5f), {}},
        {"v3 lcd",
         Make(T::Lcd, 3, -1, 0x12),
         Text("\x01\x82z"),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x05, 0x12, 0x01, 0x02, 'z', 0xF7}}},
        {"v2 set_led_color_string",
         With(Make(T::SetLedColorString, 2, 4),
              [](auto& a) {
                  a.mValues = {"ab", "cd"};
              }),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x04, 0x05, 0x16, 0x04, 'c', 'd', 0xF7}}},
        {"v3 set_led_color_string",
         With(Make(T::SetLedColorString, 3, 4), [](auto& a) { a.mValues = {"#FF8000,2"}; }),
         ParamValue(0.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x05, 0x03, 0x04, 0x7F, 0x40, 0x01, 0x02, 0xF7}}},
        {"v3 connect",
         Make(T::Connect, 3, 2, 0x01),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x05, 0x01, 0x02, 0xF7}}},
        {"v3 set_property list",
         With(Make(T::SetProperty, 3, -1, 0x04),
              [](auto& a) {
                  // Unlike in the lists above, item 0 is a real item here and gets its own frame.
                  // The value is sent as two 7-bit bytes, high part first: 0.5 is 8192, or 0x40
                  // 0x00.
                  a.mItems = {0, 9};
                  a.mMultipleItems = true;
                  a.mIndex = 2;
              }),
         ParamValue(0.5f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x21, 0x04, 0x00, 0x02, 0x40, 0x00, 0xF7},
          {0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x21, 0x04, 0x09, 0x02, 0x40, 0x00, 0xF7}}},
        {"v3 soft_connect",
         Make(T::SoftConnect, 3, -1, 0x05),
         ParamValue(1.0f),
         {{0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x05, 0x05, 0x01, 0xF7}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frames(c.action, c.value), c.frames);
    }
    const auto lcd = Frames(Make(T::Lcd, 2, -1), Text(longText));
    ASSERT_EQ(lcd.size(), 1u);
    // The 120 characters are cut to 99. The other 10 bytes are the nine before the text and the
    // closing 0xF7.
    EXPECT_EQ(lcd[0].size(), 10u + 99u);
}

TEST(OutputActionFrames, FramesThatWouldBreakMidiAreRefusedWithOneLine)
{
    using T = OutputActionType;
    testkit::LogCapture log("midi info\n");
    const auto umlaut = Frames(Make(T::Lcd, 2, -1), Text("D\xC3\xA4mon"));
    ASSERT_EQ(umlaut.size(), 1u);
    EXPECT_EQ(std::count(umlaut[0].begin(), umlaut[0].end(), 0xF0), 1);
    EXPECT_EQ(std::count(umlaut[0].begin(), umlaut[0].end(), 0xF7), 1);
    // Between the start and end bytes each byte must be below 0x80, since a higher one would be
    // read as a status byte and break off the message. The umlaut's two UTF-8 bytes, 0xC3 and
    // 0xA4, are both above that limit.
    EXPECT_TRUE(std::all_of(umlaut[0].begin() + 1, umlaut[0].end() - 1, [](uint8_t b) { return b < 0x80; }));

    const std::string body(9000, 'x');
    // An unset subcommand is -1 and item 200 is above 127, so neither fits a 7-bit data byte. The
    // last case fails because of its length.
    const struct
    {
        const char* name;
        OutputAction action;
        ParamValue value;
    } refused[] = {
        {"v3 connect without subcommandid", Make(T::Connect, 3, 2), ParamValue(1.0f)},
        {"v3 lcd without subcommandid", Make(T::Lcd, 3, -1), Text("abc")},
        {"v2 set_value item 200", Make(T::SetValue, 2, 200), ParamValue(1.0f)},
        {"v3 lcd 9000-byte body", Make(T::Lcd, 3, -1, 1), Text(body)},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        // The capture keeps the lines of earlier cases, so the test compares the count before and
        // after instead of expecting exactly one.
        const size_t before = log.Containing("OutputMidiManager: bad SysEx frame in action ").size();
        EXPECT_TRUE(Frames(c.action, c.value).empty());
        EXPECT_EQ(log.Containing("OutputMidiManager: bad SysEx frame in action ").size(), before + 1);
    }
}

TEST(OutputActionFrames, ExecutionRecordsLastValuesAndReportsFailures)
{
    ctltest::EnsureJuce();
    testkit::LogCapture log("midi info\n");
    auto record = std::make_shared<WrapperLibTest::PortRecord>();
    OutputMidiManager manager(nullptr, {});
    OutputAction rpn = Make(OutputActionType::Rpn, 1, 3);
    manager.ExecuteAction(rpn, ParamValue(0.3f));
    EXPECT_TRUE(manager.LastValues().empty()) << "no port, no last value";

    // The manager takes over the port, but the record is shared, so the test can still read the
    // frames afterwards.
    manager.ReplacePort(std::make_unique<WrapperLibTest::RecordingMidiPort>(record));
    manager.ExecuteAction(rpn, ParamValue(0.3f));
    EXPECT_TRUE(record->Messages().empty());
    // This action sends no frame, yet its value is remembered once a port is present.
    EXPECT_EQ(manager.LastValues().at(7), ParamValue(0.3f));

    OutputAction wrongVersion = Make(OutputActionType::SetValue, 4, 1);
    manager.ExecuteAction(wrongVersion, ParamValue(0.3f));
    EXPECT_TRUE(log.Contains("OutputMidiManager: Unknown protocol version '4'"));
    // Version 2 is known but has no connect handler, so the message differs from the one for an
    // unknown version.
    OutputAction noHandler = Make(OutputActionType::Connect, 2, 1);
    manager.ExecuteAction(noHandler, ParamValue(0.3f));
    EXPECT_TRUE(log.Contains("OutputMidiManager: No action connect for protocol version 2"));

    // A colour list without strings fails once; later values still go out on their ticks.
    ControllerDescription description;
    description.mName = "Pad";
    OutputAction broken = Make(OutputActionType::SetLedColorString, 2, 4);
    broken.mParamId = 8;
    description.mParamActions[8] = broken;
    description.mParamActions[7] = Make(OutputActionType::SetValue, 1, 5);
    // The description is complete before it is added, since the list gets a copy and later changes
    // to the local one would not reach it.
    manager.Controllers().push_back(description);
    manager.SetCurrentControllerName("Pad");
    manager.ParamChangedNotification(8, ParamValue(1.0f), 11);
    manager.ParamChangedNotification(7, ParamValue(1.0f), 11);
    // Two values for the same parameter wait in the queue, and both must go out in order. Keeping
    // just the latest would lose the first.
    manager.ParamChangedNotification(7, ParamValue(0.0f), 11);
    // The timer callback is called by hand, so the test needs no waiting. Four ticks are enough
    // for the three queued values.
    for (int tick = 0; tick < 4; ++tick)
        manager.timerCallback();
    EXPECT_EQ(log.Containing("OutputMidiManager: action set_led_color_string failed: invalid vector subscript").size(),
              1u);
    const auto frames = record->Messages();
    ASSERT_EQ(frames.size(), 2u);
    // Index 8 is the value byte of a version 1 frame, after 0xF0, the three id bytes, three fixed
    // bytes and the item.
    EXPECT_EQ(frames[0][8], 0x7F);
    EXPECT_EQ(frames[1][8], 0x00);
    // The failed value has left the queue too; if it stayed, it would be tried again on each tick
    // and hold up those behind it.
    EXPECT_TRUE(manager.PendingValues().empty());
}
