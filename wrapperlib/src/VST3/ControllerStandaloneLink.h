#pragma once
// The controller's side of the link with the maker's standalone host application: the MIDI port set-up it
// sends when the host attaches, and the host's messages (it is their listener) read into calls of the parts
// whose faces it is given (tests fake them).
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/VST3/StandaloneLinkFaces.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace WrapperLib
{
class ControllerStandaloneLink : public JuceVelmoraLib::IStandaloneHostListener
{
public:
    // The sample-rate range is the controller's, read when the set-up is sent.
    ControllerStandaloneLink(IOutputMidiDevices& midi, IStandaloneTempo& tempo, IStandaloneConsole& console,
                             IFirstStartFocus& editor, const float& minSampleRate, const float& maxSampleRate)
        : mMidi(midi), mTempo(tempo), mConsole(console), mEditor(editor), mMinSampleRate(minSampleRate),
          mMaxSampleRate(maxSampleRate)
    {
    }

    // The host attached its listener: the MIDI port set-up of the current controller description, the values
    // kept for the host, then the sample-rate range.
    void SendSetUp(JuceVelmoraLib::StandaloneHostNotifier& link);
    // The host's messages (JuceVelmoraLib::IStandaloneHostListener's types): texts are read up to their size
    // and first zero byte, the tempo message is a 32-bit float and the external-sync byte; other types are
    // ignored. Any exception is logged here and goes no further.
    void Deliver(int32_t type, const void* data, size_t length) override;

private:
    void ReadTempo(const void* data, size_t length);

    IOutputMidiDevices& mMidi;
    IStandaloneTempo& mTempo;
    IStandaloneConsole& mConsole;
    IFirstStartFocus& mEditor;
    const float& mMinSampleRate;
    const float& mMaxSampleRate;
};
} // namespace WrapperLib
