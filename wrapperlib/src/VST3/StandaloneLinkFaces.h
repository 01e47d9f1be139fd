#pragma once
// The faces the standalone host application's link (ControllerStandaloneLink) is given, each implemented by
// the part it names: the MIDI output's devices, the parameter manager's tempo, the peripherals' console and
// the editor's first-start message.
#include <cstdint>
#include <string>

namespace WrapperLib
{
class OutputMidiManager;

// ControllerOutputMidi.
class IOutputMidiDevices
{
public:
    virtual ~IOutputMidiDevices() = default;
    // The manager whose current controller description holds the port set-up; null for none.
    virtual const OutputMidiManager* GetPortSetUpManager() const = 0;
    // A MIDI input device the host found, or one it lost, by name.
    virtual void FollowMidiDevice(bool found, const std::string& device) = 0;
};

// ControllerParamManager.
class IStandaloneTempo
{
public:
    virtual ~IStandaloneTempo() = default;
    // The host's tempo (plain) and external sync into slot 0's reserved parameters, each set when it exists and
    // holds another value.
    virtual void SetStandaloneTempo(float tempo, bool externalSync) = 0;
};

// ControllerPeripherals.
class IStandaloneConsole
{
public:
    virtual ~IStandaloneConsole() = default;
    // The standalone host's message (JuceVelmoraLib::IStandaloneHostListener's types); the console's alone count.
    virtual void HandleStandaloneHostMessage(int32_t message) = 0;
};

// ControllerEditor.
class IFirstStartFocus
{
public:
    virtual ~IFirstStartFocus() = default;
    // The first-start message takes the keyboard focus when it shows.
    virtual void FocusFirstStartMessage() = 0;
};
} // namespace WrapperLib
