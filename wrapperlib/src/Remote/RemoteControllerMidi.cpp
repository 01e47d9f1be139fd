// "cc", "note", "midi" and "noteplayed": MIDI through the standalone host application's link.
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/Remote/RemoteController.h"

#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include <cctype>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
const char* const kNoLink = "Error: midi commands only available in standalone.";

std::vector<std::string> Channels()
{
    std::vector<std::string> channels;
    for (int i = 0; i < 16; ++i)
        channels.push_back(std::to_string(i));
    return channels;
}

// Length of a message from its status byte (system exclusive excluded).
size_t MessageLength(uint8_t status)
{
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3;
    if (status < 0xE0)
        return 2;
    switch (status)
    {
    case 0xF1:
    case 0xF3: return 2;
    case 0xF2: return 3;
    default: return 1;
    }
}
} // namespace

int RemoteController::ParseMidiNumber(const std::string& word, int maximum)
{
    ConsoleNumbers::IntegerError error = ConsoleNumbers::IntegerError::None;
    const auto value = ConsoleNumbers::ParseInteger(word, &error);
    if (!value)
    {
        if (error == ConsoleNumbers::IntegerError::OutOfRange)
            throw std::out_of_range("stoi argument out of range");
        throw std::invalid_argument("invalid stoi argument");
    }
    const int limit = std::min(maximum, 127);
    if (*value < 0 || *value > limit)
        throw std::out_of_range("must be between 0 and " + std::to_string(limit) + ".");
    return static_cast<int>(*value);
}

std::string RemoteController::SendMidiBytes(const std::vector<uint8_t>& bytes)
{
    size_t position = 0;
    while (position < bytes.size())
    {
        const uint8_t status = bytes[position];
        if (status < 0x80)
            return "Error: bad midi message : should start with a status byte";
        size_t length = 0;
        if (status == 0xF0)
        {
            size_t end = position + 1;
            while (end < bytes.size() && bytes[end] != 0xF7)
                ++end;
            if (end == bytes.size())
                return "Error: Unfinished SysEx: missing F7.";
            length = end - position + 1;
        }
        else
        {
            length = MessageLength(status);
            if (bytes.size() - position < length)
                return "Error: bad midi message: length does not match status byte.";
        }
        if (mHost->HasStandaloneHostLink())
        {
            const StandaloneMidiMessage message {length, bytes.data() + position};
            mHost->SendStandaloneHostMessage(JuceVelmoraLib::StandaloneHostNotifier::kMidiMessage, &message);
        }
        position += length;
    }
    return {};
}

std::string RemoteController::SendMidiHex(std::string text)
{
    if (!mHost->HasStandaloneHostLink())
        return kNoLink;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.empty())
        return "Error: empty midi message.";
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return "Error: bad midi message: " + text;
    if (text.size() % 2 != 0)
        return "Error: bad midi message size (should be even): " + text;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return SendMidiBytes(bytes);
}

std::string RemoteController::RunCc(const Tokens& words)
{
    if (!mHost->HasStandaloneHostLink())
        return kNoLink;
    if (words.size() % 2 != 0 || words.size() < 4)
        return "Error: incorrect number of arguments in command 'cc'.\nusage:\n" + GetCommand("cc").usage;
    int channel = 0;
    try
    {
        channel = ParseMidiNumber(words[1], 15);
    }
    catch (const std::logic_error& e)
    {
        return std::string("Error: bad channel: ") + e.what();
    }
    std::vector<uint8_t> bytes;
    try
    {
        for (size_t i = 2; i + 1 < words.size(); i += 2)
        {
            const int number = ParseMidiNumber(words[i], 127);
            const int value = ParseMidiNumber(words[i + 1], 127);
            bytes.insert(bytes.end(), {static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(number),
                                       static_cast<uint8_t>(value)});
        }
    }
    catch (const std::logic_error& e)
    {
        return std::string("Error: bad cc/value: ") + e.what();
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::RunNote(const Tokens& words)
{
    if (!mHost->HasStandaloneHostLink())
        return kNoLink;
    const std::string usage = "Error: incorrect number of arguments in command 'note'.\nusage:\n" +
                              GetCommand("note").usage;
    if (words.size() < 4)
        return usage;
    const bool on = words[1] == "on";
    if (!on && words[1] != "off")
        return "Error: expected 'on' or 'off' after 'note'";
    int channel = 0;
    try
    {
        channel = ParseMidiNumber(words[2], 15);
    }
    catch (const std::logic_error& e)
    {
        return std::string("Error: bad channel: ") + e.what();
    }
    if (words[3] == "all")
    {
        if (on)
            return "Error: can't use 'all' for note on. Only note off.";
        if (words.size() > 4)
            return usage;
        return SendMidiBytes({static_cast<uint8_t>(0xB0 + channel), 123, 0});
    }
    if (words.size() % 2 == 0 || words.size() < 5)
        return usage;
    const uint8_t status = static_cast<uint8_t>((on ? 0x90 : 0x80) + channel);
    if (mNoteNumberTable.empty())
    {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        for (int n = 0; n < 128; ++n)
            mNoteNumberTable[names[n % 12] + std::to_string(n / 12 - 2)] = static_cast<uint8_t>(n);
    }
    std::vector<uint8_t> bytes;
    try
    {
        for (size_t i = 3; i + 1 < words.size(); i += 2)
        {
            const auto named = mNoteNumberTable.find(words[i]);
            const int note = named != mNoteNumberTable.end() ? named->second : ParseMidiNumber(words[i], 127);
            const int velocity = ParseMidiNumber(words[i + 1], 127);
            bytes.insert(bytes.end(), {status, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)});
        }
    }
    catch (const std::logic_error& e)
    {
        return std::string("Error: bad note/velo : ") + e.what();
    }
    return SendMidiBytes(bytes);
}

std::string RemoteController::RunMidi(const Tokens& words)
{
    std::string text;
    for (size_t i = 1; i < words.size(); ++i)
        text += words[i];
    return SendMidiHex(text);
}

std::string RemoteController::RunNotePlayed(const Tokens& words)
{
    if (words.size() > 1)
        return "Error: incorrect number of arguments in command 'note played'\n";
    std::string reply = "[";
    const std::vector<uint32_t> notes = mPlayedNotes->Notes();
    for (size_t i = 0; i < notes.size(); ++i)
        reply += (i > 0 ? "," : "") + std::to_string(notes[i]);
    return reply + "]";
}

std::string RemoteController::CompleteCc(const Tokens& words, size_t index)
{
    return index == 1 ? CompleteFromList(words.Get(1), Channels(), true) : std::string();
}

std::string RemoteController::CompleteNote(const Tokens& words, size_t index)
{
    if (index == 1)
        return CompleteFromList(words.Get(1), {"on", "off"}, true);
    if (index == 2)
        return CompleteFromList(words.Get(2), Channels(), true);
    return {};
}
} // namespace WrapperLib
