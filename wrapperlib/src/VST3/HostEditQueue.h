#pragma once
// Host edits made off the message thread, waiting for it: the latest value of each parameter, handed out in the
// order of the latest edits (a parameter edited again moves behind the others, as its edit would have come last).
// Storage is fixed by the parameter count, so a burst of any length costs one slot per parameter and one posted
// drain. Store, Pending and WaitingCount neither lock nor wait nor allocate: a host may call them from its audio
// thread (a store retries only while another store or the drain changes the same parameter). Take and Finish belong to the drain and serialise on a lock of their own; Reset runs on the message
// thread while parameters are created.
#include <atomic>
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

    HostEditQueue();
    ~HostEditQueue();

    // Room for ids 0 to count - 1; drops whatever was waiting.
    void Reset(size_t count);

    // Keeps value as the latest of id; false (nothing kept) for an id outside the room. postDrain is raised
    // when no drain is under way: the caller posts one.
    bool Store(uint32_t id, double value, bool& postDrain);

    // The value waiting for id, until the edit taken for it is finished.
    std::optional<double> Pending(uint32_t id) const;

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
        // A store is writing the value, not yet to be taken: over a waiting or taken edit, whose value reads
        // on, or over an idle slot, which reads as idle until the new value is in.
        kWriting = 3,
        kWritingFresh = 4,
    };

    struct Slot
    {
        std::atomic<uint64_t> mValueBits {0};
        // The clock reading of the latest edit: the order of the hand-out.
        std::atomic<uint64_t> mStamp {0};
        std::atomic<uint8_t> mState {kIdle};
    };

    struct Table
    {
        explicit Table(size_t count) : mCount(count), mSlots(std::make_unique<Slot[]>(count)) {}
        const size_t mCount;
        const std::unique_ptr<Slot[]> mSlots;
        // Signed: a take may count an edit out before its store counted it in.
        std::atomic<int64_t> mWaiting {0};
    };

    struct Order
    {
        uint64_t mStamp = 0;
        uint32_t mId = 0;
    };

    // Scans table for the waiting ids in the order of their latest edits; answers how many wait.
    size_t CollectWaiting(const Table& table);

    // A host thread may still read a replaced table: every table lives as long as the queue.
    std::atomic<Table*> mTable {nullptr};
    std::vector<std::unique_ptr<Table>> mTables;
    std::atomic<uint64_t> mClock {0};
    std::atomic<bool> mDrainPosted {false};
    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free &&
                  std::atomic<Table*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    std::mutex mDrainMutex;
    std::vector<Order> mOrder;
};
} // namespace WrapperLib
