// Checks an exported WAV for sound and pitch: each --note segment must be louder than a floor and sound at its
// key's frequency or an octave below (the bass voice plays an octave under its key); each --tail segment (after
// the notes) must be at least as loud as its own floor (an effect's tail, or a sound whose pitch is not
// checked). Further files are checked the same way and must match the first one's level and pitch (a reopened
// session playing as before).
// --like and --unlike name a take of the same notes whose sound each --note segment must match or be told apart
// from, by its octave bands (a preset that loaded, or one that did not).
// Usage: zorvek_wavcheck [--min-rms-db DB] [--note FROM TO HZ]... [--tail FROM TO DB]... [--like FILE]...
// [--unlike FILE]... FILE [FILE ...], with at least one segment
#include "testkit/SignalAnalysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
struct Note
{
    double from;
    double to;
    double hz;
};

struct Tail
{
    double from;
    double to;
    double minDb;
};

struct Measured
{
    double rmsDb;
    double hz;
};

constexpr const char* kUsage =
    "usage: zorvek_wavcheck [--min-rms-db DB] [--note FROM_S TO_S HZ]... [--tail FROM_S TO_S DB]...\n"
    "       [--like FILE]... [--unlike FILE]... FILE [FILE ...] (at least one --note or --tail)\n";
// Pitch is accepted within this many cents of the key or an octave below it.
constexpr double kPitchCents = 35.0;
// A reopened session's take may differ by dither, start-up and the voice's random drift: the seeds are fixed per
// thread, and Ardour builds the oscillator and the effects on whichever of its threads comes, so a take's notes
// lie up to about 1 dB and a few cents apart from another's (a lost state moves them much further).
constexpr double kSameLevelDb = 2.0;
constexpr double kSamePitchCents = 10.0;

// Two takes of one sound lie within kLikeDb of each other's octave bands (the root mean square of the bands'
// differences in dB), two sounds at least kUnlikeDb apart.
constexpr double kLikeDb = 3.0;
constexpr double kUnlikeDb = 6.0;
// Bands below this level count as this level: silence and dither compare equal.
constexpr double kBandFloorDb = -90.0;

bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

bool ReadLeftChannel(const std::string& path, std::vector<float>& samples, double& rate)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        std::cerr << path << ": cannot be read: " << sf_strerror(nullptr) << '\n';
        return false;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    samples.resize(static_cast<size_t>(read));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = interleaved[i * static_cast<size_t>(info.channels)];
    rate = info.samplerate;
    return read > 0;
}

// Fundamental from the autocorrelation: the shortest lag that correlates nearly as well as the best one, so a
// strong harmonic (a bright or resonant sound) is not taken for the fundamental.
double Fundamental(const float* x, size_t n, double rate, double minHz, double maxHz)
{
    const auto shortest = static_cast<size_t>(rate / maxHz);
    const auto longest = std::min(n / 2, static_cast<size_t>(rate / minHz));
    if (longest <= shortest + 2)
        return 0.0;
    std::vector<double> r(longest + 2, 0.0);
    for (size_t lag = shortest; lag <= longest + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + lag < n; ++i)
            sum += static_cast<double>(x[i]) * x[i + lag];
        r[lag] = sum / static_cast<double>(n - lag);
    }
    const double best = *std::max_element(r.begin() + static_cast<std::ptrdiff_t>(shortest), r.end());
    if (best <= 0.0)
        return 0.0;
    for (size_t lag = shortest + 1; lag <= longest; ++lag)
    {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denominator = a - 2.0 * b + c;
            const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return rate / (static_cast<double>(lag) + offset);
        }
    }
    return 0.0;
}

// The levels (dBFS) of the octave bands from 31.25 Hz up to the half of the rate.
std::vector<double> OctaveBands(const float* x, size_t n, double rate)
{
    const std::vector<double> magnitude = testkit::MagnitudeSpectrum(x, n);
    std::vector<double> bands;
    for (double low = 31.25; low * 2.0 <= rate / 2.0; low *= 2.0)
    {
        double energy = 0.0;
        for (size_t k = 0; k < magnitude.size(); ++k)
        {
            const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
            if (hz >= low && hz < 2.0 * low)
                energy += magnitude[k] * magnitude[k];
        }
        bands.push_back(std::max(kBandFloorDb, 10.0 * std::log10(energy + 1e-30)));
    }
    return bands;
}

double BandDistanceDb(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t count = std::min(a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

// Cents from the key's frequency or the octave below it, whichever is nearer.
double PitchError(double measured, double key)
{
    if (measured <= 0.0)
        return 1200.0;
    const double atKey = testkit::CentsBetween(measured, key);
    const double below = testkit::CentsBetween(measured, key / 2.0);
    return std::abs(atKey) < std::abs(below) ? atKey : below;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    double minRmsDb = -60.0;
    std::vector<Note> notes;
    std::vector<Tail> tails;
    std::vector<std::string> files;
    std::vector<std::string> likes;
    std::vector<std::string> unlikes;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--min-rms-db" && i + 1 < args.size() && ParseNumber(args[i + 1], minRmsDb))
            i += 1;
        else if (args[i] == "--note" && i + 3 < args.size())
        {
            Note note {};
            if (!ParseNumber(args[i + 1], note.from) || !ParseNumber(args[i + 2], note.to) ||
                !ParseNumber(args[i + 3], note.hz) || note.from < 0.0 || note.to <= note.from || note.hz <= 0.0)
            {
                std::cerr << "zorvek_wavcheck: bad --note " << args[i + 1] << ' ' << args[i + 2] << ' ' << args[i + 3]
                          << '\n'
                          << kUsage;
                return 2;
            }
            notes.push_back(note);
            i += 3;
        }
        else if (args[i] == "--tail" && i + 3 < args.size())
        {
            Tail tail {};
            if (!ParseNumber(args[i + 1], tail.from) || !ParseNumber(args[i + 2], tail.to) ||
                !ParseNumber(args[i + 3], tail.minDb) || tail.from < 0.0 || tail.to <= tail.from)
            {
                std::cerr << "zorvek_wavcheck: bad --tail " << args[i + 1] << ' ' << args[i + 2] << ' ' << args[i + 3]
                          << '\n'
                          << kUsage;
                return 2;
            }
            tails.push_back(tail);
            i += 3;
        }
        else if ((args[i] == "--like" || args[i] == "--unlike") && i + 1 < args.size())
        {
            (args[i] == "--like" ? likes : unlikes).push_back(args[i + 1]);
            i += 1;
        }
        else if (args[i].rfind("--", 0) == 0)
        {
            std::cerr << "zorvek_wavcheck: unknown or incomplete option " << args[i] << '\n' << kUsage;
            return 2;
        }
        else
            files.push_back(args[i]);
    }
    if ((notes.empty() && tails.empty()) || files.empty())
    {
        std::cerr << kUsage;
        return 2;
    }

    struct Take
    {
        std::string path;
        bool like;
        std::vector<float> samples;
        double rate;
    };
    std::vector<Take> takes;
    for (const auto& [names, like] : {std::pair {&likes, true}, std::pair {&unlikes, false}})
        for (const std::string& name : *names)
        {
            Take take {name, like, {}, 0.0};
            if (!ReadLeftChannel(name, take.samples, take.rate))
                return 1;
            takes.push_back(std::move(take));
        }

    // A segment's octave bands beside those of the same segment of each --like and --unlike take.
    const auto compareTakes = [&takes](const float* x, size_t n, double rate, double from, double to) {
        bool alike = true;
        const std::vector<double> bands = OctaveBands(x, n, rate);
        for (const Take& take : takes)
        {
            const size_t theirFrom = static_cast<size_t>(from * take.rate);
            const size_t theirTo = std::min(take.samples.size(), static_cast<size_t>(to * take.rate));
            if (take.rate != rate || theirTo <= theirFrom + static_cast<size_t>(rate / 10.0))
            {
                std::cout << "  " << take.path << ": not a take of the same rate and length\n";
                alike = false;
                continue;
            }
            const double distance = BandDistanceDb(
                bands, OctaveBands(take.samples.data() + theirFrom, theirTo - theirFrom, rate));
            char line[512];
            std::snprintf(line, sizeof line, "  octave bands %.1f dB from %s", distance, take.path.c_str());
            std::cout << line << '\n';
            if (take.like && distance > kLikeDb)
            {
                std::cout << "  does not sound like it (more than " << kLikeDb << " dB apart)\n";
                alike = false;
            }
            if (!take.like && distance < kUnlikeDb)
            {
                std::cout << "  sounds like it (less than " << kUnlikeDb << " dB apart)\n";
                alike = false;
            }
        }
        return alike;
    };

    bool ok = true;
    std::vector<Measured> reference;
    for (size_t f = 0; f < files.size(); ++f)
    {
        std::vector<float> samples;
        double rate = 0.0;
        if (!ReadLeftChannel(files[f], samples, rate))
            return 1;
        if (!testkit::AllFinite(samples))
        {
            std::cout << files[f] << ": holds samples that are not finite\n";
            ok = false;
        }
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto from = static_cast<size_t>(notes[n].from * rate);
            const auto to = std::min(samples.size(), static_cast<size_t>(notes[n].to * rate));
            if (to <= from + static_cast<size_t>(rate / 10.0))
            {
                std::cout << files[f] << ": too short for the note at " << notes[n].from << " s\n";
                ok = false;
                continue;
            }
            const float* x = samples.data() + from;
            const Measured m {testkit::ToDb(testkit::Rms(x, to - from)), Fundamental(x, to - from, rate, 20.0, 2000.0)};
            const double error = PitchError(m.hz, notes[n].hz);
            char line[256];
            std::snprintf(line, sizeof line,
                          "%s: %.2f-%.2f s: RMS %.1f dBFS, fundamental %.2f Hz (key %.2f Hz, %+.1f cents)",
                          files[f].c_str(), notes[n].from, notes[n].to, m.rmsDb, m.hz, notes[n].hz, error);
            std::cout << line << '\n';
            if (m.rmsDb < minRmsDb)
            {
                std::cout << "  silent: below the floor of " << minRmsDb << " dBFS\n";
                ok = false;
            }
            if (std::abs(error) > kPitchCents)
            {
                std::cout << "  wrong pitch: neither the key nor the octave below it\n";
                ok = false;
            }
            ok &= compareTakes(x, to - from, rate, notes[n].from, notes[n].to);
            if (f == 0)
                reference.push_back(m);
            else if (std::abs(m.rmsDb - reference[n].rmsDb) > kSameLevelDb ||
                     std::abs(testkit::CentsBetween(m.hz, reference[n].hz)) > kSamePitchCents)
            {
                std::cout << "  differs from " << files[0] << '\n';
                ok = false;
            }
        }
        for (const Tail& tail : tails)
        {
            const auto from = static_cast<size_t>(tail.from * rate);
            const auto to = std::min(samples.size(), static_cast<size_t>(tail.to * rate));
            if (to <= from + static_cast<size_t>(rate / 10.0))
            {
                std::cout << files[f] << ": too short for the tail at " << tail.from << " s\n";
                ok = false;
                continue;
            }
            const double rmsDb = testkit::ToDb(testkit::Rms(samples.data() + from, to - from));
            char line[256];
            std::snprintf(line, sizeof line, "%s: %.2f-%.2f s (tail): RMS %.1f dBFS", files[f].c_str(), tail.from,
                          tail.to, rmsDb);
            std::cout << line << '\n';
            if (rmsDb < tail.minDb)
            {
                std::cout << "  no tail: below the floor of " << tail.minDb << " dBFS\n";
                ok = false;
            }
            ok &= compareTakes(samples.data() + from, to - from, rate, tail.from, tail.to);
        }
    }
    std::cout << (ok ? "sound and pitch as expected\n" : "check failed\n");
    return ok ? 0 : 1;
}
