// Plays a MIDI file or the built-in bass line through a VST3 instrument and writes a WAV file, or pictures
// the instrument's editor to a PNG file.
#include "tools/vst3host/EditorPng.h"
#include "tools/vst3host/HeadlessHost.h"

#include "basictools/InputFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Prints to standard output and leaves the exit status to the caller: main returns 2 after it,
// both for a bad option and for a missing --plugin.
void PrintUsage()
{
    // The limits in this text are typed in by hand. A change to kMinRate, kMaxRate, kMaxBlock,
    // kMaxBars, the tempo limits or kMaxAutomationSeconds has to be repeated here.
    std::printf("usage: zorvek_vst3host --plugin BUNDLE.vst3 [--out FILE.wav] [--rate HZ] [--block N]\n"
                "       [--seconds S] [--tempo BPM] [--midi FILE.mid | --bars N]\n"
                "       [--set NAME=VALUE]... [--automate NAME@SECONDS=VALUE]... [--list]\n"
                "       [--load-state FILE] [--save-state FILE] [--offline | --realtime]\n"
                "       zorvek_vst3host --plugin BUNDLE.vst3 --editor-png FILE.png [--scale 2] [--page NAME]\n"
                "HZ is 44100 to 384000, the block N 1 to 65536 samples, the bars N 1 to 100000, BPM 1 to 999.\n"
                "NAME is a parameter's name or # and its host id; VALUE its normalised value in [0, 1];\n"
                "SECONDS 0 to 86400.\n"
                "--list prints the plug-in's parameters (host id and name) and exits.\n"
                "--load-state gives the plug-in a saved state before playing (a damaged state, or one the\n"
                "plug-in refuses, ends the program with an error); --save-state writes its state after playing,\n"
                "as a host saves a project.\n"
                "--offline (the default) renders as a DAW's export does: the plug-in is told it processes offline\n"
                "and the blocks go as fast as they can on an audio thread, the host never waiting for the plug-in;\n"
                "--realtime plays the blocks on an audio thread at the pace of the clock, as live.\n"
                "The WAV file is written while playing; a length it cannot hold (about 4.5 hours of stereo at\n"
                "44.1 kHz) is refused before anything plays.\n"
                "--editor-png writes a picture of the plug-in's editor without a display, at the scale (1 to 4),\n"
                "of the whole GUI or of the component NAME; it exits 1 when the GUI failed to build (the\n"
                "picture then shows the error screen) and when the picture cannot be written.\n");
}

// Later than any render a WAV file holds (about 4.5 hours at the lowest rate).
constexpr double kMaxAutomationSeconds = 86400.0;

bool ParseAutomation(const std::string& text, bool timed, vst3host::Automation& out)
{
    // The last '=' divides the text, so a parameter name may itself contain one.
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    std::string name = text.substr(0, equals);
    double time = 0.0;
    if (timed)
    {
        // Searched from the end as well, so "A@B@2" means the parameter "A@B" at 2 seconds.
        // Untimed text never gets here: with --set an '@' stays part of the name and the time
        // stays 0.
        const auto at = name.rfind('@');
        if (at == std::string::npos)
            return false;
        char* end = nullptr;
        time = std::strtod(name.c_str() + at + 1, &end);
        if (end == nullptr || *end != '\0' || !std::isfinite(time) || time < 0.0)
            return false;
        name.resize(at);
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + equals + 1, &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    out = {name, time, static_cast<float>(value)};
    return true;
}

// The limits of the numbers the options take (the rates the instrument supports), checked before anything is
// allocated for them.
constexpr long kMinRate = 44100;
// With every upper limit at or below 384000, main can cast the parsed long to int without loss.
constexpr long kMaxRate = 384000;
constexpr long kMaxBlock = 65536;
// This limit alone does not make a render fit: 100000 bars at 120 BPM last 200000 s. main compares
// the bars' length with what a WAV file holds before it makes their notes.
constexpr long kMaxBars = 100000;
// Being above zero, it keeps main's divisions by a tempo from the command line finite.
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 999.0;

// A whole decimal number from minimum to maximum, all of the text.
bool ParseWhole(const std::string& text, long minimum, long maximum, long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno when a number overflows but never clears it, so a value left by an earlier
    // call would refuse a good number. The text "99999999999999999999" comes back as the largest
    // long with errno set, and "512x" stops at the x; both are refused.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < minimum || value > maximum)
        return false;
    // Written only once every test has passed, so a refused text leaves the caller's number as it
    // was.
    out = value;
    return true;
}

// A finite decimal number from minimum to maximum, all of the text.
bool ParseNumber(const std::string& text, double minimum, double maximum, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The finite test is needed beside the range: "nan" parses as a number, and both comparisons
    // with it are false, so the range alone would let it through.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value) || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// Turns a linear level into dB relative to full scale: 1.0 gives 0 dB and 0.5 about -6.0 dB.
// Silence has no logarithm and gives minus infinity, which printf shows as "-inf".
float ToDecibels(float level)
{
    return level > 0.0f ? 20.0f * std::log10(level) : -INFINITY;
}
} // namespace

// Reads all options first, then either draws the editor and returns, or goes through notes,
// length, plug-in, state, render and saving in that order. On the render path 2 means a bad
// command line and 1 a failure after it was accepted.
int main(int argc, char** argv)
{
    std::string plugin;
    std::string output = "demo.wav";
    std::string midiPath;
    std::string loadState;
    std::string saveState;
    double rate = 44100.0;
    int block = 512;
    int bars = 4;
    bool list = false;
    std::string editorPng;
    std::string page;
    float scale = 1.0f;
    // The seconds stay at -1 until --seconds sets a positive number. That sign is how the code
    // below tells a length that was asked for from one it has to work out from the notes.
    vst3host::RenderSettings settings;
    settings.seconds = -1.0;
    // A file is rendered as an export unless live pacing is asked for: a render faster than the clock that told
    // the plug-in it plays live would hear its effects' memory arrive by how fast the machine went.
    settings.pace = vst3host::RenderSettings::Pace::Offline;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--list")
        {
            list = true;
            continue;
        }
        if (option == "--offline" || option == "--realtime")
        {
            settings.pace = option == "--offline" ? vst3host::RenderSettings::Pace::Offline
                                                  : vst3host::RenderSettings::Pace::RealTime;
            continue;
        }
        // An option other than the flags above takes the next argument whatever it looks like, so
        // "--out --list" names a file "--list". As the last argument it has no value, and ok
        // starts false.
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        bool ok = hasValue;
        if (option == "--plugin")
            plugin = value;
        else if (option == "--out")
            output = value;
        else if (option == "--editor-png")
            editorPng = value;
        else if (option == "--page")
            page = value;
        else if (option == "--scale")
            ok = ok && (scale = static_cast<float>(std::atof(value.c_str()))) > 0.0f;
        else if (option == "--midi")
            midiPath = value;
        else if (option == "--load-state")
            loadState = value;
        else if (option == "--save-state")
            saveState = value;
        else if (option == "--rate" || option == "--block" || option == "--bars")
        {
            // The three whole-number options share one path and differ only in their bounds: 44100
            // to 384000 for the rate, 1 to 65536 for the block, 1 to 100000 for the bars.
            const long minimum = option == "--rate" ? kMinRate : 1;
            const long maximum = option == "--rate" ? kMaxRate : option == "--block" ? kMaxBlock : kMaxBars;
            long number = 0;
            if (!hasValue || !ParseWhole(value, minimum, maximum, number))
            {
                std::fprintf(stderr, "%s takes a whole number from %ld to %ld%s, not \"%s\"\n", option.c_str(), minimum,
                             maximum, option == "--rate" ? " (Hz)" : "", value.c_str());
                return 2;
            }
            if (option == "--rate")
                rate = static_cast<double>(number);
            else if (option == "--block")
                block = static_cast<int>(number);
            else
                bars = static_cast<int>(number);
        }
        else if (option == "--seconds")
            ok = ok && (settings.seconds = std::atof(value.c_str())) > 0.0;
        else if (option == "--tempo")
        {
            if (!hasValue || !ParseNumber(value, kMinTempo, kMaxTempo, settings.tempo))
            {
                std::fprintf(stderr, "--tempo takes a number of beats per minute from %g to %g, not \"%s\"\n",
                             kMinTempo, kMaxTempo, value.c_str());
                return 2;
            }
        }
        else if (option == "--set" || option == "--automate")
        {
            vst3host::Automation automation;
            ok = ok && ParseAutomation(value, option == "--automate", automation);
            if (ok && !(automation.value >= 0.0f && automation.value <= 1.0f))
            {
                std::fprintf(stderr, "%s takes a normalised value from 0 to 1, not \"%s\"\n", option.c_str(),
                             value.c_str());
                return 2;
            }
            // Only --automate can fail this, since --set leaves the time at 0.
            if (ok && automation.timeSeconds > kMaxAutomationSeconds)
            {
                std::fprintf(stderr, "--automate takes a time from 0 to %g seconds, not \"%s\"\n",
                             kMaxAutomationSeconds, value.c_str());
                return 2;
            }
            if (ok)
                settings.automation.push_back(automation);
        }
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "Bad option %s %s\n", option.c_str(), value.c_str());
            PrintUsage();
            return 2;
        }
        // Steps over the value just used; the loop's own increment then reaches the next option.
        // The flags without a value use continue, so they do not skip an argument.
        ++i;
    }
    if (plugin.empty())
    {
        PrintUsage();
        return 2;
    }

    if (!editorPng.empty())
    {
        // The picture is drawn without a display: none in the environment is taken (its server may go away
        // meanwhile, and the picture's size would depend on it). Without a name the toolkit would try ":0", so
        // it is given one that names no server and is refused before any connection is tried.
        ::setenv("DISPLAY", ":none", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        std::string error;
        const int result = vst3host::WriteEditorPng(plugin, editorPng, scale, page, error);
        if (result != 0)
            std::fprintf(stderr, "%s\n", error.c_str());
        // Result 1 still comes with a picture, that of the error screen, so the reason goes to
        // standard error and the file is reported as written too.
        if (result == 0 || result == 1)
            std::printf("Wrote %s\n", editorPng.c_str());
        // A file that cannot be written fails as every other refused write does.
        return result == 3 ? 1 : result;
    }

    // Declared before the host, so it is destroyed after it on every early return below.
    juce::ScopedJuceInitialiser_GUI juce;
    std::string error;
    if (!midiPath.empty())
    {
        if (!vst3host::ReadMidiFile(midiPath, settings.notes, settings.tempo, error, &settings.beatMidi))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    else
    {
        // The bars' length is checked before their notes are made; the channels are known once the plug-in is.
        const double barSeconds = 4.0 * 60.0 / settings.tempo;
        // The channel count is not known yet, so the limit is taken for one channel; the check
        // after loading repeats it with the real count. With --seconds given the bars do not set
        // the length, and this check is passed over.
        const double longest = static_cast<double>(vst3host::MaxWavFrames(1)) / rate;
        if (settings.seconds <= 0.0 && static_cast<double>(bars) * barSeconds > longest)
        {
            std::fprintf(stderr, "--bars %d at %g BPM is longer than a WAV file at %.0f Hz holds (%.1f s)\n", bars,
                         settings.tempo, rate, longest);
            return 1;
        }
        settings.notes = vst3host::DemoBassLine(bars);
    }

    // Taken before the seconds are filled in below, because the message for a render that is too
    // long depends on who chose the length.
    const bool lengthGiven = settings.seconds > 0.0;
    if (!lengthGiven)
    {
        // Takes the latest note end rather than the last note's, as an earlier note may sound
        // longer. If that end is beat 16 at 120 BPM, the render lasts 8 s plus 1 s for the sound
        // to die away; without notes it lasts 1 s.
        double lastBeat = 0.0;
        for (const auto& note : settings.notes)
            lastBeat = std::max(lastBeat, note.startBeat + note.lengthBeats);
        settings.seconds = lastBeat * 60.0 / settings.tempo + 1.0;
    }

    auto host = vst3host::HeadlessHost::Load(plugin, rate, block, error);
    if (host == nullptr)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (list)
    {
        for (auto* parameter : host->Plugin().getParameters())
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            std::printf("#%s\t%s\n", hosted != nullptr ? hosted->getParameterID().toRawUTF8() : "?",
                        parameter->getName(1024).toRawUTF8());
        }
        return 0;
    }
    // Checked before the WAV file is opened, so a mistyped name ends the program without touching
    // the output.
    for (const auto& automation : settings.automation)
        if (host->FindParameter(automation.parameterName) == nullptr)
        {
            std::fprintf(stderr, "No parameter named \"%s\"\n", automation.parameterName.c_str());
            return 1;
        }

    // The whole render must fit one WAV file: refused before anything plays.
    const int channels = host->OutputChannels();
    const double longest = static_cast<double>(vst3host::MaxWavFrames(channels)) / rate;
    if (!std::isfinite(settings.seconds) || settings.seconds > longest)
    {
        if (lengthGiven)
            std::fprintf(stderr, "--seconds %g is longer than a WAV file of %d channels at %.0f Hz holds (%.1f s)\n",
                         settings.seconds, channels, rate, longest);
        else
            std::fprintf(stderr,
                         "The MIDI file %s plays until %.1f s, longer than a WAV file of %d channels at %.0f Hz "
                         "holds (%.1f s)\n",
                         midiPath.c_str(), settings.seconds - 1.0, channels, rate, longest);
        return 1;
    }

    if (!loadState.empty())
    {
        // Far above what the plug-in stores, which refuses a stream above 64 MiB.
        constexpr size_t kMaxStateFileSize = size_t(256) << 20;
        std::string bytes;
        std::string why = "it is empty";
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(loadState));
        if (!ReadRegularFile(file.getFullPathName().toStdString(), kMaxStateFileSize, bytes, why) || bytes.empty())
        {
            std::fprintf(stderr, "Cannot read the state file %s: %s\n", loadState.c_str(), why.c_str());
            return 1;
        }
        const juce::MemoryBlock state(bytes.data(), bytes.size());
        bytes = std::string();
        if (!host->SetState(state, error))
        {
            std::fprintf(stderr, "Cannot load the state file %s: %s\n", loadState.c_str(), error.c_str());
            return 1;
        }
    }

    // Played straight into the file: memory does not grow with the length.
    vst3host::WavFileWriter wav;
    if (!wav.Open(output, rate, channels, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    vst3host::LevelMeter meter;
    juce::int64 frames = 0;
    // Runs for the blocks the render hands over. Passing on the result of Write lets a failed
    // write stop the render, and frames counts what was delivered, which the closing line turns
    // into seconds.
    const bool rendered = host->Render(settings, [&](const juce::AudioBuffer<float>& audio, int samples) {
        meter.Add(audio, samples);
        frames += samples;
        return wav.Write(audio, samples, error);
    });
    if (!rendered)
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The state has to be taken here, after playing and before the host is released. An empty
    // state skips the write, and the text already in why becomes the reason printed.
    if (!saveState.empty())
    {
        const juce::MemoryBlock state = host->GetState();
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(saveState));
        std::string why = "the plug-in gave an empty state";
        if (state.getSize() == 0 ||
            !vst3host::WriteFileReplacing(file.getFullPathName().toStdString(), state.getData(), state.getSize(), why))
        {
            std::fprintf(stderr, "Cannot save the plug-in's state to %s (%s); the file is left as it was\n",
                         saveState.c_str(), why.c_str());
            return 1;
        }
    }
    host.reset();
    // The success line below is reached only if the file could be completed.
    if (!wav.Finish(error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const vst3host::Levels levels = meter.Result();
    const juce::File written = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(output));
    std::printf("Wrote %s (%.2f s at %.0f Hz): peak %.1f dBFS, RMS %.1f dBFS\n", written.getFullPathName().toRawUTF8(),
                static_cast<double>(frames) / rate, rate, ToDecibels(levels.peak), ToDecibels(levels.rms));
    return 0;
}
