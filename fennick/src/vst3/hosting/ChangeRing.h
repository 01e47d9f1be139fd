#pragma once
// Parameter changes from the control side to the render thread. Several control-side writers share a
// mutex that the render thread never takes; the one reader is the render thread.
#include "fennick/src/vst3/hosting/SpscRing.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

namespace fennick::vst3
{
struct ParameterChange
{
    uint32_t id;
    double value;
};

class ChangeRing
{
public:
    static constexpr size_t kSlots = 1024;

    // Only while neither side runs: at least kSlots, more for a plug-in with many parameters.
    void Resize(size_t slots) { mRing.Resize(std::max(slots, kSlots)); }
    size_t Slots() const { return mRing.Slots(); }

    // Control side; false when the ring is full (the change is dropped).
    bool Push(const ParameterChange& change)
    {
        std::lock_guard lock(mWriteMutex);
        return mRing.Push(change);
    }

    // Render thread.
    template <typename Sink>
    void Drain(Sink&& sink)
    {
        mRing.Drain(std::forward<Sink>(sink));
    }
    template <typename Sink>
    void DrainWhile(Sink&& sink)
    {
        mRing.DrainWhile(std::forward<Sink>(sink));
    }

private:
    SpscRing<ParameterChange> mRing {kSlots};
    std::mutex mWriteMutex;
};
} // namespace fennick::vst3
