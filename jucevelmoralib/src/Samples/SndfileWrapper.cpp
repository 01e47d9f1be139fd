/*
 * Opens sound files and decodes them into float channels through libsndfile functions looked up at
 * run time. Calls into the library go through GetLibrary, which builds the one shared binding on
 * first use under a mutex and hands out a reference that stays in use after the lock is gone.
 * Opening a file fills mInfo; ReadFrames then sizes its request with FramesToRead and pulls the
 * frames through readf_float. The handle belongs to the wrapper and is closed by the next open, by
 * close or by the destructor.
 */
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kCategory = "audio_engine";

// mMutex guards the build and the reset, not the calls made later through mLibrary.
struct Binding
{
    std::mutex mMutex;
    bool mBuilt = false;
    std::optional<std::string> mPathOverride;
    SndfileWrapper::Library mLibrary;
};

// The static is constructed on first use, and the language makes that step thread-safe.
Binding& TheBinding()
{
    static Binding binding;
    return binding;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec) && !ec;
}

// The Shared folders' copy; else Debian's, by its absolute path; else the lookup's own error.
std::string FindLibraryFile()
{
    try
    {
        return Velmora::Resources::GetInstance()->GetDynamicLibraryPath("libsndfile-2");
    }
    catch (const std::runtime_error&)
    {
        if (IsRegularFile(SndfileWrapper::kSystemLibraryPath))
            return SndfileWrapper::kSystemLibraryPath;
        throw;
    }
}

// Signature is deduced from the slot, so the pointer is cast to exactly the type that the
// std::function declares.
template <class Signature>
void Resolve(const Velmora::DynamicLibrary& module, const char* name, std::function<Signature>& slot)
{
    if (void* symbol = module.FindSymbol(name))
        slot = reinterpret_cast<Signature*>(symbol);
    else
        slot = nullptr;
}

// Tests by division before multiplying, since unsigned overflow wraps silently. Zero is tested
// first because it would be the divisor.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}
} // namespace

SndfileWrapper::Library::~Library()
{
    // The entries are addresses inside the module, so none may be called after Free; Clear empties
    // them right away.
    mModule.Free();
    Clear();
}

void SndfileWrapper::Library::Clear()
{
    sf_open = nullptr;
    sf_wchar_open = nullptr;
    sf_close = nullptr;
    sf_readf_float = nullptr;
    sf_seek = nullptr;
    sf_strerror = nullptr;
    sf_write_sync = nullptr;
    sf_writef_float = nullptr;
    sf_get_chunk_iterator = nullptr;
    sf_get_chunk_size = nullptr;
    sf_get_chunk_data = nullptr;
    sf_open_virtual = nullptr;
    sf_command = nullptr;
    sf_readf_short = nullptr;
    mPath.clear();
}

SndfileWrapper::Library& SndfileWrapper::GetLibrary()
{
    Binding& binding = TheBinding();
    // Held through the whole build, so two threads that need the library at the same moment load
    // it once and the second waits.
    std::lock_guard<std::mutex> lock(binding.mMutex);
    if (binding.mBuilt)
        return binding.mLibrary;

    // An override replaces the search outright; if it fails to load, the usual places are not
    // tried.
    const std::string path = binding.mPathOverride ? *binding.mPathOverride : FindLibraryFile();
    Library& library = binding.mLibrary;
    if (!library.mModule.LoadLib(path.c_str()))
        throw std::runtime_error("ERROR : unable to load libsndfile at " + path + ": " +
                                 library.mModule.GetLastError());

    const Velmora::DynamicLibrary& module = library.mModule;
    Resolve(module, "sf_open", library.sf_open);
    Resolve(module, "sf_wchar_open", library.sf_wchar_open);
    Resolve(module, "sf_close", library.sf_close);
    Resolve(module, "sf_readf_float", library.sf_readf_float);
    Resolve(module, "sf_seek", library.sf_seek);
    Resolve(module, "sf_strerror", library.sf_strerror);
    Resolve(module, "sf_write_sync", library.sf_write_sync);
    Resolve(module, "sf_writef_float", library.sf_writef_float);
    Resolve(module, "sf_get_chunk_iterator", library.sf_get_chunk_iterator);
    Resolve(module, "sf_get_chunk_size", library.sf_get_chunk_size);
    Resolve(module, "sf_get_chunk_data", library.sf_get_chunk_data);
    Resolve(module, "sf_open_virtual", library.sf_open_virtual);
    Resolve(module, "sf_command", library.sf_command);
    Resolve(module, "sf_readf_short", library.sf_readf_short);
    library.mPath = path;
    // Set last, so an exception from the search or the load leaves the binding unbuilt and the
    // next call starts over.
    binding.mBuilt = true;
    return library;
}

// Loads nothing itself; the next GetLibrary does. A handle opened earlier would then be passed to
// functions of a newly loaded module, which is why no file may be open.
void SndfileWrapper::ResetLibraryForTests(std::optional<std::string> path)
{
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> lock(binding.mMutex);
    binding.mLibrary.mModule.Free();
    binding.mLibrary.Clear();
    binding.mBuilt = false;
    binding.mPathOverride = std::move(path);
}

SndfileWrapper::~SndfileWrapper()
{
    close();
}

bool SndfileWrapper::open(const char* path)
{
    // The argument is evaluated first, so a library that cannot be loaded throws before open_impl
    // closes the current file.
    return open_impl(GetLibrary().sf_open, path);
}

bool SndfileWrapper::open_impl(const Entry<decltype(&::sf_open)>& entry, const char* path)
{
    // The old file goes first, so after a failed open the wrapper holds no file rather than the
    // previous one.
    close();
    // Must come before IsRegularFile, because building a std::string from null is undefined.
    if (path == nullptr || path[0] == '\0')
        return true;
    // libsndfile expects a zero format field when opening for reading, so values from an earlier
    // file must not remain.
    mInfo = SF_INFO {};
    // A FIFO or device would block the library's read, and a folder is no sound file.
    if (!IsRegularFile(path))
    {
        CLOG(kCategory, LogLevel::Error, LogShortNameView(__FILE__, "/\\"), ":", __LINE__, " [open_impl] ",
             "libsndfile error: not a regular file: ", path);
        return false;
    }
    mHandle = entry(path, SFM_READ, &mInfo);
    if (mHandle == nullptr)
    {
        CLOG(kCategory, LogLevel::Error, LogShortNameView(__FILE__, "/\\"), ":", __LINE__, " [open_impl] ",
             "libsndfile error: ", strerror());
        return false;
    }
    CLOG(kCategory, LogLevel::Notice, "libsndfile: Opened sample file ", path);
    return true;
}

void SndfileWrapper::close()
{
    if (mHandle == nullptr)
        return;
    SNDFILE* handle = mHandle;
    // Cleared before the library call, so a second close, such as the destructor's, returns early
    // whatever the first one answered.
    mHandle = nullptr;
    if (GetLibrary().sf_close(handle) != 0)
        CLOG(kCategory, LogLevel::Error, "libsndfile: error while closing sample file");
}

const char* SndfileWrapper::strerror()
{
    // Null is passed because a failed open leaves no handle to ask about.
    return GetLibrary().sf_strerror(nullptr);
}

sf_count_t SndfileWrapper::readf_float(float* buffer, sf_count_t frames)
{
    return GetLibrary().sf_readf_float(mHandle, buffer, frames);
}

std::optional<std::uint64_t> SndfileWrapper::FramesToRead(std::uint64_t limitMs) const
{
    // Checked before any arithmetic: a negative frame count would become a huge unsigned one in
    // the cast below.
    if (mInfo.samplerate < 1 || mInfo.samplerate > kMaxSampleRate || mInfo.frames < 0)
        return std::nullopt;
    std::uint64_t count = static_cast<std::uint64_t>(mInfo.frames);
    // Milliseconds become frames, rounded down: 1500 ms at 44100 Hz gives 66150, and a shorter
    // file lowers that to its own length. Saturation keeps a huge limit large instead of wrapping
    // to a small one.
    if (limitMs != 0)
        count = std::min(count, SaturatingProduct(limitMs, static_cast<std::uint64_t>(mInfo.samplerate)) / 1000);
    const std::uint64_t channels = static_cast<std::uint64_t>(std::max(mInfo.channels, 1));
    // For two channels 2^27 frames still pass, as the product then equals kMaxSamples; one more
    // frame is refused.
    if (SaturatingProduct(count, channels) > kMaxSamples)
        return std::nullopt;
    return count;
}

bool SndfileWrapper::ReadFrames(std::vector<float>& left, std::vector<float>& right, std::uint64_t limitMs)
{
    if (mInfo.channels != 1 && mInfo.channels != 2)
        return false;
    const std::optional<std::uint64_t> request = FramesToRead(limitMs);
    if (!request)
        return false;
    const std::uint64_t count = *request;

    if (mInfo.channels == 1)
    {
        // Mono needs no splitting, so the library writes straight into left, and right is not
        // touched. The sign is tested before the cast, which would make a negative count huge.
        left.resize(count);
        const sf_count_t read = readf_float(left.data(), static_cast<sf_count_t>(count));
        return read >= 0 && static_cast<std::uint64_t>(read) == left.size();
    }

    left.resize(count);
    right.resize(count);
    constexpr std::uint64_t kBlock = 512;
    float buffer[kBlock * 2];
    std::uint64_t done = 0;
    for (;;)
    {
        // The last blocks shrink: for 1000 frames the requests are 512, 488 and then 0, and the
        // empty read ends the loop.
        const std::uint64_t ask = std::min(count, done + kBlock) - done;
        const sf_count_t got = readf_float(buffer, static_cast<sf_count_t>(ask));
        if (got <= 0)
            break;
        // Bounds the copy by the request, so the indexes stay inside buffer and both vectors.
        const std::uint64_t n = std::min(static_cast<std::uint64_t>(got), ask);
        for (std::uint64_t i = 0; i < n; ++i)
        {
            left[done + i] = buffer[2 * i];
            right[done + i] = buffer[2 * i + 1];
        }
        done += n;
    }
    return done == left.size();
}
} // namespace JuceVelmoraLib
