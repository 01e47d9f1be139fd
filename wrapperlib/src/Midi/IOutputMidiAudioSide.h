#pragma once
// What the audio thread may call of the output MIDI manager: pushes, the wake-up and the forwarding
// switches, none of which allocates, locks, waits or throws; and the one push of the control side.
#include <cstdint>

namespace WrapperLib
{
// One parameter packet from the audio side.
struct AudioParamPacket
{
    int32_t mParamId = 0;
    uint32_t mReserved = 0;
    float mValue = 0.0f;
    int32_t mExtra = 0;
};
static_assert(sizeof(AudioParamPacket) == 16);

class IOutputMidiAudioSide
{
public:
    virtual ~IOutputMidiAudioSide() = default;

    virtual bool AddParameterPacketOnAudioMidiOutputQueue(const AudioParamPacket& packet) noexcept = 0;
    // kind 1 note-on, 0 note-off; the slot picks the channel in forward mode 2.
    virtual bool AddMidiNoteOnAudioMidiOutputQueue(uint8_t data1, uint8_t data2, uint8_t kind, uint8_t slot,
                                                   uint8_t channel) noexcept = 0;
    virtual void SignalDataReady() noexcept = 0;
    // The switch that lets the audio side forward notes, and the forward mode (1 all notes, 2 parts).
    virtual bool IsForwardEnabled() const noexcept = 0;
    virtual int32_t GetForwardMode() const noexcept = 0;

    // Control side (GUI thread only): an All Notes Off for the channel through the manager's own ring, so
    // that the audio side stays the only producer of its rings.
    virtual bool SendAllNotesOffOnControlMidiOutputQueue(uint8_t channel) noexcept = 0;
};
} // namespace WrapperLib
