/*
 * Maps number keys to shared streams under one mutex, and hands displays weak references that must
 * be locked before use. Keys count upward and are not reused after Remove, so a stale key finds
 * nothing rather than another stream.
 */
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <cstring>

namespace JuceVelmoraLib
{
StreamRegistry& StreamRegistry::Get()
{
    static StreamRegistry registry;
    return registry;
}

StreamRegistry::Key StreamRegistry::Add(std::shared_ptr<IAudioStream> stream)
{
    if (!stream)
        return kNoStream;
    std::lock_guard<std::mutex> lock(mMutex);
    const Key key = mNextKey++;
    mStreams.emplace(key, std::move(stream));
    return key;
}

void StreamRegistry::Remove(Key key)
{
    // Declared outside the locked block: a stream destructor that called back into the registry
    // would deadlock on the non-recursive mutex if it ran inside.
    std::shared_ptr<IAudioStream> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mStreams.find(key);
        if (found == mStreams.end())
            return;
        dropped = std::move(found->second);
        mStreams.erase(found);
    }
    // The stream itself may go here, outside the registry's lock.
}

std::weak_ptr<IAudioStream> StreamRegistry::Find(Key key) const
{
    if (key == kNoStream)
        return {};
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mStreams.find(key);
    return found == mStreams.end() ? std::weak_ptr<IAudioStream>() : std::weak_ptr<IAudioStream>(found->second);
}

std::size_t StreamRegistry::GetSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStreams.size();
}

StreamRegistry::Key StreamRegistry::KeyFromBytes(const void* bytes, std::size_t length)
{
    if (bytes == nullptr || length < sizeof(Key))
        return kNoStream;
    // Copied rather than cast, since the bytes need not be aligned for a Key; anything past the
    // first eight is ignored.
    Key key = kNoStream;
    std::memcpy(&key, bytes, sizeof key);
    return key;
}

std::weak_ptr<IAudioStream> StreamRegistry::FindFromBytes(const void* bytes, std::size_t length) const
{
    return Find(KeyFromBytes(bytes, length));
}
} // namespace JuceVelmoraLib
