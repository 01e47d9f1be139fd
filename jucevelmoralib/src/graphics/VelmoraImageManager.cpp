/*
 * Finds images by name, decodes them and keeps the results, along with the frames of image strips,
 * SVG drawings and their tinted copies. A name first has its variables replaced, then becomes a
 * path through the working and resource folders, and its pixels pass through juce::ImageCache
 * under a key hashed from that path. StartDecoding can decode PNG files ahead on worker threads;
 * FinishDecoding joins them and hands the results to the cache, and has to run before the job list
 * is touched again. Entries are stored under the unreplaced name, so a changed size variable can
 * reload them. SVG text is screened before the toolkit parses it.
 */
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManagerDecoder.h"
#include "jucevelmoralib/src/graphics/ImageStripFile.h"
#include "platform/KnownFolders.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace JuceVelmoraLib
{
namespace
{
// Limit for files read whole into memory: SVG texts and the PNG files decoded ahead.
constexpr size_t kMaxImageBytes = 256u * 1024u * 1024u;

const juce::Image& NullImage()
{
    // A static object lets the lookups that return a reference answer "no image" without a
    // dangling one.
    static const juce::Image image;
    return image;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool PathExists(const std::string& path)
{
    // The error code overload does not throw; a path that can't be examined counts as missing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string WorkingFolder()
{
    // On failure the path is empty, and so is the result.
    std::error_code error;
    return std::filesystem::current_path(error).generic_string();
}

juce::File FileOf(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

bool HasFrameSelector(const std::string& name)
{
    return !name.empty() && name.back() == ']' && name.find('[') != std::string::npos;
}

std::string WithoutFrameSelector(const std::string& name)
{
    // "knob.png[3]" becomes "knob.png"; a name without a closing bracket at its end is returned
    // unchanged.
    return HasFrameSelector(name) ? name.substr(0, name.rfind('[')) : name;
}

// Whether the file exists, as a path from the working folder or in the resource folders; logs no miss.
bool FileIsFound(const std::string& path)
{
    // An absolute path is decided here alone: when it is missing, the resource folders are not
    // searched.
    if (IsAbsolutePath(path) || PathExists(path))
        return PathExists(path);
    std::string folder;
    return Velmora::Resources::GetInstance()->FindFile(path, folder, false);
}

// As the toolkit's ImageCache::getFromFile (same cache key), but decoded by a decoder that survives truncated
// and corrupt files.
juce::Image LoadThroughImageCache(const juce::File& file)
{
    const juce::int64 key = file.hashCode64();
    juce::Image image = juce::ImageCache::getFromHashCode(key);
    if (image.isNull())
    {
        image = ImageDecoder::DecodeFile(file);
        // A failed decode is not cached, so the next call reads the file again.
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}

// Counts from its construction, on the steady clock, so setting the system time can't distort a
// measurement.
class ElapsedMicroseconds
{
public:
    std::int64_t Get() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - mStart).count();
    }

private:
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

std::uint32_t BigEndian16(const unsigned char* bytes)
{
    // The bytes are unsigned, so a high byte is not sign-extended: 0x01 0x2C gives 300. JPEG and
    // PNG store sizes in this order, GIF in the reverse one.
    return std::uint32_t(bytes[0]) << 8 | std::uint32_t(bytes[1]);
}

std::uint32_t LittleEndian16(const unsigned char* bytes)
{
    return std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[0]);
}

std::uint32_t BigEndian32(const unsigned char* bytes)
{
    return BigEndian16(bytes) << 16 | BigEndian16(bytes + 2);
}

std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return LittleEndian16(bytes + 2) << 16 | LittleEndian16(bytes);
}

bool IsStartOfFrame(unsigned char marker)
{
    // Marker 0xC4 lies in the same range but begins Huffman tables, whose bytes must not be taken
    // for a size.
    switch (marker)
    {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
    case 0xCB: return true;
    default: return false;
    }
}

// The toolkit's SVG reader sums its elements' bounds in integers while it builds the drawable: a number whose
// size reaches a million anywhere in the text is refused before the reader runs. Names, colours and other words
// with digits in them are skipped; a path's one-letter commands are not words.
constexpr double kFarthestSvgNumber = 1.0e6;

bool HoldsAFarNumber(const std::string& text)
{
    const auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '#' || c == '%';
    };
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        // A sign is not part of the number, so the scan sees magnitudes only.
        const bool starts = std::isdigit(static_cast<unsigned char>(c)) != 0 ||
                            (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])));
        if (!starts)
        {
            ++i;
            continue;
        }
        // A path's command is one letter before its number; a longer word with digits (a name) is skipped.
        const bool afterCommand = i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1])) != 0 &&
                                  (i < 2 || std::isdigit(static_cast<unsigned char>(text[i - 2])) != 0 ||
                                   !isWordChar(text[i - 2]));
        // In "path1234567" the digits belong to a word and are skipped whole. In "M1234567" behind
        // a quote, the single letter is a path command, so the number is read and refused.
        if (i > 0 && isWordChar(text[i - 1]) && !afterCommand)
        {
            ++i;
            while (i < text.size() && isWordChar(text[i]))
                ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.'))
            ++end;
        // An exponent counts only when a digit follows: "1e9" is read whole, while "2em" stays 2.
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
        {
            size_t exponent = end + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent])) != 0)
            {
                end = exponent;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0)
                    ++end;
            }
        }
        double value = 0.0;
        const auto [stop, error] = std::from_chars(text.data() + i, text.data() + end, value);
        // The limit itself is refused: "1000000" returns true, "999999.9" does not. A number too
        // large for a double is reported as out of range and refused as well.
        if (error == std::errc::result_out_of_range ||
            (error == std::errc() && !(std::abs(value) < kFarthestSvgNumber)))
            return true;
        i = std::max(end, static_cast<size_t>(stop - text.data()));
    }
    return false;
}

// The toolkit's XML reader can loop for ever on a processing instruction inside the elements: only the leading
// declaration is taken.
bool HoldsAnInnerInstruction(const std::string& text)
{
    // A byte order mark and white space may precede the declaration.
    size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start != std::string::npos && text.compare(start, 2, "<?") == 0)
    {
        const size_t close = text.find("?>", start + 2);
        // A declaration that never closes, or in which a second one opens before the first has
        // closed, is refused.
        if (close == std::string::npos || text.find("<?", start + 2) < close)
            return true;
        start = close + 2;
    }
    // The search is textual, so a "<?" inside a comment or a text counts too.
    return start != std::string::npos && text.find("<?", start) != std::string::npos;
}

// The toolkit's SVG reader reads past the end of a geometry attribute holding anything but its own grammar's
// characters, or of a path that ends wanting numbers: such a drawing is refused before the reader runs.
bool HoldsForeignGeometry(const juce::XmlElement& element)
{
    // Letters are limited to what each attribute needs: path commands and exponents in "d",
    // function names in "transform", exponents only in the others.
    static const std::pair<const char*, const char*> kGrammars[] = {
        {"d", "MmLlHhVvCcSsQqTtAaZzEe0123456789.,+- \t\r\n"},
        {"points", "Ee0123456789.,+- \t\r\n"},
        {"viewBox", "Ee0123456789.,+- \t\r\n"},
        {"transform", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,+-() \t\r\n"},
    };
    for (const auto& [attribute, allowed] : kGrammars)
        if (element.hasAttribute(attribute) && !element.getStringAttribute(attribute).toStdString().empty() &&
            element.getStringAttribute(attribute).toStdString().find_first_not_of(allowed) != std::string::npos)
            return true;
    // A path ending in a command that wants numbers sends the reader past its end looking for them.
    const std::string path = element.getStringAttribute("d").toStdString();
    // "M10 10 L" is refused because L still wants numbers; "M10 10 Z" passes, since closing the
    // path takes none.
    const size_t last = path.find_last_not_of(" \t\r\n");
    if (last != std::string::npos && std::isdigit(static_cast<unsigned char>(path[last])) == 0 && path[last] != '.' &&
        path[last] != 'Z' && path[last] != 'z')
        return true;
    // Recurses once per element level. GetDrawable has already limited the depth of the text by
    // the time it calls this.
    for (const juce::XmlElement* child : element.getChildIterator())
        if (HoldsForeignGeometry(*child))
            return true;
    return false;
}

// Walks the JPEG segments from offset 2 to the first start-of-frame segment.
std::optional<VelmoraImageManager::ImageSize> ReadJpegSize(std::istream& file, std::int64_t fileSize)
{
    // Offset 2 skips the start-of-image marker.
    std::int64_t offset = 2;
    for (;;)
    {
        unsigned char segment[12];
        if (fileSize - offset < 12 || !file.seekg(offset) || !file.read(reinterpret_cast<char*>(segment), 12) ||
            segment[0] != 0xFF)
            return std::nullopt;
        // After the marker (2 bytes), the length (2) and the precision (1) come the height at 5
        // and the width at 7, in that order.
        if (IsStartOfFrame(segment[1]))
            return VelmoraImageManager::ImageSize {int(BigEndian16(segment + 7)), int(BigEndian16(segment + 5))};
        // The stored length includes its own two bytes but not the marker: length 16 moves the
        // offset from 2 to 20. The offset grows by at least 2 each time, so the walk ends at the
        // file's end at the latest.
        offset += 2 + BigEndian16(segment + 2);
    }
}
} // namespace

VelmoraImageManager::VelmoraImageManager() = default;

VelmoraImageManager::~VelmoraImageManager()
{
    // The workers use this object's members, and destroying a thread that is still joinable
    // terminates the program.
    FinishDecoding();
}

std::string VelmoraImageManager::Substitute(const std::string& name) const
{
    return mVariables.empty() ? name : stlutils::ResolveConstant(name, mVariables);
}

void VelmoraImageManager::SetVariable(const std::string& name, const std::string& value)
{
    // Only stores the value. Images already loaded keep their pixels until they are reloaded.
    mVariables[name] = value;
}

std::string VelmoraImageManager::NumberedFile(const std::string& name, int frame)
{
    // "knob.png" with frame 3 gives "knob3.png".
    return stlutils::RemoveExtension(name) + std::to_string(frame) + stlutils::GetExtension(name);
}

void VelmoraImageManager::AddLoadTime(std::int64_t microseconds)
{
    // Summed in 64 bits and capped, so the 32-bit total stops at its maximum and does not wrap to
    // a negative time.
    const std::int64_t total = std::int64_t(mLoadTime) + microseconds;
    mLoadTime = std::int32_t(std::min<std::int64_t>(total, INT32_MAX));
}

std::string VelmoraImageManager::GetImagePath(const std::string& name)
{
    return FindImagePath(name, true);
}

std::string VelmoraImageManager::FindImagePath(const std::string& name, bool warn) const
{
    if (name.empty())
        return {};
    std::string path = WithoutFrameSelector(Substitute(name));
    // Returned without checking that the file exists.
    if (IsAbsolutePath(path))
        return path;
    if (!PathExists(path))
    {
        std::string folder;
        // A miss returns the name with its variables replaced, still relative. StartDecoding
        // recognises a miss by that.
        if (!Velmora::Resources::GetInstance()->FindFile(path, folder, warn))
            return path;
        path = folder + path;
    }
    return IsAbsolutePath(path) ? path : WorkingFolder() + "/" + path;
}

// Prepares the jobs on the calling thread, then lets workers decode them while the caller goes on.
// Files it leaves out are not lost: LoadImage decodes them when they are asked for.
void VelmoraImageManager::StartDecoding(const std::vector<std::string>& names)
{
    std::vector<std::pair<juce::File, juce::int64>> files;
    for (const auto& name : names)
    {
        if (name.empty() || HasFrameSelector(name) || FindImage(name).isValid())
            continue;
        const std::string substituted = Substitute(name);
        const std::string path = FindImagePath(substituted, false);
        if (!IsAbsolutePath(path))
            continue;
        juce::File file = FileOf(path);
        const juce::int64 key = file.hashCode64();
        // Two names can lead to the same file; the key keeps it from being decoded twice.
        if (std::any_of(files.begin(), files.end(), [key](const auto& known) { return known.second == key; }) ||
            juce::ImageCache::getFromHashCode(key).isValid())
            continue;
        files.emplace_back(std::move(file), key);
    }
    // A batch under way that holds every file already is left to run.
    const auto queued = [this](juce::int64 key) {
        return std::any_of(mDecodeJobs.begin(), mDecodeJobs.end(),
                           [key](const DecodeJob& job) { return job.key == key; });
    };
    // With no files left to decode, all_of is true and a running batch is likewise left alone.
    if (!mDecoders.empty() &&
        std::all_of(files.begin(), files.end(), [&](const auto& file) { return queued(file.second); }))
        return;
    // The workers index into mDecodeJobs without a lock, so they must be joined before jobs are
    // added; a growing vector would move the jobs under them.
    FinishDecoding();
    for (const auto& [file, key] : files)
    {
        // Checked again, because FinishDecoding may just have put this file into the cache.
        if (juce::ImageCache::getFromHashCode(key).isValid())
            continue;
        // The data and the image are made here, on the thread that frees them: the workers only decode.
        DecodeJob job;
        int width = 0;
        int height = 0;
        std::string bytes;
        if (!platform::ReadRegularFile(file.getFullPathName().toStdString(), kMaxImageBytes, bytes, true))
            continue;
        job.data = juce::MemoryBlock(bytes.data(), bytes.size());
        // Anything but a PNG is left to LoadImage.
        if (!ImageDecoder::ReadPngSize(job.data.getData(), job.data.getSize(), width, height))
            continue;
        job.key = key;
        // The pixels are not cleared beforehand. FinishDecoding only publishes the image if the
        // decoder reports success.
        job.image = juce::Image(juce::Image::ARGB, width, height, false);
        mDecodeJobs.push_back(std::move(job));
    }
    if (mDecodeJobs.empty())
        return;
    // hardware_concurrency may return 0; the minimum of 2 leaves at least one worker after a core
    // is set aside for the calling thread.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t count = std::min<std::size_t>({kMaxDecoders, cores - 1, mDecodeJobs.size()});
    // Reset before the first thread starts, since the workers draw their job numbers from it at
    // once.
    mNextDecodeJob.store(0);
    try
    {
        for (std::size_t i = 0; i < count; ++i)
            mDecoders.emplace_back([this] {
                // Each increment hands out a different index, so no two workers share a job, and a
                // quick worker simply takes more of them.
                for (std::size_t job = mNextDecodeJob++; job < mDecodeJobs.size(); job = mNextDecodeJob++)
                {
                    DecodeJob& work = mDecodeJobs[job];
                    work.decoded = ImageDecoder::DecodePngInto(work.data.getData(), work.data.getSize(), work.image);
                }
            });
    }
    catch (const std::system_error& e)
    {
        // Threads already started carry on and work through the whole list, so fewer workers only
        // means a slower batch.
        CLOG("gui", LogLevel::Warning, "[VelmoraImageManager] Images are decoded when first drawn: ", e.what());
    }
    // Without a worker the jobs would never be decoded, and FinishDecoding returns early when
    // there are no decoders.
    if (mDecoders.empty())
        mDecodeJobs.clear();
}

void VelmoraImageManager::FinishDecoding()
{
    if (mDecoders.empty())
        return;
    const ElapsedMicroseconds elapsed;
    // The decoded flags and pixels may be read only after the join.
    for (auto& decoder : mDecoders)
        decoder.join();
    mDecoders.clear();
    // Failed jobs are dropped here, and the file is decoded the usual way when it is next loaded.
    for (auto& job : mDecodeJobs)
        if (job.decoded)
            juce::ImageCache::addImageToCache(job.image, job.key);
    mDecodeJobs.clear();
    // Counts the time this thread spent waiting and storing, not the workers' own time.
    AddLoadTime(elapsed.Get());
}

bool VelmoraImageManager::ResolveImageFile(const std::string& name, std::string& out, bool allowStrip, bool warn)
{
    Velmora::Resources& resources = *Velmora::Resources::GetInstance();
    const std::string working = Substitute(name);
    std::string folder;
    std::string found;
    if (allowStrip)
    {
        const std::string strip = GetStripFilePath(working);
        const std::string firstFrame = NumberedFile(working, 1);
        // The order is the strip file for a ".astr" name, then the first numbered frame, then the
        // plain file without its selector.
        if (stlutils::GetExtension(working) == ".astr" && resources.FindFile(strip, folder, false))
            found = strip;
        else if (resources.FindFile(firstFrame, folder, warn))
            found = firstFrame;
    }
    if (found.empty())
    {
        const std::string file = WithoutFrameSelector(working);
        if (!resources.FindFile(file, folder, warn))
            return false;
        found = file;
    }
    // The folder found may be relative; the result is anchored at the working folder.
    if (!IsAbsolutePath(folder + found))
        folder = WorkingFolder() + "/" + folder;
    // The result keeps the name as it was given, variables and frame selector included; only the
    // path check sees the file actually found. On failure out is left untouched.
    out = folder + name;
    CheckPath(folder + found);
    return true;
}

bool VelmoraImageManager::GetStripFrameSize(const std::string& name, int frame, int& width, int& height)
{
    const std::string strip = GetStripFilePath(name);
    std::optional<ImageSize> size;
    // A strip file wins over numbered frames, the same choice GetImageFromStrip makes. On failure
    // width and height keep their old values.
    if (stlutils::GetExtension(name) == ".astr" || FileIsFound(strip))
        size = ReadImageFileSize(GetImagePath(strip));
    else
        size = ReadImageFileSize(GetImagePath(NumberedFile(name, frame)));
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    return true;
}

bool VelmoraImageManager::GetImageSize(const std::string& path, int& width, int& height, bool useCache)
{
    if (useCache)
    {
        const auto found = mImages.find(path);
        if (found != mImages.end())
        {
            width = found->second.width;
            height = found->second.height;
            return true;
        }
    }
    const std::optional<ImageSize> size = ReadImageFileSize(path);
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    if (useCache)
    {
        // This entry holds a size but a null image, so FindImage still reports no image for it and
        // ReloadAllImages passes over it.
        ImageEntry& entry = mImages[path];
        entry.width = width;
        entry.height = height;
    }
    return true;
}

juce::Image VelmoraImageManager::LoadImage(const std::string& name)
{
    CLOG("gui", LogLevel::Info, "[VelmoraImageManager] Load image from file ", name);
    // Without this, a file still being decoded by a worker would be missing from the cache and
    // decoded a second time.
    FinishDecoding();
    const std::string path = GetImagePath(name);
    // An empty name yields an empty path, so the name has a last character when back() is called
    // below.
    if (path.empty())
        return {};
    if (name.back() != ']')
    {
        const ElapsedMicroseconds elapsed;
        juce::Image image = LoadThroughImageCache(FileOf(path));
        AddLoadTime(elapsed.Get());
        return image;
    }
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos)
    {
        CLOG("gui", LogLevel::Error, "[VelmoraImageManager] Cannot load specific image from strip file defined as \"",
             name, "\" : missing [ ");
        return {};
    }
    int frame = 0;
    const char* digits = name.data() + open + 1;
    // For "knob.png[3]" the parse starts behind the bracket, reads 3 and stops at "]"; frame 3 of
    // "knob.png" is then fetched.
    const auto [end, error] = std::from_chars(digits, name.data() + name.size(), frame);
    if (error != std::errc() || end == digits)
    {
        CLOG("gui", LogLevel::Error, "[VelmoraImageManager] Cannot load specific image from strip file defined as ",
             name);
        return {};
    }
    // The frame's own loads count their time.
    return GetImageFromStrip(name.substr(0, open), frame);
}

juce::Image VelmoraImageManager::LoadStripFrame(const std::string& stripName, int index)
{
    CLOG("gui", LogLevel::Info, "[VelmoraImageManager] Load image from strip file ", stripName);
    const std::string path = GetImagePath(stripName);
    if (path.empty())
        return {};
    const ElapsedMicroseconds elapsed;
    // The index is part of the key, so each frame has its own cache entry, such as
    // "/a/knob.astr:2". The index counts from 0.
    const juce::int64 key = juce::String::fromUTF8((path + ":" + std::to_string(index)).c_str()).hashCode64();
    juce::Image frame = juce::ImageCache::getFromHashCode(key);
    if (frame.isNull())
    {
        frame = ReadStripFrame(path, std::uint32_t(index));
        if (frame.isValid())
            juce::ImageCache::addImageToCache(frame, key);
    }
    AddLoadTime(elapsed.Get());
    return frame;
}

juce::Drawable* VelmoraImageManager::GetDrawable(const std::string& name)
{
    // A drawing that was refused is stored as null and found here, so it is not read and logged
    // again at each request.
    const auto found = mDrawables.find(name);
    if (found != mDrawables.end())
        return found->second.get();
    const std::string path = GetImagePath(name);
    if (path.empty())
        return nullptr;
    try
    {
        std::unique_ptr<juce::Drawable> drawable;
        std::string text;
        // An unreadable or refused file continues as an empty text, which the parser turns into no
        // drawing.
        if (!platform::ReadRegularFile(FileOf(path).getFullPathName().toStdString(), kMaxImageBytes, text, true))
            text.clear();
        // The toolkit's reader steps through the text by its lead bytes (past the end on a cut sequence), and it
        // and the drawable it builds recurse once per element level.
        if (!juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())))
        {
            CLOG_AT("gui", LogLevel::Error, "drawable image ", name, " is not UTF-8 text: not read");
            text.clear();
        }
        else if (xml_tools::NestsTooDeeply(text))
        {
            CLOG_AT("gui", LogLevel::Error, "drawable image ", name, " nests its elements more than ",
                    xml_tools::kMaxXmlDepth, " levels deep: not read");
            text.clear();
        }
        else if (HoldsAnInnerInstruction(text))
        {
            CLOG_AT("gui", LogLevel::Error, "drawable image ", name,
                    " holds an instruction inside its elements: not read");
            text.clear();
        }
        else if (HoldsAFarNumber(text))
        {
            CLOG_AT("gui", LogLevel::Error, "drawable image ", name, " reaches coordinates too far to draw");
            text.clear();
        }
        // A document whose root element is not "svg" gives null, and no drawable is built.
        if (const std::unique_ptr<juce::XmlElement> svg = juce::parseXMLIfTagMatches(
                juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), "svg"))
        {
            if (HoldsForeignGeometry(*svg))
                CLOG_AT("gui", LogLevel::Error, "drawable image ", name, " holds a shape it does not spell: not read");
            else
                drawable = juce::Drawable::createFromSVG(*svg);
        }
        // The toolkit's painting takes coordinates to integers: a drawing reaching past that range is refused.
        if (drawable != nullptr)
        {
            // Numbers that are small in the text can still grow through a transform: 5000 under
            // scale(1000) lands at 5000000, which only the finished bounds show.
            const juce::Rectangle<float> bounds = drawable->getDrawableBounds();
            const auto inRange = [](float value) { return std::isfinite(value) && std::abs(value) < 1.0e6f; };
            if (!inRange(bounds.getX()) || !inRange(bounds.getY()) || !inRange(bounds.getRight()) ||
                !inRange(bounds.getBottom()))
            {
                CLOG_AT("gui", LogLevel::Error, "drawable image ", name, " reaches coordinates too far to draw");
                drawable.reset();
            }
        }
        // The map owns the drawable; callers get a plain pointer and must not delete it.
        return mDrawables.emplace(name, std::move(drawable)).first->second.get();
    }
    catch (const std::exception&)
    {
        CLOG_AT("gui", LogLevel::Error, "drawable image was not found : ", name);
        return nullptr;
    }
}

juce::Drawable* VelmoraImageManager::GetTintedDrawable(const std::string& name, juce::Colour colour)
{
    const auto key = std::make_pair(name, colour.getARGB());
    const auto found = mTintedDrawables.find(key);
    if (found != mTintedDrawables.end())
        return found->second.get();
    juce::Drawable* shared = GetDrawable(name);
    if (shared == nullptr)
        return nullptr;
    // The drawable from GetDrawable is shared by everyone using that name, so the colour is
    // replaced in a copy. Only opaque black changes; other colours stay as drawn.
    std::unique_ptr<juce::Drawable> tinted = shared->createCopy();
    tinted->replaceColour(juce::Colour(0xFF000000u), colour);
    return mTintedDrawables.emplace(key, std::move(tinted)).first->second.get();
}

const juce::Image& VelmoraImageManager::FindImage(const std::string& name) const
{
    // Looks up and never loads. The reference points into mImages, so it must not be kept beyond
    // the entry's removal.
    const auto found = mImages.find(name);
    return found != mImages.end() ? found->second.image : NullImage();
}

const juce::Image& VelmoraImageManager::GetImageFromStrip(const std::string& name, int frame)
{
    if (mStrips.count(name) == 0)
        ReloadImageStrip(name);
    // Looked up again, because ReloadImageStrip swallows exceptions and may have left no entry.
    const auto entry = mStrips.find(name);
    if (entry == mStrips.end())
        return NullImage();
    StripEntry& strip = entry->second;
    if (const auto cut = strip.frames.find(frame); cut != strip.frames.end())
        return cut->second;

    const std::string stripFile = GetStripFilePath(strip.path);
    std::string tried;
    juce::Image image;
    if (stlutils::GetExtension(strip.path) == ".astr" || FileIsFound(stripFile))
    {
        tried = stripFile;
        // Callers count frames from 1, the strip file from 0: frame 1 is index 0 there, while
        // numbered files keep the 1, as in "knob1.png".
        image = LoadStripFrame(stripFile, frame - 1);
    }
    else
    {
        tried = NumberedFile(strip.path, frame);
        image = LoadImage(tried);
    }
    // A missing frame is not stored, so a later request tries the files again.
    if (image.isNull())
    {
        CLOG_AT("gui", LogLevel::Error, "image was not found : ", tried, "(", name, ")");
        return NullImage();
    }
    return strip.frames[frame] = image;
}

void VelmoraImageManager::SetSizeVariable(const std::string& value)
{
    SetVariable("__SIZE__", value);
    // Setting the same value again costs no reload. The variable is stored first, because the
    // reload replaces names with it.
    if (value == mSizeValue)
        return;
    mSizeValue = value;
    ReloadAllImages();
}

void VelmoraImageManager::InitSharedPath()
{
    const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    // A resources folder "/a/res/" gives "/a/res/../Shared", a sibling of the resources. If that
    // is missing, the program data folder is tried.
    std::string candidate = resources.empty() ? std::string() : resources + "../Shared";
    if (candidate.empty() || !PathExists(candidate))
    {
        const std::string programData = platform::ProgramDataFolder();
        candidate = programData.empty() ? std::string() : programData + "/Velmora/Shared";
        if (candidate.empty() || !PathExists(candidate))
        {
            std::string folder = resources;
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            // The last resort lies inside the resources folder and is taken without checking that
            // it exists.
            candidate = folder + "/Shared";
        }
    }
    if (candidate == mSharedPath)
        return;
    mSharedPath = candidate;
    // No images are reloaded here; those named with this variable follow at the next
    // ReloadAllImages.
    SetVariable("__SHARED__", candidate);
}

void VelmoraImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    const std::string substituted = Substitute(name);
    try
    {
        juce::Image image = LoadImage(substituted);
        // Stored under the name with its variables still in it, which is what FindImage is asked
        // for. A load that returns a null image replaces the old one with size 0 by 0, while an
        // exception leaves the old entry in place.
        ImageEntry& entry = mImages[name];
        entry.width = image.isValid() ? image.getWidth() : 0;
        entry.height = image.isValid() ? image.getHeight() : 0;
        entry.image = std::move(image);
    }
    catch (const std::exception&)
    {
        CLOG_AT("gui", LogLevel::Error, "image was not found : ", substituted, "(", name, ")");
    }
}

void VelmoraImageManager::ReloadImageStrip(const std::string& name)
{
    try
    {
        // Creates the entry if needed and drops its frames. No file is read here:
        // GetImageFromStrip loads each frame when it is first wanted.
        StripEntry& entry = mStrips[name];
        entry.path = Substitute(name);
        entry.frames.clear();
    }
    catch (const std::exception&)
    {
        CLOG_AT("gui", LogLevel::Error, "image was not found : ", Substitute(name), "(", name, ")");
    }
}

void VelmoraImageManager::ReloadAllImages()
{
    // Only names containing one of these two variables can lead to a different file after a
    // change.
    const auto usesVariable = [](const std::string& name) {
        return name.find("__SIZE__") != std::string::npos || name.find("__SHARED__") != std::string::npos;
    };
    for (auto& [name, entry] : mImages)
    {
        if (entry.image.isNull() || !usesVariable(name))
            continue;
        entry.image = LoadImage(Substitute(name));
        entry.width = entry.image.isValid() ? entry.image.getWidth() : 0;
        entry.height = entry.image.isValid() ? entry.image.getHeight() : 0;
    }
    for (auto& [name, strip] : mStrips)
    {
        if (!usesVariable(name))
            continue;
        // The frames are dropped and come back on demand from the new path.
        strip.path = Substitute(name);
        strip.frames.clear();
    }
    // Runs last, when the replaced images have been let go and the cache may be their only holder.
    juce::ImageCache::releaseUnusedImages();
}

void VelmoraImageManager::RemoveImagesWithFileName(const std::string& path)
{
    // Folders are ignored, so entries for equally named files in different folders all go.
    const std::string fileName = stlutils::GetFileName(path);
    for (auto it = mImages.begin(); it != mImages.end();)
        it = stlutils::GetFileName(it->first) == fileName ? mImages.erase(it) : std::next(it);
}

void VelmoraImageManager::Clear()
{
    // Has to come first: it adds to the load time reset below, and puts decoded images into the
    // cache that is emptied at the end. Variables and drawables are kept.
    FinishDecoding();
    mLoadTime = 0;
    mImages.clear();
    mStrips.clear();
    CaseChecker::Clear();
    // The toolkit's cache held a reference to each decoded file: the ones nobody else holds go now, not when
    // its timer next runs (never, without a message loop).
    juce::ImageCache::releaseUnusedImages();
}

std::string VelmoraImageManager::GetStripFilePath(const std::string& name) const
{
    if (stlutils::GetExtension(name) == ".astr")
        return Substitute(name);
    // "knob.png" gives "knob.astr". Trailing separators are dropped too, so a name that leaves
    // "knobs/" gives "knobs.astr" beside the folder.
    std::string strip = stlutils::RemoveExtension(name);
    while (!strip.empty() && (strip.back() == '/' || strip.back() == '\\'))
        strip.pop_back();
    return Substitute(strip + ".astr");
}

bool VelmoraImageManager::IsFullyTransparent(const juce::Image& image)
{
    if (image.isNull())
        return true;
    // Without an alpha channel every pixel is opaque, so only an image without pixels qualifies.
    if (!image.hasAlphaChannel())
        return image.getWidth() == 0 || image.getHeight() == 0;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

std::optional<VelmoraImageManager::ImageSize> VelmoraImageManager::ReadImageFileSize(const std::string& path)
{
    // An SVG has no pixel size in a fixed header.
    if (path.size() > 3 && path.compare(path.size() - 4, 4, ".svg") == 0)
        return std::nullopt;
    std::string why;
    // No size limit is needed, since only headers are read and the pixels are never decoded.
    const std::unique_ptr<std::streambuf> buffer = platform::OpenRegularFileForReading(
        path, std::numeric_limits<size_t>::max(), why);
    if (buffer == nullptr)
        return std::nullopt;
    std::istream file(buffer.get());
    file.seekg(0, std::ios::end);
    const std::int64_t fileSize = file.tellg();
    unsigned char header[24];
    // 24 bytes reach exactly to the end of a PNG's height: width at 16, height at 20, four bytes
    // each. Shorter files are refused whatever their format.
    if (fileSize < 24 || !file.seekg(0) || !file.read(reinterpret_cast<char*>(header), 24))
        return std::nullopt;
    if (header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF)
        return ReadJpegSize(file, fileSize);
    if (std::memcmp(header, "GIF", 3) == 0)
        return ImageSize {int(LittleEndian16(header + 6)), int(LittleEndian16(header + 8))};
    if (std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(header + 12, "IHDR", 4) == 0)
        return ImageSize {int(BigEndian32(header + 16)), int(BigEndian32(header + 20))};
    // GetStripFrameSize uses these two numbers as the size of one frame.
    if (std::memcmp(header, ImageStripFile::kMagic, 4) == 0)
        return ImageSize {int(LittleEndian32(header + 12)), int(LittleEndian32(header + 16))};
    return std::nullopt;
}

juce::Image VelmoraImageManager::ReadStripFrame(const std::string& path, std::uint32_t index)
{
    return ImageStripFile::ReadFrame(path, index);
}

bool ValidateConfigName(const std::string& name, std::size_t maxLength, std::string& message)
{
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    // Counts characters, not bytes, so an accented letter is not reported as too long for taking
    // two bytes. The message is written only when the result is false.
    if (std::size_t(juce::String::fromUTF8(name.data(), int(name.size())).length()) > maxLength)
    {
        message = "The name's length cannot exceed " + std::to_string(maxLength) + " characters";
        return false;
    }
    if (name.empty())
    {
        message = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(allowed) != std::string::npos)
    {
        message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    return true;
}

bool IsIntegerText(const std::string& text)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return false;
    // from_chars takes a minus but no plus, so the plus is stepped over. That would let "+-5"
    // through as -5, hence the check below.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    if (text[0] == '+' && text.size() > 1 && text[1] == '-')
        return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must be consumed: "12px" fails, and so do a lone sign and a number beyond the
    // range of long long.
    return error == std::errc() && end == text.data() + text.size();
}
} // namespace JuceVelmoraLib
