#pragma once

// Engine audio streams published to the displays. A stream data parameter's 8 bytes are a key into this
// registry, never an address: a display resolves the key to a weak reference and locks it at each tick, so
// a stream that went away reads as "no stream". Only the engine hosting layer adds and removes entries,
// on GUI or control threads; the audio thread never touches the registry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace JuceVelmoraLib
{
// The reader's side of one stream's ring; every call takes the stream's own lock.
class IAudioStream
{
public:
    virtual ~IAudioStream() = default;
    // Copies out up to maximum of the oldest samples; answers the count.
    virtual std::size_t Read(float* destination, std::size_t maximum) = 0;
    // Samples queued for the reader.
    virtual std::size_t GetAvailable() = 0;
    // Drops what is queued; answers the count dropped.
    virtual std::size_t Discard() = 0;
    // Places of the ring (0 without one); it holds one sample fewer.
    virtual std::size_t GetCapacity() = 0;
    virtual float GetSampleRate() const = 0;
};

class StreamRegistry
{
public:
    using Key = std::uint64_t;
    static constexpr Key kNoStream = 0;

    // The process's registry: keys are unique across every plug-in instance of the process.
    static StreamRegistry& Get();

    StreamRegistry() = default;
    StreamRegistry(const StreamRegistry&) = delete;
    StreamRegistry& operator=(const StreamRegistry&) = delete;

    // A new key for the stream (never kNoStream); a null stream gets kNoStream.
    Key Add(std::shared_ptr<IAudioStream> stream);
    // Unknown keys are ignored.
    void Remove(Key key);
    // Empty for an unknown key.
    std::weak_ptr<IAudioStream> Find(Key key) const;
    std::size_t GetSize() const;

    // The key held in a parameter value; kNoStream when it is shorter than 8 bytes.
    static Key KeyFromBytes(const void* bytes, std::size_t length);
    // Shorthand for Find(KeyFromBytes(...)).
    std::weak_ptr<IAudioStream> FindFromBytes(const void* bytes, std::size_t length) const;

private:
    mutable std::mutex mMutex;
    std::unordered_map<Key, std::shared_ptr<IAudioStream>> mStreams;
    Key mNextKey = 1;
};
} // namespace JuceVelmoraLib
