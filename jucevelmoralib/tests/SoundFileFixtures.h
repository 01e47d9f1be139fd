#pragma once

// Sound files for the sample tests, written with libsndfile into a folder the test owns: a ramp of frames so a
// read shows which frames arrived, and a FLAC whose header claims far more frames than it holds.

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testfixtures
{
// Frame i of channel c holds (i % 1000) / 1000 + c / 10, so channels differ and positions can be told apart.
inline float RampValue(std::int64_t frame, int channel)
{
    return static_cast<float>(frame % 1000) / 1000.0f + static_cast<float>(channel) / 10.0f;
}

inline std::filesystem::path WriteSoundFile(const std::filesystem::path& path, int channels, std::int64_t frames,
                                            int sampleRate = 44100, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info {};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    std::vector<float> block(static_cast<size_t>(channels) * 4096);
    for (std::int64_t done = 0; done < frames;)
    {
        const std::int64_t n = std::min<std::int64_t>(4096, frames - done);
        for (std::int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] = RampValue(done + i, c);
        sf_writef_float(file, block.data(), n);
        done += n;
    }
    sf_close(file);
    return path;
}

// A 16-bit FLAC of the frames whose STREAMINFO total-sample count is then set to 2^35.
inline std::filesystem::path WriteOverstatedFlac(const std::filesystem::path& path, std::int64_t frames = 4410)
{
    WriteSoundFile(path, 1, frames, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char head[26];
    file.read(head, sizeof(head));
    if (!file || std::string(head, 4) != "fLaC" || (head[4] & 0x7F) != 0)
        throw std::runtime_error("no STREAMINFO in " + path.string());
    // The 36-bit count starts in the low nibble of STREAMINFO byte 13 (file offset 8 + 13).
    head[21] = static_cast<char>((head[21] & 0xF0) | 0x08);
    for (int i = 22; i < 26; ++i)
        head[i] = 0;
    file.seekp(0);
    file.write(head, sizeof(head));
    return path;
}
} // namespace testfixtures
