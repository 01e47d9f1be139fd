/*
 * Streams a preview from an https or local file address, decodes it ahead of time on a background
 * thread and mixes it into the audio output. SetPlaying opens the address and offers a source
 * through mSourceReady; MixInto takes it on the audio thread by swapping pointers, so it frees
 * nothing and does not wait. Source and thread are swapped together, which leaves the replaced
 * pair in the pending slot for the message thread to clear. ReleaseStreams gets a faded-out source
 * back over several calls, with mHandBack as the signal.
 */
#include "jucevelmoralib/src/Preset/AudioPreviewPlayer.h"

#include "basictools/CLog.h"
#include "basictools/ThreadName.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace JuceVelmoraLib
{
void NamedTimeSliceThread::run()
{
    SetCurrentThreadName(getThreadName().toStdString());
    juce::TimeSliceThread::run();
}

// ---- MP3 through libsndfile ----

namespace
{
sf_count_t StreamLength(void* user)
{
    return static_cast<juce::InputStream*>(user)->getTotalLength();
}

// SEEK_SET leaves the offset as the target. From the end, a length of 1000 and an offset of -128
// give 872; an unknown length, reported as negative, makes the seek fail.
sf_count_t StreamSeek(sf_count_t offset, int whence, void* user)
{
    auto* stream = static_cast<juce::InputStream*>(user);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = stream->getPosition() + offset;
    else if (whence == SEEK_END)
    {
        const int64_t total = stream->getTotalLength();
        if (total < 0)
            return -1;
        target = total + offset;
    }
    if (target < 0 || !stream->setPosition(target))
        return -1;
    return stream->getPosition();
}

sf_count_t StreamRead(void* destination, sf_count_t count, void* user)
{
    // The stream's read takes an int, so a larger request is cut to 2^30 bytes and answered as a
    // short read. A negative result is passed on as 0 bytes.
    const int wanted = static_cast<int>(std::min<sf_count_t>(count, 1 << 30));
    const int got = static_cast<juce::InputStream*>(user)->read(destination, wanted);
    return got < 0 ? 0 : got;
}

sf_count_t StreamWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t StreamTell(void* user)
{
    return static_cast<juce::InputStream*>(user)->getPosition();
}

class SndfileMp3Reader : public juce::AudioFormatReader
{
public:
    SndfileMp3Reader(juce::InputStream* stream, SNDFILE* file, const SF_INFO& info)
        : juce::AudioFormatReader(stream, "MP3 file"), mFile(file)
    {
        sampleRate = info.samplerate;
        bitsPerSample = 32;
        lengthInSamples = info.frames;
        numChannels = static_cast<unsigned int>(info.channels);
        // Tells callers that the int channel pointers carry float data, as readSamples assumes
        // when it casts them.
        usesFloatingPointData = true;
    }

    // The base class deletes the stream in its own destructor, which runs after this one, so the
    // file is closed while its stream still exists.
    ~SndfileMp3Reader() override { sf_close(mFile); }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        const int channels = static_cast<int>(numChannels);
        int done = 0;
        // Consecutive reads need no seek. After a short read mPosition counts the frames really
        // delivered: 4000 of 4096 leave it at 4000, and a next request at 4096 seeks.
        if (startSampleInFile != mPosition)
        {
            if (sf_seek(mFile, startSampleInFile, SEEK_SET) < 0)
                numSamples = 0;
            else
                mPosition = startSampleInFile;
        }
        mInterleaved.resize(static_cast<size_t>(std::max(numSamples, 0)) * static_cast<size_t>(channels));
        if (numSamples > 0)
        {
            const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), numSamples);
            done = static_cast<int>(std::max<sf_count_t>(got, 0));
            mPosition += done;
        }
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            float* out = reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer;
            // Frame i of channel c lies at i * channels + c, so the right sample of stereo frame 3
            // is element 7. Channels the file lacks get silence.
            if (c < channels)
                for (int i = 0; i < done; ++i)
                    out[i] =
                        mInterleaved[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            else
                std::fill(out, out + done, 0.0f);
            std::fill(out + done, out + std::max(numSamples, done), 0.0f);
        }
        return true;
    }

private:
    SNDFILE* mFile;
    juce::int64 mPosition = 0;
    std::vector<float> mInterleaved;
};
} // namespace

Mp3StreamFormat::Mp3StreamFormat() : juce::AudioFormat("MP3 file", ".mp3") {}

juce::Array<int> Mp3StreamFormat::getPossibleSampleRates()
{
    return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
}

juce::Array<int> Mp3StreamFormat::getPossibleBitDepths()
{
    return {16};
}

juce::AudioFormatReader* Mp3StreamFormat::createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;
    SF_VIRTUAL_IO io {StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell};
    SF_INFO info {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, stream);
    // Other formats that libsndfile can open are refused. On success the reader takes over both
    // the stream and the file.
    if (file != nullptr && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && info.channels > 0 &&
        info.samplerate > 0)
        return new SndfileMp3Reader(stream, file, info);
    if (file != nullptr)
        sf_close(file);
    if (deleteStreamIfOpeningFails)
        delete stream;
    return nullptr;
}

// ---- Read-ahead ring ----

PreviewStreamSource::PreviewStreamSource(std::unique_ptr<juce::AudioFormatReader> reader, juce::TimeSliceThread& thread,
                                         int readAheadFrames)
    : mReader(std::move(reader)), mThread(thread), mRing(2, std::max(readAheadFrames, 1)), mChunk(2, kChunkFrames),
      mCapacity(std::max(readAheadFrames, 1))
{
    mRing.clear();
    // Registered last: from here on the thread may call useTimeSlice, which needs the ring and the
    // reader in place.
    mThread.addTimeSliceClient(this);
}

PreviewStreamSource::~PreviewStreamSource()
{
    // Waits for a running useTimeSlice to end, so that the members can be destroyed afterwards.
    mThread.removeTimeSliceClient(this);
}

void PreviewStreamSource::Prepare(int, double) {}

int PreviewStreamSource::Available() const noexcept
{
    // Both counters keep growing and are turned into slots by modulo, so their difference is the
    // fill level and a full ring differs from an empty one.
    return static_cast<int>(mWritten.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire));
}

// The result is the wait in milliseconds before the next call: 0 asks for one as soon as possible,
// 10 gives a full ring time to drain, and a negative value takes the client off the thread.
int PreviewStreamSource::useTimeSlice()
{
    if (mEnd.load(std::memory_order_relaxed))
        return -1;
    const int64_t written = mWritten.load(std::memory_order_relaxed);
    const int free = mCapacity - static_cast<int>(written - mRead.load(std::memory_order_acquire));
    if (free <= 0)
        return 10;
    const int64_t length = mReader->lengthInSamples;
    int count = std::min(free, kChunkFrames);
    if (length > 0)
        count = static_cast<int>(std::min<int64_t>(count, length - mNextFrame));
    if (count <= 0)
    {
        mEnd.store(true, std::memory_order_release);
        return -1;
    }
    // The reader can leave frames unwritten, as after a failed seek, and these must be silent.
    mChunk.clear();
    // With both flags set, a mono file is copied to both channels.
    mReader->read(&mChunk, 0, count, mNextFrame, true, true);
    mNextFrame += count;
    for (int i = 0; i < count; ++i)
    {
        // With a capacity of 10 and 8 frames written, 4 new frames go to slots 8, 9, 0 and 1.
        const int slot = static_cast<int>((written + i) % mCapacity);
        mRing.setSample(0, slot, mChunk.getSample(0, i));
        mRing.setSample(1, slot, mChunk.getSample(1, i));
    }
    // Published after the samples are in place, so that the acquire in Read sees every frame it
    // counts.
    mWritten.store(written + count, std::memory_order_release);
    return 0;
}

void PreviewStreamSource::Read(float* left, float* right, int count) noexcept
{
    const int64_t read = mRead.load(std::memory_order_relaxed);
    const int available = static_cast<int>(mWritten.load(std::memory_order_acquire) - read);
    // With 300 of 512 frames available, 300 are played and 212 are silent. mRead advances by 300,
    // so the stream pauses without skipping frames.
    const int n = std::clamp(available, 0, count);
    const float* ringLeft = mRing.getReadPointer(0);
    const float* ringRight = mRing.getReadPointer(1);
    for (int i = 0; i < n; ++i)
    {
        const auto slot = static_cast<size_t>((read + i) % mCapacity);
        left[i] = ringLeft[slot];
        right[i] = ringRight[slot];
    }
    std::fill(left + n, left + count, 0.0f);
    std::fill(right + n, right + count, 0.0f);
    mRead.store(read + n, std::memory_order_release);
}

// ---- Player ----

AudioPreviewPlayer::AudioPreviewPlayer(std::unique_ptr<juce::AudioFormat> format)
    : mThread(std::make_unique<NamedTimeSliceThread>("Streaming Thread")),
      mTempThread(std::make_unique<NamedTimeSliceThread>("Streaming Temp Thread")),
      mFormat(format ? std::move(format) : std::make_unique<Mp3StreamFormat>())
{
}

AudioPreviewPlayer::~AudioPreviewPlayer()
{
    // Sources leave their threads before the threads stop.
    mReturnedSource.reset();
    mActiveSource.reset();
    mPendingSource.reset();
    mThread->stopThread(2000);
    mTempThread->stopThread(2000);
}

void AudioPreviewPlayer::Prepare(int maximumBlockSize)
{
    // Takes the pending source back before it is touched. mBuffer and mGain are shared with
    // MixInto without a lock, so the two methods must not overlap.
    ReclaimPending();
    mBlockSize = std::max(maximumBlockSize, 0);
    mSampleRate = kPreviewSampleRate;
    if (mBuffer.getNumChannels() != 2 || mBuffer.getNumSamples() != mBlockSize)
        mBuffer.setSize(2, mBlockSize);
    mGain.reset(mSampleRate, mRampSeconds);
    if (mPendingSource)
    {
        mPendingSource->Prepare(mBlockSize, mSampleRate);
        // Without the flag, mPendingSource may be a stream already replaced, which must not be
        // offered again.
        if (mSourceWasReady)
            mSourceReady.store(kReady, std::memory_order_release);
    }
    mSourceWasReady = false;
}

int AudioPreviewPlayer::GetBufferedFrames() const noexcept
{
    if (IsSourceReady() && mPendingSource)
        return mPendingSource->Available();
    return mActiveSource ? mActiveSource->Available() : 0;
}

bool AudioPreviewPlayer::IsAllowedUrl(const std::string& url)
{
    const juce::URL parsed(url);
    const juce::String scheme = parsed.getScheme().toLowerCase();
    if (scheme == "https")
        return parsed.getDomain().isNotEmpty();
    return scheme == "file" && parsed.isLocalFile();
}

std::unique_ptr<juce::AudioFormatReader> AudioPreviewPlayer::OpenReader()
{
    if (!IsAllowedUrl(mUrl))
    {
        CLOG("web", LogLevel::Warning, "Audio preview refused, only https addresses are streamed: ", mUrl);
        return nullptr;
    }
    int statusCode = -1;
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs(kConnectionTimeoutMs)
                             .withStatusCode(&statusCode);
    std::unique_ptr<juce::InputStream> stream = juce::URL(mUrl).createInputStream(options);
    if (!stream)
        return nullptr;
    // Passing false leaves the stream with its unique_ptr on failure. It is released once a reader
    // has taken it, or it would be deleted twice.
    std::unique_ptr<juce::AudioFormatReader> reader(mFormat->createReaderFor(stream.get(), false));
    if (!reader)
    {
        CLOG("web", LogLevel::Error, "Cannot read audio stream from url ", mUrl, " | Error code: ", statusCode);
        return nullptr;
    }
    stream.release(); // owned by the reader now
    return reader;
}

void AudioPreviewPlayer::ReclaimPending()
{
    // A source the audio thread has not taken yet is taken back; one it is taking is waited for (a swap of
    // a few pointers).
    uint8_t expected = kReady;
    // Success gives mPendingSource to the caller, as MixInto takes a source only from kReady. In
    // the state kIdle the loop below ends at once.
    if (mSourceReady.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel))
    {
        mSourceWasReady = true;
        return;
    }
    while (mSourceReady.load(std::memory_order_acquire) == kTaking)
        std::this_thread::yield();
}

void AudioPreviewPlayer::SetPlaying(bool play)
{
    if (play)
    {
        // Opened on the calling thread before the playing stream is touched, so a slow connection
        // holds up the caller. On failure the code falls through to the stop request, which fades
        // out what is playing.
        std::unique_ptr<juce::AudioFormatReader> reader = OpenReader();
        if (reader)
        {
            // Must come before mTempThread and mPendingSource are used, because a takeover swaps
            // both.
            ReclaimPending();
            mSourceWasReady = false;
            mTempThread->startThread();
            auto source = std::make_unique<PreviewStreamSource>(std::move(reader), *mTempThread, kReadAheadFrames);
            mPendingSource = std::move(source);
            mPendingSource->Prepare(mBlockSize, mSampleRate);
            mSourceReady.store(kReady, std::memory_order_release);
            return;
        }
    }
    mStopRequested.store(true, std::memory_order_release);
}

// Takes at least two calls to return true: one asks for the hand-back, MixInto answers in a later
// run, and the next call cleans up.
bool AudioPreviewPlayer::ReleaseStreams()
{
    // Without a stream waiting to be taken over, the audio thread moves no source and no thread.
    if (mSourceReady.load(std::memory_order_acquire) != kIdle)
        return false;
    if (mPendingSource)
    {
        mTempThread->stopThread(-1);
        mPendingSource.reset();
    }
    if (!mFinished.load(std::memory_order_acquire))
        return false;
    uint8_t handBack = kKeep;
    // The exchange turns kKeep into kHandBack. When it fails, handBack holds the state found, and
    // the cleanup goes on only from kHandedBack.
    if (mHandBack.compare_exchange_strong(handBack, kHandBack, std::memory_order_acq_rel) || handBack != kHandedBack)
        return false;
    if (mReturnedSource)
    {
        // The thread may carry a newer stream by now: it is stopped only when it carries none.
        const bool carries = (mReturnedThread == mThread.get() && mActiveSource) ||
                             (mReturnedThread == mTempThread.get() && mPendingSource);
        if (!carries)
            mReturnedThread->stopThread(-1);
        mReturnedSource.reset();
    }
    mReturnedThread = nullptr;
    mFinished.store(false, std::memory_order_release);
    mHandBack.store(kKeep, std::memory_order_release);
    return true;
}

void AudioPreviewPlayer::MixInto(float* const* outputs, int channelCount, int sampleCount) noexcept
{
    uint8_t expected = kReady;
    // The state kTaking makes ReclaimPending wait until the swap is done.
    if (mSourceReady.compare_exchange_strong(expected, kTaking, std::memory_order_acq_rel))
    {
        std::swap(mActiveSource, mPendingSource);
        std::swap(mThread, mTempThread);
        mGain.setTargetValue(1.0f);
        mSourceReady.store(kIdle, std::memory_order_release);
    }
    if (mStopRequested.exchange(false, std::memory_order_acq_rel))
        mGain.setTargetValue(0.0f);
    if (mHandBack.load(std::memory_order_acquire) == kHandBack)
    {
        // A stream still silent goes back to the message thread; one started again stays.
        if (mActiveSource && mGain.getCurrentValue() == 0.0f && mGain.getTargetValue() == 0.0f)
        {
            mReturnedSource = std::move(mActiveSource);
            mReturnedThread = mThread.get();
        }
        // Stored even when the stream stays, so that the request ends either way. The release
        // makes the moved pointers visible to ReleaseStreams.
        mHandBack.store(kHandedBack, std::memory_order_release);
    }

    if (mActiveSource)
    {
        mPlaying.store(true, std::memory_order_release);
        // One gain value serves the whole call. Taking it also lifts a starting fade off zero
        // before the check at the end, which would otherwise report the stream as finished.
        const float gain = mGain.getNextValue();
        const int capacity = mBuffer.getNumSamples();
        if (outputs != nullptr && channelCount > 0 && capacity > 0)
        {
            // With a buffer of 512 frames, a call for 1200 runs as 512, 512 and 176. A capacity of
            // 0 is kept out above, as the offset would not advance.
            for (int offset = 0; offset < sampleCount; offset += capacity)
            {
                const int n = std::min(capacity, sampleCount - offset);
                float* left = mBuffer.getWritePointer(0);
                float* right = mBuffer.getWritePointer(1);
                mActiveSource->Read(left, right, n);
                if (channelCount >= 2)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        float* out = outputs[c];
                        const float* in = mBuffer.getReadPointer(c);
                        if (out != nullptr)
                            for (int i = 0; i < n; ++i)
                                out[offset + i] += gain * in[i];
                    }
                }
                else if (outputs[0] != nullptr)
                {
                    for (int i = 0; i < n; ++i)
                        outputs[0][offset + i] += gain * 0.5f * (left[i] + right[i]);
                }
            }
        }
    }
    if (mPlaying.load(std::memory_order_acquire) && mGain.getCurrentValue() == 0.0f)
    {
        mFinished.store(true, std::memory_order_release);
        mPlaying.store(false, std::memory_order_release);
    }
}
} // namespace JuceVelmoraLib
