#pragma once

// Read access to sound files through libsndfile, loaded at run time: one process-wide binding of the library's
// entry points, and a wrapper that holds one file open for reading with its stream information.
//
// The library comes from the plug-in's own "Shared/x64" folders, else from Debian's absolute path; the working
// folder and bare names are never tried. Paths are UTF-8. Only regular files are opened.

#include "basictools/DynamicLibrary.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace JuceVelmoraLib
{
class SndfileWrapper
{
public:
    template <class F>
    using Entry = std::function<std::remove_pointer_t<F>>;

    // The entry points, each empty when the library does not export it (calling an empty one throws
    // std::bad_function_call). Debian's library has no sf_wchar_open.
    struct Library
    {
        Entry<decltype(&::sf_open)> sf_open;
        Entry<SNDFILE* (*)(const wchar_t*, int, SF_INFO*)> sf_wchar_open;
        Entry<decltype(&::sf_close)> sf_close;
        Entry<decltype(&::sf_readf_float)> sf_readf_float;
        Entry<decltype(&::sf_seek)> sf_seek;
        Entry<decltype(&::sf_strerror)> sf_strerror;
        Entry<decltype(&::sf_write_sync)> sf_write_sync;
        Entry<decltype(&::sf_writef_float)> sf_writef_float;
        Entry<decltype(&::sf_get_chunk_iterator)> sf_get_chunk_iterator;
        Entry<decltype(&::sf_get_chunk_size)> sf_get_chunk_size;
        Entry<decltype(&::sf_get_chunk_data)> sf_get_chunk_data;
        Entry<decltype(&::sf_open_virtual)> sf_open_virtual;
        Entry<decltype(&::sf_command)> sf_command;
        Entry<decltype(&::sf_readf_short)> sf_readf_short;

        Velmora::DynamicLibrary mModule;
        // The file the binding was loaded from.
        std::string mPath;

        ~Library();
        void Clear();
    };

    // Debian's copy, used when no Shared folder holds one.
    static constexpr const char* kSystemLibraryPath = "/usr/lib/x86_64-linux-gnu/libsndfile.so.1";
    // At most this many samples (frames times channels) are read in one go: 1 GiB of floats.
    static constexpr std::uint64_t kMaxSamples = std::uint64_t {1} << 28;
    static constexpr std::int32_t kMaxSampleRate = 768000;

    SndfileWrapper() = default;
    ~SndfileWrapper();
    SndfileWrapper(const SndfileWrapper&) = delete;
    SndfileWrapper& operator=(const SndfileWrapper&) = delete;

    // The binding, built on the first call. A failed build throws std::runtime_error and the next call tries
    // again; once built it stays.
    static Library& GetLibrary();
    // Tests only, with no file open anywhere: unbuilds the binding and makes the next build load this path
    // alone (nothing: the usual lookup).
    static void ResetLibraryForTests(std::optional<std::string> path);

    // Opens the file for reading; true when it opened, and for an empty path, which opens nothing. A path that
    // is not a regular file (after links) is refused without reaching the library.
    bool open(const char* path);
    bool open(const std::string& path) { return open(path.c_str()); }
    bool open_impl(const Entry<decltype(&::sf_open)>& entry, const char* path);
    void close();
    // The library's text for the last failed open.
    static const char* strerror();
    // Up to frames interleaved frames into the buffer; the count read, 0 at the end.
    sf_count_t readf_float(float* buffer, sf_count_t frames);

    // The frames a read with this millisecond limit (0: none) asks for, or nothing when the file's rate is
    // outside 1..768000 Hz, its frame count is negative, or the request passes kMaxSamples.
    std::optional<std::uint64_t> FramesToRead(std::uint64_t limitMs) const;
    // Reads from the current position into one vector per channel (one or two channels); true when every
    // requested frame was read. A request refused by FramesToRead, or another channel count, answers false
    // and leaves both vectors alone.
    bool ReadFrames(std::vector<float>& left, std::vector<float>& right, std::uint64_t limitMs);

    bool IsOpen() const { return mHandle != nullptr; }
    SNDFILE* GetHandle() const { return mHandle; }
    const SF_INFO& GetInfo() const { return mInfo; }

private:
    SNDFILE* mHandle = nullptr;
    SF_INFO mInfo {};
};
} // namespace JuceVelmoraLib
