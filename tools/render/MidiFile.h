#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render
{
// One channel message of a MIDI file, at its time in seconds from the start.
struct TimedMidiMessage
{
    double mSeconds = 0.0;
    uint8_t mStatus = 0;
    uint8_t mData1 = 0;
    uint8_t mData2 = 0;
};

// Reads a standard MIDI file of format 0 or 1 (ticks per quarter note or SMPTE time). Times follow
// the file's tempo map, or a fixed tempo in bpm when fixedTempo is above 0. Answers false with a
// message naming the problem and its byte offset when the data is not a well-formed file; the
// output is then empty. `firstTempo`, when given, receives the file's earliest tempo in bpm (0 when
// it sets none).
bool ReadMidiFile(const std::vector<uint8_t>& bytes, double fixedTempo, std::vector<TimedMidiMessage>& messages,
                  std::string& error, double* firstTempo = nullptr);

// Whether one of the messages starts a note (a note-on of a velocity above 0).
bool HasNotes(const std::vector<TimedMidiMessage>& messages);
} // namespace render
