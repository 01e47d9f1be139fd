#pragma once
// Streams a compressed audio file from an address and mixes it into the plug-in's output, fading in when it
// starts and out when it stops. The controller owns it only when it enables previews.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
// A time-slice thread whose system-level name is set (cut to the system's limit) when it starts.
class NamedTimeSliceThread : public juce::TimeSliceThread
{
public:
    explicit NamedTimeSliceThread(const juce::String& name) : juce::TimeSliceThread(name) {}
    void run() override;
};

// MP3 streams ("MP3 file", ".mp3") decoded with libsndfile. Only MPEG audio is accepted: any other content
// makes no reader.
class Mp3StreamFormat : public juce::AudioFormat
{
public:
    Mp3StreamFormat();
    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    // Reading only.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// Reads a stream ahead into a lock-free ring on a time-slice thread; the audio thread takes stereo frames
// from the ring without locking or allocating. Missing frames (not read yet, or past the end) are silence.
class PreviewStreamSource : public juce::TimeSliceClient
{
public:
    PreviewStreamSource(std::unique_ptr<juce::AudioFormatReader> reader, juce::TimeSliceThread& thread,
                        int readAheadFrames);
    ~PreviewStreamSource() override;
    PreviewStreamSource(const PreviewStreamSource&) = delete;
    PreviewStreamSource& operator=(const PreviewStreamSource&) = delete;

    // Nothing depends on the block size or rate: the stream plays at its own rate.
    void Prepare(int blockSize, double sampleRate);
    // Audio thread: fills count frames of the two channels.
    void Read(float* left, float* right, int count) noexcept;
    // Reading thread: tops up the ring.
    int useTimeSlice() override;

    // Frames waiting in the ring.
    int Available() const noexcept;

private:
    static constexpr int kChunkFrames = 4096;

    std::unique_ptr<juce::AudioFormatReader> mReader;
    juce::TimeSliceThread& mThread;
    juce::AudioBuffer<float> mRing;
    juce::AudioBuffer<float> mChunk;
    const int mCapacity;
    std::atomic<int64_t> mWritten {0};
    std::atomic<int64_t> mRead {0};
    int64_t mNextFrame = 0;
    std::atomic<bool> mEnd {false};
};

class AudioPreviewPlayer
{
public:
    static constexpr int kReadAheadFrames = 100000;
    static constexpr int kConnectionTimeoutMs = 5000;
    static constexpr double kPreviewSampleRate = 48000.0;

    // The format defaults to the MP3 stream format.
    explicit AudioPreviewPlayer(std::unique_ptr<juce::AudioFormat> format = nullptr);
    ~AudioPreviewPlayer();
    AudioPreviewPlayer(const AudioPreviewPlayer&) = delete;
    AudioPreviewPlayer& operator=(const AudioPreviewPlayer&) = delete;

    // Before processing starts: the mixing scratch for the host's maximum block size.
    void Prepare(int maximumBlockSize);
    // Message thread: true opens the address and hands the new stream to the audio thread (a failure fades
    // out as false does); false fades out.
    void SetPlaying(bool play);
    // Audio thread, once per host block after the engine's output is ready.
    void MixInto(float* const* outputs, int channelCount, int sampleCount) noexcept;

    // Message thread.
    void SetUrl(const std::string& url) { mUrl = url; }
    const std::string& GetUrl() const { return mUrl; }

    bool IsPlaying() const noexcept { return mPlaying.load(std::memory_order_acquire); }
    bool IsFinished() const noexcept { return mFinished.load(std::memory_order_acquire); }
    bool IsSourceReady() const noexcept { return mSourceReady.load(std::memory_order_acquire) == kReady; }
    float GetCurrentGain() const noexcept { return mGain.getCurrentValue(); }
    float GetTargetGain() const noexcept { return mGain.getTargetValue(); }
    // Frames read ahead and not played yet: of the source waiting to be taken over, else of the playing one.
    // From the thread that mixes (or while nothing mixes).
    int GetBufferedFrames() const noexcept;
    const juce::TimeSliceThread& GetThread() const { return *mThread; }
    const juce::TimeSliceThread& GetTempThread() const { return *mTempThread; }

    // Only https addresses and local files are streamed.
    static bool IsAllowedUrl(const std::string& url);

    // Message thread, the controller's preview job: lets go of the streams nothing plays. The stream a newer
    // one replaced goes with its thread stopped (waiting as long as it takes); a finished stream goes the
    // same way once the audio thread has handed it back at a block boundary (asked for by one call, taken by
    // a later one), and the finished mark is lowered. Nothing is done while a new stream waits to be taken
    // over. True when the finished stream went.
    bool ReleaseStreams();

private:
    // mSourceReady: no new source / a new source waits in mPendingSource / the audio thread is taking it.
    static constexpr uint8_t kIdle = 0;
    static constexpr uint8_t kReady = 1;
    static constexpr uint8_t kTaking = 2;

    // Message thread: makes sure the audio thread will not touch the pending source or the temp thread.
    void ReclaimPending();
    std::unique_ptr<juce::AudioFormatReader> OpenReader();

    std::unique_ptr<NamedTimeSliceThread> mThread;
    std::unique_ptr<NamedTimeSliceThread> mTempThread;
    std::unique_ptr<PreviewStreamSource> mActiveSource;
    std::unique_ptr<PreviewStreamSource> mPendingSource;
    std::atomic<uint8_t> mSourceReady {kIdle};
    std::atomic<bool> mPlaying {false};
    std::atomic<bool> mStopRequested {false};
    std::atomic<bool> mFinished {false};
    juce::AudioBuffer<float> mBuffer;
    std::unique_ptr<juce::AudioFormat> mFormat;
    std::string mUrl;
    juce::LinearSmoothedValue<float> mGain;
    int mBlockSize = 0;
    double mSampleRate = 0.0;
    double mRampSeconds = 0.0005;
    // Message thread: a source taken back by ReclaimPending was waiting to be played.
    bool mSourceWasReady = false;
    // A finished stream handed back by the audio thread (never freed there), with the thread it was read on.
    static constexpr uint8_t kKeep = 0;
    static constexpr uint8_t kHandBack = 1;
    static constexpr uint8_t kHandedBack = 2;
    std::atomic<uint8_t> mHandBack {kKeep};
    std::unique_ptr<PreviewStreamSource> mReturnedSource;
    juce::TimeSliceThread* mReturnedThread = nullptr;
};
} // namespace JuceVelmoraLib
