/*
 * Carries traffic both ways between the controller and the standalone host. Going out, SendSetUp
 * sends the port options, then the pending values, then the sample-rate range through the notifier
 * it is handed. Coming in, Deliver picks a handler by message type and passes the decoded payload
 * to the MIDI, tempo, console or editor interface. The class holds references to those interfaces
 * and to the two sample rates, so all of them must outlive it.
 */
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include <cstring>
#include <exception>

namespace WrapperLib
{
namespace
{
using Outgoing = JuceVelmoraLib::StandaloneHostNotifier;
using Incoming = JuceVelmoraLib::IStandaloneHostListener;

// A text read up to its size and its first zero byte.
std::string ReadText(const void* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    // The search stops at size, so a text without a terminator is not read past its end: "ab",
    // zero, "c" with size 4 gives "ab", while four non-zero bytes give all four.
    const void* end = std::memchr(bytes, 0, size);
    return std::string(bytes, end != nullptr ? static_cast<const char*>(end) - bytes : size);
}

void SendPortSetUp(JuceVelmoraLib::StandaloneHostNotifier& link, const OutputMidiManager& midi)
{
    const OutputMidiManager::StandaloneOptions options = midi.GetStandaloneOptions();
    for (const std::string& name : options.mExcludedInputs)
        link.NotifyTextWithTerminator(Outgoing::kExcludedMidiInput, name);
    for (const std::string& name : options.mExcludedOutputs)
        link.NotifyTextWithTerminator(Outgoing::kExcludedMidiOutput, name);
    if (options.mMidiOutputEnabled)
        link.NotifyInt(Outgoing::kEnableMidiOutput, 1);
    if (options.mOpenAllInputs || options.mOpenAllOutputs)
    {
        // Inputs come first, outputs second: opening all inputs but not all outputs sends {1, 0}.
        const uint8_t all[2] = {static_cast<uint8_t>(options.mOpenAllInputs ? 1 : 0),
                                static_cast<uint8_t>(options.mOpenAllOutputs ? 1 : 0)};
        link.Send(Outgoing::kOpenAllMidiPorts, all, 2);
    }
    if (!options.mOpenAllInputs)
    {
        // Without listed inputs the current port names stand in, and the second is skipped when it
        // equals the first so that one port is not sent twice. Outputs have no such fallback.
        if (options.mInputs.empty())
        {
            const auto [first, second] = midi.GetCurrentPortNames();
            if (!first.empty())
                link.NotifyText(Outgoing::kMidiInputPort, first);
            if (!second.empty() && second != first)
                link.NotifyText(Outgoing::kMidiInputPort, second);
        }
        else
        {
            for (const std::string& name : options.mInputs)
                link.NotifyText(Outgoing::kMidiInputPort, name);
        }
    }
    if (!options.mOpenAllOutputs)
        for (const std::string& name : options.mOutputs)
            link.NotifyText(Outgoing::kMidiOutputPort, name);
}
} // namespace

void ControllerStandaloneLink::SendSetUp(JuceVelmoraLib::StandaloneHostNotifier& link)
{
    // Without a manager only the port messages are skipped; the values and the range still go out.
    if (const OutputMidiManager* midi = mMidi.GetPortSetUpManager())
        SendPortSetUp(link, *midi);
    link.SendPendingValues();
    link.NotifySampleRateRange(static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate));
}

void ControllerStandaloneLink::Deliver(int32_t type, const void* data, size_t length)
{
    try
    {
        switch (type)
        {
        case Incoming::kMidiDeviceFound:
        case Incoming::kMidiDeviceRemoved:
        {
            const std::string name = ReadText(data, length);
            // Null data, zero length or a leading zero byte all end up here, so no empty device
            // name is passed on.
            if (name.empty())
                break;
            mMidi.FollowMidiDevice(type == Incoming::kMidiDeviceFound, name);
            break;
        }
        case Incoming::kCreateConsole: mConsole.HandleStandaloneHostMessage(Incoming::kCreateConsole); break;
        case Incoming::kTempo: ReadTempo(data, length); break;
        case Incoming::kFocusFirstStart: mEditor.FocusFirstStartMessage(); break;
        default: break;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "exception caught in standalone host message ", type, " :", error.what());
    }
}

void ControllerStandaloneLink::ReadTempo(const void* data, size_t length)
{
    // A 32-bit tempo and the external-sync byte.
    if (data == nullptr || length < 5)
    {
        CLOG("midi", LogLevel::Warning, "standalone tempo message of ", length, " bytes ignored");
        return;
    }
    float tempo = 0.0f;
    // Copied rather than cast because the payload may not be aligned for a float.
    std::memcpy(&tempo, data, sizeof(tempo));
    mTempo.SetStandaloneTempo(tempo, static_cast<const uint8_t*>(data)[4] != 0);
}
} // namespace WrapperLib
