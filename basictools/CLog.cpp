/*
 * Takes log lines from many threads and writes them to std::cout, which may be redirected to a
 * file, and to one optional listener. An ordinary thread formats and emits its line at once. A
 * thread marked as audio stays off the mutexes here: it reads category levels from a snapshot and
 * puts finished lines, or categories it does not know, into a ring that a background thread
 * empties. Locks nest in one order: the drain mutex, then the logger mutex, then the output or the
 * wake mutex.
 */
#include "basictools/CLog.h"

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/ThreadInfo.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace
{
// Indexed by level number. IsEnabled lets a line pass when its level is at least the category's,
// so the order carries meaning.
const char* const kLevelNames[CLog::kLevelCount] = {"debug", "info", "notice", "warning", "error", "except", "assert"};

constexpr int kUnknownCategoryLevel = LogLevel::Warning;

// Whether the calling thread renders audio; touched when marked, so the access later never allocates.
thread_local bool tAudioThread = false;
// Depth of listener calls made by the calling thread (a listener may log or clear itself).
thread_local int tListenerDepth = 0;

std::atomic<int64_t (*)()> gWallTickHook {nullptr};
std::atomic<int (*)()> gThreadIdHook {nullptr};
std::atomic<bool (*)()> gTerminalHook {nullptr};
} // namespace

std::string LogShortName(std::string_view text, std::string_view separators)
{
    return std::string(LogShortNameView(text, separators));
}

void LogError(std::string_view category, const std::string& message)
{
    CLog::GetInstance()->Log(category, LogLevel::Error, message);
}

namespace logdetail
{
FixedBufferStream::FixedBufferStream(char* buffer, size_t capacity)
    : std::streambuf(), std::ostream(static_cast<std::streambuf*>(this))
{
    setp(buffer, buffer + capacity);
}

std::string_view FixedBufferStream::View() const
{
    return std::string_view(pbase(), static_cast<size_t>(pptr() - pbase()));
}

// Reached when a single character finds no room. Answering eof makes the stream refuse further
// output, while what is already in the buffer stays.
std::streambuf::int_type FixedBufferStream::overflow(std::streambuf::int_type ch)
{
    if (!std::streambuf::traits_type::eq_int_type(ch, std::streambuf::traits_type::eof()))
        mTruncated = true;
    return std::streambuf::traits_type::eof();
}

std::streamsize FixedBufferStream::xsputn(const char* s, std::streamsize n)
{
    const std::streamsize room = epptr() - pptr();
    const std::streamsize count = n < room ? n : room;
    if (count > 0)
    {
        std::memcpy(pptr(), s, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
    }
    if (count < n)
        mTruncated = true;
    // Report the whole text as taken: a cut line is still written.
    return n;
}
} // namespace logdetail

// One queued line of an audio thread (or a category it met that the table does not hold yet).
struct CLog::AudioLine
{
    // Says whose turn the cell is: equal to a push position it is free for it, one above it is
    // filled. In a ring of 8, cell 3 goes from 3 (free) to 4 (filled) to 11 (free for the next
    // lap).
    std::atomic<size_t> sequence {0};
    int level = 0;
    bool hasLine = false;
    uint8_t categoryLength = 0;
    uint16_t lineLength = 0;
    char category[kAudioCategoryCapacity];
    char line[kAudioLineCapacity];
};

// Bounded multi-producer queue with sequence numbers per cell; one consumer (under mDrainMutex).
struct CLog::AudioRing
{
    static_assert((kAudioRingSize & (kAudioRingSize - 1)) == 0, "ring size must be a power of two");
    static constexpr size_t kMask = kAudioRingSize - 1;

    AudioRing()
    {
        for (size_t i = 0; i < kAudioRingSize; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Claims a cell, or answers null when the ring is full, without waiting for the consumer. A
    // claimed cell must be handed to EndPush: the consumer reads in order and would stop at it for
    // good.
    AudioLine* BeginPush(size_t& pushPos)
    {
        size_t pos = enqueuePos.load(std::memory_order_relaxed);
        for (;;)
        {
            AudioLine& cell = cells[pos & kMask];
            const size_t seq = cell.sequence.load(std::memory_order_acquire);
            // Zero means free for this position, negative that the cell still holds an entry of
            // the previous lap, positive that another producer took the position first. The signed
            // difference survives the counters wrapping round.
            const intptr_t diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    pushPos = pos;
                    return &cell;
                }
            }
            else if (diff < 0)
                return nullptr; // full
            else
                pos = enqueuePos.load(std::memory_order_relaxed);
        }
    }

    // The release makes the cell's contents visible to the consumer, which reads the number with
    // acquire in Front.
    static void EndPush(AudioLine* cell, size_t pos) { cell->sequence.store(pos + 1, std::memory_order_release); }

    AudioLine* Front()
    {
        AudioLine& cell = cells[dequeuePos & kMask];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        // Null also when the next cell is claimed but not finished, even if later ones are ready;
        // this keeps the entries in order.
        return seq == dequeuePos + 1 ? &cell : nullptr;
    }

    void Pop()
    {
        // Hands the cell back to the producers, so its contents must be copied before this. Only
        // the consumer moves dequeuePos, which is why it need not be atomic.
        cells[dequeuePos & kMask].sequence.store(dequeuePos + kAudioRingSize, std::memory_order_release);
        ++dequeuePos;
    }

    AudioLine cells[kAudioRingSize];
    std::atomic<size_t> enqueuePos {0};
    size_t dequeuePos = 0;
};

struct CLog::Snapshot
{
    CategoryTable table;
};

std::mutex& CLog::OutputMutex()
{
    static std::mutex mutex;
    return mutex;
}

void CLog::WriteToStdout(std::string_view text)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::cout << text;
    std::cout.flush();
}

void CLog::SetHooks(const Hooks& hooks)
{
    gWallTickHook.store(hooks.wallTick);
    gThreadIdHook.store(hooks.threadId);
    gTerminalHook.store(hooks.stdoutIsTerminal);
}

CLog::CLog() : mAudioRing(std::make_unique<AudioRing>())
{
    std::cout.clear();
    mStartTick.store(NowTick(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mLoggerMutex);
    PublishSnapshotLocked();
}

CLog::~CLog()
{
    StopDrainThread();
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        CloseOutputFileLocked();
    }
    mConsole = 0;
    delete mSnapshot.exchange(nullptr);
    for (Snapshot* s : mRetiredSnapshots)
        delete s;
}

template <>
void CSingleton<CLog>::Destroy()
{
    // Threads may still be inside Log with the pointer in hand: the logger is reset, never freed.
    if (Exists())
        GetInstance()->Reset();
}

void CLog::Reset()
{
    // Both steps come before the locks: draining takes the logger mutex itself, so joining or
    // draining under it would deadlock. Lines still queued reach the present output before it is
    // closed below.
    StopDrainThread();
    DrainAudioLines();
    std::lock_guard<std::mutex> lock(mLoggerMutex);
    mOutputActive.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> outputLock(OutputMutex());
        CloseOutputFileLocked();
        mConsoleOutput.store(false);
        mFileOutput.store(false);
        mColors.store(false);
        mCsv.store(false);
    }
    mConfig = LogConfig {};
    mConsole = 0;
    mStartTick.store(NowTick(), std::memory_order_relaxed);
    PublishSnapshotLocked();
}

const char* CLog::LevelName(int level)
{
    return level >= 0 && level < kLevelCount ? kLevelNames[level] : "";
}

int CLog::LevelFromName(const std::string& name)
{
    for (int i = 0; i < kLevelCount; ++i)
        if (name == kLevelNames[i])
            return i;
    WriteToStdout("Log level " + name + " not existing." + "\n");
    return LogLevel::Error;
}

int64_t CLog::NowTick() const
{
    // A hook, when set, takes the place of the platform clock; null falls back to it.
    if (auto hook = gWallTickHook.load(std::memory_order_relaxed))
        return hook();
    return platform::WallTick100ns();
}

int CLog::ThreadId()
{
    if (auto hook = gThreadIdHook.load(std::memory_order_relaxed))
        return hook();
    return platform::CurrentThreadId();
}

void CLog::SetCurrentThreadIsAudio(bool isAudio)
{
    tAudioThread = isAudio;
    (void)platform::CurrentThreadId(); // caches the id now, off the real-time path
}

bool CLog::IsCurrentThreadAudio()
{
    return tAudioThread;
}

std::string CLog::GetOutputFileName()
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    return mOutputFileName;
}

CLog::LogConfig CLog::GetConfig()
{
    std::lock_guard<std::mutex> lock(mLoggerMutex);
    return mConfig;
}

// ---- deciding ----

bool CLog::IsEnabled(std::string_view category, int level)
{
    // While nothing would be written the answer needs no lock and leaves no table entry.
    if (!mOutputActive.load(std::memory_order_acquire))
        return false;
    if (tAudioThread)
        return IsEnabledOnAudioThread(category, level);
    std::lock_guard<std::mutex> lock(mLoggerMutex);
    const auto it = mConfig.categories.find(category);
    if (it != mConfig.categories.end())
        return level >= it->second;
    // A first meeting enters the category at warning level, so later snapshots hold it too; an
    // info line is refused, an error passes.
    mConfig.categories.emplace(std::string(category), kUnknownCategoryLevel);
    PublishSnapshotLocked();
    return level >= kUnknownCategoryLevel;
}

bool CLog::IsEnabledOnAudioThread(std::string_view category, int level)
{
    int categoryLevel = kUnknownCategoryLevel;
    bool known = false;
    // Counting in before loading the pointer pairs with PublishSnapshotLocked, which swaps the
    // pointer before reading the count. In the single order of these operations either the
    // publisher sees this reader and keeps the old table, or the reader gets the fresh one.
    mSnapshotReaders.fetch_add(1, std::memory_order_seq_cst);
    if (const Snapshot* snapshot = mSnapshot.load(std::memory_order_seq_cst))
    {
        const auto it = snapshot->table.find(category);
        if (it != snapshot->table.end())
        {
            categoryLevel = it->second;
            known = true;
        }
    }
    // The level has been copied out, so nothing points into the snapshot once it may be freed.
    mSnapshotReaders.fetch_sub(1, std::memory_order_seq_cst);
    // Repeats on each call until the table has the category; the drain ignores duplicates. A name
    // too long for the cell is judged at warning level but not queued.
    if (!known && category.size() <= kAudioCategoryCapacity)
    {
        // The table learns the category later, on the draining thread.
        size_t pos = 0;
        if (AudioLine* cell = mAudioRing->BeginPush(pos))
        {
            cell->hasLine = false;
            cell->level = level;
            cell->categoryLength = static_cast<uint8_t>(category.size());
            std::memcpy(cell->category, category.data(), category.size());
            cell->lineLength = 0;
            AudioRing::EndPush(cell, pos);
        }
        else
            mDroppedAudioLines.fetch_add(1, std::memory_order_relaxed);
    }
    return level >= categoryLevel;
}

// Called under the logger mutex whenever the category table changes.
void CLog::PublishSnapshotLocked()
{
    Snapshot* fresh = new Snapshot {mConfig.categories};
    Snapshot* old = mSnapshot.exchange(fresh, std::memory_order_seq_cst);
    // Kept until a publication finds no reader inside, as an audio thread may still be searching
    // it.
    if (old != nullptr)
        mRetiredSnapshots.push_back(old);
    // A reader that starts after this point sees the fresh table, so with none inside the old ones can go.
    if (mSnapshotReaders.load(std::memory_order_seq_cst) == 0)
    {
        for (Snapshot* s : mRetiredSnapshots)
            delete s;
        mRetiredSnapshots.clear();
    }
}

void CLog::SetCategoryLevel(const std::string& category, int level)
{
    std::lock_guard<std::mutex> lock(mLoggerMutex);
    // Writing under the logger mutex fixes the order logger before output; taking them the other
    // way round elsewhere could deadlock.
    WriteToStdout("[LOG] Setting category " + category + " to level " + LevelName(level) + "\n");
    mConfig.categories[category] = level;
    PublishSnapshotLocked();
}

// ---- formatting ----

void CLog::FormatInto(std::ostream& os, bool csv, std::string_view category, int level, std::string_view message,
                      int64_t tick, int threadId) const
{
    // Ticks are 100 ns, so 10000 make a millisecond: 25000000 ticks are 2500 ms.
    const int64_t elapsedMs = (tick - mStartTick.load(std::memory_order_relaxed)) / 10000;
    const char* levelName = LevelName(level);
    if (csv)
    {
        os << elapsedMs << ',' << threadId << ',' << category << ',' << levelName << ",\"";
        size_t start = 0;
        for (size_t i = 0; i < message.size(); ++i)
        {
            if (message[i] == '"')
            {
                // Writes up to and including the quote, then a second one, which is how CSV
                // escapes it: say "hi" becomes "say ""hi""". The other fields are written as they
                // are.
                os << message.substr(start, i + 1 - start) << '"';
                start = i + 1;
            }
        }
        os << message.substr(start) << "\"\n";
        return;
    }
    // Widths are minimums: a long category is not cut but pushes the columns after it to the
    // right.
    os.setf(std::ios::left, std::ios::adjustfield);
    os << "| " << std::setw(9) << static_cast<int32_t>(elapsedMs) << " | T" << std::setw(5)
       << static_cast<int32_t>(threadId) << " | " << std::setw(mCategoryWidth) << category << " | " << std::setw(7)
       << levelName << " | " << message << '\n';
}

std::string CLog::FormatLine(std::string_view category, int level, std::string_view message) const
{
    std::ostringstream os;
    FormatInto(os, false, category, level, message, NowTick(), ThreadId());
    return os.str();
}

std::string CLog::FormatCsvLine(std::string_view category, int level, std::string_view message) const
{
    std::ostringstream os;
    FormatInto(os, true, category, level, message, NowTick(), ThreadId());
    return os.str();
}

std::string CLog::FormatLine(std::string_view category, int level, const std::ostringstream& message) const
{
    return FormatLine(category, level, message.view());
}

std::string CLog::FormatCsvLine(std::string_view category, int level, const std::ostringstream& message) const
{
    return FormatCsvLine(category, level, message.view());
}

// ---- writing ----

void CLog::Write(std::string_view category, int level, const std::ostringstream& message)
{
    Write(category, level, message.view());
}

void CLog::Write(std::string_view category, int level, std::string_view message)
{
    if (tAudioThread)
    {
        PushAudioLine(category, level, message);
        return;
    }
    const std::string line = mCsv.load(std::memory_order_relaxed) ? FormatCsvLine(category, level, message)
                                                                  : FormatLine(category, level, message);
    EmitLine(level, line);
}

void CLog::EmitLine(int level, const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        // When redirected, std::cout writes to the file's buffer, so the same stream serves;
        // colours are left out there.
        if (mFileOutput.load(std::memory_order_relaxed))
        {
            std::cout << line;
            std::cout.flush();
        }
        else if (mConsoleOutput.load(std::memory_order_relaxed))
        {
            const bool colors = mColors.load(std::memory_order_relaxed);
            if (colors && level == LogLevel::Warning)
                std::cout << "\033[1;33m";
            else if (colors && level == LogLevel::Error)
                std::cout << "\033[1;31m";
            std::cout << line;
            if (colors)
                std::cout << "\033[0m";
            std::cout.flush();
        }
    }
    // Called after the output mutex is released, so a listener that logs does not deadlock on it.
    // Several threads can therefore be inside the listener at once.
    NotifyListener(line);
}

void CLog::NotifyListener(const std::string& line)
{
    // Counted before the pointer is read: clearing the pointer and then waiting for the count covers every call.
    mListenerCalls.fetch_add(1, std::memory_order_seq_cst);
    ++tListenerDepth;
    if (Output* listener = mOutputListener.load(std::memory_order_seq_cst))
        listener->WriteLine(line);
    --tListenerDepth;
    mListenerCalls.fetch_sub(1, std::memory_order_seq_cst);
}

void CLog::SetOutputListener(Output* listener)
{
    // The pointer is swapped first and only then are running calls waited for: once the wait ends,
    // no other thread is still inside the previous listener, so its owner may destroy it.
    Output* previous = mOutputListener.exchange(listener, std::memory_order_seq_cst);
    if (previous == nullptr || previous == listener)
        return;
    // Calls of this thread that are under way (a listener clearing itself) are not waited for.
    while (mListenerCalls.load(std::memory_order_seq_cst) > tListenerDepth)
        std::this_thread::yield();
}

bool CLog::ClearOutputListenerIf(Output* listener)
{
    Output* expected = listener;
    // Clears only while the caller's listener is still the current one, so a late call does not
    // remove its successor.
    if (listener == nullptr || !mOutputListener.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst))
        return false;
    while (mListenerCalls.load(std::memory_order_seq_cst) > tListenerDepth)
        std::this_thread::yield();
    return true;
}

// ---- audio threads ----

void CLog::PushAudioLine(std::string_view category, int level, std::string_view message)
{
    // Taken now, so the line shows when it was logged and not when it was drained.
    const int64_t tick = NowTick();
    const int threadId = ThreadId();
    size_t pos = 0;
    AudioLine* cell = mAudioRing->BeginPush(pos);
    if (cell == nullptr)
    {
        mDroppedAudioLines.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    cell->hasLine = true;
    cell->level = level;
    cell->categoryLength = 0;
    logdetail::FixedBufferStream stream(cell->line, kAudioLineCapacity);
    FormatInto(stream, mCsv.load(std::memory_order_relaxed), category, level, message, tick, threadId);
    size_t length = stream.View().size();
    // A cut line still has to end its row, so its last character gives way to the newline.
    if (stream.Truncated() && length > 0)
        cell->line[length - 1] = '\n';
    cell->lineLength = static_cast<uint16_t>(length);
    AudioRing::EndPush(cell, pos);
}

void CLog::DrainAudioLines()
{
    std::lock_guard<std::mutex> drainLock(mDrainMutex);
    for (;;)
    {
        AudioLine* cell = mAudioRing->Front();
        if (cell == nullptr)
            break;
        const bool hasLine = cell->hasLine;
        const int level = cell->level;
        std::string category(cell->category, cell->categoryLength);
        std::string line(cell->line, cell->lineLength);
        // The cell is free again before the slow write starts, since everything needed has been
        // copied.
        mAudioRing->Pop();
        if (!hasLine)
        {
            std::lock_guard<std::mutex> lock(mLoggerMutex);
            // Nothing is published when the category was already there, for instance because it
            // was queued twice.
            if (mConfig.categories.emplace(std::move(category), kUnknownCategoryLevel).second)
                PublishSnapshotLocked();
            continue;
        }
        EmitLine(level, line);
    }
    const uint64_t dropped = mDroppedAudioLines.load(std::memory_order_relaxed);
    if (dropped != mReportedDroppedLines)
    {
        // The counter only grows, so the difference is what is new: 12 dropped with 5 reported
        // gives 7. These count as reported even when no output is active.
        const uint64_t count = dropped - mReportedDroppedLines;
        mReportedDroppedLines = dropped;
        if (mOutputActive.load(std::memory_order_acquire))
            EmitLine(LogLevel::Warning, "#### " + std::to_string(count) + " log lines of audio threads dropped\n");
    }
}

namespace
{
std::mutex gDrainWakeMutex;
std::condition_variable gDrainWake;
} // namespace

void CLog::StartDrainThread()
{
    std::lock_guard<std::mutex> lock(gDrainWakeMutex);
    if (mDrainThread.joinable())
        return;
    mDrainStop.store(false);
    mDrainThread = std::thread([this] {
        platform::SetNativeThreadName("CLog drain");
        std::unique_lock<std::mutex> wakeLock(gDrainWakeMutex);
        while (!mDrainStop.load())
        {
            // Released while draining: UpdateOutputStateLocked takes this mutex while holding the
            // logger mutex, which draining may need, so keeping it would risk a deadlock.
            wakeLock.unlock();
            DrainAudioLines();
            wakeLock.lock();
            // Producers do not notify, so a queued line can wait about 10 ms; a stop ends the wait
            // early.
            gDrainWake.wait_for(wakeLock, std::chrono::milliseconds(10), [this] { return mDrainStop.load(); });
        }
    });
}

void CLog::StopDrainThread()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(gDrainWakeMutex);
        if (!mDrainThread.joinable())
            return;
        mDrainStop.store(true);
        // Moved out so that the join runs without the mutex, which the thread needs to leave its
        // loop. A second call finds nothing to join.
        thread = std::move(mDrainThread);
    }
    gDrainWake.notify_all();
    thread.join();
}

// ---- output file ----

// Called under the output mutex.
void CLog::CloseOutputFileLocked()
{
    if (mOutputFile == nullptr)
        return;
    // The saved buffer goes back before the file's buffer is destroyed, or std::cout would write
    // to freed memory. The test leaves alone a different buffer installed in the meantime.
    if (std::cout.rdbuf() == mOutputFile.get())
        std::cout.rdbuf(mSavedStdoutBuffer);
    mOutputFile->pubsync();
    mOutputFile.reset();
    mSavedStdoutBuffer = nullptr;
    mOutputFileName.clear();
    mConfig.redirected = false;
    mFileOutput.store(false);
}

// Called under the logger mutex after the configuration or the output file changed.
void CLog::UpdateOutputStateLocked()
{
    bool terminal = false;
    if (mConfig.LogInRelease)
    {
        auto hook = gTerminalHook.load();
        terminal = hook != nullptr ? hook() : platform::StdoutIsTerminal();
    }
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        // Changed together under the output mutex, so EmitLine sees either the old output settings
        // or the new ones, not a mix.
        mFileOutput.store(mConfig.redirected);
        mConsoleOutput.store(mConfig.LogInRelease);
        mColors.store(mConfig.LogOutputColors && terminal);
        mCsv.store(mConfig.CsvFormat);
    }
    const bool active = mConfig.LogInRelease || mConfig.redirected;
    // Stored last, with release: a thread that then sees the logger as active also sees the
    // settings above.
    mOutputActive.store(active, std::memory_order_release);
    if (active)
        StartDrainThread();
}
