#include "wrapperlib/src/Midi/OutputActionHandlers.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/MakerSysexId.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace WrapperLib
{
namespace
{
using Frame = std::vector<uint8_t>;

uint8_t Low(int64_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}
uint8_t Low7(int64_t value)
{
    return static_cast<uint8_t>(value & 0x7F);
}

int32_t OnValue(const OutputAction& action)
{
    return action.mOnValue >= 0 ? action.mOnValue : 127;
}

// The frame goes out only when it keeps MIDI framing.
void SendFrame(IMidiOutputPort& port, const OutputAction& action, const Frame& frame)
{
    if (!IsValidSysexFrame(frame))
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: bad SysEx frame in action ",
             OutputActionTypeText(action.mType));
        return;
    }
    port.Send(juce::MidiMessage(frame.data(), static_cast<int>(frame.size()), 0.0));
}

Frame Header(std::initializer_list<uint8_t> rest)
{
    Frame frame {0xF0, MakerSysexId[0], MakerSysexId[1], MakerSysexId[2]};
    frame.insert(frame.end(), rest);
    return frame;
}

Frame Closed(Frame frame)
{
    frame.push_back(0xF7);
    return frame;
}

std::string Joined(const std::vector<uint32_t>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? "," : "") + std::to_string(items[i]);
    return text;
}

// One value frame of a "set_value" family action.
Frame ValueFrame(const OutputAction& action, const ActionContext& context, uint32_t item, int32_t value, bool wide)
{
    if (action.mVersion == 1)
        return Closed(Header({0x02, 0x02, 0x03, Low7(item), Low7(value)}));
    const uint8_t sub = action.mSubCommandId < 0 ? 0 : Low(action.mSubCommandId);
    if (wide)
        return Closed(Header({0x7F, 0x42, 0x0A, Low(context.mPatchIdSetValues), sub, Low(item),
                              static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)}));
    return Closed(Header({0x7F, 0x42, 0x02, Low(context.mPatchIdSetValues), sub, Low(item), Low(value)}));
}

Frame LedFrame(const OutputAction& action, const ActionContext& context, uint32_t item, int32_t value, uint8_t command)
{
    if (action.mVersion == 1)
        return Closed(Header({0x02, 0x08, 0x03, Low7(item), Low7(value)}));
    return Closed(Header({0x7F, 0x42, 0x02, Low(context.mPatchIdGlobal), command, Low(item), Low(value)}));
}

void SetValueFamily(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                    const ActionContext& context, bool wide)
{
    const char* name = wide ? "SetValueWide" : "SetValue";
    const float v = value.GetFloat();
    if (action.mItemId != -1)
    {
        int32_t byte = 0;
        if (action.mOnValue >= 0)
            byte = action.mOnValue;
        else if (action.mDiscreteValueCount != 0)
            byte = Steps(v, action.mDiscreteValueCount);
        else
            byte = Steps(v, wide ? 16384 : 128);
        CLOG("midi", LogLevel::Debug, name, ": itemid ", action.mItemId, ", value ", byte, " (float val: ", v, ")");
        SendFrame(port, action, ValueFrame(action, context, static_cast<uint32_t>(action.mItemId), byte, wide));
        return;
    }
    if (action.mItems.empty())
        return;
    if (action.mMultipleItems)
    {
        CLOG("midi", LogLevel::Error, name, ": mUseMultipleItems support not implemented.");
        return;
    }
    CLOG("midi", LogLevel::Debug, name, ": set itemids [", Joined(action.mItems), "] values to 0.");
    for (const uint32_t item : action.mItems)
        if (item != 0)
            SendFrame(port, action, ValueFrame(action, context, item, 0, wide));
    const uint32_t selected = action.mItems[static_cast<size_t>(Steps(v, static_cast<int32_t>(action.mItems.size())))];
    if (selected != 0)
    {
        CLOG("midi", LogLevel::Debug, name, ": set itemid ", selected, " value to ", OnValue(action));
        SendFrame(port, action, ValueFrame(action, context, selected, OnValue(action), wide));
    }
}

void SetValue(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value, const ActionContext& context)
{
    SetValueFamily(port, action, value, context, false);
}

void SetValueWide(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                  const ActionContext& context)
{
    SetValueFamily(port, action, value, context, true);
}

void SetLed(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value, const ActionContext& context)
{
    const float v = value.GetFloat();
    if (action.mItemId != -1)
    {
        const int32_t byte = v > 0.5f ? OnValue(action) : 0;
        CLOG("midi", LogLevel::Debug, "SetLed: itemid ", action.mItemId, ", LED value ", byte, " (float val: ", v, ")");
        SendFrame(port, action, LedFrame(action, context, static_cast<uint32_t>(action.mItemId), byte, 0x10));
        return;
    }
    if (action.mItems.empty())
        return;
    CLOG("midi", LogLevel::Debug, "SetLed: set itemids [", Joined(action.mItems), "] LEDs to 0.");
    for (const uint32_t item : action.mItems)
        if (item != 0)
            SendFrame(port, action, LedFrame(action, context, item, 0, 0x10));
    const uint32_t selected = action.mItems[static_cast<size_t>(Steps(v, static_cast<int32_t>(action.mItems.size())))];
    if (selected != 0)
    {
        CLOG("midi", LogLevel::Debug, "SetLed: set itemid ", selected, " LED to ", OnValue(action));
        SendFrame(port, action, LedFrame(action, context, selected, OnValue(action), 0x10));
    }
}

void SetLedColor(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                 const ActionContext& context)
{
    const float v = value.GetFloat();
    const int32_t colour = OnValue(action);
    if (action.mItemId != -1)
    {
        const int32_t byte = v > 0.5f ? colour : 0;
        CLOG("midi", LogLevel::Debug, "SetLedColor: itemid ", action.mItemId, ", LED color", byte, " (float val: ", v,
             ")");
        SendFrame(port, action, LedFrame(action, context, static_cast<uint32_t>(action.mItemId), byte, 0x11));
        return;
    }
    CLOG("midi", LogLevel::Debug, "SetLed: set itemids [", Joined(action.mItems), "] LEDs color to ", colour);
    for (const uint32_t item : action.mItems)
        if (item != 0)
            SendFrame(port, action, LedFrame(action, context, item, colour, 0x11));
}

// Version 2 text frames: bytes with bit 7 cleared, so a UTF-8 text cannot end the frame.
Frame TextFrame(const ActionContext& context, std::initializer_list<uint8_t> command, const uint8_t* bytes,
                size_t count)
{
    Frame frame = Header({0x7F, 0x42, 0x04, Low(context.mPatchIdGlobal)});
    frame.insert(frame.end(), command);
    for (size_t i = 0; i < count; ++i)
        frame.push_back(bytes[i] & 0x7F);
    return Closed(std::move(frame));
}

void DisplayString(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                   const ActionContext& context)
{
    if (!value.IsData())
        return;
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    CLOG("midi", LogLevel::Debug, "DisplayString: value ", text);
    if (length == 0)
        return;
    // Two lines of at most 16 bytes: the first up to its NUL, the second after it.
    size_t line1 = 0;
    while (line1 < length && line1 < 16 && bytes[line1] != 0)
        ++line1;
    size_t start2 = line1 < length && bytes[line1] == 0 ? line1 + 1 : line1;
    size_t line2 = 0;
    while (start2 + line2 < length && line2 < 16 && bytes[start2 + line2] != 0)
    {
        ++line2;
        if (bytes[start2 + line2 - 1] == '\n')
            break;
    }
    if (line1 == 0 && line2 == 0)
        return;
    CLOG("midi", LogLevel::Info, "[DisplayString] ", text);
    SendFrame(port, action, TextFrame(context, {0x60}, bytes, std::min<size_t>(length, 99)));
}

Frame Version3Frame(int32_t patch, int32_t sub, const uint8_t* body, size_t count)
{
    Frame frame = Header({0x7F, 0x42, 0x00, Low7(patch), Low7(sub)});
    frame.reserve(frame.size() + count + 1);
    for (size_t i = 0; i < count; ++i)
        frame.push_back(body[i] & 0x7F);
    return Closed(std::move(frame));
}

void FramedBody(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                const ActionContext& context)
{
    if (action.mSubCommandId < 0)
    {
        // A missing sub-command would reach the keyboard as FF.
        SendFrame(port, action, Closed(Header({0x7F, 0x42, 0x00, Low(context.mPatchIdGlobal), 0xFF})));
        return;
    }
    if (value.IsData())
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        SendFrame(port, action, Version3Frame(context.mPatchIdGlobal, action.mSubCommandId, bytes, length));
        return;
    }
    const float v = value.GetFloat();
    uint8_t bytes[4];
    std::memcpy(bytes, &v, sizeof bytes);
    SendFrame(port, action, Version3Frame(context.mPatchIdGlobal, action.mSubCommandId, bytes, sizeof bytes));
}

uint8_t ColourChannel(uint32_t c)
{
    return static_cast<uint8_t>(1 + (c * 126) / 255);
}

void SetLedColorString(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                       const ActionContext& context)
{
    if (action.mItemId == -1)
        return;
    const int32_t position = Steps(value.GetFloat(), static_cast<int32_t>(action.mValues.size()));
    if (static_cast<size_t>(position) >= action.mValues.size())
        throw std::out_of_range("invalid vector subscript");
    const std::string& text = action.mValues[static_cast<size_t>(position)];
    CLOG("midi", LogLevel::Debug, "SetLedColorString: itemid ", action.mItemId, ", LED color", text);
    if (action.mVersion == 2)
    {
        const size_t count = std::min<size_t>(text.size(), 98);
        SendFrame(
            port, action,
            TextFrame(context, {0x16, Low(action.mItemId)}, reinterpret_cast<const uint8_t*>(text.data()), count));
        return;
    }
    const size_t comma = text.find(',');
    uint32_t colour = 0;
    for (size_t i = 0; i < std::min(comma, text.size()); ++i)
    {
        const char c = text[i];
        if (std::isxdigit(static_cast<unsigned char>(c)))
            colour = colour * 16 + static_cast<uint32_t>(
                                       std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    const int extra = comma == std::string::npos ? 0 : std::stoi(text.substr(comma + 1));
    SendFrame(port, action,
              Closed(Header({0x7F, 0x42, 0x00, Low(context.mPatchIdGlobal), 0x03, Low(action.mItemId),
                             ColourChannel((colour >> 16) & 0xFF), ColourChannel((colour >> 8) & 0xFF),
                             ColourChannel(colour & 0xFF), Low(extra)})));
}

uint8_t Version3Sub(const OutputAction& action)
{
    return Low(action.mSubCommandId);
}

void Connect(IMidiOutputPort& port, const OutputAction& action, const ParamValue&, const ActionContext& context)
{
    SendFrame(
        port, action,
        Closed(Header({0x7F, 0x42, 0x00, Low(context.mPatchIdGlobal), Version3Sub(action), Low(action.mItemId)})));
}

void SoftConnect(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                 const ActionContext& context)
{
    const float v = value.GetFloat();
    const int32_t state = std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1e6f, 1e6f)) : 0;
    SendFrame(port, action,
              Closed(Header({0x7F, 0x42, 0x00, Low(context.mPatchIdGlobal), Version3Sub(action), Low(state)})));
}

void SetProperty(IMidiOutputPort& port, const OutputAction& action, const ParamValue& value,
                 const ActionContext& context)
{
    const float v = value.GetFloat();
    const int32_t byte = action.mDiscreteValueCount != 0 ? Steps(v, action.mDiscreteValueCount) : Steps(v, 128);
    auto frame = [&](uint32_t item) {
        return Closed(Header({0x7F, 0x42, 0x00, Low(context.mPatchIdSetValues), Version3Sub(action), Low(item),
                              action.mIndex, Low(byte), 0x00}));
    };
    if (action.mItemId != -1)
    {
        SendFrame(port, action, frame(static_cast<uint32_t>(action.mItemId)));
        return;
    }
    if (action.mItems.empty())
        return;
    if (!action.mMultipleItems)
    {
        CLOG("midi", LogLevel::Error, "SetProperty: Group ids classic behavior not implemented.");
        return;
    }
    for (const uint32_t item : action.mItems)
        SendFrame(port, action, frame(item));
}
} // namespace

int32_t Steps(float v, int32_t n)
{
    if (n <= 0)
        return 0;
    const float t = static_cast<float>(n) * v;
    if (!(t > 0.0f))
        return 0;
    if (t >= static_cast<float>(n))
        return n - 1;
    return static_cast<int32_t>(t);
}

bool IsValidSysexFrame(const std::vector<uint8_t>& frame)
{
    if (frame.size() < 2 || frame.size() > kMaxSysexFrame || frame.front() != 0xF0 || frame.back() != 0xF7)
        return false;
    for (size_t i = 1; i + 1 < frame.size(); ++i)
        if (frame[i] >= 0x80)
            return false;
    return true;
}

OutputActionHandler FindOutputActionHandler(OutputActionType type, int32_t version)
{
    using T = OutputActionType;
    static const std::map<std::pair<T, int32_t>, OutputActionHandler> kHandlers = {
        {{T::SetValue, 1}, &SetValue},
        {{T::SetValue, 2}, &SetValue},
        {{T::SetLed, 1}, &SetLed},
        {{T::SetLed, 2}, &SetLed},
        {{T::SetLedColor, 2}, &SetLedColor},
        {{T::Lcd, 2}, &DisplayString},
        {{T::Lcd, 3}, &FramedBody},
        {{T::SetValueWide, 2}, &SetValueWide},
        {{T::SetLedColorString, 2}, &SetLedColorString},
        {{T::SetLedColorString, 3}, &SetLedColorString},
        {{T::Connect, 3}, &Connect},
        {{T::SetProperty, 3}, &SetProperty},
        {{T::SoftConnect, 3}, &SoftConnect},
    };
    const auto found = kHandlers.find({type, version});
    return found != kHandlers.end() ? found->second : nullptr;
}
} // namespace WrapperLib
