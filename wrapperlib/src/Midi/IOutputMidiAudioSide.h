#pragma once
// What the audio thread may call of the output MIDI manager: pushes and the wake-up, none of which
// allocates, locks, waits or throws.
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
    virtual void SignalDataReady() noexcept = 0;
};
} // namespace WrapperLib
