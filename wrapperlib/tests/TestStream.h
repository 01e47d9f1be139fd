/*
 * Serves reads and writes from one byte string through a single position, which a read, a write
 * and a seek all move. A shortened transfer still answers kResultOk, so a caller learns about it
 * from the reported count alone. Tests set the two caps and look at the bytes, the position and
 * the call counts directly.
 */
#pragma once
// An in-memory IBStream for state tests, with knobs for hosts that write or read less than asked.

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace wrappertest
{
class TestStream : public Steinberg::IBStream
{
public:
    TestStream() = default;
    explicit TestStream(std::string bytes) : mBytes(std::move(bytes)) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The counts are constant and nothing is deleted here, so the stream's lifetime is that of the
    // object the test declares.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        ++mReads;
        // A seek may leave the position past the end, which makes the remainder negative; the
        // outer max turns that into 0. With 10 bytes, position 8 and 4 asked, n is 2.
        Steinberg::int64 n = std::max<Steinberg::int64>(0, std::min<Steinberg::int64>(numBytes, Size() - mPos));
        if (mMaxRead)
            n = std::min<Steinberg::int64>(n, *mMaxRead);
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mPos, size_t(n));
        mPos += n;
        if (numBytesRead != nullptr)
            *numBytesRead = Steinberg::int32(n);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override
    {
        ++mWrites;
        Steinberg::int64 n = std::max<Steinberg::int32>(0, numBytes);
        if (mMaxWrite)
            n = std::min<Steinberg::int64>(n, *mMaxWrite);
        // Growing comes before the copy so that the target range exists. A gap left by a seek past
        // the end is filled with zero bytes.
        if (mPos + n > Size())
            mBytes.resize(size_t(mPos + n));
        if (n > 0)
            std::memcpy(mBytes.data() + mPos, buffer, size_t(n));
        mPos += n;
        if (numBytesWritten != nullptr)
            *numBytesWritten = Steinberg::int32(n);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // A mode other than set or current counts from the end: with 10 bytes, -3 leads to 7. A
        // negative target is refused before the position changes.
        Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPos : Size();
        const Steinberg::int64 target = base + pos;
        if (target < 0)
            return Steinberg::kInvalidArgument;
        mPos = target;
        if (result != nullptr)
            *result = mPos;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = mPos;
        return Steinberg::kResultOk;
    }

    Steinberg::int64 Size() const { return Steinberg::int64(mBytes.size()); }

    std::string mBytes;
    Steinberg::int64 mPos = 0;
    // Caps a single call, not the total; empty means no cap.
    std::optional<Steinberg::int64> mMaxRead;
    std::optional<Steinberg::int64> mMaxWrite;
    int mReads = 0;
    int mWrites = 0;
};
} // namespace wrappertest
