#pragma once

#include "testkit/LogCapture.h"
#include "ziptool/src/ZipFile.h"

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>

namespace ziptest
{
// Logger on for the categories the archive writes to.
inline testkit::LogCapture MakeLogCapture()
{
    return testkit::LogCapture("common debug\ninternal debug\n");
}

// 14:07:09 on 5 March 2024.
inline bool FixedTime(std::tm& out)
{
    out = {};
    out.tm_year = 2024 - 1900;
    out.tm_mon = 2;
    out.tm_mday = 5;
    out.tm_hour = 14;
    out.tm_min = 7;
    out.tm_sec = 9;
    return true;
}

inline bool AddText(zip::ZipFile& archive, const std::string& name, const std::string& content)
{
    std::stringstream stream(content);
    return archive.AddFile(name, stream);
}

inline zip::ZipFile ReadBytes(const std::string& bytes)
{
    std::istringstream stream(bytes);
    zip::ZipFile archive;
    archive.ReadFrom(stream);
    return archive;
}

inline void PutU16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void PutU32(std::string& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline void SetU16(std::string& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void SetU32(std::string& bytes, size_t at, uint32_t value)
{
    SetU16(bytes, at, value & 0xFFFF);
    SetU16(bytes, at + 2, value >> 16);
}

// One hand-made record of either header kind; fields default to a stored entry holding data.
struct RawEntry
{
    std::string name;
    std::string data;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    std::string extra;
    uint32_t localOffset = 0;

    static RawEntry Stored(const std::string& name, const std::string& data)
    {
        RawEntry entry;
        entry.name = name;
        entry.data = data;
        entry.crc = zip::ZipFile::Crc32(data);
        entry.compressedSize = entry.uncompressedSize = static_cast<uint32_t>(data.size());
        return entry;
    }
};

// Builds zip bytes record by record, independently of the writer under test.
struct RawZip
{
    std::string bytes;

    // Appends a local header and its data; returns its offset.
    uint32_t Local(const RawEntry& entry)
    {
        const auto offset = static_cast<uint32_t>(bytes.size());
        PutU32(bytes, 0x04034B50);
        PutU16(bytes, 10);
        PutU16(bytes, 0);
        PutU16(bytes, entry.method);
        PutU16(bytes, 0x70E4);
        PutU16(bytes, 0x5865);
        PutU32(bytes, entry.crc);
        PutU32(bytes, entry.compressedSize);
        PutU32(bytes, entry.uncompressedSize);
        PutU16(bytes, static_cast<uint32_t>(entry.name.size()));
        PutU16(bytes, static_cast<uint32_t>(entry.extra.size()));
        bytes += entry.name + entry.extra + entry.data;
        return offset;
    }

    void Central(const RawEntry& entry)
    {
        PutU32(bytes, 0x02014B50);
        PutU16(bytes, 20);
        PutU16(bytes, 10);
        PutU16(bytes, 0);
        PutU16(bytes, entry.method);
        PutU16(bytes, 0x70E4);
        PutU16(bytes, 0x5865);
        PutU32(bytes, entry.crc);
        PutU32(bytes, entry.compressedSize);
        PutU32(bytes, entry.uncompressedSize);
        PutU16(bytes, static_cast<uint32_t>(entry.name.size()));
        PutU16(bytes, 0);
        PutU16(bytes, 0);
        PutU16(bytes, 0);
        PutU16(bytes, 0);
        PutU32(bytes, 0);
        PutU32(bytes, entry.localOffset);
        bytes += entry.name;
    }

    void End(uint32_t count, uint32_t directoryStart, uint32_t disk = 0, uint32_t directoryDisk = 0)
    {
        const auto size = static_cast<uint32_t>(bytes.size()) - directoryStart;
        PutU32(bytes, 0x06054B50);
        PutU16(bytes, disk);
        PutU16(bytes, directoryDisk);
        PutU16(bytes, count);
        PutU16(bytes, count);
        PutU32(bytes, size);
        PutU32(bytes, directoryStart);
        PutU16(bytes, 0);
    }
};
} // namespace ziptest
