#pragma once

#include "basictools/CSingleton.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace LogLevel
{
enum : int
{
    Debug,
    Info,
    Notice,
    Warning,
    Error,
    Except,
    Assert
};
} // namespace LogLevel

// The part of text after the last character that is one of separators; the whole text when there is none.
std::string LogShortName(std::string_view text, std::string_view separators);
// Same, without a copy: the view points into text.
constexpr std::string_view LogShortNameView(std::string_view text, std::string_view separators)
{
    const size_t pos = text.find_last_of(separators);
    return pos == std::string_view::npos ? text : text.substr(pos + 1);
}

namespace logdetail
{
// An output stream over a fixed character array; it never allocates. Text beyond the capacity is dropped.
class FixedBufferStream : private std::streambuf, public std::ostream
{
public:
    FixedBufferStream(char* buffer, size_t capacity);
    std::string_view View() const;
    bool Truncated() const { return mTruncated; }

private:
    std::streambuf::int_type overflow(std::streambuf::int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    bool mTruncated = false;
};
} // namespace logdetail

// The process's logger: one line per message, to standard output, to a file standard output is redirected
// into, or nowhere, as "log.conf" says; every written line also reaches the output listener when one is set.
class CLog : public CSingleton<CLog>
{
public:
    static constexpr int kLevelCount = 7;
    static constexpr size_t kAudioLineCapacity = 512;
    static constexpr size_t kAudioCategoryCapacity = 48;
    static constexpr size_t kAudioRingSize = 256;

    // A listener that receives every written line (the trailing newline included).
    class Output
    {
    public:
        virtual void WriteLine(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    using CategoryTable = std::map<std::string, int, std::less<>>;

    // The configuration record built from "log.conf".
    struct LogConfig
    {
        CategoryTable categories;
        std::string OutputFile;
        int32_t LogRotate = 0;
        bool ExtendedFilename = true;
        bool LogInRelease = false;
        bool LogOutputColors = true;
        bool redirected = false;
        bool CsvFormat = false;
    };

    // Replaceable sources of the line fields, for tests (null restores the platform's).
    struct Hooks
    {
        int64_t (*wallTick)() = nullptr;      // 100 ns units since 1970
        int (*threadId)() = nullptr;          // operating-system thread id
        bool (*stdoutIsTerminal)() = nullptr; // whether colour sequences are understood
    };

    ~CLog() override;

    // Name of a level 0..6 ("debug" ... "assert"); "" outside the range.
    static const char* LevelName(int level);
    static int LevelFromName(const std::string& name);

    // The guarded call all code uses: formats nothing unless the category and level are enabled.
    template <typename... Args>
    void Log(std::string_view category, int level, const Args&... args)
    {
        if (!IsEnabled(category, level))
            return;
        if (IsCurrentThreadAudio())
        {
            char message[kAudioLineCapacity];
            logdetail::FixedBufferStream stream(message, sizeof(message));
            ((void)(stream << ... << args));
            PushAudioLine(category, level, stream.View());
            return;
        }
        std::ostringstream stream;
        ((void)(stream << ... << args));
        Write(category, level, stream);
    }

    bool IsEnabled(std::string_view category, int level);
    void SetCategoryLevel(const std::string& category, int level);

    std::string FormatLine(std::string_view category, int level, const std::ostringstream& message) const;
    std::string FormatCsvLine(std::string_view category, int level, const std::ostringstream& message) const;
    std::string FormatLine(std::string_view category, int level, std::string_view message) const;
    std::string FormatCsvLine(std::string_view category, int level, std::string_view message) const;

    void Write(std::string_view category, int level, const std::ostringstream& message);
    void Write(std::string_view category, int level, std::string_view message);

#ifndef BASICTOOLS_DSP_SUBSET
    // Reads "log.conf", sets up the console and opens the output file. The caller holds LoggerMutex().
    void InitLog(const std::string& confPath, const std::string& outputFile, bool reportMissing);
    static LogConfig ReadConfFile(const std::string& path);
    // Completes the name in place (Desktop folder, rotation number or time stamp) and opens the output
    // file, redirecting standard output into it. The caller holds LoggerMutex().
    void OpenOutputFile(std::string& name, bool extendedFilename, int rotateCount);
#endif

    // The mutex that guards the category table and the configuration.
    std::mutex& LoggerMutex()
    {
        return mLoggerMutex;
    }
    // The process-wide mutex held around every insertion into standard output made by the logger.
    static std::mutex& OutputMutex();
    // Writes one of the logger's own messages straight to standard output (under OutputMutex()).
    static void WriteToStdout(std::string_view text);

    // Sets or clears the listener. Replacing or clearing it waits until calls in flight have returned,
    // so the listener's WriteLine must not wait on anything the caller holds.
    void SetOutputListener(Output* listener);
    // Clears the listener only when it is the one given, then waits as SetOutputListener does; answers
    // whether it was cleared.
    bool ClearOutputListenerIf(Output* listener);
    Output* GetOutputListener() const
    {
        return mOutputListener.load(std::memory_order_acquire);
    }

    // Marks the calling thread as an audio thread: its lines are formatted into fixed buffers and queued,
    // then written by a non-audio thread. Call it once when the thread starts, before real-time work.
    static void SetCurrentThreadIsAudio(bool isAudio);
    static bool IsCurrentThreadAudio();

    // Marks the calling thread as an audio thread for its lifetime and restores the previous mark after:
    // for the render calls of a host thread that may do other work between blocks.
    class ScopedAudioThread
    {
    public:
        ScopedAudioThread() : mPrevious(IsCurrentThreadAudio()) { SetCurrentThreadIsAudio(true); }
        ~ScopedAudioThread() { SetCurrentThreadIsAudio(mPrevious); }
        ScopedAudioThread(const ScopedAudioThread&) = delete;
        ScopedAudioThread& operator=(const ScopedAudioThread&) = delete;

    private:
        bool mPrevious;
    };

    // Writes the queued lines of audio threads now (the logger's own thread does it every 10 ms).
    void DrainAudioLines();
    uint64_t DroppedAudioLines() const
    {
        return mDroppedAudioLines.load(std::memory_order_relaxed);
    }

    // Back to the state of a fresh logger: defaults, new start tick, output file closed and standard output
    // restored. The listener stays.
    void Reset();

    // A copy of the current configuration (under the logger mutex).
    LogConfig GetConfig();
    int64_t GetStartTick() const
    {
        return mStartTick.load(std::memory_order_relaxed);
    }
    // The full name of the open output file (empty when none is open).
    std::string GetOutputFileName();

    static void SetHooks(const Hooks& hooks);

private:
    friend class CSingleton<CLog>;
    CLog();

    struct AudioLine;
    struct AudioRing;
    struct Snapshot;

    int64_t NowTick() const;
    static int ThreadId();
    void FormatInto(std::ostream& os, bool csv, std::string_view category, int level, std::string_view message,
                    int64_t tick, int threadId) const;
    void EmitLine(int level, const std::string& line);
    void NotifyListener(const std::string& line);
    void PushAudioLine(std::string_view category, int level, std::string_view message);
    bool IsEnabledOnAudioThread(std::string_view category, int level);
    void PublishSnapshotLocked();
    void UpdateOutputStateLocked();
    void CloseOutputFileLocked();
#ifndef BASICTOOLS_DSP_SUBSET
    void CompleteAndOpenOutputFile(std::string& name, bool extendedFilename, int rotateCount);
#endif
    void StartDrainThread();
    void StopDrainThread();

    int32_t mConsole = 0;
    std::atomic<Output*> mOutputListener {nullptr};
    uint8_t mCategoryWidth = 11;
    LogConfig mConfig;
    std::unique_ptr<std::streambuf> mOutputFile;
    std::string mOutputFileName;
    std::streambuf* mSavedStdoutBuffer = nullptr;
    std::atomic<int64_t> mStartTick {0};
    std::mutex mLoggerMutex;

    // Output state read by writers without the logger mutex.
    std::atomic<bool> mOutputActive {false}; // LogInRelease or redirected
    std::atomic<bool> mConsoleOutput {false};
    std::atomic<bool> mFileOutput {false};
    std::atomic<bool> mColors {false};
    std::atomic<bool> mCsv {false};
    std::atomic<int> mListenerCalls {0};

    // Category levels for audio threads: an immutable table swapped under the logger mutex.
    std::atomic<Snapshot*> mSnapshot {nullptr};
    std::atomic<int> mSnapshotReaders {0};
    std::vector<Snapshot*> mRetiredSnapshots;

    std::unique_ptr<AudioRing> mAudioRing;
    std::atomic<uint64_t> mDroppedAudioLines {0};
    uint64_t mReportedDroppedLines = 0;
    std::mutex mDrainMutex;
    std::thread mDrainThread;
    std::atomic<bool> mDrainStop {false};
};

// Destroying the logger resets it in place: threads may still be inside Log.
template <>
void CSingleton<CLog>::Destroy();

// Logs message at level "error".
void LogError(std::string_view category, const std::string& message);

#define CLOG(category, level, ...) ::CLog::GetInstance()->Log((category), (level), __VA_ARGS__)

// Puts "File.cpp:LINE [Method] " in front of the message.
#define CLOG_AT(category, level, ...)                                                                         \
    ::CLog::GetInstance()->Log((category), (level), ::LogShortNameView(__FILE__, "/\\"), ':', __LINE__, " [", \
                               ::LogShortNameView(__func__, ":"), "] ", __VA_ARGS__)
