#pragma once
// The plug-in's undo history: recorded changes grouped into steps, walked backwards and forwards. GUI thread
// only, no lock.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/UndoableChange.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace WrapperLib
{
class UndoSystem : public JuceVelmoraLib::IUndoSystem
{
public:
    // Monotonic nanoseconds.
    using Clock = std::function<int64_t()>;
    // Runs the task on the GUI thread after the delay.
    using Scheduler = std::function<void(int delayMs, std::function<void()> task)>;

    static constexpr int64_t kMergeWindowNs = 120'000'000;
    static constexpr int64_t kEchoGuardNs = 120'000'000;
    static constexpr int64_t kAnnouncementLifetimeNs = 120'000'000;
    static constexpr int64_t kClearGuardNs = 3'000'000'000;
    // The steps kept: a new one beyond them lets the oldest go (a preset load's step holds two whole presets).
    static constexpr size_t kMaxSteps = 100;
    // A walk stopped by a change that refuses is tried again this often before it is given up.
    static constexpr int kRetryDelayMs = 20;
    static constexpr int kMaxRetries = 50;
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

    class Transaction
    {
    public:
        Transaction(std::string name, bool reverseUndo) : mName(std::move(name)), mReverseUndo(reverseUndo) {}

        // Merges into the latest change that accepts it, else appends it.
        void AddChange(std::unique_ptr<UndoableChange> change);

        std::vector<std::unique_ptr<UndoableChange>> mChanges;
        int32_t mAppliedCount = 0;
        std::string mName;
        bool mReverseUndo = true;
    };

    // Without a clock the steady clock is used; without a scheduler the GUI toolkit's timer.
    explicit UndoSystem(Clock clock = {}, Scheduler scheduler = {});
    ~UndoSystem() override;
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string description) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int32_t GetCurrentIndex() const override { return mCurrentIndex; }
    size_t GetSize() const override { return mTransactions.size(); }
    std::string GetDescription(size_t index) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrentIndex > 0; }
    void Redo() override;
    bool CanRedo() const override { return static_cast<size_t>(mCurrentIndex) < mTransactions.size(); }
    bool IsPerforming() const override { return mPerforming; }
    void Clear() override;
    void GoTo(uint32_t index) override;
    void BeginTransaction(const std::string& name, bool reverseUndo) override;
    void EndTransaction(bool allowMerge) override;
    void AnnounceTransactionName(const std::string& name) override;
    void ContinueLastTransaction() override { mInsideTransaction = true; }
    void RestartMergeWindow() override { mLastChangeTime = Now(); }
    bool IsInTransaction() const override { return mInsideTransaction; }
    bool HasAnnouncedName() const override;
    bool WouldOpenNewTransaction() const override;
    void SetUndoOrder(bool reverseUndo) override;

    // Takes the change; it is recorded only when the guards allow, else destroyed.
    void AddChange(std::unique_ptr<UndoableChange> change);
    // Deletes steps without changes, unless an edit gesture is open.
    void PruneEmptyTransactions();

    // Edit gestures of parameters whose edits are recorded (the controller's recording rules keep them).
    void OpenGesture(ParamId id);
    void CloseGesture(ParamId id);

    int64_t Now() const { return mClock(); }
    const Transaction& GetTransaction(size_t index) const { return *mTransactions.at(index); }

private:
    bool Accepts(int64_t now) const;
    bool WouldJoin(int64_t now) const;
    static bool Elapsed(int64_t since, int64_t now, int64_t span);
    void RunWalk();
    bool WalkBackwards();
    bool WalkForwards();
    void FinishWalk();
    void ScheduleRetry();

    Clock mClock;
    Scheduler mScheduler;
    // Lets a scheduled retry find out whether this history still exists.
    std::shared_ptr<UndoSystem*> mAlive;

    int32_t mCurrentIndex = 0;
    int32_t mTargetIndex = 0;
    std::vector<std::unique_ptr<Transaction>> mTransactions;
    bool mPerforming = false;
    bool mInsideTransaction = false;
    bool mPendingReverseUndo = true;
    bool mNewTransactionRequested = false;
    bool mEnabled = true;
    std::string mPendingName;
    std::set<ParamId> mOpenGestures;
    bool mGestureStartPending = false;
    int64_t mLastChangeTime = kNever;
    int64_t mLastStepTime = kNever;
    std::string mAnnouncedName;
    bool mNameAnnounced = false;
    int64_t mAnnouncementTime = kNever;
    int64_t mLastClearTime = kNever;
    // Retries of the running walk, and a number that changes whenever a pending retry must be dropped.
    int mRetries = 0;
    uint64_t mWalkGeneration = 0;
};
} // namespace WrapperLib
