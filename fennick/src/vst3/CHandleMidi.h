#pragma once
// The MIDI that the AAX host delivers for one block, turned into what the hosted VST3 processor takes.
#include "platform/aax/AaxTypes.h"

#include <cstdint>

namespace fennick::vst3
{
class CVST3Loader;

class CHandleMidi
{
public:
    // Note on, note off and polyphonic pressure become the loader's block events at their offset in the
    // block; controllers, pitch bend, channel aftertouch and program changes become points of the plug-in's
    // mapped parameters (the first three also echoed to its controller). Packets of length 0, status bytes
    // below 0x80 and system messages are dropped, data bytes masked to 7 bits. Render thread; nothing for a
    // missing stream.
    static void PushInputMidiEvents(CVST3Loader& loader, const AAX_CMidiStream* stream, int32_t length);
};
} // namespace fennick::vst3
