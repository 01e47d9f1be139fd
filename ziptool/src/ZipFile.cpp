/*
 * Builds and parses zip archives whose entries are stored uncompressed, with the whole archive
 * held in memory. AddFile copies a stream into mData and appends the matching record to
 * mDirectoryEntries, while running byte totals supply the next header offset and the size check.
 * ToBytes lays these out as local headers with data, central records and an end record, and both
 * operator<< and SaveAtomically write its result. ReadFrom walks the headers to find the central
 * directory, checks each entry against its local header and CRC, and replaces the members only
 * once all have passed. Format errors are logged and thrown through Fail, whereas AddFile reports
 * a refusal by returning false.
 */
#include "ziptool/src/ZipFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <boost/crc.hpp>

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace zip
{
namespace
{
constexpr const char* kCategory = "common";

// Logs the text at error level and throws it as a CException located at the caller.
[[noreturn]] void Fail(const std::string& text, const char* file, int line)
{
    CLog::GetInstance()->Log(kCategory, LogLevel::Error, text);
    throw Velmora::CException(text, file, line);
}
// A macro, because the file and line must expand at the failing check; inside Fail they would name
// Fail itself.
#define ZIP_FAIL(text) Fail((text), __FILE__, __LINE__)

// Low byte first, whatever the byte order of the host: 0x0102 is written as 02 01.
void PutU16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Low byte first as well, so the local header signature 0x04034B50 becomes the bytes 50 4B 03 04.
void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Bounds-checked little-endian reads over the file's bytes; a read past the end fails and moves nothing.
class Cursor
{
public:
    // The position is not checked here and may lie past the end; Has then refuses every read.
    Cursor(std::string_view bytes, size_t position) : mBytes(bytes), mPosition(position) {}

    size_t Position() const { return mPosition; }
    // The count is compared with what remains instead of being added to the position, so a huge
    // count cannot wrap around. The first test keeps the subtraction from going below zero. With
    // 10 bytes and position 8, a count of 2 fits and 3 does not.
    bool Has(uint64_t count) const { return mPosition <= mBytes.size() && count <= mBytes.size() - mPosition; }

    bool Skip(uint64_t count)
    {
        if (!Has(count))
            return false;
        mPosition += static_cast<size_t>(count);
        return true;
    }

    bool U16(uint16_t& value)
    {
        if (!Has(2))
            return false;
        value = static_cast<uint16_t>(Byte(0) | (Byte(1) << 8));
        mPosition += 2;
        return true;
    }

    bool U32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        value = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (Byte(3) << 24);
        mPosition += 4;
        return true;
    }

    bool Text(size_t count, std::string& value)
    {
        if (!Has(count))
            return false;
        value.assign(mBytes.substr(mPosition, count));
        mPosition += count;
        return true;
    }

private:
    // The step through unsigned char keeps a byte such as 0xFF at 255; a signed char would widen
    // to 0xFFFFFFFF and spoil the higher bytes of U16 and U32. The caller must have asked Has
    // first, as there is no check here.
    uint32_t Byte(size_t index) const { return static_cast<unsigned char>(mBytes[mPosition + index]); }

    std::string_view mBytes;
    size_t mPosition;
};

bool SystemLocalTime(std::tm& out)
{
    const std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

// Formats one line of the mismatch report, the local header's value first and the directory's in
// brackets: 5 and 7 give 5[7].
template <typename L, typename D>
std::string Pair(const L& local, const D& directory)
{
    std::ostringstream text;
    text << local << '[' << directory << "]\n";
    return text.str();
}
} // namespace

ZipFile::ZipFile() = default;

void ZipFile::SetLocalTimeSource(LocalTimeSource source)
{
    mLocalTime = std::move(source);
}

// Shared by AddFile and ReadLocalEntry, so data written here is checked on reading by the same
// calculation. Empty input gives 0.
uint32_t ZipFile::Crc32(std::string_view bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// Name, size and limits are checked before any content is loaded. The data then goes into the map
// first and the directory entry last, and the byte totals change only just before that entry is
// appended, so on every refusal they still match the directory.
bool ZipFile::AddFile(const std::string& name, std::iostream& stream)
{
    CLog* log = CLog::GetInstance();
    if (mData.count(name) != 0)
    {
        log->Log(kCategory, LogLevel::Warning, "This file ", name, " is already in the ZipFile");
        return false;
    }

    // A stream that an earlier read left in a failed state would refuse the seek.
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // A stream that cannot seek or tell reports -1 here.
    if (end < 0)
    {
        log->Log(kCategory, LogLevel::Error, "The content of ", name, " cannot be read for the ZipFile");
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(end);

    // The format's limits: 16-bit entry counts and name lengths, 32-bit sizes and offsets.
    if (mDirectoryEntries.size() >= kMaxEntries)
    {
        log->Log(kCategory, LogLevel::Error, "ZipFile cannot hold more than ", kMaxEntries, " entries, ", name,
                 " is refused");
        return false;
    }
    if (name.size() > 0xFFFF)
    {
        log->Log(kCategory, LogLevel::Error, "ZipFile cannot hold ", name.substr(0, 64), "...: the name is too long");
        return false;
    }
    // Size of the finished archive with this entry; the name counts twice because both headers
    // carry it. In an empty archive, a 5-byte name with 10 bytes of content gives 30 + 5 + 10 + 46
    // + 5 + 22 = 118. Staying within the limit is also what makes the casts to 32 bits further
    // down lossless.
    const uint64_t total = mLocalBytes + kLocalHeaderSize + name.size() + size + mCentralBytes + kCentralHeaderSize +
                           name.size() + kEndRecordSize;
    if (total > kMaxArchiveSize)
    {
        log->Log(kCategory, LogLevel::Error, "ZipFile cannot hold ", name, ": the archive would pass 4 GiB");
        return false;
    }

    std::string bytes(static_cast<size_t>(size), '\0');
    stream.seekg(0, std::ios::beg);
    stream.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read would store fewer bytes than the header announces, so it is refused before
    // anything is kept.
    if (static_cast<uint64_t>(stream.gcount()) != size)
    {
        log->Log(kCategory, LogLevel::Error, "The content of ", name, " cannot be read for the ZipFile");
        return false;
    }

    // Must come before the move below, which takes the content out of bytes.
    const uint32_t crc = Crc32(bytes);
    mData.emplace(name, std::move(bytes));

    std::tm now {};
    // An empty std::function tests as false, which selects the system clock.
    const bool haveTime = mLocalTime ? mLocalTime(now) : SystemLocalTime(now);
    if (!haveTime)
    {
        log->Log("internal", LogLevel::Error, "error retrieving localtime ", __FILE__, ":", __LINE__, " ", __func__);
        return false;
    }

    // Every earlier directory entry must have its data, or the offsets after it cannot be known. Data is never
    // taken out of the map, so an entry found once is not looked up again.
    for (; mCheckedEntries < mDirectoryEntries.size(); ++mCheckedEntries)
    {
        if (mData.count(mDirectoryEntries[mCheckedEntries].mFileName) == 0)
        {
            log->Log(kCategory, LogLevel::Warning, "This file ", name,
                     " is in the directories entry but not in the data map");
            return false;
        }
    }

    DirectoryEntry entry;
    // Seconds are halved to fit, so 13:45:31 becomes 13 * 2048 + 45 * 32 + 15 = 28079 and reads
    // back as 13:45:30.
    entry.mLastModTime = DosTime(now);
    // Years count from 1980: 5 March 2024 becomes 44 * 512 + 3 * 32 + 5 = 22629.
    entry.mLastModDate = DosDate(now);
    entry.mCrc32 = crc;
    // Both sizes are the same because the data is stored as it is; the method keeps its default 0,
    // and ReadLocalEntry insists on this equality.
    entry.mCompressedSize = static_cast<uint32_t>(size);
    entry.mUncompressedSize = static_cast<uint32_t>(size);
    entry.mFileName = name;

    // Local headers are written back to back in directory order, each followed by its data.
    entry.mLocalHeaderOffset = static_cast<uint32_t>(mLocalBytes);
    // Grows only after the offset was taken. The first entry starts at 0; with a 5-byte name and
    // 10 bytes of data it puts the second at 45.
    mLocalBytes += kLocalHeaderSize + name.size() + size;
    mCentralBytes += kCentralHeaderSize + name.size();

    mDirectoryEntries.push_back(std::move(entry));
    return true;
}

// Appends 46 fixed bytes and then the three texts. ReadCentralRecord reads the fields in this same
// order, so the two must change together. The lengths fit 16 bits: AddFile limits the name, and
// texts read from a file had 16-bit lengths there.
void ZipFile::WriteCentralRecord(std::string& out, const DirectoryEntry& entry)
{
    PutU32(out, kCentralHeaderSignature);
    PutU16(out, entry.mVersionMadeBy);
    PutU16(out, entry.mVersionNeeded);
    PutU16(out, entry.mFlags);
    PutU16(out, entry.mCompressionMethod);
    PutU16(out, entry.mLastModTime);
    PutU16(out, entry.mLastModDate);
    PutU32(out, entry.mCrc32);
    PutU32(out, entry.mCompressedSize);
    PutU32(out, entry.mUncompressedSize);
    PutU16(out, static_cast<uint16_t>(entry.mFileName.size()));
    PutU16(out, static_cast<uint16_t>(entry.mExtraField.size()));
    PutU16(out, static_cast<uint16_t>(entry.mFileComment.size()));
    PutU16(out, entry.mDiskNumberStart);
    PutU16(out, entry.mInternalAttributes);
    PutU32(out, entry.mExternalAttributes);
    PutU32(out, entry.mLocalHeaderOffset);
    out += entry.mFileName;
    out += entry.mExtraField;
    out += entry.mFileComment;
}

std::string ZipFile::ToBytes() const
{
    std::string out;
    for (const DirectoryEntry& entry : mDirectoryEntries)
    {
        const auto found = mData.find(entry.mFileName);
        // Without its data the header would announce bytes that do not follow, and every later
        // offset would be wrong.
        if (found == mData.end())
            ZIP_FAIL("ZipFile is corrupted, a directory entry does not exist in datas");
        PutU32(out, kLocalHeaderSignature);
        PutU16(out, entry.mVersionNeeded);
        PutU16(out, entry.mFlags);
        PutU16(out, entry.mCompressionMethod);
        PutU16(out, entry.mLastModTime);
        PutU16(out, entry.mLastModDate);
        PutU32(out, entry.mCrc32);
        PutU32(out, entry.mCompressedSize);
        PutU32(out, entry.mUncompressedSize);
        PutU16(out, static_cast<uint16_t>(entry.mFileName.size()));
        // No extra field goes into the local header, even when the central record has one. This is
        // why the local byte total counts only the fixed header, the name and the data.
        PutU16(out, 0);
        out += entry.mFileName;
        out += found->second;
    }
    // The string begins at byte 0 of the archive, so its length is at the same time the file
    // offset of what comes next.
    const size_t directoryStart = out.size();
    for (const DirectoryEntry& entry : mDirectoryEntries)
        WriteCentralRecord(out, entry);
    const size_t directoryEnd = out.size();

    // Fits 16 bits, since AddFile stops at 65535 entries and ReadFrom takes its count from a
    // 16-bit field.
    const auto count = static_cast<uint16_t>(mDirectoryEntries.size());
    PutU32(out, kEndRecordSignature);
    // This disk and the disk where the directory starts, both 0; ReadFrom refuses other values.
    PutU16(out, 0);
    PutU16(out, 0);
    // Entries on this disk and entries in total, which must agree for a single-disk archive.
    PutU16(out, count);
    PutU16(out, count);
    PutU32(out, static_cast<uint32_t>(directoryEnd - directoryStart));
    PutU32(out, static_cast<uint32_t>(directoryStart));
    // Length of the archive comment, which is left out; it completes the 22 bytes of the end
    // record.
    PutU16(out, 0);
    return out;
}

std::ostream& operator<<(std::ostream& stream, const ZipFile& archive)
{
    // Built before the stream is touched, so an exception from ToBytes leaves the stream
    // unchanged. A failed write shows only in the state of the stream.
    const std::string bytes = archive.ToBytes();
    stream.seekp(0, std::ios::beg);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stream;
}

bool ZipFile::SaveAtomically(const std::string& path) const
{
    // False stands for a failed write only. A CException from ToBytes passes on to the caller, and
    // then no write has been started.
    if (WriteFileAtomically(path, ToBytes()))
        return true;
    CLog::GetInstance()->Log(kCategory, LogLevel::Error, "Cannot write the zip file ", path);
    return false;
}

// Decodes the record at position and moves position just past it, so repeated calls walk the
// directory. When it throws, position is unchanged.
DirectoryEntry ZipFile::ReadCentralRecord(std::string_view file, size_t& position)
{
    Cursor cursor(file, position);
    uint32_t signature = 0;
    if (!cursor.U32(signature))
        ZIP_FAIL("incorrect file format, dir central record at " + std::to_string(position) +
                 " goes past the end of the file");
    if (signature != kCentralHeaderSignature)
        ZIP_FAIL("incorrect file format, signature of dir central in zip file is " + std::to_string(signature));

    DirectoryEntry entry;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    // The chain runs from left to right and stops at the first read past the end. The three
    // lengths have to be read before the texts that use them.
    const bool ok = cursor.U16(entry.mVersionMadeBy) && cursor.U16(entry.mVersionNeeded) && cursor.U16(entry.mFlags) &&
                    cursor.U16(entry.mCompressionMethod) && cursor.U16(entry.mLastModTime) &&
                    cursor.U16(entry.mLastModDate) && cursor.U32(entry.mCrc32) && cursor.U32(entry.mCompressedSize) &&
                    cursor.U32(entry.mUncompressedSize) && cursor.U16(nameLength) && cursor.U16(extraLength) &&
                    cursor.U16(commentLength) && cursor.U16(entry.mDiskNumberStart) &&
                    cursor.U16(entry.mInternalAttributes) && cursor.U32(entry.mExternalAttributes) &&
                    cursor.U32(entry.mLocalHeaderOffset) && cursor.Text(nameLength, entry.mFileName) &&
                    cursor.Text(extraLength, entry.mExtraField) && cursor.Text(commentLength, entry.mFileComment);
    if (!ok)
        ZIP_FAIL("incorrect file format, dir central record at " + std::to_string(position) +
                 " goes past the end of the file");
    position = cursor.Position();
    return entry;
}

// Goes to the offset named by the directory record, demands that the local header agrees with that
// record, and returns the data only after its CRC has been checked.
std::string ZipFile::ReadLocalEntry(std::string_view file, const DirectoryEntry& entry)
{
    const std::string pastEnd = "incorrect file format, local header of " + entry.mFileName +
                                " goes past the end of the file";
    Cursor cursor(file, entry.mLocalHeaderOffset);
    uint32_t signature = 0;
    // The offset comes from the file and may point anywhere; one beyond the end fails here. Once
    // the 30 fixed bytes are known to be present, only the name or the extra field can still run
    // past the end.
    if (!cursor.Has(kLocalHeaderSize) || !cursor.U32(signature))
        ZIP_FAIL(pastEnd);
    if (signature != kLocalHeaderSignature)
        ZIP_FAIL("incorrect file format, signature of local header in zip file is " + std::to_string(signature));

    DirectoryEntry local;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    const bool ok = cursor.U16(local.mVersionNeeded) && cursor.U16(local.mFlags) &&
                    cursor.U16(local.mCompressionMethod) && cursor.U16(local.mLastModTime) &&
                    cursor.U16(local.mLastModDate) && cursor.U32(local.mCrc32) && cursor.U32(local.mCompressedSize) &&
                    cursor.U32(local.mUncompressedSize) && cursor.U16(nameLength) && cursor.U16(extraLength) &&
                    cursor.Text(nameLength, local.mFileName) && cursor.Text(extraLength, local.mExtraField);
    if (!ok)
        ZIP_FAIL(pastEnd);

    // Versions, flags, times and extra fields may differ between the two headers. An archive that
    // leaves CRC and sizes at zero in the local header and gives them after the data is refused
    // here, unless the directory holds the same zeros.
    if (local.mCrc32 != entry.mCrc32 || local.mCompressedSize != entry.mCompressedSize ||
        local.mUncompressedSize != entry.mUncompressedSize || local.mCompressionMethod != entry.mCompressionMethod ||
        local.mFileName != entry.mFileName)
    {
        ZIP_FAIL("incorrect local header always " + Pair(local.mFileName, entry.mFileName) + std::string(284, ' ') +
                 "crc32, compressedsize, uncompressed, compressmethod, filename \n" + Pair(local.mCrc32, entry.mCrc32) +
                 Pair(local.mCompressedSize, entry.mCompressedSize) +
                 Pair(local.mUncompressedSize, entry.mUncompressedSize) +
                 Pair(local.mCompressionMethod, entry.mCompressionMethod) + Pair(local.mFileName, entry.mFileName));
    }

    // Only stored entries are readable: the data is taken as it is, so it must be what the sizes and CRC say.
    if (entry.mCompressionMethod != 0)
        ZIP_FAIL("unsupported compression method " + std::to_string(entry.mCompressionMethod) + " for entry " +
                 entry.mFileName + ", only stored entries can be read");
    if (entry.mCompressedSize != entry.mUncompressedSize)
        ZIP_FAIL("stored entry " + entry.mFileName + " has compressed size " + std::to_string(entry.mCompressedSize) +
                 " and uncompressed size " + std::to_string(entry.mUncompressedSize));
    if (!cursor.Has(entry.mCompressedSize))
        ZIP_FAIL("incorrect file format, entry " + entry.mFileName + " claims " +
                 std::to_string(entry.mCompressedSize) + " bytes, more than the file holds");

    std::string data;
    // The result needs no test, as Has was just asked for the same count. The cursor stands right
    // behind the extra field, where the data begins.
    cursor.Text(entry.mCompressedSize, data);
    // Calculated from the bytes actually read, so damaged data is found even when both headers
    // agree.
    const uint32_t crc = Crc32(data);
    if (crc != entry.mCrc32)
        ZIP_FAIL("crc32 mismatch for entry " + entry.mFileName + ": the data gives " + std::to_string(crc) +
                 ", the header says " + std::to_string(entry.mCrc32));
    return data;
}

ZipFile& ZipFile::ReadFrom(std::istream& stream)
{
    CLog* log = CLog::GetInstance();
    stream.clear();
    stream.seekg(0, std::ios::beg);
    // Stream buffer iterators take every byte, whitespace included. The extra parentheses keep the
    // line from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Only a view into bytes, which must outlive it; names and data that are kept later are copied
    // out as strings.
    const std::string_view file(bytes);

    Cursor cursor(file, 0);
    uint32_t signature = 0;
    if (!cursor.U32(signature) || signature != kLocalHeaderSignature)
    {
        log->Log(kCategory, LogLevel::Warning, "there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local headers, then the central directory headers, by their own lengths.
    size_t signaturePosition = 0;
    bool haveSignature = true;
    // Notes where the next signature starts before reading it, which later gives the start of the
    // directory. A failed read leaves the old value in place, so it is set to 0 to keep the error
    // below from naming the previous header.
    auto nextSignature = [&]() {
        signaturePosition = cursor.Position();
        haveSignature = cursor.U32(signature);
        if (!haveSignature)
            signature = 0;
    };
    while (haveSignature && signature == kLocalHeaderSignature)
    {
        uint32_t compressedSize = 0;
        uint16_t nameLength = 0;
        uint16_t extraLength = 0;
        // The 14 bytes run from the version to the CRC, and the 4 are the uncompressed size. The
        // sum is widened to 64 bits because a size of 0xFFFFFFFF plus a 5-byte name would wrap to
        // 4 in 32 bits. With a 5-byte name and 10 bytes of data, the next signature is 30 + 15 =
        // 45 bytes after this one.
        if (!(cursor.Skip(14) && cursor.U32(compressedSize) && cursor.Skip(4) && cursor.U16(nameLength) &&
              cursor.U16(extraLength) && cursor.Skip(uint64_t(nameLength) + extraLength + compressedSize)))
        {
            haveSignature = false;
            signature = 0;
            break;
        }
        nextSignature();
    }
    // The walk stopped at the first signature that is not a local header, and that is where the
    // directory must begin.
    const size_t parsedDirectoryStart = signaturePosition;
    while (haveSignature && signature == kCentralHeaderSignature)
    {
        uint16_t nameLength = 0;
        uint16_t extraLength = 0;
        uint16_t commentLength = 0;
        // The 24 bytes run from the versions to the uncompressed size; the 12 are disk number,
        // attributes and local header offset. With the signature and the three lengths this makes
        // the 46 fixed bytes.
        if (!(cursor.Skip(24) && cursor.U16(nameLength) && cursor.U16(extraLength) && cursor.U16(commentLength) &&
              cursor.Skip(12) && cursor.Skip(uint64_t(nameLength) + extraLength + commentLength)))
        {
            haveSignature = false;
            signature = 0;
            break;
        }
        nextSignature();
    }

    // A header cut short also ends up here, with signature 0, and so does a block of another kind
    // between directory and end record, such as a Zip64 record.
    if (signature != kEndRecordSignature)
        ZIP_FAIL("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));

    uint16_t thisDisk = 0;
    uint16_t directoryDisk = 0;
    uint16_t entriesOnDisk = 0;
    uint16_t totalEntries = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
    if (!(cursor.U16(thisDisk) && cursor.U16(directoryDisk)))
        ZIP_FAIL("incorrect file format, the end dir central record is truncated");
    if (thisDisk != 0 || directoryDisk != 0)
        ZIP_FAIL("We dont support more than one disk, this disk id is " + std::to_string(thisDisk) +
                 "the central dir records start on disk " + std::to_string(directoryDisk));
    if (!(cursor.U16(entriesOnDisk) && cursor.U16(totalEntries)))
        ZIP_FAIL("incorrect file format, the end dir central record is truncated");
    if (entriesOnDisk != totalEntries)
        ZIP_FAIL("We dont support more than one disk, this disk id is ");
    if (!(cursor.U32(directorySize) && cursor.U32(directoryOffset)))
        ZIP_FAIL("incorrect file format, the end dir central record is truncated");
    // A difference is only logged, because the entries are read from the position found by
    // walking, not from the stored offset.
    if (directoryOffset != parsedDirectoryStart)
        log->Log(kCategory, LogLevel::Error,
                 "the position of the central directory computed by parsing the file and the one using the end "
                 "central dir are different");

    std::vector<DirectoryEntry> entries;
    size_t position = parsedDirectoryStart;
    // The count comes from the end record. If it exceeds the records present, the next call meets
    // the wrong signature and throws.
    for (uint16_t i = 0; i < totalEntries; ++i)
        entries.push_back(ReadCentralRecord(file, position));

    std::map<std::string, std::string> data;
    for (const DirectoryEntry& entry : entries)
    {
        std::string content = ReadLocalEntry(file, entry);
        data.emplace(entry.mFileName, std::move(content));
    }

    // Everything that can throw a format error lies above, working on local variables, so a
    // damaged file does not replace part of the old content.
    mData = std::move(data);
    mDirectoryEntries = std::move(entries);
    // Each entry received its data in the loop above, so AddFile need not look these up again.
    mCheckedEntries = mDirectoryEntries.size();
    // The totals are counted as ToBytes will write the archive, not taken from the size of the
    // file read: local extra fields are left out, central ones and comments are included. The next
    // AddFile takes its offset and its size check from them.
    mLocalBytes = 0;
    mCentralBytes = 0;
    for (const DirectoryEntry& entry : mDirectoryEntries)
    {
        mLocalBytes += kLocalHeaderSize + entry.mFileName.size() + mData[entry.mFileName].size();
        mCentralBytes += kCentralHeaderSize + entry.mFileName.size() + entry.mExtraField.size() +
                         entry.mFileComment.size();
    }
    return *this;
}
} // namespace zip
