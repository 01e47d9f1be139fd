#include "ziptool/src/ArchiveLayout.h"

#include <algorithm>
#include <vector>

namespace zip
{
namespace
{
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kDirectoryHeader = 0x02014B50;
constexpr uint32_t kEndRecord = 0x06054B50;
constexpr uint32_t kZip64EndRecord = 0x06064B50;
constexpr uint32_t kZip64Magic = 0xFFFFFFFF;

const std::string kRecordTooLarge = "a zip64 end record larger than the archive";
const std::string kRecordCutOff = "a header cut off by the archive's end";
const std::string kExtraTooShort = "a zip64 extra field shorter than its sizes";

uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Get64(const unsigned char* p)
{
    return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
}

class Reader
{
public:
    Reader(std::istream& input, uint64_t size) : mInput(input), mSize(size) {}

    uint64_t Size() const { return mSize; }

    // Whether all length bytes at offset lie in the file and were read.
    bool At(uint64_t offset, unsigned char* out, size_t length)
    {
        if (offset > mSize || length > mSize - offset)
            return false;
        mInput.clear();
        mInput.seekg(std::streamoff(offset));
        mInput.read(reinterpret_cast<char*>(out), std::streamsize(length));
        return size_t(mInput.gcount()) == length;
    }

private:
    std::istream& mInput;
    uint64_t mSize;
};

// The zip library's reading of an extra field: in a zip64 field (id 1) it takes an 8-byte value for each of the
// uncompressed size, compressed size and offset whose header field holds the magic, in that order, then goes
// on right after the values it took. False when such a value would pass the field's end.
bool Zip64SizesFit(const std::vector<unsigned char>& extra, const bool (&magic)[3], uint64_t (&values)[3])
{
    size_t at = 0;
    while (extra.size() >= 4 && at <= extra.size() - 4)
    {
        const uint16_t id = Get16(&extra[at]);
        uint16_t size = Get16(&extra[at + 2]);
        at += 4;
        if (id != 1)
        {
            at += size;
            continue;
        }
        for (int i = 0; i < 3; ++i)
            if (size >= 8 && magic[i])
            {
                if (at + 8 > extra.size())
                    return false;
                values[i] = Get64(&extra[at]);
                size = static_cast<uint16_t>(size - 8);
                at += 8;
            }
    }
    return true;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

struct Step
{
    std::string refusal;
    uint64_t next = 0;
    bool walkable = true; // false: the library's next position is not known from the record alone
};

// Checks the record starting at offset with the given signature and finds where the library reads next.
Step CheckRecord(Reader& reader, uint64_t offset, uint32_t signature)
{
    Step step;
    unsigned char head[46];
    if (signature == kLocalHeader || signature == kDirectoryHeader)
    {
        const bool local = signature == kLocalHeader;
        const size_t headSize = local ? 30 : 46;
        if (!reader.At(offset, head, headSize))
            return {kRecordCutOff};
        const uint16_t nameLength = Get16(head + (local ? 26 : 28));
        const uint16_t extraLength = Get16(head + (local ? 28 : 30));
        const uint16_t commentLength = local ? 0 : Get16(head + 32);
        std::vector<unsigned char> extra(extraLength);
        const uint64_t extraAt = offset + headSize + nameLength;
        if (!reader.At(extraAt, extra.data(), extra.size()) || extraAt + extraLength + commentLength > reader.Size())
            return {kRecordCutOff};
        const uint32_t compressed = Get32(head + (local ? 18 : 20));
        const uint32_t uncompressed = Get32(head + (local ? 22 : 24));
        const bool magic[3] = {uncompressed == kZip64Magic, compressed == kZip64Magic,
                               !local && Get32(head + 42) == kZip64Magic};
        uint64_t values[3] = {uncompressed, compressed, 0};
        if (!Zip64SizesFit(extra, magic, values))
            return {kExtraTooShort};
        step.next = extraAt + extraLength + commentLength;
        if (local)
        {
            const uint16_t method = Get16(head + 8);
            // Sizes after the data: the library searches for them.
            if ((Get16(head + 6) & 8) != 0 && (method == 0 || method == 8))
                step.walkable = false;
            // A size past 2^63 seeks backwards.
            else if (values[1] >= (uint64_t(1) << 63))
                step.walkable = false;
            step.next = SaturatingAdd(step.next, values[1]);
        }
        return step;
    }
    if (signature == kZip64EndRecord)
    {
        // The library allocates the claimed size, then reads the record and the locator after it.
        if (!reader.At(offset, head, 12))
            return {kRecordTooLarge};
        const uint64_t claimed = Get64(head + 4);
        if (claimed > reader.Size() - (offset + 12))
            return {kRecordTooLarge};
        step.next = SaturatingAdd(offset + 12 + claimed, 20);
        return step;
    }
    // The end record; its comment's length is at most 64 KiB.
    step.next = reader.At(offset, head, 22) ? offset + 22 + Get16(head + 20) : reader.Size();
    return step;
}

bool IsRecord(uint32_t signature)
{
    return signature == kLocalHeader || signature == kDirectoryHeader || signature == kEndRecord ||
           signature == kZip64EndRecord;
}

// Checks every record anywhere in the file that the library could land on.
std::string CheckEveryRecord(Reader& reader)
{
    std::vector<unsigned char> chunk(64 * 1024);
    for (uint64_t offset = 0; offset + 4 <= reader.Size(); offset += chunk.size() - 3)
    {
        const size_t length = size_t(std::min<uint64_t>(chunk.size(), reader.Size() - offset));
        if (!reader.At(offset, chunk.data(), length))
            return kRecordCutOff;
        for (size_t i = 0; i + 4 <= length; ++i)
        {
            if (chunk[i] != 'P' || chunk[i + 1] != 'K')
                continue;
            const uint32_t signature = Get32(&chunk[i]);
            if (signature == kEndRecord || !IsRecord(signature))
                continue;
            if (std::string why = CheckRecord(reader, offset + i, signature).refusal; !why.empty())
                return why;
        }
        if (length < chunk.size())
            break;
    }
    return {};
}
} // namespace

std::string CheckArchiveLayout(std::istream& input, uint64_t fileSize)
{
    Reader reader(input, fileSize);
    std::string why;
    bool walked = false;
    uint64_t at = 0;
    unsigned char head[4];
    while (true)
    {
        // The library stops at the file's end, and at a last partial signature.
        if (at >= fileSize || fileSize - at < 4)
        {
            walked = true;
            break;
        }
        if (!reader.At(at, head, 4) || !IsRecord(Get32(head)))
            break;
        const Step step = CheckRecord(reader, at, Get32(head));
        if (!step.refusal.empty())
        {
            why = step.refusal;
            break;
        }
        if (!step.walkable)
            break;
        at = step.next;
    }
    if (why.empty() && !walked)
        why = CheckEveryRecord(reader);
    input.clear();
    input.seekg(0);
    return why;
}
} // namespace zip
