/*
 * Unpacks an archive into a folder only after its layout, names, links, sizes and packing have
 * passed the checks. The raw layout is checked first, because the zip library trusts the records
 * it reads; then the library lists the entries, and two passes over its lists refuse whatever
 * breaks a limit. Only then are files written, with the limits applied again to the bytes that
 * really come out. The steps share one input stream, which has to be cleared and repositioned
 * between them.
 */
#include "ziptool/src/CheckedUnzip.h"
#include "platform/SafeFile.h"

#include "ziptool/src/ArchiveLayout.h"
#include "ziptool/src/EntryPath.h"

#include <memory>
#include <Poco/Zip/SkipCallback.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zip
{
namespace
{
// Records every local header's name, so that repeated names are seen (the archive's map keeps one).
class NameRecorder : public Poco::Zip::SkipCallback
{
public:
    bool handleZipEntry(std::istream& zipStream, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        names.push_back(header.getFileName());
        // The base class skips the entry's data, which leaves the stream where the next header is
        // expected.
        return SkipCallback::handleZipEntry(zipStream, header);
    }
    std::vector<std::string> names;
};
// Little-endian whatever the host: the bytes 50 4B 05 06 give 0x06054B50. The casts come before
// the shifts, since a byte from 0x80 up shifted by 24 would not fit an int.
uint32_t Read32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The names of the central directory's entries whose Unix mode says "symbolic link" (the zip library keeps
// the external attributes to itself).
std::vector<std::string> LinkEntries(std::istream& input)
{
    std::vector<std::string> links;
    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff size = input.tellg();
    // The end record has 22 fixed bytes and a comment of at most 65535, so it starts within the
    // last 65557 bytes. A smaller file is read whole.
    const std::streamoff tail = std::min<std::streamoff>(size, 22 + 65535);
    std::vector<unsigned char> end(static_cast<size_t>(tail));
    input.seekg(size - tail);
    input.read(reinterpret_cast<char*>(end.data()), tail);
    if (!input || tail < 22)
        return links;
    // Goes backwards from the last place where 22 bytes fit. The index is signed, so the loop can
    // end below zero.
    for (std::streamoff i = tail - 22; i >= 0; --i)
    {
        const unsigned char* record = end.data() + i;
        if (Read32(record) != 0x06054B50)
            continue;
        const uint16_t count = Read16(record + 10);
        const uint32_t directorySize = Read32(record + 12);
        const uint32_t offset = Read32(record + 16);
        // Added in the wider type, so two 32-bit values cannot wrap. The check also keeps the
        // allocation below from exceeding the file's size.
        if (static_cast<std::streamoff>(offset) + directorySize > size)
            return links;
        std::vector<unsigned char> directory(directorySize);
        input.seekg(offset);
        input.read(reinterpret_cast<char*>(directory.data()), directorySize);
        if (!input)
            return links;
        size_t at = 0;
        for (uint16_t n = 0; n < count && at + 46 <= directory.size(); ++n)
        {
            const unsigned char* header = directory.data() + at;
            if (Read32(header) != 0x02014B50)
                break;
            const uint16_t nameLength = Read16(header + 28);
            const uint16_t extraLength = Read16(header + 30);
            const uint16_t commentLength = Read16(header + 32);
            const uint32_t attributes = Read32(header + 38);
            if (at + 46 + nameLength > directory.size())
                break;
            // The upper half of the attributes holds the Unix mode: 0xA1FF0000 gives 0xA1FF, whose
            // type bits 0xA000 are S_IFLNK.
            if (((attributes >> 16) & S_IFMT) == S_IFLNK)
                links.emplace_back(reinterpret_cast<const char*>(header + 46), nameLength);
            at += 46u + nameLength + extraLength + commentLength;
        }
        break;
    }
    return links;
}
} // namespace

// Gives the reason to refuse a name, or an empty string when it passes. The empty name goes first
// because later tests read name[0] and body.back().
std::string CheckEntryName(const std::string& name, const UnzipLimits& limits)
{
    if (name.empty())
        return "an empty name";
    if (name.size() > limits.maxNameBytes)
        return "a name longer than " + std::to_string(limits.maxNameBytes) + " bytes";
    if (name[0] == '/')
        return "an absolute name";
    if (name.size() >= 2 && name[1] == ':')
        return "a drive name";
    if (!utf8::is_valid(name.begin(), name.end()))
        return "a name that is not UTF-8";
    for (const char c : name)
    {
        // char may be signed: without the cast, the bytes of a non-ASCII letter would be negative
        // and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            return "a backslash in the name";
        if (u < 0x20 || u == 0x7F)
            return "a control character in the name";
    }
    std::string body = name;
    // Only one slash is dropped: "docs/" passes as "docs", while "docs//" leaves "docs/", whose
    // last component is empty and refused.
    if (body.back() == '/')
        body.pop_back(); // a folder entry
    size_t depth = 0;
    size_t start = 0;
    // With <= an empty component after a last slash is still seen. "a/b" gives "a" from 0 and "b"
    // from 2, then start is 4 and the loop ends.
    while (start <= body.size())
    {
        const size_t end = std::min(body.find('/', start), body.size());
        const std::string component = body.substr(start, end - start);
        if (component.empty())
            return "an empty component in the name";
        if (component == "." || component == "..")
            return "a \"" + component + "\" component in the name";
        if (component.size() > limits.maxComponentBytes)
            return "a component longer than " + std::to_string(limits.maxComponentBytes) + " bytes";
        // The last component counts too: with a limit of 2, "a/b/c" is refused.
        if (++depth > limits.maxDepth)
            return "a name deeper than " + std::to_string(limits.maxDepth) + " folders";
        start = end + 1;
    }
    return {};
}

// Returns true once all entries are written; otherwise error holds the reason. cancel may be null
// and is asked before each entry and each block. A refusal during the writing leaves the files
// written so far in the folder.
bool UnzipChecked(const std::string& archive, const fs::path& folder, std::string& error,
                  const std::atomic<bool>* cancel, const UnzipLimits& limits)
{
    const auto refuse = [&error](const std::string& why) {
        error = why;
        return false;
    };
    std::error_code code;
    const auto status = fs::status(archive, code);
    if (code || !fs::is_regular_file(status))
        return refuse("the archive is not a regular file");
    // When the size cannot be read, file_size returns the largest value, so that case is refused
    // here as well.
    if (fs::file_size(archive, code) > limits.maxArchiveBytes || code)
        return refuse("the archive is too large");
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(archive, limits.maxArchiveBytes,
                                                                                     why);
    if (file == nullptr)
        return refuse("the archive cannot be opened: " + why);
    std::istream input(file.get());
    if (const std::string why = CheckArchiveLayout(input, fs::file_size(archive, code)); !why.empty())
        return refuse(why);
    try
    {
        NameRecorder recorder;
        Poco::Zip::ZipArchive zip(input, recorder);
        std::set<std::string> seen;
        // Names are compared byte for byte. Of two files differing only in case, the second is
        // refused before writing if the file system treats the names as equal.
        for (const auto& name : recorder.names)
            if (!seen.insert(name).second)
                return refuse("the name " + name + " appears twice");
        size_t count = 0;
        for (auto it = zip.fileInfoBegin(); it != zip.fileInfoEnd(); ++it)
            ++count;
        if (recorder.names.empty() || count == 0)
            return refuse("the archive is empty");
        if (recorder.names.size() > limits.maxEntries || count > limits.maxEntries)
            return refuse("the archive has too many entries");
        // Equal counts, no repeated local name and a local header for each directory entry
        // together mean that both lists hold the same names.
        if (count != recorder.names.size())
            return refuse("the archive's directory does not match its entries");
        for (const auto& linkName : LinkEntries(input))
            return refuse("a link entry: " + linkName);
        // LinkEntries read from the same stream and may have left it in a failed state.
        input.clear();
        uint64_t claimed = 0;
        for (auto it = zip.fileInfoBegin(); it != zip.fileInfoEnd(); ++it)
        {
            const auto& info = it->second;
            if (const std::string why = CheckEntryName(info.getFileName(), limits); !why.empty())
                return refuse(why + ": " + info.getFileName());
            if (zip.findHeader(info.getFileName()) == zip.headerEnd())
                return refuse("an entry without its local header: " + info.getFileName());
        }
        // Runs through all headers before the first file is written, so a bad last entry does not
        // leave the earlier ones unpacked.
        for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
        {
            const auto& header = it->second;
            if (const std::string why = CheckEntryName(header.getFileName(), limits); !why.empty())
                return refuse(why + ": " + header.getFileName());
            if (header.isEncrypted())
                return refuse("an encrypted entry: " + header.getFileName());
            if (header.isFile() && header.getCompressionMethod() != Poco::Zip::ZipCommon::CM_STORE &&
                header.getCompressionMethod() != Poco::Zip::ZipCommon::CM_DEFLATE)
                return refuse("an entry packed in an unknown way: " + header.getFileName());
            if (header.getUncompressedSize() > limits.maxEntryBytes)
                return refuse("an entry larger than the limit: " + header.getFileName());
            claimed += header.getUncompressedSize();
            if (claimed > limits.maxTotalBytes)
                return refuse("the archive's content is larger than the limit");
            if (!ResolveEntryPath(folder, header.getFileName()))
                return refuse("an entry outside the folder: " + header.getFileName());
        }

        // The sizes checked above are only what the headers claim; these totals count the bytes
        // that are really inflated.
        uint64_t total = 0;
        std::vector<char> buffer(64 * 1024);
        for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
        {
            if (cancel && cancel->load())
                return refuse("cancelled");
            const auto& header = it->second;
            const auto target = ResolveEntryPath(folder, header.getFileName());
            if (!target)
                return refuse("an entry outside the folder: " + header.getFileName());
            if (header.isDirectory())
            {
                fs::create_directories(*target, code);
                if (code)
                    return refuse("cannot create " + target->string() + ": " + code.message());
                continue;
            }
            fs::create_directories(target->parent_path(), code);
            // The parent may only now exist: resolve again so no link made meanwhile is followed.
            if (code || !ResolveEntryPath(folder, header.getFileName()) || fs::exists(fs::symlink_status(*target)))
                return refuse("cannot write " + target->string());
            // symlink_status above looks at the name itself, so an existing file or even a link to
            // nothing was refused, not overwritten.
            std::ofstream output(*target, std::ios::binary | std::ios::trunc);
            if (!output)
                return refuse("cannot write " + target->string());
            // The true makes the stream seek to this entry's data first; the headers come in the
            // map's order, not the file's.
            Poco::Zip::ZipInputStream entry(input, header, true);
            uint64_t written = 0;
            while (entry)
            {
                if (cancel && cancel->load())
                    return refuse("cancelled");
                entry.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                // The last read is usually short and sets the fail state, but its bytes still
                // count: 100000 bytes come as 65536 and 34464, then the loop ends.
                const auto got = static_cast<uint64_t>(entry.gcount());
                if (got == 0)
                    break;
                written += got;
                total += got;
                if (written > limits.maxEntryBytes || total > limits.maxTotalBytes)
                    return refuse("an entry inflates past the limit: " + header.getFileName());
                output.write(buffer.data(), static_cast<std::streamsize>(got));
                if (!output)
                    return refuse("cannot write " + target->string());
            }
            // Reaching the end sets eof and fail as a matter of course; only bad tells of an error
            // while reading.
            if (entry.bad())
                return refuse("the entry " + header.getFileName() + " cannot be read");
            // Closed by hand, because the last buffered bytes are written here and the destructor
            // would not report a failure.
            output.close();
            if (!output)
                return refuse("cannot write " + target->string());
        }
        return true;
    }
    catch (const std::exception& e)
    {
        return refuse(std::string("the archive cannot be read: ") + e.what());
    }
}
} // namespace zip
