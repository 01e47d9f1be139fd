#pragma once
// A MIDI controller keyboard as the plug-in meets it: the output ports the plug-in opens on it record every
// message, each frame is checked for its framing and decoded into a record, and the keyboard answers with
// control changes the way a host delivers them (normalised values of the controller proxy parameters).
#include "testkit/RecordingMidiPort.h"
#include "wrapperlib/src/Midi/MakerSysexId.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace testkit
{
// One frame the keyboard received. Version 1 frames carry their command byte and the item and value as the
// body; versions 2 and 3 carry the command (00 for version 3), patch and sub-command bytes and the rest.
struct KeyboardFrame
{
    int mVersion = 0;
    uint8_t mCommand = 0;
    uint8_t mPatch = 0;
    uint8_t mSub = 0;
    std::vector<uint8_t> mBody;
    // Empty for a well-formed frame of ours; otherwise why it is not one (mVersion is then 0).
    std::string mError;

    bool operator==(const KeyboardFrame&) const = default;
};

// For test failure messages: "v3 cmd 00 patch 00 sub 40 [01]".
inline void PrintTo(const KeyboardFrame& frame, std::ostream* out)
{
    if (!frame.mError.empty())
    {
        *out << "bad frame: " << frame.mError;
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "v%d cmd %02x patch %02x sub %02x [", frame.mVersion, frame.mCommand, frame.mPatch,
                  frame.mSub);
    *out << text;
    for (size_t i = 0; i < frame.mBody.size(); ++i)
    {
        std::snprintf(text, sizeof text, i == 0 ? "%02x" : " %02x", frame.mBody[i]);
        *out << text;
    }
    *out << "]";
}

inline KeyboardFrame DecodeKeyboardFrame(const std::vector<uint8_t>& bytes)
{
    KeyboardFrame frame;
    auto fail = [&](const char* why) {
        frame = KeyboardFrame();
        frame.mError = why;
        return frame;
    };
    if (bytes.size() < 6 || bytes.front() != 0xF0 || bytes.back() != 0xF7)
        return fail("not one SysEx frame");
    if (bytes.size() > 8192)
        return fail("longer than 8192 bytes");
    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
            return fail("status byte inside the frame");
    for (size_t i = 0; i < 3; ++i)
        if (bytes[1 + i] != WrapperLib::MakerSysexId[i])
            return fail("another maker's id");
    if (bytes[4] == 0x02)
    {
        if (bytes.size() != 10 || bytes[6] != 0x03)
            return fail("bad version 1 frame");
        frame.mVersion = 1;
        frame.mCommand = bytes[5];
        frame.mBody = {bytes[7], bytes[8]};
        return frame;
    }
    if (bytes[4] != 0x7F || bytes[5] != 0x42 || bytes.size() < 10)
        return fail("unknown frame family");
    frame.mVersion = bytes[6] == 0x00 ? 3 : 2;
    frame.mCommand = bytes[6];
    frame.mPatch = bytes[7];
    frame.mSub = bytes[8];
    frame.mBody.assign(bytes.begin() + 9, bytes.end() - 1);
    return frame;
}

// The fields of a version-2 display body: key, text, 0, repeated. A body that ends inside a field, or a
// key of 0, is a decoder error in mError and no fields.
struct DisplayFields
{
    std::vector<std::pair<uint8_t, std::string>> mFields;
    std::string mError;

    // The text of the key, "" when absent.
    std::string Text(uint8_t key) const
    {
        for (const auto& [k, text] : mFields)
            if (k == key)
                return text;
        return {};
    }
};

// The fields of a display body, after its header byte when headed.
inline DisplayFields DecodeFieldBody(const std::vector<uint8_t>& body, bool headed)
{
    DisplayFields out;
    size_t i = headed ? 1 : 0;
    while (i < body.size())
    {
        const uint8_t key = body[i++];
        if (key == 0)
        {
            out = DisplayFields();
            out.mError = "field key 0";
            return out;
        }
        // A one-byte field may hold the byte 0 itself: its terminator follows.
        size_t end = i;
        while (end < body.size() && body[end] != 0)
            ++end;
        if (end == i && end + 1 < body.size() && body[end + 1] == 0)
            ++end;
        if (end >= body.size())
        {
            out = DisplayFields();
            out.mError = "field without its terminating 0";
            return out;
        }
        out.mFields.emplace_back(
            key, std::string(body.begin() + static_cast<long>(i), body.begin() + static_cast<long>(end)));
        i = end + 1;
    }
    return out;
}

// With a header byte first when headed.
inline DisplayFields DecodeDisplayFields(const KeyboardFrame& frame, bool headed = false)
{
    if (!frame.mError.empty() || frame.mVersion != 2 || frame.mSub != 0x60)
    {
        DisplayFields out;
        out.mError = "not a version-2 display frame";
        return out;
    }
    return DecodeFieldBody(frame.mBody, headed);
}

// The essential keyboard's screens: version-3 "lcd" frames of the sub-command whose body is a headed field
// list; the header byte comes back as the first field, under key 0.
inline DisplayFields DecodeEssentialScreen(const KeyboardFrame& frame, uint8_t sub = 0x04)
{
    DisplayFields out;
    if (!frame.mError.empty() || frame.mVersion != 3 || frame.mSub != sub || frame.mBody.empty())
    {
        out.mError = "not a version-3 field-list frame";
        return out;
    }
    out = DecodeFieldBody(frame.mBody, true);
    if (out.mError.empty())
        out.mFields.insert(out.mFields.begin(), {uint8_t {0}, std::string(1, static_cast<char>(frame.mBody[0]))});
    return out;
}

// One screen message of the third-generation keyboard, decoded from a version-3 "lcd" body: the type byte and
// each property's value bytes. Texts run to the property's 0; bytes, numbers and colours have their fixed
// lengths (1, 2, 3) by the type's key schema. Anything else is a decoder error in mError, with no properties.
struct MX3Screen
{
    uint8_t mType = 0;
    std::map<uint8_t, std::vector<uint8_t>> mProperties;
    std::string mError;

    bool Has(uint8_t key) const { return mProperties.count(key) != 0; }
    std::string Text(uint8_t key) const
    {
        const auto found = mProperties.find(key);
        return found == mProperties.end() ? std::string() : std::string(found->second.begin(), found->second.end());
    }
    // -1 when absent.
    int Byte(uint8_t key) const
    {
        const auto found = mProperties.find(key);
        return found == mProperties.end() || found->second.size() != 1 ? -1 : found->second[0];
    }
    int Number(uint8_t key) const
    {
        const auto found = mProperties.find(key);
        return found == mProperties.end() || found->second.size() != 2 ? -1
                                                                       : (found->second[0] << 7) | found->second[1];
    }
    // The three channel bytes as 0xRRGGBB of wire values (1 to 127 each); 0 when absent.
    uint32_t Colour(uint8_t key) const
    {
        const auto found = mProperties.find(key);
        if (found == mProperties.end() || found->second.size() != 3)
            return 0;
        return (uint32_t(found->second[0]) << 16) | (uint32_t(found->second[1]) << 8) | found->second[2];
    }
};

// 'b' byte, 'n' number, 'c' colour, 't' text; 0 for a key the type does not have.
inline char MX3PropertyKind(uint8_t type, uint8_t key)
{
    if (type == 0)
        return key == 0 ? 'c' : 0;
    if (type >= 1 && type <= 8)
        return key <= 3 ? 'b' : key == 4 ? 'c' : key <= 6 ? 't' : 0;
    if (type == 20 || type == 40)
        return key == 0 ? 't' : key == 1 ? 'b' : key == 2 ? 'n' : 0;
    if (type == 21 || type == 22)
        return key == 0 ? 't' : key <= 2 ? 'b' : key == 3 ? 'n' : 0;
    if (type == 28 || type == 29)
        return key <= 1 ? 't' : key <= 3 ? 'b' : key == 4 ? 'c' : 0;
    if (type == 12 || type == 13 || type == 14 || type == 16 || type == 17 || type == 24 || type == 27)
    {
        static constexpr char kLines[] = {'t', 'b', 'c', 't', 'b', 'c', 'b', 'b', 'b'};
        return key < sizeof kLines ? kLines[key] : 0;
    }
    return 0;
}

inline MX3Screen DecodeMX3Body(const std::vector<uint8_t>& body)
{
    MX3Screen out;
    auto fail = [&](const std::string& why) {
        out = MX3Screen();
        out.mError = why;
        return out;
    };
    if (body.empty())
        return fail("empty body");
    out.mType = body[0];
    size_t i = 1;
    int lastKey = -1;
    while (i < body.size())
    {
        const uint8_t key = body[i++];
        if (static_cast<int>(key) <= lastKey)
            return fail("key " + std::to_string(key) + " out of order");
        lastKey = key;
        const char kind = MX3PropertyKind(out.mType, key);
        if (kind == 0)
            return fail("type " + std::to_string(out.mType) + " has no key " + std::to_string(key));
        size_t end = i;
        if (kind == 't')
            while (end < body.size() && body[end] != 0)
                ++end;
        else
            end = i + (kind == 'b' ? 1 : kind == 'n' ? 2 : 3);
        if (end >= body.size() || body[end] != 0)
            return fail("key " + std::to_string(key) + " without its terminating 0");
        if (kind == 'c')
            for (size_t k = i; k < end; ++k)
                if (body[k] == 0)
                    return fail("colour channel 0");
        out.mProperties[key].assign(body.begin() + static_cast<long>(i), body.begin() + static_cast<long>(end));
        i = end + 1;
    }
    return out;
}

// The screen message of a version-3 frame with the display's sub-command.
inline MX3Screen DecodeMX3Screen(const KeyboardFrame& frame, uint8_t sub = 0x04)
{
    if (!frame.mError.empty() || frame.mVersion != 3 || frame.mSub != sub)
    {
        MX3Screen out;
        out.mError = "not a version-3 display frame";
        return out;
    }
    return DecodeMX3Body(frame.mBody);
}

class SimulatedKeyboard
{
public:
    // The names under which the system lists the keyboard's outputs.
    explicit SimulatedKeyboard(std::vector<std::string> devices = {"Keyboard"}) : mShared(std::make_shared<Shared>())
    {
        mShared->mDevices = std::move(devices);
    }

    // For the plug-in's output MIDI manager: every port it opens records into this keyboard.
    std::unique_ptr<WrapperLib::IMidiOutputPortFactory> MakePortFactory() { return std::make_unique<Factory>(mShared); }

    // Ports opened so far, and whether the last one is still open.
    size_t OpenedPorts() const
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        return mShared->mPorts.size();
    }
    bool IsConnected() const
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        return !mShared->mPorts.empty() && mShared->mPorts.back().second->mOpen;
    }
    std::string ConnectedDevice() const
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        return mShared->mPorts.empty() ? std::string() : mShared->mPorts.back().first;
    }

    // Every frame received on every port so far, in order, decoded.
    std::vector<KeyboardFrame> Frames() const
    {
        std::vector<std::shared_ptr<WrapperLibTest::PortRecord>> ports;
        {
            std::lock_guard<std::mutex> lock(mShared->mMutex);
            for (const auto& [name, record] : mShared->mPorts)
                ports.push_back(record);
        }
        std::vector<KeyboardFrame> frames;
        for (const auto& record : ports)
            for (const auto& message : record->Messages())
                frames.push_back(DecodeKeyboardFrame(message));
        return frames;
    }

    // A control change the keyboard sends, as the host hands it to the plug-in: the controller's proxy
    // parameter of that channel (130 per channel from the first) set to value / 127.
    static Steinberg::tresult SendControlChange(Steinberg::Vst::IEditController& controller, uint32_t firstProxy,
                                                int channel, int number, int value)
    {
        const auto id = static_cast<Steinberg::Vst::ParamID>(firstProxy +
                                                             static_cast<uint32_t>(channel * 130 + number));
        return controller.setParamNormalized(id, static_cast<double>(value) / 127.0);
    }

    // How many times the plug-in asked for the system's device list.
    int Listings() const
    {
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        return mShared->mListings;
    }

private:
    struct Shared
    {
        mutable std::mutex mMutex;
        std::vector<std::string> mDevices;
        std::vector<std::pair<std::string, std::shared_ptr<WrapperLibTest::PortRecord>>> mPorts;
        int mListings = 0;
    };

    class Factory : public WrapperLib::IMidiOutputPortFactory
    {
    public:
        explicit Factory(std::shared_ptr<Shared> shared) : mShared(std::move(shared)) {}

        std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPortByName(const std::string& name) override
        {
            auto record = std::make_shared<WrapperLibTest::PortRecord>();
            std::lock_guard<std::mutex> lock(mShared->mMutex);
            mShared->mPorts.emplace_back(name, record);
            return std::make_unique<WrapperLibTest::RecordingMidiPort>(record);
        }
        std::unique_ptr<WrapperLib::IMidiOutputPort> OpenPortByIndex(int index) override
        {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(mShared->mMutex);
                if (index < 0 || static_cast<size_t>(index) >= mShared->mDevices.size())
                    return nullptr;
                name = mShared->mDevices[static_cast<size_t>(index)];
            }
            return OpenPortByName(name);
        }
        std::string GetOpenFailureMessage(const std::string& portName) const override
        {
            return "Couldn't open port " + portName + ".";
        }
        std::vector<std::string> DeviceNames() const override
        {
            std::lock_guard<std::mutex> lock(mShared->mMutex);
            ++mShared->mListings;
            return mShared->mDevices;
        }

    private:
        std::shared_ptr<Shared> mShared;
    };

    std::shared_ptr<Shared> mShared;
};
} // namespace testkit
