/*
 * Renders the engine offline to a stereo 24-bit WAV file, from command-line options to a summary
 * line. ParseOptions checks the arguments and fills Options; Render reads the MIDI file if one is
 * given, loads the engine, sets the sound through Session and then runs block by block. Each round
 * sends the events due, processes one block, measures it and writes it. The sound file writes
 * through the descriptor of the output file, so it must be closed before the output is committed.
 * Problems go to the error stream and end the render with 1.
 */
#include "tools/render/Renderer.h"

#include "basictools/InputFile.h"
#include "basictools/OutputFile.h"
#include "processorsdk/IProcessorHandler.h"
#include "testkit/EnginePlayer.h"
#include "tools/render/MidiFile.h"

#include <sndfile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <system_error>

namespace render
{
// The names, limits and defaults are plain text. A change to the name tables below or to the
// checks in ParseOptions has to be made here too.
const char* const kUsage =
    "usage: zorvek_render [options]\n"
    "  --library PATH   absolute path of zorvek3Processor.so (default: the one built with this tool)\n"
    "  --out PATH       WAV file to write (default zorvek_render.wav)\n"
    "  --rate HZ        sample rate, 44100 to 384000 (default 44100)\n"
    "  --seconds S      length, up to 600 (default 4)\n"
    "  --tempo BPM      host tempo, 20 to 300 (default 120); with --midi the file plays at it\n"
    "  --midi FILE      play a standard MIDI file instead of the built-in 16-step pattern\n"
    "  --drive TYPE     drive type: multicurve, plate, wavefolder, rectifier, germanium, transistor,\n"
    "                   rampart, tape\n"
    "  --fx A,B,...     up to four effects: reverb, delay, tapeecho, octaver, chorus, juno6, flanger,\n"
    "                   phaser, compressor, multiband, bitcrusher, filter, parameq, stereopan,\n"
    "                   distortion, flangerlite, unison\n"
    "  --volume DB      engine volume, -70 to 0 (default 0)\n";

namespace
{
// Drive types of the distortion section and effect types of a slot, in the engine's numbering.
constexpr std::string_view kDriveNames[] = {"multicurve", "plate",      "wavefolder", "rectifier",
                                            "germanium",  "transistor", "rampart",    "tape"};
// A name's position plus 1 is its slot type: "reverb" is 1 and "unison" 17. Reordering the list
// changes which effect a name selects.
constexpr std::string_view kEffectNames[] = {
    "reverb",    "delay",      "tapeecho", "octaver", "chorus",    "juno6",      "flanger",     "phaser", "compressor",
    "multiband", "bitcrusher", "filter",   "parameq", "stereopan", "distortion", "flangerlite", "unison"};
// Counted from the table, so the normalisation in SetUpSound follows when a name is added.
constexpr int kDriveTypeCount = static_cast<int>(std::size(kDriveNames));
constexpr int kEffectTypeCount = static_cast<int>(std::size(kEffectNames)) + 1; // slot type 0 is empty
constexpr double kMaxSeconds = 600.0;
constexpr uint8_t kPatternKey = 48;

// The built-in pattern: pitch (semitones), octave (-1..1), accent, slide, gate.
struct Step
{
    int mPitch;
    int mOctave;
    bool mAccent;
    bool mSlide;
    bool mOn;
};
// Steps 8 and 15 are rests; their other fields have no note to act on.
constexpr Step kPattern[16] = {
    {0, 0, true, false, true},  {0, 1, false, false, true}, {3, 0, false, true, true},   {5, 0, false, false, true},
    {0, 0, true, false, true},  {7, 0, false, true, true},  {10, 0, false, false, true}, {0, 0, false, false, false},
    {0, -1, true, false, true}, {0, 0, false, true, true},  {3, 1, false, false, true},  {5, 0, true, false, true},
    {7, 0, false, true, true},  {8, 0, false, false, true}, {0, 0, false, false, false}, {3, 0, true, true, true},
};

// Passes the engine's log to the error stream with its severity in front. Only a reference to the
// stream is kept, so the stream must outlive the handler.
class StreamHandler final : public Processor::IProcessorHandler
{
public:
    explicit StreamHandler(std::ostream& err) : mErr(err) {}
    void Log(const char* text, int32_t type) noexcept override
    {
        // A null text is printed as an empty message, as streaming a null char pointer is
        // undefined.
        mErr << (type == kLogError     ? "engine error: "
                 : type == kLogWarning ? "engine warning: "
                                       : "engine: ")
             << (text != nullptr ? text : "") << '\n';
    }
    void DumpData(const void*, std::size_t) noexcept override {}

private:
    std::ostream& mErr;
};

// Accepts a number only when it fills the whole text: "120bpm", " 120" and "+120" are refused.
// from_chars ignores the locale, so the decimal sign is a point everywhere.
bool ParseNumber(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars also reads "inf" and "nan". The finite check is needed because NaN would pass the
    // range tests of the callers, whose comparisons with it are false.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Exact, case-sensitive match; -1 when the name is not in the table.
int IndexOf(std::string_view name, const std::string_view* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

// The player's parameters by name, with values clamped to the normalised range; a name the library
// lacks gives false and a message.
class Session
{
public:
    // The callback holds err by reference, so the stream has to outlive the player's use of it.
    Session(testkit::EnginePlayer& player, std::ostream& err) : mPlayer(player)
    {
        mPlayer.OnUnknownName(
            [&err](const std::string& name) { err << "the library has no parameter \"" << name << "\"\n"; });
    }

    bool Set(const std::string& name, double normalized)
    {
        return mPlayer.Set(name, static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
    }

private:
    testkit::EnginePlayer& mPlayer;
};

// Puts the engine into a known state before the first block. Names are set one after another with
// &=, which does not short-circuit, so one run can report several missing names.
bool SetUpSound(Session& session, const Options& options)
{
    bool ok = true;
    // The values a plug-in session starts from.
    ok &= session.Set("MasterVolume", (options.mVolume + 70.0) / 70.0);
    // Tuning and pitch bend run both ways from the middle, so 0.5 leaves the pitch as it is.
    ok &= session.Set("Master Tune", 0.5);
    ok &= session.Set("VST3_PitchBend", 0.5);
    ok &= session.Set("Osc303_Coarse", 0.5);
    ok &= session.Set("Osc303_Fine", 0.5);
    ok &= session.Set("Sequencer_ExtMidiAccentVelocityThreshold", 100.0 / 127.0);

    if (options.mDrive >= 0)
    {
        // Index over last index: "germanium" is 4 of 0 to 7, so 4/7.
        ok &= session.Set("Distortion_Disto_ModuleType", options.mDrive / double(kDriveTypeCount - 1));
        ok &= session.Set("Distortion_Disto_Bypass", 0.0);
        ok &= session.Set("Distortion_Disto_Drive", 0.5);
        ok &= session.Set("Distortion_DryWet", 1.0);
    }
    else
        ok &= session.Set("Distortion_DryWet", 0.0);

    ok &= session.Set("FX_Enable", options.mEffects.empty() ? 0.0 : 1.0);
    // Slots are filled in the order the effects were given. Parameter names count from 1, so the
    // first effect goes to "FX1_".
    for (size_t slot = 0; slot < options.mEffects.size(); ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        // Types run from 0 to 17, with 0 the empty slot: "tapeecho" is type 3 and becomes 3/17.
        ok &= session.Set(prefix + "ModuleType", options.mEffects[slot] / double(kEffectTypeCount - 1));
        ok &= session.Set(prefix + "Bypass", 0.0);
        ok &= session.Set(prefix + "Dry_Wet", 0.35);
    }

    // The notes come from the file, so the sequencer is switched off and the pattern below is not
    // set.
    if (!options.mMidiFile.empty())
        return ok && session.Set("Sequencer_OnOff", 0.0);

    // The pattern in sixteenth notes, started by one held key.
    ok &= session.Set("Sequencer_OnOff", 1.0);
    // Sixteen steps in a range of 1 to 64 is index 15 of 63.
    ok &= session.Set("Sequencer_SeqLength", 15.0 / 63.0);
    ok &= session.Set("Sequencer_RateControlType", 1.0 / 3.0);
    ok &= session.Set("Sequencer_RateSynced", 4.0 / 5.0);
    for (int k = 0; k < 16; ++k)
    {
        const Step& step = kPattern[k];
        const std::string n = std::to_string(k + 1);
        ok &= session.Set("Sequencer_ArpSeq_State" + n, step.mOn ? 1.0 : 0.0);
        ok &= session.Set("Sequencer_ArpSeq_Pitch" + n, step.mPitch / 11.0);
        ok &= session.Set("Sequencer_ArpSeq_Octave" + n, (step.mOctave + 1) * 0.5);
        ok &= session.Set("Sequencer_ArpSeq_Velocity" + n, step.mAccent ? 1.0 : 0.0);
        ok &= session.Set("Sequencer_ArpSeq_Slide" + n, step.mSlide ? 1.0 : 0.0);
    }
    return ok;
}

// Reads at most 64 MiB; a larger or unreadable file gives an error with its path and the reason.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string data;
    std::string why;
    if (!ReadRegularFile(path, 64u * 1024u * 1024u, data, why))
    {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    bytes.assign(data.begin(), data.end());
    return true;
}

// Owns the libsndfile handle but not the descriptor beneath it. Close reports whether the end of
// the file was written; the destructor only cleans up when a render is left early.
class SoundFile
{
public:
    ~SoundFile()
    {
        if (mFile != nullptr)
            sf_close(mFile);
    }
    // Written to the output's descriptor, which stays the output's own.
    bool Open(int fd, int rate)
    {
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        // SF_FALSE tells libsndfile to leave the descriptor open when the handle is closed, as the
        // output file still needs it to commit.
        mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
        // With clipping on, samples beyond full scale are held at the limit; otherwise they could
        // wrap to the opposite sign when converted to integers.
        if (mFile != nullptr)
            sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return mFile != nullptr;
    }
    bool Write(const float* interleaved, sf_count_t frames)
    {
        // A short write, for instance on a full disk, counts as a failure.
        return sf_writef_float(mFile, interleaved, frames) == frames;
    }
    bool Close()
    {
        const int result = sf_close(mFile);
        // Cleared so that the destructor does not close the handle a second time.
        mFile = nullptr;
        return result == 0;
    }

private:
    SNDFILE* mFile = nullptr;
};
} // namespace

// Reads the arguments as pairs of option and value; a repeated option replaces the earlier one. On
// false an empty error means that help was asked for, anything else is the message to print.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h")
        {
            error.clear();
            return false;
        }
        // Every option but help takes a value, so a last argument standing alone is an error
        // whatever its name.
        if (i + 1 >= arguments.size())
        {
            error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument " + option;
            return false;
        }
        // Moves past the value, whatever it looks like: a value starting with "--" is not read as
        // an option.
        const std::string& value = arguments[++i];
        double number = 0.0;
        if (option == "--library")
            options.mLibrary = value;
        else if (option == "--out")
            options.mOutput = value;
        else if (option == "--midi")
            options.mMidiFile = value;
        else if (option == "--rate")
        {
            if (!ParseNumber(value, number) || number < 44100.0 || number > 384000.0)
            {
                error = "--rate must be a number from 44100 to 384000";
                return false;
            }
            options.mSampleRate = static_cast<float>(number);
        }
        else if (option == "--seconds")
        {
            if (!ParseNumber(value, number) || number <= 0.0 || number > kMaxSeconds)
            {
                error = "--seconds must be above 0 and at most 600";
                return false;
            }
            options.mSeconds = number;
        }
        else if (option == "--tempo")
        {
            if (!ParseNumber(value, number) || number < 20.0 || number > 300.0)
            {
                error = "--tempo must be a number from 20 to 300";
                return false;
            }
            options.mTempo = number;
            // Remembered apart from the number, because only a tempo given on the command line
            // overrides the tempo map of a MIDI file.
            options.mTempoGiven = true;
        }
        else if (option == "--volume")
        {
            if (!ParseNumber(value, number) || number < -70.0 || number > 0.0)
            {
                error = "--volume must be a number from -70 to 0";
                return false;
            }
            options.mVolume = number;
        }
        else if (option == "--drive")
        {
            options.mDrive = IndexOf(value, kDriveNames, kDriveTypeCount);
            if (options.mDrive < 0)
            {
                error = "unknown drive type " + value;
                return false;
            }
        }
        else if (option == "--fx")
        {
            // A second --fx replaces the first list and does not add to it.
            options.mEffects.clear();
            size_t start = 0;
            // The comparison is <= so that an empty name at the end is still looked at: "reverb,"
            // reads "reverb", then "", and is refused as an unknown effect.
            while (start <= value.size())
            {
                // Without a further comma find gives npos, which min turns into the end of the
                // text. For "reverb,delay" the names are cut at 0 to 6 and 7 to 12, and start = 13
                // ends the loop.
                const size_t comma = std::min(value.find(',', start), value.size());
                const std::string name = value.substr(start, comma - start);
                const int type = IndexOf(name, kEffectNames, kEffectTypeCount - 1);
                if (type < 0)
                {
                    error = "unknown effect " + name;
                    return false;
                }
                // Stored as a slot type, one above the table index, because type 0 is the empty
                // slot.
                options.mEffects.push_back(type + 1);
                start = comma + 1;
            }
            if (options.mEffects.size() > 4)
            {
                error = "at most four effects";
                return false;
            }
        }
        else
        {
            error = "unknown option " + option;
            return false;
        }
    }
    // Checked after the loop, so a default that no option replaced has to pass as well.
    if (options.mLibrary.empty() || !std::filesystem::path(options.mLibrary).is_absolute())
    {
        error = "--library must be an absolute path";
        return false;
    }
    if (options.mOutput.empty())
    {
        error = "--out must name a file";
        return false;
    }
    return true;
}

int Render(const Options& options, std::ostream& out, std::ostream& err)
{
    std::vector<TimedMidiMessage> midi;
    if (!options.mMidiFile.empty())
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // A tempo of 0 makes the reader follow the file's own tempo map.
        if (!ReadBytes(options.mMidiFile, bytes, error) ||
            !ReadMidiFile(bytes, options.mTempoGiven ? options.mTempo : 0.0, midi, error))
        {
            err << options.mMidiFile << ": " << error << '\n';
            return 1;
        }
        // A file without a note would play silence.
        if (!HasNotes(midi))
        {
            err << options.mMidiFile << ": the file holds no notes\n";
            return 1;
        }
    }

    // Declared before the player so that it is destroyed after it: the engine may log until it is
    // gone.
    StreamHandler handler(err);
    std::string error;
    const auto player = testkit::EnginePlayer::Load(options.mLibrary, error, &handler);
    if (!player)
    {
        err << error << '\n';
        return 1;
    }
    Processor::IProcessorFactory& factory = *player->Factory();
    out << factory.GetProductNameText() << ' ' << factory.GetVersionText() << " (" << factory.GetVendorText() << ")\n";

    Session session(*player, err);
    const float rate = options.mSampleRate;
    // The rate is set before the block size is read and the parameters are sent.
    if (!player->Prepare(rate))
    {
        err << "the processor refused the sample rate " << rate << '\n';
        return 1;
    }
    const uint32_t blockSize = player->BlockSize();
    // A block size of 0 would keep the render loop from advancing; the upper bound keeps the
    // buffers small.
    if (blockSize == 0 || blockSize > 4096)
    {
        err << "the processor reports a block size of " << blockSize << '\n';
        return 1;
    }
    Processor::IProcessor_V9& processor = player->Engine();
    processor.ClearInputEvents();
    if (!SetUpSound(session, options))
        return 1;
    player->EndChanges();

    // Rounded to whole frames: 4 s at 44100 Hz are 176400.
    const auto totalFrames = static_cast<uint64_t>(std::llround(options.mSeconds * rate));
    OutputFile output;
    std::string why;
    // Opened only after the engine has accepted the rate and the sound, so those failures leave
    // the output path alone. Seek access is asked for because the sizes in the WAV header are
    // filled in after the samples.
    if (!output.Open(options.mOutput, OutputFile::Access::Seek, why))
    {
        err << "cannot write " << options.mOutput << ": " << why << '\n';
        return 1;
    }
    // Declared after the output so that an early return closes the sound file first, while the
    // descriptor is still open.
    SoundFile file;
    if (!file.Open(output.Descriptor(), static_cast<int>(rate)))
    {
        err << "cannot write " << options.mOutput << ": " << sf_strerror(nullptr) << '\n';
        return 1;
    }

    std::vector<float> interleaved(2 * blockSize);
    // References to the player's own buffers, read again after each processed block.
    const std::vector<float>& left = player->Left();
    const std::vector<float>& right = player->Right();
    player->SetTempo(static_cast<float>(options.mTempo));
    player->SetPlaying(true);

    size_t nextMidi = 0;
    double peak = 0.0, sumSquares = 0.0;
    bool ok = true;
    // The engine always renders full blocks, and the last one may be used in part: with blocks of
    // 64, 176400 frames take 2756 blocks and 16 frames of one more.
    for (uint64_t done = 0; done < totalFrames && ok; done += blockSize)
    {
        const double blockEnd = static_cast<double>(done + blockSize) / rate;
        // All MIDI of an engine block takes effect at its start.
        while (nextMidi < midi.size() && midi[nextMidi].mSeconds < blockEnd)
        {
            const TimedMidiMessage& m = midi[nextMidi++];
            const uint8_t kind = m.mStatus & 0xF0;
            // Notes go to the engine as messages, while pitch bend, modulation wheel and sustain
            // are set as parameters. Other kinds of message are passed over.
            if (kind == 0x80 || kind == 0x90)
            {
                player->Send(m.mStatus, m.mData1, m.mData2);
            }
            else if (kind == 0xE0)
                session.Set("VST3_PitchBend", (m.mData1 | (m.mData2 << 7)) / 16383.0);
            else if (kind == 0xB0 && m.mData1 == 1)
                session.Set("VST3_CtrlModWheel", m.mData2 / 127.0);
            else if (kind == 0xB0 && m.mData1 == 64)
                session.Set("VST3_CtrlSustainOnOff", m.mData2 >= 64 ? 1.0 : 0.0);
        }
        // One key starts the pattern and stays held to the end of the render.
        if (options.mMidiFile.empty() && done == 0)
            player->NoteOn(kPatternKey, 100);
        player->ProcessBlock();
        const Processor::ParameterChange* changes = nullptr;
        int32_t changeCount = 0;
        processor.GetOutputParameterChanges(&changes, &changeCount);
        const Processor::DataParameterChange* packets = nullptr;
        int32_t packetCount = 0;
        processor.GetOutputParameterData(&packets, &packetCount);

        // Cuts the last block to the frames still wanted, so the file has exactly the length asked
        // for.
        const auto frames = static_cast<uint32_t>(std::min<uint64_t>(blockSize, totalFrames - done));
        for (uint32_t i = 0; i < frames; ++i)
        {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            // Measured on the engine's floats, before the file clips them, so the peak can exceed
            // 1.
            peak = std::max({peak, std::fabs(double(left[i])), std::fabs(double(right[i]))});
            sumSquares += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        ok = file.Write(interleaved.data(), frames);
    }
    // Close runs only when the writes succeeded, and its result matters because the header is
    // completed there. After a failed write the destructor closes the handle.
    if (!ok || !file.Close())
    {
        err << "writing " << options.mOutput << " failed\n";
        return 1;
    }
    // Comes after the close, so that what is committed already holds its final header.
    if (!output.Commit(why))
    {
        err << "cannot write " << options.mOutput << ": " << why << '\n';
        return 1;
    }

    // Two samples per frame, hence the 2. A very short length can round to no frames at all, which
    // must not divide by zero.
    const double rms = totalFrames > 0 ? std::sqrt(sumSquares / (2.0 * static_cast<double>(totalFrames))) : 0.0;
    // An amplitude of 0.5 gives about -6.0 dB. Silence is shown as -999, since the logarithm of 0
    // is minus infinity.
    const auto decibels = [](double x) { return x > 0.0 ? 20.0 * std::log10(x) : -999.0; };
    char summary[256];
    std::snprintf(summary, sizeof(summary), "%s: %llu frames at %.0f Hz, block %u, peak %.1f dBFS, rms %.1f dBFS\n",
                  options.mOutput.c_str(), static_cast<unsigned long long>(totalFrames), double(rate), blockSize,
                  decibels(peak), decibels(rms));
    out << summary;
    // Only a warning: the file is complete and the render still returns 0.
    if (peak >= 1.0)
        err << "warning: the output reached full scale and was clipped in the file\n";
    return 0;
}
} // namespace render
