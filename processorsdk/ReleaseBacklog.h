#pragma once
// Note releases that found their event list full: one bit per channel and key, so that a release is never
// lost (a key left held would sound on), handed on at the start of the next block.
#include <array>
#include <cstdint>

namespace Processor
{
class ReleaseBacklog
{
public:
    // A note-off, or a note-on with velocity 0.
    static bool IsRelease(uint8_t status, uint8_t velocity)
    {
        return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0);
    }

    void Keep(uint8_t status, uint8_t note)
    {
        if (note > 127)
            return;
        mKeys[status & 0x0F][note / 64] |= uint64_t {1} << (note % 64);
        mAny = true;
    }

    bool Empty() const { return !mAny; }

    // Offers every kept release, as a note-off status and its key, to `place`; what it places (answers true
    // for) is forgotten, the rest stays for the next block.
    template <typename Place>
    void HandOn(Place&& place)
    {
        if (!mAny)
            return;
        mAny = false;
        for (uint8_t channel = 0; channel < 16; ++channel)
            for (uint8_t note = 0; note < 128; ++note)
            {
                uint64_t& word = mKeys[channel][note / 64];
                const uint64_t bit = uint64_t {1} << (note % 64);
                if ((word & bit) == 0)
                    continue;
                if (place(static_cast<uint8_t>(0x80 | channel), note))
                    word &= ~bit;
                else
                    mAny = true;
            }
    }

private:
    std::array<std::array<uint64_t, 2>, 16> mKeys {};
    bool mAny = false;
};
} // namespace Processor
