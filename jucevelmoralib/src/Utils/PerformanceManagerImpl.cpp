/*
 * Producers push audio and render records into rings; one thread for the whole process drains
 * them, under the recorder's mutex, into bounded histories and, while a recording is named, into
 * recording buffers. The same thread reduces the histories to minimum, maximum and mean. It slows
 * down when idle, then rests until a push or an exit request wakes it. The first registered
 * recorder starts the thread and removing the last one joins it. Dumps build a JSON text from data
 * points plus recordings or histories.
 */
#include "jucevelmoralib/src/Utils/PerformanceManagerImpl.h"

#include "basictools/CLog.h"
#include "generated/ProductInfo.h"
#include "platform/ProcessMemory.h"
#include "platform/SafeFile.h"
#include "platform/ThreadInfo.h"
#include "platform/WakeFlag.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <locale>
#include <new>
#include <ostream>
#include <sstream>
#include <thread>

namespace JuceVelmoraLib::Performance
{
namespace
{
constexpr const char* kLogCategory = "performance";
// Upper bound for the capacity DrainLocked derives from rate and block size: one-sample blocks at
// 96 kHz would ask for 96000 records and get 65536.
constexpr size_t kMaxAudioHistory = 65536;
// The polling thread's wait between passes while records keep arriving: each pass drains a batch (about four
// blocks of 256 samples at 48 kHz), where a pass a millisecond woke it for one block at a time.
constexpr int kBusyWaitMs = 20;
// The longest wait of the polling thread between passes while records come and go: far below the time a
// ring takes to fill (4096 blocks of 32 samples at 96 kHz last 1.4 s). A pass at that pace that still finds
// nothing puts the thread to rest until the next push wakes it.
constexpr int kIdleWaitMs = 100;
// A rest is meant to end by a raise of the wake flag; if the time does run out, the loop just
// makes another pass.
constexpr std::chrono::hours kRest {24};

// Set while the polling thread rests; a push then raises the wake flag (no lock, one kernel wake). Both sides
// read it with a read-modify-write, so that either the thread sees the record or the push sees the rest.
std::atomic<uint32_t> sPollerResting {0};
platform::WakeFlag sPollerWake;
// Whether the polling thread's object was made (the exit stop makes none).
std::atomic<bool> sPollerMade {false};
// Polling threads inside their loop: one at most.
std::atomic<int> sPollersRunning {0};

// Producer side, after a record was published.
void NoteRecordPushed()
{
    if (sPollerResting.fetch_add(0, std::memory_order_acq_rel) != 0)
        sPollerWake.Raise();
}

// Taken while this module's statics are initialised; it is the zero point of
// SecondsSinceModuleLoaded. The steady clock keeps the difference free of changes to the wall
// clock.
const int64_t kModuleLoadTime =
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's one polling thread and the recorders it polls.
class PerformanceManagersThread
{
public:
    static PerformanceManagersThread& Get()
    {
        static PerformanceManagersThread instance;
        return instance;
    }

    void Register(PerformanceManagerImpl* recorder)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecorders.push_back(recorder);
        sPollerMade.store(true);
        // Later recorders join the list of the thread already running. Assigning to mThread needs
        // it not joinable, or std::thread terminates the process; Unregister has joined the old
        // thread whenever the list became empty.
        if (mRecorders.size() == 1 && !mStoppedForExit)
        {
            // An earlier Unregister left the request set, and the new thread would leave its loop
            // at once.
            mExit.store(false);
            mThread = std::thread([this] { Run(); });
            // Running from the start request on: a record pushed before the thread is scheduled waits for it.
            mRunning.store(true);
        }
    }

    // The last recorder's thread is joined under the lock (the thread only ever tries it), so that a recorder
    // registered meanwhile waits and starts a new thread: clearing the exit request before the old thread saw it
    // would keep that thread polling beside the new one, and the join waiting for ever once it rests.
    void Unregister(PerformanceManagerImpl* recorder)
    {
        // Run polls with this lock held, so once it is taken here no pass is inside the recorder,
        // and after the erase none will enter it again. The destructor relies on this.
        std::lock_guard<std::mutex> lock(mMutex);
        mRecorders.erase(std::remove(mRecorders.begin(), mRecorders.end(), recorder), mRecorders.end());
        if (!mRecorders.empty())
            return;
        RequestExit();
        if (mThread.joinable())
            mThread.join();
    }

    bool IsRunning() const { return mRunning.load(); }

    // At process exit with recorders still registered: the thread ends now, before the teardown reaches what
    // it polls; nothing starts it again.
    void StopForExit()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStoppedForExit = true;
        RequestExit();
        if (mThread.joinable())
            mThread.join();
    }

    // A recorder never destroyed (a host that quits without releasing its plug-in) still lets the process end.
    ~PerformanceManagersThread()
    {
        RequestExit();
        if (mThread.joinable())
            mThread.join();
    }

private:
    // Wakes the thread out of its wait.
    void RequestExit()
    {
        // The request is set before the wake: a thread woken first could find no request and go
        // back to waiting.
        mExit.store(true);
        sPollerWake.Raise();
    }

    // Whether a registered recorder holds records; true when the list is busy.
    bool AnyWaitingRecords()
    {
        // Must not block: Unregister and StopForExit hold this mutex while they join the thread,
        // so waiting for it here would deadlock. Answering true for a busy list keeps the thread
        // from resting, and the loop then looks at the exit request again.
        if (!mMutex.try_lock())
            return true;
        bool waiting = false;
        for (PerformanceManagerImpl* recorder : mRecorders)
            waiting = waiting || recorder->HasWaitingRecords();
        mMutex.unlock();
        return waiting;
    }

    // Sleeps until a push or the exit request, unless a record arrived in the meantime.
    void Rest()
    {
        // The flag goes up before the rings are checked. A push whose read of the flag comes
        // earlier has already published its record, which the check then finds; a push that reads
        // later sees 1 and raises the wake flag. Checking first would leave a gap in which a
        // record could sit unnoticed.
        sPollerResting.exchange(1, std::memory_order_acq_rel);
        if (!mExit.load() && !AnyWaitingRecords())
            sPollerWake.WaitFor(kRest);
        sPollerResting.store(0, std::memory_order_relaxed);
    }

    void Run()
    {
        platform::SetNativeThreadName("PerformanceManagers");
        sPollersRunning.fetch_add(1);
        mRunning.store(true);
        int waitMs = 1;
        while (!mExit.load())
        {
            // Records waiting (or a busy list) keep the busy pace; passes that find nothing wait twice as
            // long each time, up to kIdleWaitMs, so an idle process is not woken a thousand times a second.
            bool busy = true;
            // If the list is held elsewhere, the pass is skipped and counts as busy, so the exit
            // request is tested again after kBusyWaitMs.
            if (mMutex.try_lock())
            {
                busy = false;
                for (PerformanceManagerImpl* recorder : mRecorders)
                {
                    // Asked before Poll, which empties the rings; afterwards the answer would hide
                    // the records just drained.
                    busy = busy || recorder->HasWaitingRecords();
                    recorder->Poll();
                    const int64_t now = NowNanoseconds();
                    if (now >= mNextUpdate)
                    {
                        mNextUpdate = now + mPeriodMs * 1000000;
                        recorder->UpdateAggregates();
                    }
                }
                mMutex.unlock();
            }
            // From a start at 1 ms, idle passes wait 2, 4, 8, 16, 32, 64 and 100 ms, 226 ms in
            // all, and the eighth idle pass rests. After a busy pass the waits are 40, 80 and 100
            // ms.
            if (!busy && waitMs == kIdleWaitMs)
            {
                Rest();
                waitMs = 1;
                continue;
            }
            waitMs = busy ? kBusyWaitMs : std::min(2 * waitMs, kIdleWaitMs);
            sPollerWake.WaitFor(std::chrono::milliseconds(waitMs));
        }
        mRunning.store(false);
        sPollersRunning.fetch_sub(1);
    }

    std::mutex mMutex;
    std::vector<PerformanceManagerImpl*> mRecorders;
    std::thread mThread;
    std::atomic<bool> mExit {false};
    std::atomic<bool> mRunning {false};
    bool mStoppedForExit = false;
    int64_t mPeriodMs = 0;
    int64_t mNextUpdate = 0;
};

// Reduces each of the first Fields floats of the records to minimum, maximum and mean. An empty
// history leaves the previous figures standing.
template <class Record, size_t Fields>
void Aggregate(const std::deque<Record>& history, StatisticsAggregate& aggregate)
{
    if (history.empty())
        return;
    for (size_t f = 0; f < Fields; ++f)
    {
        float low = std::numeric_limits<float>::max();
        // The lowest float is -max(); numeric_limits<float>::min() is the smallest positive normal
        // value and would hide negative maxima.
        float high = -std::numeric_limits<float>::max();
        float mean = 0.0f;
        float k = 0.0f;
        for (const Record& record : history)
        {
            // Reads the record as a row of floats, so Record must begin with Fields consecutive
            // float members, in the order the aggregate is indexed.
            const float value = reinterpret_cast<const float*>(&record)[f];
            low = std::min(low, value);
            high = std::max(high, value);
            // Running mean, with k the number of values already included: 2, 4 and 9 give 2, then
            // (1*2+4)/2 = 3, then (2*3+9)/3 = 5.
            mean = (k * mean + value) / (k + 1.0f);
            k += 1.0f;
        }
        aggregate.mMin[f] = low;
        aggregate.mMax[f] = high;
        aggregate.mMean[f] = mean;
    }
}

// The first five audio fields are the block's floats.
float AudioField(const AudioStatistics& r, size_t f)
{
    const float fields[5] = {r.mTotalMs, r.mMainSlotMicros, r.mSlotAMicros, r.mSlotBMicros, r.mExtra};
    return fields[f];
}

// Same reduction as Aggregate, with the values fetched through AudioField. Entries from 5 up in
// the aggregate are not touched.
void AggregateAudio(const std::deque<AudioStatistics>& history, StatisticsAggregate& aggregate)
{
    if (history.empty())
        return;
    for (size_t f = 0; f < 5; ++f)
    {
        float low = std::numeric_limits<float>::max();
        float high = -std::numeric_limits<float>::max();
        float mean = 0.0f;
        float k = 0.0f;
        for (const AudioStatistics& record : history)
        {
            const float value = AudioField(record, f);
            // A NaN loses both comparisons and leaves low and high as they were, but it does carry
            // into the mean.
            low = std::min(low, value);
            high = std::max(high, value);
            mean = (k * mean + value) / (k + 1.0f);
            k += 1.0f;
        }
        aggregate.mMin[f] = low;
        aggregate.mMax[f] = high;
        aggregate.mMean[f] = mean;
    }
}

// One "dataPoints" entry of the document.
class EntryWriter
{
public:
    explicit EntryWriter(std::ostringstream& out) : mOut(out) {}

    // The element type of the values picks the WriteNumber overload, float or unsigned.
    template <class Values>
    void Write(const std::string& name, const std::string& unit, const Values& values)
    {
        // The comma goes before every entry but the first, so one writer must serve the whole
        // array.
        if (mCount++ > 0)
            mOut << ",";
        mOut << "            {\n";
        // The replace handler substitutes invalid UTF-8 in a name; the default handler would throw
        // and abandon the document.
        mOut << "              \"name\": "
             << nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << ",\n";
        mOut << "              \"unit\": "
             << nlohmann::json(unit).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << ",\n";
        mOut << "              \"values\":[";
        bool first = true;
        for (const auto value : values)
        {
            if (!first)
                mOut << ",";
            first = false;
            WriteNumber(value);
        }
        mOut << "]\n";
        mOut << "            }\n";
    }

private:
    void WriteNumber(float value)
    {
        // JSON has no notation for NaN or infinity, and null keeps the value's place in the
        // series.
        if (std::isfinite(value))
            mOut << value;
        else
            mOut << "null";
    }
    void WriteNumber(unsigned value) { mOut << value; }

    std::ostringstream& mOut;
    size_t mCount = 0;
};
} // namespace

double SecondsSinceModuleLoaded()
{
    return static_cast<double>(NowNanoseconds() - kModuleLoadTime) * 1e-9;
}

void StopPollingForExit()
{
    // Get would construct the thread object on first use; the flag avoids that in a process where
    // no recorder was ever registered.
    if (sPollerMade.load())
        PerformanceManagersThread::Get().StopForExit();
}

// Recorders live in whole zeroed pages instead of on the heap. A throwing operator new may not
// return null, hence the bad_alloc.
void* PerformanceManagerImpl::operator new(std::size_t size)
{
    void* pages = platform::AllocateZeroedPages(size);
    if (pages == nullptr)
        throw std::bad_alloc();
    return pages;
}

void* PerformanceManagerImpl::operator new(std::size_t size, std::align_val_t)
{
    // Pages are aligned beyond any member's alignment.
    return operator new(size);
}

// Must match the page allocation above. Deleting through IPerformanceManager still ends up here
// with the right size, because its destructor is virtual.
void PerformanceManagerImpl::operator delete(void* recorder, std::size_t size)
{
    platform::FreeZeroedPages(recorder, size);
}

void PerformanceManagerImpl::operator delete(void* recorder, std::size_t size, std::align_val_t)
{
    platform::FreeZeroedPages(recorder, size);
}

PerformanceManagerImpl::PerformanceManagerImpl(bool poll)
{
    if (poll)
        StartPolling();
}

// Unregistering comes first, while the members are still alive, as the polling thread may be
// draining this recorder until the call returns.
PerformanceManagerImpl::~PerformanceManagerImpl()
{
    if (mPolled.load(std::memory_order_acquire))
        PerformanceManagersThread::Get().Unregister(this);
}

void PerformanceManagerImpl::StartPolling()
{
    // The exchange lets just the first call register, so repeated or concurrent calls cannot list
    // the recorder twice.
    if (!mPolled.exchange(true, std::memory_order_acq_rel))
        PerformanceManagersThread::Get().Register(this);
}

// Switches the calculation in UpdateAggregates. DrainLocked does not look at it, so histories and
// recordings keep filling while disabled.
void PerformanceManagerImpl::SetEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEnabled = enabled;
}

bool PerformanceManagerImpl::IsActive()
{
    return mActive && mPolled.load(std::memory_order_acquire) && PerformanceManagersThread::Get().IsRunning();
}

bool PerformanceManagerImpl::PushAudioStatistics(const AudioStatistics& record)
{
    const bool pushed = mAudioRing.Push(record);
    // Comes after the push, so that a thread woken by it finds the record. The recorder's mutex is
    // not taken on this path, so a long dump does not hold up the audio producer.
    NoteRecordPushed();
    return pushed;
}

bool PerformanceManagerImpl::PushRenderStatistics(const RenderFrameStatistics& record)
{
    // The relaxed load spares later frames the lock. The exchange under the lock then decides
    // between simultaneous callers, so the data point is set once, by the first record with a GPU
    // time other than zero.
    if (record.mGpu != 0.0f && mFirstPaint.load(std::memory_order_relaxed))
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFirstPaint.exchange(false))
            SetDataPointLocked("First onscreen paint", "s", static_cast<float>(SecondsSinceModuleLoaded()));
    }
    const bool pushed = mRenderRing.Push(record);
    NoteRecordPushed();
    return pushed;
}

StatisticsAggregate PerformanceManagerImpl::GetAudioAggregate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAudioAggregate;
}

StatisticsAggregate PerformanceManagerImpl::GetRenderAggregate()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRenderAggregate;
}

size_t PerformanceManagerImpl::GetAudioHistoryCapacity()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAudioCapacity;
}

// The copy runs from older to newer. With 187 records held and a count of 100, records 87 to 186
// are copied and 187 is returned, so the caller takes the smaller of count and result as the
// number written.
size_t PerformanceManagerImpl::CopyAudioHistory(AudioStatistics* destination, size_t count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const size_t held = mAudioHistory.size();
    const size_t copied = std::min(count, held);
    if (destination != nullptr)
        std::copy(mAudioHistory.end() - static_cast<std::ptrdiff_t>(copied), mAudioHistory.end(), destination);
    return held;
}

size_t PerformanceManagerImpl::CopyRenderHistory(RenderFrameStatistics* destination)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (destination != nullptr)
        std::copy(mRenderHistory.begin(), mRenderHistory.end(), destination);
    return mRenderHistory.size();
}

// Looks at the rings alone, without the recorder's mutex.
bool PerformanceManagerImpl::HasWaitingRecords() const
{
    return !mAudioRing.Empty() || !mRenderRing.Empty();
}

int PerformanceManagerImpl::PollingThreadsRunning()
{
    return sPollersRunning.load();
}

bool PerformanceManagerImpl::IsPollingThreadRunning()
{
    return PerformanceManagersThread::Get().IsRunning();
}

void PerformanceManagerImpl::SetDataPoint(const char* name, const char* unit, float value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    SetDataPointLocked(name != nullptr ? name : "", unit, value);
}

// The caller holds mMutex. The entry is created on first use, and the unit is cut to two
// characters: "us/sample" is kept as "us".
void PerformanceManagerImpl::SetDataPointLocked(const std::string& name, const char* unit, float value)
{
    DataPoint& point = mDataPoints[name];
    point.unit[0] = unit != nullptr ? unit[0] : '\0';
    // The second character is read only when the first is not the terminator, so an empty unit is
    // not read past its end.
    point.unit[1] = (unit != nullptr && unit[0] != '\0') ? unit[1] : '\0';
    point.unit[2] = '\0';
    point.value = value;
    // The count stops at 65535; wrapping to 0 would make GetDataPoint report the point as unset.
    if (point.updates < 65535)
        ++point.updates;
}

bool PerformanceManagerImpl::GetDataPoint(const char* name, char (&unit)[3], float& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mDataPoints.find(name != nullptr ? name : "");
    if (it == mDataPoints.end() || it->second.updates == 0)
        return false;
    std::copy(std::begin(it->second.unit), std::end(it->second.unit), unit);
    value = it->second.value;
    return true;
}

uint16_t PerformanceManagerImpl::GetDataPointUpdateCount(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mDataPoints.find(name);
    return it == mDataPoints.end() ? 0 : it->second.updates;
}

// The first-paint flag is not set again here, so that point does not come back after a clear.
void PerformanceManagerImpl::ClearDataPoints()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDataPoints.clear();
}

bool PerformanceManagerImpl::GetMemoryUsage(uint64_t& workingSet, uint64_t& peakWorkingSet)
{
    workingSet = platform::ResidentMemoryBytes();
    peakWorkingSet = platform::PeakResidentMemoryBytes();
    // Both outputs are written even on failure, which means that both figures are zero.
    if (workingSet == 0 && peakWorkingSet == 0)
        return false;
    return true;
}

void PerformanceManagerImpl::StartRecording(const char* name)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mRecordingName.empty())
        CLOG(kLogCategory, LogLevel::Warning,
             "Starting a new recording while another was active. Discarding previous with name:", mRecordingName);
    mAudioRecording.clear();
    mRenderRecording.clear();
    // A dump made while the recording still runs therefore carries the name "Unnamed".
    mLastName.clear();
    // An empty name is the state "not recording", so starting with a null or empty name records
    // nothing.
    mRecordingName = name != nullptr ? name : "";
}

void PerformanceManagerImpl::StopRecording()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The polling thread drains at its busy pace; what was pushed before the stop belongs to the recording.
    if (!mRecordingName.empty())
        DrainLocked();
    if (mRecordingName.empty())
        CLOG(kLogCategory, LogLevel::Warning, "Stopped recording, but no recording was started.");
    // The drain above had to come before the name is cleared, since DrainLocked fills the
    // recordings only while there is one. The buffers stay for a later dump, which uses mLastName
    // as the test's name.
    mLastName = mRecordingName;
    mRecordingName.clear();
}

void PerformanceManagerImpl::Poll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    DrainLocked();
}

// The caller holds mMutex, which also keeps Poll and StopRecording from draining the same ring at
// once.
void PerformanceManagerImpl::DrainLocked()
{
    const bool recording = !mRecordingName.empty();
    // Reserved on the first drain of a recording, so that appending does not reallocate until
    // kRecordingReserve records are held.
    if (recording && mAudioRecording.empty())
        mAudioRecording.reserve(kRecordingReserve);
    const size_t audio = mAudioRing.Drain([&](const AudioStatistics& record) {
        mAudioHistory.push_back(record);
        while (mAudioHistory.size() > mAudioCapacity)
            mAudioHistory.pop_front();
        if (recording)
            mAudioRecording.push_back(record);
    });
    if (audio > 0 && recording && mAudioRecording.size() > kRecordingReserve - 1)
        CLOG(kLogCategory, LogLevel::Warning,
             "Reserve size was reached for recording. Recording is too long and will cause a reallocation.");
    if (audio > 0)
    {
        // The history holds about one second of blocks; a block without samples keeps the capacity.
        const AudioStatistics& newest = mAudioHistory.back();
        // A zero count would divide by zero, and a rate that is not finite or not positive gives
        // no usable number of blocks.
        if (newest.mSampleCount != 0 && std::isfinite(newest.mRate) && newest.mRate > 0.0f)
        {
            // 48000 Hz with 256 samples gives 187.5, stored as 187. Blocks longer than a second
            // give less than 1 and are raised to 1, so the newest record always stays.
            const double blocks = std::trunc(static_cast<double>(newest.mRate)) / newest.mSampleCount;
            mAudioCapacity = static_cast<size_t>(std::clamp(blocks, 1.0, static_cast<double>(kMaxAudioHistory)));
            // The capacity may just have shrunk: going from 256 to 512 samples at 48 kHz takes it
            // from 187 to 93, and the oldest records go. Removing from the front leaves the
            // reference to the newest valid.
            while (mAudioHistory.size() > mAudioCapacity)
                mAudioHistory.pop_front();
        }
    }

    if (recording && mRenderRecording.empty())
        mRenderRecording.reserve(kRecordingReserve);
    const size_t render = mRenderRing.Drain([&](const RenderFrameStatistics& record) {
        mRenderHistory.push_back(record);
        while (mRenderHistory.size() > mRenderCapacity)
            mRenderHistory.pop_front();
        if (recording)
            mRenderRecording.push_back(record);
    });
    if (render > 0 && recording && mRenderRecording.size() > kRecordingReserve - 1)
        CLOG(kLogCategory, LogLevel::Warning,
             "Reserve size was reached for recording. Recording is too long and will cause a reallocation.");
}

void PerformanceManagerImpl::UpdateAggregates()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // While disabled, the getters keep returning the last figures calculated.
    if (!mEnabled)
        return;
    AggregateAudio(mAudioHistory, mAudioAggregate);
    Aggregate<RenderFrameStatistics, 7>(mRenderHistory, mRenderAggregate);
}

std::string PerformanceManagerImpl::BuildDocument(const PerformanceDumpOptions& options, const std::string& date)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return BuildDocumentLocked(options, date);
}

// The caller holds mMutex, which is not recursive, so nothing called from here may lock it.
std::string PerformanceManagerImpl::BuildDocumentLocked(const PerformanceDumpOptions& options, const std::string& date)
{
    auto quoted = [](const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::ostringstream out;
    // The global locale could bring decimal commas or digit grouping, and the numbers would no
    // longer be valid JSON.
    out.imbue(std::locale::classic());
    out << "{\n";
    out << "  \"testSuites\": [\n";
    out << "    {\n";
    out << "      \"name\": " << quoted(ProductInfo::kProductName) << ",\n";
    out << "      \"date\": " << quoted(date) << ",\n";
    out << "      \"tests\": [\n";
    out << "        {\n";
    out << "          \"name\": " << quoted(mLastName.empty() ? "Unnamed" : mLastName) << ",\n";
    out << "          \"dataPoints\": [\n";

    EntryWriter entries(out);
    if (options.mWriteDataPoints)
    {
        for (const auto& [name, point] : mDataPoints)
            entries.Write(name, std::string(point.unit, strnlen(point.unit, 2)), std::vector<float> {point.value});
        uint64_t workingSet = 0;
        uint64_t peak = 0;
        // Can be called under the lock because it takes none itself.
        if (GetMemoryUsage(workingSet, peak))
            entries.Write("Peak memory", "MB",
                          std::vector<float> {static_cast<float>(static_cast<double>(peak) / (1024.0 * 1024.0))});
    }

    // One recording with records switches both series to the recordings, so audio and render data
    // cover the same span; the other may then be empty.
    const bool useRecordings = !options.mUseHistories && (!mAudioRecording.empty() || !mRenderRecording.empty());
    if (options.mWriteAudio)
    {
        const std::vector<AudioStatistics> audio = useRecordings ? mAudioRecording
                                                                 : std::vector<AudioStatistics>(mAudioHistory.begin(),
                                                                                                mAudioHistory.end());
        if (!audio.empty())
        {
            auto series = [&](auto field) {
                std::vector<float> values;
                values.reserve(audio.size());
                for (const AudioStatistics& r : audio)
                    values.push_back(field(r));
                return values;
            };
            entries.Write("AudioProcessing:total time", "ms",
                          series([](const AudioStatistics& r) { return r.mTotalMs; }));
            std::vector<unsigned> counts;
            for (const AudioStatistics& r : audio)
                counts.push_back(r.mSampleCount);
            // Equal block sizes shrink to one value, so 256, 256, 256 is written as [256], while
            // 256, 128 is written in full. front() is valid because the audio list is not empty
            // here.
            if (std::all_of(counts.begin(), counts.end(), [&](unsigned c) { return c == counts.front(); }))
                counts.resize(1);
            entries.Write("AudioProcessing:NumSamples", "count", counts);
            // These units go straight to the writer and keep their full length, unlike those of
            // stored data points.
            entries.Write("AudioProcessing:MainSlot", "us/sample",
                          series([](const AudioStatistics& r) { return r.mMainSlotMicros; }));
            entries.Write("AudioProcessing:SlotA", "us/sample",
                          series([](const AudioStatistics& r) { return r.mSlotAMicros; }));
            entries.Write("AudioProcessing:SlotB", "us/sample",
                          series([](const AudioStatistics& r) { return r.mSlotBMicros; }));
        }
    }
    if (options.mWriteRender)
    {
        const std::vector<RenderFrameStatistics> render = useRecordings
                                                              ? mRenderRecording
                                                              : std::vector<RenderFrameStatistics>(
                                                                    mRenderHistory.begin(), mRenderHistory.end());
        // Unlike the audio part, there is no test for emptiness: without render records the
        // entries still appear, with empty value lists.
        auto series = [&](float RenderFrameStatistics::*field) {
            std::vector<float> values;
            values.reserve(render.size());
            for (const RenderFrameStatistics& r : render)
                values.push_back(r.*field);
            return values;
        };
        entries.Write("RenderFrame", "ms", series(&RenderFrameStatistics::mFrame));
        entries.Write("RenderFrame::MessageManagerLock", "ms", series(&RenderFrameStatistics::mMessageManagerLockWait));
        entries.Write("RenderFrame::Repaint", "ms", series(&RenderFrameStatistics::mRepaint));
        entries.Write("RenderFrame::RenderOpenGL", "ms", series(&RenderFrameStatistics::mRendering));
        entries.Write("RenderFrame::SwapBuffers", "ms", series(&RenderFrameStatistics::mSwap));
        entries.Write("GPU", "ms", series(&RenderFrameStatistics::mGpu));
    }

    out << "          ]\n";
    out << "        }\n";
    out << "      ]\n";
    out << "    }\n";
    out << "  ]\n";
    out << "}\n";
    return out.str();
}

void PerformanceManagerImpl::DumpStatistics(const char* path, const PerformanceDumpOptions& options)
{
    // Held until the end, so that the clearing below removes the records that were written and
    // none that a drain added meanwhile.
    std::lock_guard<std::mutex> lock(mMutex);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char date[32] = {};
    std::strftime(date, sizeof(date), "%Y%m%d-%H%M%S", &local);
    const std::string text = BuildDocumentLocked(options, date);

    const std::string target = path != nullptr ? path : "";
    if (target.empty())
        CLOG(kLogCategory, LogLevel::Notice, "Stats dump:\n", text);
    else
    {
        bool climbs = false;
        // Compares whole path components: "a/../b" is refused, while "a..b" is an ordinary name. A
        // refused path is logged like a failed open.
        for (const auto& part : std::filesystem::path(target))
            climbs = climbs || part == "..";
        std::unique_ptr<std::streambuf> file = climbs ? nullptr : platform::OpenRegularFileForWriting(target);
        if (file == nullptr)
            CLOG(kLogCategory, LogLevel::Error, "Failed to open file for write:", target);
        else
        {
            // The stream only borrows the buffer; file is declared earlier and so outlives it.
            std::ostream stream(file.get());
            stream << text;
            stream.flush();
        }
    }
    // Histories and data points are kept. A recording in progress also keeps its name and goes on
    // with empty buffers.
    if (options.mClearAfterDump)
    {
        mAudioRecording.clear();
        mRenderRecording.clear();
        mLastName.clear();
    }
}
} // namespace JuceVelmoraLib::Performance
