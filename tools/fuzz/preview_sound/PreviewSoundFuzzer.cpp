// A preview's sound file as the preview player streams it: the MP3 format makes a reader only of MPEG audio with
// channels and a rate, and the read-ahead ring fills from it and plays it out, chunk by chunk, up to its end.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"

#include <array>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JuceVelmoraLib::Mp3StreamFormat format;
    auto* stream = new juce::MemoryInputStream(data, size, false);
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream, true));
    if (reader == nullptr)
        return 0;
    if (reader->numChannels == 0 || !(reader->sampleRate > 0.0))
        fuzz::Fail("a reader without channels or rate");
    // The ring is read on this thread: the streaming thread never starts.
    juce::TimeSliceThread thread("Fuzz Streaming");
    constexpr int kFrames = 4096;
    JuceVelmoraLib::PreviewStreamSource source(std::move(reader), thread, 3 * kFrames);
    source.Prepare(kFrames, JuceVelmoraLib::AudioPreviewPlayer::kPreviewSampleRate);
    static std::array<float, kFrames> left;
    static std::array<float, kFrames> right;
    // At most a few seconds of sound: a header may promise far more frames than the file holds.
    for (int slice = 0; slice < 64; ++slice)
    {
        const int next = source.useTimeSlice();
        if (source.Available() < 0 || source.Available() > 3 * kFrames)
            fuzz::Fail("the ring holds a count of frames it cannot hold");
        source.Read(left.data(), right.data(), kFrames);
        if (next < 0)
            break;
    }
    return 0;
}
