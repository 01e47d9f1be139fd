#pragma once
// The parameter metadata a plug-in hands to an NKS host: the performance page, the section and group tree
// and the per-parameter attributes, with their serialised form (MessagePack, fixed key order).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nks
{
struct PerformanceEntry
{
    int32_t mId = -1;
    std::string mName;

    bool operator==(const PerformanceEntry&) const = default;
};

struct PerformancePage
{
    std::string mName;
    std::vector<PerformanceEntry> mEntries;

    bool operator==(const PerformancePage&) const = default;
};

struct GroupEntry
{
    int32_t mIndex = -1;
    std::string mName;

    bool operator==(const GroupEntry&) const = default;
};

struct Group
{
    std::string mName;
    std::vector<GroupEntry> mEntries;

    bool operator==(const Group&) const = default;
};

struct Section
{
    std::string mName;
    std::vector<Group> mGroups;

    bool operator==(const Section&) const = default;
};

// Attribute kinds.
inline constexpr uint8_t kAttributeBipolar = 1;
inline constexpr uint8_t kAttributeOnOff = 2;
inline constexpr uint8_t kAttributeWaveform = 3;

struct Attribute
{
    int32_t mIndex = -1;
    uint8_t mKind = 0;
    uint8_t mSubKind = 0;
    int32_t mCount = 0;
    std::vector<std::string> mValues;

    bool operator==(const Attribute&) const = default;
};

struct Metadata
{
    std::vector<PerformancePage> mPerformance;
    std::vector<Section> mSections;
    std::vector<Attribute> mAttributes;

    bool operator==(const Metadata&) const = default;
};

// The serialised bytes; nothing when the metadata cannot be serialised.
std::optional<std::vector<uint8_t>> SerializeMetadata(const Metadata& metadata);
// Reads serialised bytes back; nothing when they are not metadata of this format.
std::optional<Metadata> DeserializeMetadata(const uint8_t* data, size_t size);
} // namespace nks
