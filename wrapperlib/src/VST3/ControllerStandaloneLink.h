#pragma once
// The controller's side of the link with the maker's standalone host application: the MIDI port set-up it
// sends when the host attaches, and the host's messages (it is their listener) read into calls of the
// controller, which implements the host face below (tests fake it).
#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace WrapperLib
{
class OutputMidiManager;

class IStandaloneLinkHost
{
public:
    virtual ~IStandaloneLinkHost() = default;
    // The manager whose current controller description holds the port set-up; null for none.
    virtual const OutputMidiManager* GetOutputMidiManager() const = 0;
    // The supported sample rates in Hz (minimum, maximum).
    virtual std::pair<int32_t, int32_t> GetSampleRateRange() const = 0;
    // A MIDI input device the host found, or one it lost, by name (never empty).
    virtual void OnMidiDeviceFound(const std::string& name) = 0;
    virtual void OnMidiDeviceRemoved(const std::string& name) = 0;
    // A new console replacing the old one.
    virtual void CreateConsole() = 0;
    virtual void SetTempo(float tempo, bool externalSync) = 0;
    // The first-start message takes the keyboard focus when it shows.
    virtual void FocusFirstStartMessage() = 0;
};

class ControllerStandaloneLink : public JuceVelmoraLib::IStandaloneHostListener
{
public:
    explicit ControllerStandaloneLink(IStandaloneLinkHost& host) : mHost(host) {}

    // The host attached its listener: the MIDI port set-up of the current controller description, the values
    // kept for the host, then the sample-rate range.
    void SendSetUp(JuceVelmoraLib::StandaloneHostNotifier& link);
    // The host's messages (JuceVelmoraLib::IStandaloneHostListener's types): texts are read up to their size
    // and first zero byte, the tempo message is a 32-bit float and the external-sync byte; other types are
    // ignored. Any exception is logged here and goes no further.
    void Deliver(int32_t type, const void* data, size_t length) override;

private:
    void ReadTempo(const void* data, size_t length);

    IStandaloneLinkHost& mHost;
};
} // namespace WrapperLib
