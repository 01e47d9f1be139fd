// The sequence exporter: the engine's answer records (8 bytes each) made into a MIDI file, which the tree's
// MIDI file reader then reads with every note and controller message the exporter kept.
#include "tools/fuzz/FuzzScratch.h"

#include "tools/render/MidiFile.h"
#include "zorvek3/src/controller/widgets/Zorvek3SequenceExporter.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int dropped = 0;
    const std::string file = Zorvek3::Zorvek3SequenceExporter::MakeMidiFile(data, size, &dropped);
    size_t kept = 0;
    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        const int type = data[i + 4] >> 4;
        kept += type == 0x8 || type == 0x9 || (type == 0xB && data[i + 5] == 1);
    }
    if (dropped < 0 || size_t(dropped) > kept)
        fuzz::Fail("more records dropped than converted");
    kept -= size_t(dropped);

    std::vector<render::TimedMidiMessage> messages;
    std::string error;
    if (!render::ReadMidiFile(std::vector<uint8_t>(file.begin(), file.end()), 0.0, messages, error))
        fuzz::Fail(("the exported file does not read: " + error).c_str());
    if (messages.size() != kept)
        fuzz::Fail("the exported file does not hold every kept record");
    return 0;
}
