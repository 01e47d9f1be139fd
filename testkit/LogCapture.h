#pragma once

#include "basictools/CLog.h"
#include "testkit/TempDir.h"

#include <mutex>
#include <string>
#include <vector>

namespace testkit
{
// One logged line split into its level name and message.
struct LoggedLine
{
    std::string category;
    std::string level;
    std::string message;
};

// Turns the logger on for the given category lines (writing into a temporary file) and collects every
// line through the listener; the logger is reset on destruction.
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(const std::string& categories = "description debug\n")
    {
        const std::string out = (mDir.Path() / "out.log").string();
        const std::string conf =
            mDir.Write("log.conf", categories + "OutputFile " + out + "\nExtendedFilename 0\n").string();
        CLog* log = CLog::GetInstance();
        {
            std::lock_guard<std::mutex> lock(log->LoggerMutex());
            log->InitLog(conf, "", true);
        }
        log->SetOutputListener(this);
    }

    ~LogCapture() override
    {
        CLog::GetInstance()->SetOutputListener(nullptr);
        CLog::Destroy();
    }

    void WriteLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(Split(line));
    }

    std::vector<LoggedLine> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    // The lines whose message starts with the prefix.
    std::vector<LoggedLine> Starting(const std::string& prefix)
    {
        std::vector<LoggedLine> found;
        for (const auto& line : Lines())
            if (line.message.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    // The lines whose message holds the text (located lines carry a prefix).
    std::vector<LoggedLine> Containing(const std::string& text)
    {
        std::vector<LoggedLine> found;
        for (const auto& line : Lines())
            if (line.message.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    // Whether a line's message holds the text.
    bool Contains(const std::string& text)
    {
        for (const auto& line : Lines())
            if (line.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    static std::string Trim(const std::string& text)
    {
        const size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    }

    // "| time | Ttid | category | level | message\n"
    static LoggedLine Split(std::string line)
    {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::vector<size_t> bars;
        for (size_t pos = line.find(" | "); pos != std::string::npos && bars.size() < 4;
             pos = line.find(" | ", pos + 3))
            bars.push_back(pos);
        LoggedLine result;
        if (bars.size() < 4)
        {
            result.message = line;
            return result;
        }
        result.category = Trim(line.substr(bars[1] + 3, bars[2] - bars[1] - 3));
        result.level = Trim(line.substr(bars[2] + 3, bars[3] - bars[2] - 3));
        result.message = line.substr(bars[3] + 3);
        return result;
    }

    testkit::TempDir mDir;
    std::mutex mMutex;
    std::vector<LoggedLine> mLines;
};
} // namespace testkit
