#pragma once
// The notes the engine reports as playing, one bit per MIDI note; written from any thread, read on the GUI
// thread, without locks.
#include <atomic>
#include <cstdint>
#include <vector>

namespace WrapperLib
{
class PlayedNoteSet
{
public:
    void Set(uint32_t note, bool on)
    {
        if (note > 127)
            return;
        const uint64_t bit = uint64_t {1} << (note % 64);
        if (on)
            mWords[note / 64].fetch_or(bit, std::memory_order_relaxed);
        else
            mWords[note / 64].fetch_and(~bit, std::memory_order_relaxed);
    }
    void Clear()
    {
        mWords[0].store(0, std::memory_order_relaxed);
        mWords[1].store(0, std::memory_order_relaxed);
    }
    bool Test(uint32_t note) const
    {
        return note <= 127 && ((mWords[note / 64].load(std::memory_order_relaxed) >> (note % 64)) & 1) != 0;
    }
    std::vector<uint32_t> Notes() const
    {
        std::vector<uint32_t> notes;
        for (uint32_t word = 0; word < 2; ++word)
        {
            const uint64_t bits = mWords[word].load(std::memory_order_relaxed);
            for (uint32_t i = 0; i < 64; ++i)
                if ((bits >> i) & 1)
                    notes.push_back(word * 64 + i);
        }
        return notes;
    }

private:
    std::atomic<uint64_t> mWords[2] {};
};

// The slots whose parameter names the preset loader replaced: marked from the loader thread, taken by the
// next completion on the GUI thread, which then rebuilds that slot's names.
class StaleParamNames
{
public:
    void Mark(uint32_t slot)
    {
        if (slot < 32)
            mSlots.fetch_or(uint32_t {1} << slot, std::memory_order_relaxed);
    }
    // Whether the slot was marked; clears the mark.
    bool Take(uint32_t slot)
    {
        if (slot >= 32)
            return false;
        const uint32_t bit = uint32_t {1} << slot;
        return (mSlots.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
    }

private:
    std::atomic<uint32_t> mSlots {0};
};
} // namespace WrapperLib
