/*
 * Makes log output repeatable for tests by capturing standard output in memory, collecting
 * listener lines and replacing the clock, thread id and terminal check with fakes. LogFixture ties
 * these together: SetUp installs the hooks and then resets the logger, a test calls Init and logs,
 * and TearDown detaches the listener, resets again and restores the default hooks.
 */
#pragma once

#include "basictools/CLog.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace logtest
{
// Standard output captured into memory while alive.
class CoutCapture
{
public:
    // Relies on mBuffer being declared before mPrevious, so that the buffer exists when it is
    // swapped in.
    CoutCapture() : mPrevious(std::cout.rdbuf(mBuffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(mPrevious); }
    std::string Text()
    {
        // Other threads may be logging to the console meanwhile, so reading takes the logger's
        // output mutex.
        std::lock_guard<std::mutex> lock(CLog::OutputMutex());
        return mBuffer.str();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(CLog::OutputMutex());
        mBuffer.str("");
    }

private:
    std::ostringstream mBuffer;
    std::streambuf* mPrevious;
};

// A listener that keeps every line.
class LineCollector : public CLog::Output
{
public:
    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

inline std::atomic<int64_t> gFakeTick {0};
inline std::atomic<bool> gFakeTerminal {true};
inline int64_t FakeTick()
{
    return gFakeTick.load();
}
inline int FakeThreadId()
{
    return 42;
}
inline bool FakeTerminal()
{
    return gFakeTerminal.load();
}

// A fresh logger with a fake clock, thread id and terminal; standard output captured.
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeTick = 1'000'000'000;
        gFakeTerminal = true;
        // Must come before Destroy, which takes the new start time from the hooks.
        CLog::SetHooks({&FakeTick, &FakeThreadId, &FakeTerminal});
        CLog::Destroy(); // resets: start tick from the fake clock
    }

    void TearDown() override
    {
        Log()->SetOutputListener(nullptr);
        CLog::Destroy();
        CLog::SetHooks({});
    }

    static CLog* Log() { return CLog::GetInstance(); }

    std::string Conf(const std::string& text, const std::string& name = "log.conf")
    {
        return mDir.Write(name, text).string();
    }

    void Init(const std::string& confText, const std::string& outputFile = "")
    {
        const std::string path = Conf(confText);
        // InitLog is called with the logger's mutex held.
        std::lock_guard<std::mutex> lock(Log()->LoggerMutex());
        Log()->InitLog(path, outputFile, true);
    }

    // Advances the fake clock by milliseconds.
    static void AdvanceMs(int64_t ms) { gFakeTick += ms * 10000; }

    // As a member it captures from before SetUp until after TearDown, including what Destroy
    // prints.
    CoutCapture mCout;
    testkit::TempDir mDir;
};
} // namespace logtest
