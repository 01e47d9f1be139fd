// The reader of "log.conf" and the opening of the output file (not part of the DSP library's build).
#include "basictools/CLog.h"

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/KnownFolders.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
// Measured after line ends are stripped: a line of 255 characters is parsed, one of 256 is skipped
// with a warning.
constexpr size_t kMaxConfLineLength = 255;

// Leading decimal digits with an optional sign (after optional blanks); 0 for a non-number; saturated.
int AsciiToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication by ten far from overflow. The
        // bound is one above INT_MAX so that "-2147483648" still comes out exactly; "99999999999"
        // stays at 2147483648 here and is returned as 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// A base-10 integer; 0 when the text is no number or out of range.
int ParseDebugAll(const std::string& text)
{
    // strtol sets errno only on failure, so a stale ERANGE from an earlier call would turn a valid
    // number into 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

// A run of blanks counts as one separator and blanks at either end yield no empty piece, so
// "\tLogRotate   5 " gives exactly two pieces. A value therefore cannot contain a blank.
std::vector<std::string> SplitAtBlanks(const std::string& line)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < line.size())
    {
        const size_t start = line.find_first_not_of("\t ", pos);
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of("\t ", start);
        if (end == std::string::npos)
            end = line.size();
        pieces.push_back(line.substr(start, end - start));
        pos = end;
    }
    return pieces;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Compares whole path components: "a/../b" matches, while "a..b" and "..." do not.
bool HasParentComponent(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// WriteToStdout works under OutputMutex(), which is not recursive, so ReadConfFile must not run
// while that mutex is held.
void Echo(const char* key, const std::string& value)
{
    CLog::WriteToStdout(std::string("## ") + key + " : " + value + "\n");
}
} // namespace

CLog::LogConfig CLog::ReadConfFile(const std::string& path)
{
    LogConfig config;
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return config;

    int debugAll = 0;
    std::string line;
    while (std::getline(file, line))
    {
        std::erase(line, '\n');
        // The file is read in binary mode, so lines ending in CR LF keep the CR; left in, it would
        // become part of a file name or level name.
        std::erase(line, '\r');
        if (line.find_first_not_of("\t ") == std::string::npos)
            continue;
        if (line.size() > kMaxConfLineLength)
        {
            WriteToStdout("## WARNING : this line is ignored as not well-formed " + line + "\n");
            continue;
        }
        if (StartsWith(line, "//") || line[0] == '#')
            continue;

        const std::vector<std::string> pieces = SplitAtBlanks(line);
        if (pieces.size() != 2)
        {
            // Lines starting with PERF_ are skipped silently whatever their number of pieces;
            // other lines without exactly two pieces are reported.
            if (!pieces.empty() && StartsWith(pieces[0], "PERF_"))
                continue;
            WriteToStdout("## WARNING : this line is ignored as not well-formed " + line + "\n");
            continue;
        }

        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        if (StartsWith(key, "PERF_"))
            continue;
        if (key == "OutputFile")
        {
            config.OutputFile = value;
            Echo("OutputFile", value);
        }
        else if (key == "ExtendedFilename")
        {
            // Rotation wins over the time stamp in either order: a non-zero LogRotate read earlier
            // blocks this assignment, and a positive one read later clears the flag.
            if (config.LogRotate == 0)
                config.ExtendedFilename = AsciiToInt(value) > 0;
            Echo("ExtendedFilename", value);
        }
        else if (key == "LogRotate")
        {
            config.LogRotate = AsciiToInt(value);
            if (config.LogRotate > 0)
                config.ExtendedFilename = false;
            Echo("LogRotate", value);
        }
        else if (key == "LogInRelease")
        {
            config.LogInRelease = AsciiToInt(value) > 0;
            Echo("LogInRelease", value);
        }
        else if (key == "LogOutputColors")
        {
            config.LogOutputColors = AsciiToInt(value) > 0;
            Echo("LogOutputColors", value);
        }
        else if (key == "DebugAllFlag")
        {
            debugAll = ParseDebugAll(value);
            Echo("DebugAllFlag", value);
        }
        else if (key == "CsvFormat")
        {
            config.CsvFormat = AsciiToInt(value) > 0;
            Echo("CsvFormat", value);
        }
        else
        {
            // A positive DebugAllFlag overrides the written level, but only for category lines
            // that come after it.
            const int level = debugAll > 0 ? LogLevel::Debug : LevelFromName(value);
            // emplace keeps the existing entry, so the first line for a category wins, whereas for
            // the named settings above the last line usually does.
            config.categories.emplace(key, level);
        }
    }
    return config;
}

void CLog::InitLog(const std::string& confPath, const std::string& outputFile, bool reportMissing)
{
    if (confPath.empty())
    {
        WriteToStdout("#### Log conf file empty.\n");
    }
    else
    {
        std::cout.setf(std::ios::left, std::ios::adjustfield);
        std::ifstream probe(confPath, std::ios::in | std::ios::binary);
        if (probe.is_open())
        {
            probe.close();
            // Parsed into a local first, so the echoed settings still go to the current output,
            // and mConfig is replaced only when the file could be opened.
            LogConfig config = ReadConfFile(confPath);
            {
                // Held just for the close: CompleteAndOpenOutputFile locks the same mutex again
                // further down.
                std::lock_guard<std::mutex> lock(OutputMutex());
                CloseOutputFileLocked();
            }
            config.redirected = false;
            mConfig = std::move(config);
            // Audio threads take their levels from the snapshot, not from mConfig, so it is
            // published after the new table is in place.
            PublishSnapshotLocked();
            if (mConfig.LogInRelease && mConsole == 0)
            {
                platform::DebuggerOutput("InitLog");
                // Standard output is the console here; there is nothing to attach or allocate.
                mConsole = 1;
            }
        }
        else if (reportMissing)
        {
            WriteToStdout("Conf file " + confPath + " not found.\n");
        }
    }

    // The override is stored in the configuration, so it also serves later calls until another
    // configuration file is read.
    if (!outputFile.empty())
        mConfig.OutputFile = outputFile;
    // A copy is completed, so that a later run without a new configuration starts from the configured name.
    std::string name = mConfig.OutputFile;
    OpenOutputFile(name, mConfig.ExtendedFilename, mConfig.LogRotate);
}

void CLog::OpenOutputFile(std::string& name, bool extendedFilename, int rotateCount)
{
    // The work is split in two so that the output state is refreshed on every outcome, including
    // the early returns for an empty or refused name.
    CompleteAndOpenOutputFile(name, extendedFilename, rotateCount);
    UpdateOutputStateLocked();
}

void CLog::CompleteAndOpenOutputFile(std::string& name, bool extendedFilename, int rotateCount)
{
    {
        // The old file is closed before the new name is examined, so a refusal leaves no output
        // file open.
        std::lock_guard<std::mutex> lock(OutputMutex());
        CloseOutputFileLocked();
    }
    if (!name.empty())
    {
        if (name.find_first_of("/\\") == std::string::npos)
            name = platform::DesktopFolder() + "/" + name;

        if (rotateCount > 0)
        {
            size_t insertAt = name.find_last_of('.');
            // A dot followed by a separator belongs to a folder: "logs.d/run" gets its number at
            // the end, "logs/run.log" before ".log".
            if (insertAt == std::string::npos || name.find_first_of("/\\", insertAt) != std::string::npos)
                insertAt = name.size();
            std::string counterName = name;
            counterName.insert(insertAt, "_N");
            int counter = 0;
            {
                // Only a regular file is read: a FIFO or a device in the counter's place never holds the start.
                std::string text;
                std::istringstream counterFile;
                if (platform::ReadRegularFile(counterName, 64, text, true))
                    counterFile.str(text);
                int last = 0;
                if (counterFile >> last)
                {
                    // Widened because the stored number may be INT_MAX. With a rotateCount of 3, a
                    // stored 1 gives 2 and a stored 2 gives 0; a negative remainder becomes 0, so
                    // the result stays within 0 to rotateCount - 1.
                    counter = static_cast<int>((static_cast<long long>(last) + 1) % rotateCount);
                    if (counter < 0)
                        counter = 0;
                }
            }
            if (!HasParentComponent(counterName))
            {
                // Saved before the log itself is opened, so the number advances even if that
                // fails. If the counter cannot be written, the start goes on without a message.
                if (auto counterFile = platform::OpenRegularFileForWriting(counterName))
                {
                    const std::string text = std::to_string(counter);
                    counterFile->sputn(text.data(), static_cast<std::streamsize>(text.size()));
                    counterFile->pubsync();
                }
            }
            std::string number = "_";
            number += std::to_string(counter);
            name.insert(insertAt, number);
        }
        else if (extendedFilename)
        {
            // The tick counts units of 100 ns, hence ten million per second.
            const int64_t seconds = GetStartTick() / 10000000;
            std::string s = platform::LocalTimeText(seconds);
            std::erase(s, '\n');
            for (char& c : s)
            {
                if (c == ' ')
                    c = '_';
                else if (c == ':')
                    c = '-';
            }
            // Moves the year to the front and drops the weekday. A text such as "Sat Jan 12
            // 13:04:05 2030" is now "Sat_Jan_12_13-04-05_2030" and adds "_2030_Jan_12_13-04-05"
            // after the whole name, extension included.
            const size_t lastUnderscore = s.find_last_of('_');
            if (s.size() >= 5 && lastUnderscore != std::string::npos)
            {
                const std::string year = s.substr(lastUnderscore + 1);
                const std::string head = s.substr(0, s.size() - 5);
                const size_t firstUnderscore = head.find('_');
                const std::string tail = firstUnderscore == std::string::npos ? std::string()
                                                                              : head.substr(firstUnderscore);
                name += "_" + year + tail;
            }
        }
    }

    // Only a regular file is written (never through a symbolic link), and never outside via "..".
    if (name.empty())
        return;
    if (HasParentComponent(name))
    {
        WriteToStdout("#### Output file " + name + " refused: the name holds \"..\".\n");
        return;
    }
    std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForWriting(name);
    if (file == nullptr)
    {
        WriteToStdout("#### Output file " + name + " refused: not a regular file, or not writable.\n");
        return;
    }

    // From here on std::cout is used directly, because WriteToStdout would lock this mutex a
    // second time.
    std::lock_guard<std::mutex> lock(OutputMutex());
    mConfig.redirected = true;
    mOutputFileName = name;
    mOutputFile = std::move(file);
    std::cout << "#### Redirect stdout to file " << name << "\n";
    // Flushed before the switch so that this notice reaches the previous destination; the second
    // one goes into the file.
    std::cout.flush();
    // The previous buffer is kept for restoring standard output later. mOutputFile owns the new
    // one and must outlive its use by std::cout.
    mSavedStdoutBuffer = std::cout.rdbuf(mOutputFile.get());
    mFileOutput.store(true);
    std::cout << "#### Stdout redirected to file " << name << "\n";
    std::cout.flush();
}
