/*
 * Records reversible changes as named steps and moves a position through them. AddChange lets a
 * change join the last step or opens a new one, depending on the time since the previous change,
 * open gestures and transactions. GoTo sets a target and runs WalkBackwards or WalkForwards, which
 * call the changes' Undo and Redo; a refusing change pauses the walk, and a scheduled retry
 * resumes it. The position counts the steps in effect, and each step's mAppliedCount counts its
 * changes in effect, so a resumed walk repeats nothing already done. While mPerforming is set, new
 * changes and further GoTo calls are ignored.
 */
#include "wrapperlib/src/VST3/UndoHistory.h"

#include "basictools/CLog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

namespace WrapperLib
{
namespace
{
int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PostToMessageThread(int delayMs, std::function<void()> task)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        // No message loop (a headless tool): try again at once; the retry limit still ends the walk.
        task();
        return;
    }
    juce::Timer::callAfterDelay(delayMs, std::move(task));
}

bool IsPresetChange(const UndoableChange& change)
{
    return dynamic_cast<const PresetUndoableChange*>(&change) != nullptr;
}
} // namespace

void UndoSystem::Transaction::AddChange(std::unique_ptr<UndoableChange> change)
{
    // Searches from the newest change backwards, so a change can merge into an older one past
    // others that decline it.
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
    {
        if ((*it)->TryMerge(*change))
        {
            // The reverse iterator's base points one element further on, so std::next(it).base()
            // is the merged change itself. Merging back to no effect can leave the step empty,
            // which PruneEmptyTransactions handles later.
            if ((*it)->IsNoOp())
                mChanges.erase(std::next(it).base());
            mAppliedCount = static_cast<int32_t>(mChanges.size());
            return;
        }
    }
    mChanges.push_back(std::move(change));
    mAppliedCount = static_cast<int32_t>(mChanges.size());
}

UndoSystem::UndoSystem(Clock clock, Scheduler scheduler)
    : mClock(clock ? std::move(clock) : Clock(SteadyNowNs)),
      mScheduler(scheduler ? std::move(scheduler) : Scheduler(PostToMessageThread)),
      mAlive(std::make_shared<UndoSystem*>(this))
{
}

UndoSystem::~UndoSystem() = default;

bool UndoSystem::Elapsed(int64_t since, int64_t now, int64_t span)
{
    // kNever is tested first because subtracting the smallest int64 from the clock value would
    // overflow. An event that never happened counts as long past.
    return since == kNever || now - since >= span;
}

bool UndoSystem::Accepts(int64_t now) const
{
    // A change is dropped while a walk runs, within 120 ms of the last walked step, while
    // recording is disabled, or within 3 s of Clear.
    return !mPerforming && Elapsed(mLastStepTime, now, kEchoGuardNs) && mEnabled &&
           Elapsed(mLastClearTime, now, kClearGuardNs);
}

bool UndoSystem::WouldJoin(int64_t now) const
{
    const bool quick = !Elapsed(mLastChangeTime, now, kMergeWindowNs);
    // Joining needs the position to be at the end of a non-empty history. Then a transaction, a
    // change less than 120 ms ago, or a gesture that has already recorded something keeps the step
    // open.
    return mCurrentIndex > 0 && static_cast<size_t>(mCurrentIndex) == mTransactions.size() &&
           !mNewTransactionRequested &&
           (mInsideTransaction || quick || (!mOpenGestures.empty() && !mGestureStartPending));
}

void UndoSystem::AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string description)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), std::move(description)));
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    if (change == nullptr)
        return;
    const int64_t now = Now();
    if (!Accepts(now))
        return;
    // Must be computed before the next line overwrites mLastChangeTime; otherwise each change
    // would measure its distance to itself and always count as quick.
    const bool quick = !Elapsed(mLastChangeTime, now, kMergeWindowNs);
    mLastChangeTime = now;
    // A fresh announced name forces a new step under that name. The first accepted change uses the
    // announcement up, even one that comes too late to take the name.
    if (mNameAnnounced && !Elapsed(mAnnouncementTime, now, kAnnouncementLifetimeNs))
    {
        mNewTransactionRequested = true;
        mPendingName = mAnnouncedName;
    }
    mNameAnnounced = false;
    const bool join = mCurrentIndex > 0 && static_cast<size_t>(mCurrentIndex) == mTransactions.size() &&
                      !mNewTransactionRequested &&
                      (mInsideTransaction || quick || (!mOpenGestures.empty() && !mGestureStartPending));

    if (join)
    {
        mTransactions[static_cast<size_t>(mCurrentIndex) - 1]->AddChange(std::move(change));
    }
    else
    {
        // Drops the steps that could have been redone. With 5 steps and position 3, steps 4 and 5
        // go and the new one becomes step 4.
        mTransactions.erase(mTransactions.begin() + mCurrentIndex, mTransactions.end());
        auto transaction = std::make_unique<Transaction>(mPendingName, mInsideTransaction ? mPendingReverseUndo : true);
        transaction->AddChange(std::move(change));
        mTransactions.push_back(std::move(transaction));
        // Trimming from the front shifts the remaining steps down, so the position is taken from
        // the size afterwards.
        if (mTransactions.size() > kMaxSteps)
            mTransactions.erase(mTransactions.begin(),
                                mTransactions.begin() + static_cast<std::ptrdiff_t>(mTransactions.size() - kMaxSteps));
        mCurrentIndex = static_cast<int32_t>(mTransactions.size());
        mNewTransactionRequested = false;
        mPendingName.clear();
    }
    mGestureStartPending = false;
    PruneEmptyTransactions();
    NotifyListeners();
}

void UndoSystem::PruneEmptyTransactions()
{
    // A running walk indexes the steps; they stay as they are until it ends.
    if (!mOpenGestures.empty() || mPerforming)
        return;
    // Empty steps below the position are counted before removal, so the position still marks the
    // same state. At position 3 with step 2 empty, it becomes 2.
    int32_t emptyInEffect = 0;
    for (int32_t i = 0; i < mCurrentIndex && static_cast<size_t>(i) < mTransactions.size(); ++i)
    {
        if (mTransactions[static_cast<size_t>(i)]->mChanges.empty())
            ++emptyInEffect;
    }
    const size_t before = mTransactions.size();
    mTransactions.erase(std::remove_if(mTransactions.begin(), mTransactions.end(),
                                       [](const std::unique_ptr<Transaction>& t) { return t->mChanges.empty(); }),
                        mTransactions.end());
    mCurrentIndex -= emptyInEffect;
    if (mTransactions.size() != before)
        NotifyListeners();
}

void UndoSystem::OpenGesture(ParamId id)
{
    // Only the first of several overlapping gestures marks a start, so gestures opened while
    // another is held continue the same step.
    if (mOpenGestures.empty())
        mGestureStartPending = true;
    mOpenGestures.insert(id);
}

void UndoSystem::CloseGesture(ParamId id)
{
    mOpenGestures.erase(id);
    // If a change was recorded since the first gesture opened, the merge window restarts on
    // release, and a change within the next 120 ms can still join.
    if (!mGestureStartPending)
        mLastChangeTime = Now();
    PruneEmptyTransactions();
}

std::string UndoSystem::GetDescription(size_t index) const
{
    // Index 0 is the state before the first step, so index n describes mTransactions[n - 1].
    if (index == 0)
        return "Initial State";
    if (index > mTransactions.size())
        return {};
    const Transaction& transaction = *mTransactions[index - 1];
    if (!transaction.mName.empty())
        return transaction.mName;
    if (transaction.mChanges.empty())
        return "<Empty Transaction>";
    std::string text;
    for (const auto& change : transaction.mChanges)
    {
        if (!text.empty())
            text += " | ";
        text += change->GetDescription();
    }
    return text;
}

void UndoSystem::Undo()
{
    if (CanUndo())
        GoTo(static_cast<uint32_t>(mCurrentIndex - 1));
}

void UndoSystem::Redo()
{
    if (CanRedo())
        GoTo(static_cast<uint32_t>(mCurrentIndex + 1));
}

void UndoSystem::Clear()
{
    // Invalidates a retry still waiting in the scheduler, which would otherwise resume a walk over
    // deleted steps.
    ++mWalkGeneration;
    // Keeps AddChange and GoTo from acting on the history while its steps are being destroyed.
    mPerforming = true;
    mTransactions.clear();
    mCurrentIndex = 0;
    mTargetIndex = 0;
    mLastClearTime = Now();
    mPerforming = false;
    NotifyListeners();
}

void UndoSystem::GoTo(uint32_t index)
{
    // An index equal to the size is valid: it means every step is in effect.
    if (index > mTransactions.size() || mPerforming)
        return;
    mTargetIndex = static_cast<int32_t>(index);
    mPerforming = true;
    mRetries = 0;
    ++mWalkGeneration;
    // The first attempt runs at once. If a change refuses, the call can return with IsPerforming
    // still true and the rest left to retries.
    RunWalk();
}

void UndoSystem::RunWalk()
{
    bool done = true;
    try
    {
        if (mTargetIndex < mCurrentIndex)
            done = WalkBackwards();
        else if (mTargetIndex > mCurrentIndex)
            done = WalkForwards();
    }
    catch (...)
    {
        // The walk ends where it stands, so the history keeps recording.
        mTargetIndex = mCurrentIndex;
        // The walk is closed before the exception passes on: to the caller of GoTo, or to the
        // handler in the retry task, which logs it.
        ++mWalkGeneration;
        FinishWalk();
        throw;
    }
    if (done)
        FinishWalk();
    else
        ScheduleRetry();
}

bool UndoSystem::WalkBackwards()
{
    const int32_t current = mCurrentIndex;
    const int32_t target = mTargetIndex;

    // Restoring the preset from before a load supersedes every step above that load.
    std::optional<int32_t> presetStep;
    // Searches upwards for the earliest step to be undone that holds a preset change.
    for (int32_t i = target; i < current && !presetStep; ++i)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(i)];
        const int32_t count = static_cast<int32_t>(transaction.mChanges.size());
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t n = 0; n < count; ++n)
        {
            if (IsPresetChange(*transaction.mChanges[static_cast<size_t>(n)]))
            {
                if (first < 0)
                    first = n;
                last = n;
            }
        }
        if (first < 0)
            continue;
        // Undo starts at the preset change nearest the step's old state. With 5 changes, reverse
        // order and the first preset change at 1, start is 2, so changes 1 and 0 are undone. In
        // forward order with the last one at 3, start is also 2, so changes 3 and 4 are undone.
        const int32_t start = transaction.mReverseUndo ? first + 1 : count - last;
        // A walk that resumes keeps what it already undid in this step.
        transaction.mAppliedCount = std::min(transaction.mAppliedCount, start);
        presetStep = i;
    }
    if (presetStep && *presetStep < current - 1)
    {
        // Steps above the load are marked undone without calling them. Going from position 6 to 1
        // with the load in step 3, steps 6 to 4 are skipped, then steps 3 and 2 are undone.
        for (int32_t i = current - 1; i > *presetStep; --i)
            mTransactions[static_cast<size_t>(i)]->mAppliedCount = 0;
        mCurrentIndex = *presetStep + 1;
    }

    while (mCurrentIndex > target)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(mCurrentIndex) - 1];
        const int32_t count = static_cast<int32_t>(transaction.mChanges.size());
        bool refused = false;
        while (transaction.mAppliedCount > 0)
        {
            // mAppliedCount is lowered only after a successful Undo, so it also names the next
            // change. With 3 changes, reverse order visits 2, 1, 0 and forward order 0, 1, 2.
            const int32_t at = transaction.mReverseUndo ? transaction.mAppliedCount - 1
                                                        : count - transaction.mAppliedCount;
            if (!transaction.mChanges[static_cast<size_t>(at)]->Undo())
            {
                refused = true;
                break;
            }
            --transaction.mAppliedCount;
        }
        // Stamped even after a refusal, so the 120 ms guard against recording runs from the latest
        // attempt.
        mLastStepTime = Now();
        if (refused)
            return false;
        --mCurrentIndex;
    }
    return true;
}

bool UndoSystem::WalkForwards()
{
    const int32_t current = mCurrentIndex;
    const int32_t target = mTargetIndex;

    // Reloading the preset of the latest load supersedes everything recorded before it.
    bool found = false;
    // Searches downwards from the target for the latest preset change, the mirror image of the
    // backward walk.
    for (int32_t j = target - 1; j >= current && !found; --j)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(j)];
        for (int32_t m = static_cast<int32_t>(transaction.mChanges.size()) - 1; m >= 0; --m)
        {
            if (!IsPresetChange(*transaction.mChanges[static_cast<size_t>(m)]))
                continue;
            // Changes before the load in its step count as applied, and max keeps the progress of
            // a resumed walk. Going from 0 to 5 with the load as change 2 of step 4, steps 1 to 3
            // are skipped and redo begins at that change.
            transaction.mAppliedCount = std::max(transaction.mAppliedCount, m);
            for (int32_t i = current; i < j; ++i)
            {
                Transaction& skipped = *mTransactions[static_cast<size_t>(i)];
                skipped.mAppliedCount = static_cast<int32_t>(skipped.mChanges.size());
            }
            mCurrentIndex = j;
            found = true;
            break;
        }
    }

    while (mCurrentIndex < target)
    {
        Transaction& transaction = *mTransactions[static_cast<size_t>(mCurrentIndex)];
        const int32_t count = static_cast<int32_t>(transaction.mChanges.size());
        bool refused = false;
        while (transaction.mAppliedCount < count)
        {
            // Redo follows recording order whatever the step's undo order is.
            if (!transaction.mChanges[static_cast<size_t>(transaction.mAppliedCount)]->Redo())
            {
                refused = true;
                break;
            }
            ++transaction.mAppliedCount;
        }
        mLastStepTime = Now();
        if (refused)
            return false;
        ++mCurrentIndex;
    }
    return true;
}

void UndoSystem::FinishWalk()
{
    // Cleared before notifying, so listeners find the walk finished and may start another.
    mPerforming = false;
    NotifyListeners();
}

void UndoSystem::ScheduleRetry()
{
    // mRetries is reset in GoTo alone, so the 50 retries, at least 20 ms apart on the timer, cover
    // the whole walk and not each change. Giving up leaves the position where the walk stopped.
    if (mRetries >= kMaxRetries)
    {
        CLOG_AT("undo", LogLevel::Error, "a change refused ", mRetries + 1, " times; the walk to step ", mTargetIndex,
                " stops at step ", mCurrentIndex);
        mTargetIndex = mCurrentIndex;
        ++mWalkGeneration;
        FinishWalk();
        return;
    }
    ++mRetries;
    const std::weak_ptr<UndoSystem*> alive = mAlive;
    const uint64_t generation = mWalkGeneration;
    mScheduler(kRetryDelayMs, [alive, generation] {
        // The task holds only a weak reference, so it does nothing once the history is destroyed.
        const std::shared_ptr<UndoSystem*> self = alive.lock();
        if (self == nullptr)
            return;
        UndoSystem& history = **self;
        // A differing generation means that Clear or a later walk has replaced the one this retry
        // belongs to.
        if (history.mWalkGeneration != generation || !history.mPerforming)
            return;
        try
        {
            history.RunWalk();
        }
        catch (const std::exception& e)
        {
            CLOG_AT("undo", LogLevel::Error, "undo walk failed: ", e.what());
        }
        catch (...)
        {
            CLOG_AT("undo", LogLevel::Error, "undo walk failed");
        }
    });
}

void UndoSystem::BeginTransaction(const std::string& name, bool reverseUndo)
{
    // No step is created here; the first accepted change creates it, so a transaction without
    // changes leaves no trace.
    mInsideTransaction = true;
    mNewTransactionRequested = true;
    mPendingReverseUndo = reverseUndo;
    mPendingName = name;
    mNameAnnounced = false;
}

void UndoSystem::EndTransaction(bool allowMerge)
{
    mInsideTransaction = false;
    // Without allowMerge the next change opens a new step even inside the merge window.
    mNewTransactionRequested = !allowMerge;
    mPendingName.clear();
}

void UndoSystem::AnnounceTransactionName(const std::string& name)
{
    if (mInsideTransaction)
        return;
    mAnnouncedName = name;
    mAnnouncementTime = Now();
    mNameAnnounced = true;
}

bool UndoSystem::HasAnnouncedName() const
{
    return mNameAnnounced && !Elapsed(mAnnouncementTime, Now(), kAnnouncementLifetimeNs);
}

bool UndoSystem::WouldOpenNewTransaction() const
{
    const int64_t now = Now();
    return Accepts(now) && !WouldJoin(now);
}

void UndoSystem::SetUndoOrder(bool reverseUndo)
{
    if (!Accepts(Now()))
        return;
    // A requested step does not exist yet, so the order waits in mPendingReverseUndo, which
    // AddChange reads inside a transaction. Otherwise the last recorded step is switched.
    if (mNewTransactionRequested)
        mPendingReverseUndo = reverseUndo;
    else if (!mTransactions.empty())
        mTransactions.back()->mReverseUndo = reverseUndo;
}
} // namespace WrapperLib
