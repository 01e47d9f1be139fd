// Standard MIDI files: the reader over the bytes with the file's tempo map and with a fixed tempo. What it
// accepts is in time order from 0 on and holds only channel messages.
#include "tools/fuzz/FuzzScratch.h"

#include "tools/render/MidiFile.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    for (const double fixedTempo : {0.0, 97.0})
    {
        std::vector<render::TimedMidiMessage> messages;
        std::string error;
        double firstTempo = 0.0;
        if (!render::ReadMidiFile(bytes, fixedTempo, messages, error, &firstTempo))
        {
            if (!messages.empty())
                fuzz::Fail("a refused file left messages");
            if (error.empty())
                fuzz::Fail("a refused file has no message");
            continue;
        }
        double last = 0.0;
        for (const render::TimedMidiMessage& message : messages)
        {
            if (!std::isfinite(message.mSeconds) || message.mSeconds < last)
                fuzz::Fail("message times are not finite and in order");
            if (message.mStatus < 0x80 || message.mStatus >= 0xF0)
                fuzz::Fail("a message that is not a channel message");
            last = message.mSeconds;
        }
        render::HasNotes(messages);
    }
    return 0;
}
