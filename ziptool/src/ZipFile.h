#pragma once

#include "ziptool/src/DirectoryEntry.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zip
{
// A zip archive held in memory: named byte strings, stored uncompressed, one disk, no Zip64.
class ZipFile
{
public:
    // Fills the broken-down local time; false when it cannot be obtained.
    using LocalTimeSource = std::function<bool(std::tm&)>;

    static constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
    static constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
    static constexpr uint32_t kEndRecordSignature = 0x06054B50;
    static constexpr size_t kLocalHeaderSize = 30;
    static constexpr size_t kCentralHeaderSize = 46;
    static constexpr size_t kEndRecordSize = 22;
    static constexpr size_t kMaxEntries = 0xFFFF;
    static constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFu;

    ZipFile();

    // Adds the whole content of the stream (read from its start) under name; false when the name is taken,
    // the content cannot be read, the archive would pass the format's limits or an earlier directory entry
    // has no data (the name then stays taken).
    bool AddFile(const std::string& name, std::iostream& stream);

    // Replaces the content with the zip file read from the start of the stream. A stream that does not start
    // with a local header only warns and leaves the archive empty; every other format error logs and throws
    // CException, leaving the archive as it was.
    ZipFile& ReadFrom(std::istream& stream);

    // The whole archive as the bytes of a zip file; throws CException when a directory entry has no data.
    std::string ToBytes() const;

    // Writes the archive to path through a temporary file renamed over it; false (logged) on an I/O failure,
    // the old file then stays as it was.
    bool SaveAtomically(const std::string& path) const;

    // Entry data by name, in ascending byte order of the names.
    const std::map<std::string, std::string>& GetData() const { return mData; }
    // Directory entries in the order they are written.
    const std::vector<DirectoryEntry>& GetDirectoryEntries() const { return mDirectoryEntries; }

    // Replaces the clock AddFile stamps entries with (null restores the system's local time).
    void SetLocalTimeSource(LocalTimeSource source);

    // CRC-32 of the zip format.
    static uint32_t Crc32(std::string_view bytes);

private:
    friend class ZipFileTestPeer;

    static void WriteCentralRecord(std::string& out, const DirectoryEntry& entry);
    static DirectoryEntry ReadCentralRecord(std::string_view file, size_t& position);
    static std::string ReadLocalEntry(std::string_view file, const DirectoryEntry& entry);

    std::map<std::string, std::string> mData;
    std::vector<DirectoryEntry> mDirectoryEntries;
    LocalTimeSource mLocalTime;
    uint64_t mLocalBytes = 0;   // bytes of the local headers and data written so far
    uint64_t mCentralBytes = 0; // bytes of the central directory records
    size_t mCheckedEntries = 0; // leading directory entries known to have their data
};

// Writes the whole archive from the start of the stream.
std::ostream& operator<<(std::ostream& stream, const ZipFile& archive);
} // namespace zip
