/*
 * Settles on software or OpenGL drawing by trying the cheapest source first: a forced setting,
 * then a cache file whose key still matches, then a probe process. The cache file is one key line
 * followed by the same text the probe prints, so both go through ParseRendererAnswer. The key
 * hashes the driver's environment and a listing of its files, which makes a driver update miss the
 * old answer. Only a parsed answer is cached; a failed probe leaves the default OpenGL path with a
 * reason, and the next call probes again.
 */
#include "platform/runloop/RendererChoice.h"

#include "platform/ProcessRunner.h"
#include "platform/SafeFile.h"
#include "platform/SharedLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <system_error>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace platform
{
namespace
{
namespace fs = std::filesystem;

// One bound for two inputs: the cache file read back and the output taken from the probe.
constexpr size_t kCacheFileBytes = 4096;

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char holds for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::uint64_t Fnv1a(const std::string& text)
{
    // Hashes are stored in cache files and in their names, so they must come out the same in every
    // run. Changing the constants, or the order of xor and multiply, orphans the existing files.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    // Sixteen digits and the terminator. The width is fixed, so 255 gives 00000000000000ff and
    // joined values keep their borders.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool IsDriverFile(const std::string& name)
{
    // rfind with position 0 tests the start of the name only: "libGL.so.1" passes, "libGLU.so.1"
    // does not.
    for (const char* prefix : {"libGLX_", "libGL.so", "libEGL_", "libglapi", "libgallium", "libLLVM", "libnvidia-gl"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Name, size and modification time of each entry that passes the filter, in name order.
void ListFiles(const fs::path& folder, bool (*keep)(const std::string&), std::vector<std::string>& out)
{
    // With an error code nothing is thrown: a missing folder adds no entries, and a failing step
    // ends the listing.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (keep != nullptr && !keep(name))
            continue;
        std::error_code statError;
        // Size and time are those of a symbolic link's target, so a library replaced behind an
        // unchanged link still changes the entry.
        const auto size = fs::file_size(it->path(), statError);
        const auto time = fs::last_write_time(it->path(), statError);
        std::ostringstream entry;
        entry << it->path().string() << ' ' << (statError ? 0 : size) << ' '
              << (statError ? 0 : time.time_since_epoch().count());
        out.push_back(entry.str());
    }
}

bool IsDriverSetting(const std::string& entry)
{
    for (const char* name : {"DISPLAY=", "XAUTHORITY=", "HOME=", "XDG_RUNTIME_DIR=", "LD_LIBRARY_PATH="})
        if (entry.rfind(name, 0) == 0)
            return true;
    // These are beginnings of names, unlike the whole names above, so the "=" is looked for
    // separately.
    for (const char* prefix : {"LIBGL_", "MESA_", "GALLIUM_", "__GLX_", "__GL_", "DRI_", "GLX_"})
        if (entry.rfind(prefix, 0) == 0 && entry.find('=') != std::string::npos)
            return true;
    return false;
}

// The cached answer when the file's key is the key given.
bool ReadCache(const std::string& file, const std::string& key, RendererAnswer& answer)
{
    std::string text;
    if (!ReadRegularFile(file, kCacheFileBytes, text, false))
        return false;
    const std::string keyLine = "key=" + key + "\n";
    // The newline is part of the comparison, so the whole first line must equal the key.
    if (text.rfind(keyLine, 0) != 0)
        return false;
    return ParseRendererAnswer(text.substr(keyLine.size()), answer);
}

// Written beside and renamed over the old file, so a reader never sees half of one.
void WriteCache(const std::string& folder, const std::string& file, const std::string& key,
                const RendererAnswer& answer)
{
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string part = file + ".part" + std::to_string(::getpid());
    {
        // The inner block destroys the buffer before the rename below, so the file is no longer
        // being written when it takes its final name.
        std::unique_ptr<std::streambuf> buffer = OpenRegularFileForWriting(part);
        if (buffer == nullptr)
            return;
        std::ostream out(buffer.get());
        out << "key=" << key << '\n' << FormatRendererAnswer(answer);
        // A full disk may show only when buffered text is written out, so the flush comes before
        // the test.
        out.flush();
        if (!out)
        {
            fs::remove(part, error);
            return;
        }
    }
    fs::rename(part, file, error);
    if (error)
        fs::remove(part, error);
}

std::string FirstLine(const std::string& text)
{
    // Without a newline the whole text is taken. "failure=no display" becomes "no display", and an
    // empty line "no answer".
    std::string line = text.substr(0, text.find('\n'));
    if (line.rfind("failure=", 0) == 0)
        line.erase(0, 8);
    return line.empty() ? std::string("no answer") : line;
}

DrawingChoice FromAnswer(const RendererAnswer& answer, const char* how)
{
    DrawingChoice choice;
    choice.answer = answer;
    choice.path = IsSoftwareRenderer(answer) ? DrawingPath::Software : DrawingPath::OpenGL;
    choice.how = how;
    return choice;
}
} // namespace

bool ParseRendererAnswer(const std::string& text, RendererAnswer& answer)
{
    RendererAnswer read;
    bool hasRenderer = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("renderer=", 0) == 0)
        {
            read.renderer = line.substr(9);
            hasRenderer = true;
        }
        else if (line.rfind("version=", 0) == 0)
            read.version = line.substr(8);
        else if (line == "accelerated=1" || line == "accelerated=0")
            read.accelerated = line.back() - '0';
    }
    // A "renderer=" line with an empty name is accepted, but an empty version is not.
    if (!hasRenderer || read.version.empty())
        return false;
    answer = std::move(read);
    return true;
}

std::string FormatRendererAnswer(const RendererAnswer& answer)
{
    return "renderer=" + answer.renderer + "\nversion=" + answer.version +
           "\naccelerated=" + std::to_string(answer.accelerated) + "\n";
}

bool IsSoftwareRenderer(const RendererAnswer& answer)
{
    // Only a plain 0 decides here. With 1 or -1 the name is still searched, so a renderer named
    // "LLVMpipe" counts as software even if it claims acceleration.
    if (answer.accelerated == 0)
        return true;
    const std::string name = Lower(answer.renderer);
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(rasteriser) != std::string::npos)
            return true;
    return false;
}

std::optional<DrawingPath> ForcedDrawingPath(const std::string& setting)
{
    const std::string text = Lower(setting);
    if (text == "software")
        return DrawingPath::Software;
    if (text == "opengl")
        return DrawingPath::OpenGL;
    return std::nullopt;
}

std::string RendererCacheKey(const std::vector<std::string>& environment, const std::string& driverFolder)
{
    // The ways to reach the display change from one session to the next; the driver does not.
    std::vector<std::string> parts;
    // These are left out of the key only; the probe still receives them.
    for (const std::string& entry : environment)
        if (entry.rfind("XAUTHORITY=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
            entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            parts.push_back(entry);
    std::sort(parts.begin(), parts.end());
    if (!driverFolder.empty())
    {
        std::vector<std::string> files;
        ListFiles(driverFolder, IsDriverFile, files);
        ListFiles(fs::path(driverFolder) / "dri", nullptr, files);
        // Directory order is not fixed; unsorted, an unchanged driver could give a different key.
        std::sort(files.begin(), files.end());
        parts.insert(parts.end(), files.begin(), files.end());
    }
    std::string text;
    // The zero byte marks where a part ends, so "ab", "c" and "a", "bc" hash differently.
    for (const std::string& part : parts)
        text += part + '\0';
    // The second hash runs over the text with its length in front, so two texts share a key only
    // if both hashes collide.
    return Hex(Fnv1a(text)) + Hex(Fnv1a(Hex(text.size()) + text));
}

std::string RendererCacheFile(const std::string& cacheFolder, const std::string& display)
{
    // A display name may contain a slash; its hash is always usable in a file name.
    return (fs::path(cacheFolder) / ("renderer-" + Hex(Fnv1a(display)) + ".txt")).string();
}

DrawingChoice ChooseDrawingPath(const DrawingRequest& request)
{
    if (const std::optional<DrawingPath> forced = ForcedDrawingPath(request.forced))
    {
        DrawingChoice choice;
        choice.path = *forced;
        choice.how = "forced";
        return choice;
    }
    const std::string key = RendererCacheKey(request.environment, request.driverFolder);
    const std::string file = request.cacheFolder.empty() ? std::string()
                                                         : RendererCacheFile(request.cacheFolder, request.display);
    RendererAnswer answer;
    // A failed read leaves the answer untouched for the probe to fill.
    if (!file.empty() && ReadCache(file, key, answer))
        return FromAnswer(answer, "cached");

    DrawingChoice unknown;
    // An empty text means the program passed; otherwise it is the reason, reported in place of
    // running it.
    if (const std::string untrusted = CheckTrustedProgram(request.probeProgram); !untrusted.empty())
    {
        unknown.how = "the renderer probe cannot be run: " + untrusted;
        return unknown;
    }
    ProcessRequest probe;
    probe.program = request.probeProgram;
    probe.environment = request.environment;
    probe.timeLimit = request.timeLimit;
    probe.killGrace = std::chrono::milliseconds(200);
    probe.outputLimit = kCacheFileBytes;
    const ProcessResult result = RunProcess(probe);
    // The output is parsed only after an exit with code 0, and parsing fills the answer used
    // below.
    if (result.outcome != ProcessResult::Outcome::Exited || result.exitCode != 0 ||
        !ParseRendererAnswer(result.output, answer))
    {
        switch (result.outcome)
        {
        case ProcessResult::Outcome::NotStarted:
            unknown.how = "the renderer probe did not start: " + result.error;
            break;
        case ProcessResult::Outcome::TimedOut: unknown.how = "the renderer probe gave no answer in time"; break;
        case ProcessResult::Outcome::Signalled:
            unknown.how = "the renderer probe ended on signal " + std::to_string(result.signal);
            break;
        // Reached by a nonzero exit code and by output that does not parse: "failure=no display"
        // is reported as "the renderer probe answered: no display".
        default: unknown.how = "the renderer probe answered: " + FirstLine(result.output); break;
        }
        return unknown;
    }
    if (!file.empty())
        WriteCache(request.cacheFolder, file, key, answer);
    return FromAnswer(answer, "probed");
}

std::vector<std::string> DriverEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (IsDriverSetting(*entry))
            entries.emplace_back(*entry);
    return entries;
}

std::string SystemLibraryFolder()
{
    const std::string x11 = ModuleFileOf(reinterpret_cast<const void*>(&XOpenDisplay));
    // An address that resolves to the executable itself says nothing about where the X library
    // lies. The empty result, used as a driver folder, gives a key from the environment alone.
    if (x11.empty() || x11 == ExecutableFile())
        return {};
    return x11.substr(0, x11.find_last_of('/'));
}
} // namespace platform
