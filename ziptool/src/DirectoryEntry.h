#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace zip
{
// One central-directory record of a zip file, fields in the order of the record.
struct DirectoryEntry
{
    uint16_t mVersionMadeBy = 0;
    uint16_t mVersionNeeded = 0;
    uint16_t mFlags = 0;
    uint16_t mCompressionMethod = 0;
    uint16_t mLastModTime = 0;
    uint16_t mLastModDate = 0;
    uint32_t mCrc32 = 0;
    uint32_t mCompressedSize = 0;
    uint32_t mUncompressedSize = 0;
    uint16_t mDiskNumberStart = 0;
    uint16_t mInternalAttributes = 0;
    uint32_t mExternalAttributes = 0;
    uint32_t mLocalHeaderOffset = 0;
    std::string mFileName;
    std::string mExtraField;
    std::string mFileComment;
};

// MS-DOS time of day: hour * 2048 + minute * 32 + second / 2.
constexpr uint16_t DosTime(const std::tm& time)
{
    return static_cast<uint16_t>(time.tm_hour * 2048 + time.tm_min * 32 + time.tm_sec / 2);
}

// MS-DOS date: (year - 1980) * 512 + month * 32 + day of month.
constexpr uint16_t DosDate(const std::tm& time)
{
    return static_cast<uint16_t>((time.tm_year + 1900 - 1980) * 512 + (time.tm_mon + 1) * 32 + time.tm_mday);
}
} // namespace zip
