#pragma once

// Circular buffer of samples with fractional-delay reads. Slots in [mBlankStart, mBlankEnd) read as
// mBlankValue until they are written, so a line can be cleared without touching its memory.
// A delay of 1 is the most recently written sample.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace dsp
{
template <typename T>
class DelayLineBase
{
public:
    DelayLineBase() = default;
    DelayLineBase(const DelayLineBase& other) { *this = other; }
    DelayLineBase(DelayLineBase&& other) noexcept { *this = std::move(other); }
    DelayLineBase& operator=(const DelayLineBase& other)
    {
        if (this != &other)
        {
            const long offset = other.OffsetOfData();
            CopyFields(other);
            mStorage = other.mStorage;
            RepointData(offset, other.mData);
        }
        return *this;
    }
    DelayLineBase& operator=(DelayLineBase&& other) noexcept
    {
        if (this != &other)
        {
            const long offset = other.OffsetOfData();
            CopyFields(other);
            mStorage = std::move(other.mStorage);
            RepointData(offset, other.mData);
            other.mData = nullptr;
            other.mSize = 0;
            other.mWriteIndex = 0;
        }
        return *this;
    }
    virtual ~DelayLineBase()
    {
        mStorage.clear();
        mStorage.shrink_to_fit();
    }

    // n zeroed samples in own storage, write index 0, the whole line blank.
    void Resize(int n)
    {
        mStorage.assign(n > 0 ? static_cast<size_t>(n) : 0, T(0));
        mData = mStorage.data();
        mSize = n > 0 ? n : 0;
        Clear();
    }

    // n samples long without memory of its own (what it held is released), the whole line blank; it must
    // not be written until memory is lent with UseMemory.
    void SizeWithoutMemory(int n)
    {
        std::vector<T>().swap(mStorage);
        mData = nullptr;
        mSize = n > 0 ? n : 0;
        Clear();
    }

    // Lent memory: n samples at data, held by the lender (the line must hold no storage of its own),
    // write index 0, the whole line blank. Allocates nothing.
    void UseMemory(T* data, int n)
    {
        mData = data;
        mSize = n > 0 ? n : 0;
        Clear();
    }

    // Gives lent memory back; the length stays. Allocates and frees nothing.
    void DropMemory() { mData = nullptr; }

    // Lazy clear: write index 0, the whole line reads as 0 until written.
    void Clear()
    {
        mWriteIndex = 0;
        mBlankStart = 0;
        mBlankEnd = mSize;
        mBlankValue = T(0);
        mAllpassState = T(0);
    }

    // Stores x at the write index and advances it; a write at the start of the blank range shrinks it.
    void Write(T x)
    {
        mData[mWriteIndex] = x;
        if (mWriteIndex == mBlankStart && mBlankStart < mBlankEnd)
            ++mBlankStart;
        if (++mWriteIndex >= mSize)
            mWriteIndex -= mSize;
    }

    // count times out[i] = ReadWhole(delay), then Write(in[i]); in and out may be one buffer. Once the line
    // has been written through, its read and write positions step side by side.
    void DelayWhole(const T* in, T* out, int count, int delay)
    {
        if (mSize <= 0 || mBlankStart < mBlankEnd)
        {
            for (int i = 0; i < count; ++i)
            {
                const T x = in[i];
                out[i] = ReadWhole(delay);
                Write(x);
            }
            return;
        }
        T* const data = mData;
        const int size = mSize;
        int write = mWriteIndex;
        int read = Wrap(write - delay);
        // Each output is the sample written `lag` writes before it (1 to the line's length): the first `lag`
        // come from the line, the rest from the block itself, and the line keeps the block's last samples.
        const int lag = write - read > 0 ? write - read : write - read + size;
        const bool apart = in == out || in + count <= out || out + count <= in;
        if (lag <= kBlockHead && apart && count > 0)
        {
            T head[kBlockHead];
            const int h = count < lag ? count : lag;
            for (int i = 0, r = read; i < h; ++i, r = r + 1 >= size ? 0 : r + 1)
                head[i] = data[r];
            const int first = count > size ? count - size : 0;
            int w = (write + first) % size;
            for (int i = first; i < count;)
            {
                const int run = std::min(count - i, size - w);
                std::copy(in + i, in + i + run, data + w);
                i += run;
                w = w + run >= size ? 0 : w + run;
            }
            if (count > lag)
                std::copy_backward(in, in + (count - lag), out + count);
            std::copy(head, head + h, out);
            mWriteIndex = w;
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            const T x = in[i];
            out[i] = data[read];
            data[write] = x;
            read = read + 1 >= size ? 0 : read + 1;
            write = write + 1 >= size ? 0 : write + 1;
        }
        mWriteIndex = write;
    }

    // The whole sample at delay d (1 = the newest).
    T ReadWhole(int delay) const { return ReadSlot(Wrap(mWriteIndex - delay)); }

    // Linear interpolation between the samples d and d + 1 old; f in [0, 1) moves towards the older one.
    T ReadLinear(int delay, T fraction) const
    {
        const int i = Wrap(mWriteIndex - delay);
        const T a = ReadSlot(i);
        const T b = ReadSlot(Older(i));
        return (b - a) * fraction + a;
    }

    // First-order all-pass interpolation; keeps its last output in mAllpassState.
    T ReadAllpass(int delay, T fraction)
    {
        const int i = Wrap(mWriteIndex - delay);
        const T a = ReadSlot(i);
        const T b = ReadSlot(Older(i));
        const T c = (T(1) - fraction) / (T(1) + fraction);
        const T y = c * a + b - c * mAllpassState;
        mAllpassState = y;
        return y;
    }

    // 4-point 5th-order polynomial through the samples d - 1, d, d + 1 and d + 2 old.
    T ReadQuintic(int delay, T fraction) const
    {
        const int i = Wrap(mWriteIndex - delay);
        T ym, y0, y1, y2;
        if (mBlankStart >= mBlankEnd && i >= 2 && i + 1 < mSize)
        {
            // Every slot written and no wrap: the four samples side by side.
            ym = mData[i + 1];
            y0 = mData[i];
            y1 = mData[i - 1];
            y2 = mData[i - 2];
        }
        else
        {
            const int older = Older(i);
            ym = ReadSlot(Newer(i));
            y0 = ReadSlot(i);
            y1 = ReadSlot(older);
            y2 = ReadSlot(Older(older));
        }
        const T c1 = (y1 - ym) * T(0.5);
        const T c2 = (y1 + ym) * T(0.5) - y0;
        const T c3 = (y1 - y0) * T(4.5) - (y2 - ym) * T(1.5);
        const T c4 = (y2 - ym) * T(2.5) - (y1 - y0) * T(7.5);
        const T c5 = (y1 - y0) * T(3) + ym - y2;
        const T f = fraction;
        return ((((c5 * f + c4) * f + c3) * f + c2) * f + c1) * f + y0;
    }

    std::vector<T> mStorage;
    T* mData = nullptr;
    int mSize = 0;
    int mWriteIndex = 0;
    T mAllpassState = T(0);
    int mBlankStart = 0;
    int mBlankEnd = 0;
    T mBlankValue = T(0);

private:
    // DelayWhole takes a block by whole runs when its delay is at most this long.
    static constexpr int kBlockHead = 64;

    // Into [0, mSize) by repeated addition or subtraction; an unsized line has no slots to wrap into.
    int Wrap(int i) const
    {
        if (mSize <= 0)
            return 0;
        while (i < 0)
            i += mSize;
        while (i >= mSize)
            i -= mSize;
        return i;
    }
    int Older(int i) const { return i == 0 ? mSize - 1 : i - 1; }
    int Newer(int i) const { return i + 1 >= mSize ? 0 : i + 1; }

    T ReadSlot(int i) const
    {
        if (i >= mBlankStart && i < mBlankEnd)
            return mBlankValue;
        return mSize > 0 ? mData[i] : mBlankValue;
    }

    long OffsetOfData() const
    {
        if (mData != nullptr && !mStorage.empty() && mData >= mStorage.data() &&
            mData < mStorage.data() + mStorage.size())
            return static_cast<long>(mData - mStorage.data());
        return -1;
    }
    void RepointData(long offset, T* foreignData) { mData = offset >= 0 ? mStorage.data() + offset : foreignData; }
    void CopyFields(const DelayLineBase& other)
    {
        mSize = other.mSize;
        mWriteIndex = other.mWriteIndex;
        mAllpassState = other.mAllpassState;
        mBlankStart = other.mBlankStart;
        mBlankEnd = other.mBlankEnd;
        mBlankValue = other.mBlankValue;
    }
};

extern template class DelayLineBase<float>;
} // namespace dsp
