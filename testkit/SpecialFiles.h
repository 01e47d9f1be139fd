#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testkit
{
// What stands where a file is read or written.
enum class SpecialKind
{
    Fifo,
    Device,
    Folder,
};

inline const char* NameOf(SpecialKind kind)
{
    return kind == SpecialKind::Fifo ? "a FIFO" : kind == SpecialKind::Device ? "a device" : "a folder";
}

// For parameterised tests: "Fifo", "Device", "Folder".
inline std::string TestNameOf(const testing::TestParamInfo<SpecialKind>& info)
{
    return info.param == SpecialKind::Fifo ? "Fifo" : info.param == SpecialKind::Device ? "Device" : "Folder";
}

// Puts a FIFO, a link to /dev/zero or a folder with a file inside at path (its parent made), replacing what was there.
inline void MakeInPlace(const std::filesystem::path& path, SpecialKind kind)
{
    std::filesystem::create_directories(path.parent_path());
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (kind == SpecialKind::Fifo)
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    else if (kind == SpecialKind::Device)
        std::filesystem::create_symlink("/dev/zero", path);
    else
    {
        std::filesystem::create_directories(path);
        ::close(::open((path / "inner").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
}

// Whether path is still the kind put there.
inline bool StillInPlace(const std::filesystem::path& path, SpecialKind kind)
{
    std::error_code error;
    if (kind == SpecialKind::Fifo)
        return std::filesystem::is_fifo(std::filesystem::symlink_status(path, error));
    if (kind == SpecialKind::Device)
        return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)) &&
               std::filesystem::read_symlink(path, error) == "/dev/zero";
    return std::filesystem::is_regular_file(path / "inner", error);
}

// Runs call on a thread of its own; one still waiting after ten seconds fails the test and is let go: a reader and
// a writer open each FIFO of fifos and close it again, until the call returns.
template <class Result>
Result WithoutWaiting(const std::vector<std::filesystem::path>& fifos, const std::function<Result()>& call,
                      const std::string& what = "the call")
{
    auto task = std::async(std::launch::async, call);
    if (task.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        ADD_FAILURE() << what << " waited on a special file";
        while (task.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            for (const auto& fifo : fifos)
            {
                const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
                if (reader >= 0)
                    ::close(reader);
            }
    }
    return task.get();
}

template <class Result>
Result WithoutWaiting(const std::filesystem::path& fifo, const std::function<Result()>& call,
                      const std::string& what = "the call")
{
    return WithoutWaiting<Result>(std::vector<std::filesystem::path> {fifo}, call, what);
}
} // namespace testkit
