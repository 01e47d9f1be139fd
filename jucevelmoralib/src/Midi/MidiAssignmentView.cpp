#include "jucevelmoralib/src/Midi/MidiAssignmentView.h"

namespace JuceVelmoraLib
{
MidiAssignmentView* MidiAssignmentViewPublisher::BeginWrite()
{
    const int front = mFront.load();
    const int idle = front == 0 ? 1 : 0;
    // A reader counts itself on a view before it checks that the view is still current, so a count of zero
    // seen after the flip means no reader can be on the idle view.
    if (mReaders[idle].load() != 0)
        return nullptr;
    mWriting = idle;
    return &mViews[idle];
}

void MidiAssignmentViewPublisher::EndWrite()
{
    if (mWriting < 0)
        return;
    mFront.store(mWriting);
    mWriting = -1;
}

bool MidiAssignmentViewPublisher::Read(int32_t slot, MidiAssignment& out) const noexcept
{
    if (slot < 0 || slot >= MidiAssignmentView::kSlotCount)
        return false;
    for (;;)
    {
        const int front = mFront.load();
        if (front < 0)
            return false;
        mReaders[front].fetch_add(1);
        if (mFront.load() != front)
        {
            // Flipped meanwhile: the writer may be on this view already.
            mReaders[front].fetch_sub(1);
            continue;
        }
        out = mViews[front].mSlots[slot];
        mReaders[front].fetch_sub(1);
        return true;
    }
}

uint64_t MidiAssignmentViewPublisher::CurrentGeneration() const noexcept
{
    for (;;)
    {
        const int front = mFront.load();
        if (front < 0)
            return 0;
        mReaders[front].fetch_add(1);
        if (mFront.load() != front)
        {
            mReaders[front].fetch_sub(1);
            continue;
        }
        const uint64_t generation = mViews[front].mGeneration;
        mReaders[front].fetch_sub(1);
        return generation;
    }
}
} // namespace JuceVelmoraLib
