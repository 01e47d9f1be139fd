#pragma once
// Zip files of stored entries written byte by byte, so that tests can give any name, attribute or size,
// hostile ones included.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit
{
struct RawEntry
{
    std::string name;
    std::string data;
    uint32_t externalAttributes = 0;
    uint32_t claimedSize = 0; // 0: the data's size
    uint16_t flags = 0;
};

inline void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip file of stored entries, written byte by byte so that any name, attribute or size can be given.
inline std::string RawZip(const std::vector<RawEntry>& entries)
{
    std::string out;
    std::string central;
    for (const auto& e : entries)
    {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        const uint32_t claimed = e.claimedSize ? e.claimedSize : size;
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        Put32(out, size);
        Put32(out, claimed);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += e.data;
        Put32(central, 0x02014B50);
        Put16(central, 0x031E);
        Put16(central, 20);
        Put16(central, e.flags);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, claimed);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.externalAttributes);
        Put32(central, offset);
        central += e.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

} // namespace testkit
