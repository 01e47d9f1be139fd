/*
 * Holds the tempo-sync lengths as constant vectors that other code picks from by index. They are
 * filled during static initialization, so static initializers in other source files cannot rely on
 * them being ready.
 */
#include "engine/core/NoteValueTables.h"

namespace dsp
{
const NoteValueTable DefaultSyncRateNoteValues = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

// Starts one octave longer than DefaultSyncRateNoteValues, so equal indices differ by a factor of
// two: index 3 is 2 here and 1 there.
const NoteValueTable FunctionSyncRateNoteValues = {16.0f, 8.0f,  4.0f,   2.0f,    1.0f,
                                                   0.5f,  0.25f, 0.125f, 0.0625f, 0.03125f};

const NoteValueTable StepLengthNoteValues = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

const NoteValueTable SequencerSyncRateNoteValues = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

// The first entry is 0, so code dividing by an entry must handle index 0 separately.
const NoteValueTable ArpRateNoteValues = {0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

const NoteValueTable ArpSyncRateNoteValues = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};

const NoteValueTable DelaySyncTimeNoteValues = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

// Rows of v, 3v/4 (dotted) and 2v/3 (triplet) for v = 8 ... 1/32; each entry is the float nearest
// to its fraction.
const NoteValueTable ModulationSyncRateNoteValues = {
    8.0f,        6.0f,        16.0f / 3.0f, 4.0f,        3.0f,        8.0f / 3.0f,  2.0f,
    1.5f,        4.0f / 3.0f, 1.0f,         0.75f,       2.0f / 3.0f, 0.5f,         0.375f,
    1.0f / 3.0f, 0.25f,       0.1875f,      1.0f / 6.0f, 0.125f,      0.09375f,     1.0f / 12.0f,
    0.0625f,     0.046875f,   1.0f / 24.0f, 0.03125f,    0.0234375f,  1.0f / 48.0f, 0.015625f};
} // namespace dsp
