#pragma once

// Tempo-sync tables: lengths in whole notes (one whole note = four beats), built when the library loads
// and read-only afterwards.

#include <vector>

namespace dsp
{
using NoteValueTable = std::vector<float>;

// Generators' default sync rates: 8 ... 1/32 (9).
extern const NoteValueTable DefaultSyncRateNoteValues;
// Sync rates of the engine's function generators: 16 ... 1/32 (10).
extern const NoteValueTable FunctionSyncRateNoteValues;
// Step lengths of the engine processor: 1 ... 1/32 (6).
extern const NoteValueTable StepLengthNoteValues;
// Sync rates of the sequencer's generator: 1 ... 1/32 (6).
extern const NoteValueTable SequencerSyncRateNoteValues;
// Arpeggiator rates: 0, 1/16 ... 8 (9).
extern const NoteValueTable ArpRateNoteValues;
// Sync rates of the arpeggiator's phase generator: 1/2 ... 1/64 (6).
extern const NoteValueTable ArpSyncRateNoteValues;
// Synced delay times, ascending: 1/32 ... 8 (9).
extern const NoteValueTable DelaySyncTimeNoteValues;
// Synced modulation rates, descending: v, 3v/4, 2v/3 for v = 8 ... 1/32, then 1/64 (28).
extern const NoteValueTable ModulationSyncRateNoteValues;

// The largest float below 1 (1 - 2^-24); generator phases are clamped to it.
inline constexpr float LargestFloatBelowOne = 0x1.fffffep-1f;
} // namespace dsp
