#pragma once
// The audio side's copy of the slot answers: the 2080 resolved lookups of the current configurations, rebuilt on
// the GUI thread and published double-buffered behind an atomic index. Reading never allocates, locks or throws.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace JuceVelmoraLib
{
struct MidiAssignmentView
{
    static constexpr int32_t kSlotCount = 2080;
    std::array<MidiAssignment, kSlotCount> mSlots {};
    int32_t mGlobalTakeOverMode = 0;
    uint64_t mGeneration = 0;
};

class MidiAssignmentViewPublisher
{
public:
    // GUI thread: the idle view to fill, null while a reader may still be on it (try again later).
    MidiAssignmentView* BeginWrite();
    // GUI thread: the written view becomes the current one.
    void EndWrite();
    // Any thread: copies the slot's answer of the current view; false (out untouched) before the first
    // publication or for a slot outside the view.
    bool Read(int32_t slot, MidiAssignment& out) const noexcept;
    // Any thread: the generation of the current view, 0 before the first publication.
    uint64_t CurrentGeneration() const noexcept;

private:
    std::array<MidiAssignmentView, 2> mViews;
    std::atomic<int> mFront {-1};
    mutable std::array<std::atomic<int>, 2> mReaders {};
    int mWriting = -1;
};
} // namespace JuceVelmoraLib
