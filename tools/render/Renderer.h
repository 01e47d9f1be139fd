#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace render
{
// What to render and where to.
struct Options
{
    std::string mLibrary;                      // absolute path of the DSP library
    std::string mOutput = "zorvek_render.wav"; // the WAV file written
    float mSampleRate = 44100.0f;
    double mSeconds = 4.0;
    double mTempo = 120.0;     // host tempo in bpm; the pattern runs in sixteenth notes of it
    bool mTempoGiven = false;  // with a MIDI file: play it at mTempo instead of its own tempo map
    std::string mMidiFile;     // empty: the built-in pattern
    int mDrive = -1;           // drive type of the distortion section, -1 for none
    std::vector<int> mEffects; // effect types of slots 1 to 4
    double mVolume = 0.0;      // "MasterVolume" in dB (the engine adds 10 dB)
};

extern const char* const kUsage;

// Fills options from the command line; false with a message for anything it cannot use.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// Loads the library, plays and writes the file. Returns the process exit code; progress goes to
// `out`, problems to `err`. The output file appears only when the whole render succeeded.
int Render(const Options& options, std::ostream& out, std::ostream& err);
} // namespace render
