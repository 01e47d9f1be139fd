#pragma once
// Host edits made off the message thread, waiting for it: the latest value of each parameter, in the order of
// the latest edits (a parameter edited again moves behind the others, as its edit would have come last).
// Storage is fixed by the parameter count, so a burst of any length costs one slot per parameter and one
// posted drain. The slots lie in zeroed pages of their own (zero is an idle slot): only the pages of parameters
// a host edited off the message thread become resident.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace WrapperLib
{
class HostEditQueue
{
public:
    struct Edit
    {
        uint32_t mId = 0;
        double mValue = 0.0;
    };

    // Room for ids 0 to count - 1; drops whatever was waiting.
    void Reset(size_t count);

    // Keeps value as the latest of id; false (nothing kept) for an id outside the room. postDrain is raised
    // when no drain is under way: the caller posts one.
    bool Store(uint32_t id, double value, bool& postDrain);

    // The value waiting for id, until the edit taken for it is finished.
    std::optional<double> Pending(uint32_t id) const;

    // Nothing waits and no taken edit is unfinished.
    bool Idle() const;

    enum class Outcome : uint8_t
    {
        kStored,
        kEqual,   // nothing waits and isEqual held: nothing kept
        kRefused, // id outside the room
    };
    // Store unless the queue is idle and isEqual(), asked under the lock, holds. While any edit waits or is
    // being applied, an edit equal to the current value is kept too: the waiting ones may change the
    // parameter (an effect type sets its slot's mix), and this edit comes after them.
    template <typename IsEqual>
    Outcome StoreUnlessEqual(uint32_t id, double value, IsEqual&& isEqual, bool& postDrain)
    {
        postDrain = false;
        std::lock_guard<std::mutex> lock(mMutex);
        const bool inside = id < mSize;
        if ((!inside || IdleLocked()) && isEqual())
            return Outcome::kEqual;
        if (!inside)
            return Outcome::kRefused;
        StoreLocked(id, value, postDrain);
        return Outcome::kStored;
    }

    // Hands out up to max waiting edits, least recently edited first, and answers how many still wait. When none are left
    // the drain is over: the next store asks for a new one.
    size_t Take(std::vector<Edit>& out, size_t max);

    // The taken edits are applied; those stored again meanwhile keep waiting.
    void Finish(const std::vector<Edit>& taken);

    size_t Capacity() const;
    size_t WaitingCount() const;

private:
    enum State : uint8_t
    {
        kIdle = 0,
        kWaiting = 1,
        kTaken = 2,
    };

    static constexpr uint32_t kNone = UINT32_MAX;
    // A parameter's slot; its value and links are read only while it waits or is taken.
    struct Slot
    {
        double mLatest;
        // The waiting ids in the order of their latest edits, linked both ways.
        uint32_t mPrevious;
        uint32_t mNext;
        State mState;
    };
    struct FreeSlots
    {
        size_t mCount;
        void operator()(Slot* slots) const;
    };
    void Unlink(uint32_t id);
    // Store's work; the lock is held and id is inside the room.
    void StoreLocked(uint32_t id, double value, bool& postDrain);
    bool IdleLocked() const { return mCount == 0 && mTakenCount == 0; }

    mutable std::mutex mMutex;
    std::unique_ptr<Slot[], FreeSlots> mSlots {nullptr, FreeSlots {0}};
    size_t mSize = 0;
    uint32_t mHead = kNone;
    uint32_t mTail = kNone;
    size_t mCount = 0;
    // Taken edits not finished yet.
    size_t mTakenCount = 0;
    bool mDrainPosted = false;
};
} // namespace WrapperLib
