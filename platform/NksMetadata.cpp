/*
 * Turns a Metadata tree into MessagePack bytes and back, with a JSON document as the step between.
 * ToJson and FromJson mirror each other key by key, so a key added or renamed in one must change
 * in the other, along with the format version. Both throw on trouble, and the two public functions
 * turn that into an empty optional.
 */
#include "platform/NksMetadata.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace nks
{
namespace
{
using Json = nlohmann::ordered_json;

// Written by ToJson and compared by FromJson, which refuses any other number.
constexpr int kFormatVersion = 1;

Json ToJson(const Metadata& metadata)
{
    // Starting from an explicit array keeps an empty list an array in the bytes; a default Json
    // would be written as null.
    Json performance = Json::array();
    for (const PerformancePage& page : metadata.mPerformance)
    {
        // A braced list becomes an object because each of its elements is a pair that starts with
        // a string; one element of another shape would turn the whole into an array.
        Json entries = Json::array();
        for (const PerformanceEntry& entry : page.mEntries)
            entries.push_back(Json {{"id", entry.mId}, {"name", entry.mName}});
        performance.push_back(Json {{"name", page.mName}, {"params", std::move(entries)}});
    }
    Json sections = Json::array();
    for (const Section& section : metadata.mSections)
    {
        Json groups = Json::array();
        for (const Group& group : section.mGroups)
        {
            Json entries = Json::array();
            for (const GroupEntry& entry : group.mEntries)
                entries.push_back(Json {{"index", entry.mIndex}, {"name", entry.mName}});
            groups.push_back(Json {{"name", group.mName}, {"params", std::move(entries)}});
        }
        sections.push_back(Json {{"name", section.mName}, {"groups", std::move(groups)}});
    }
    Json attributes = Json::array();
    for (const Attribute& attribute : metadata.mAttributes)
        attributes.push_back(Json {{"index", attribute.mIndex},
                                   {"kind", attribute.mKind},
                                   {"subkind", attribute.mSubKind},
                                   {"count", attribute.mCount},
                                   {"values", attribute.mValues}});
    return Json {{"version", kFormatVersion},
                 {"performance", std::move(performance)},
                 {"sections", std::move(sections)},
                 {"attributes", std::move(attributes)}};
}

Metadata FromJson(const Json& json)
{
    // Checked first, so bytes of another version are refused before their fields are read. A
    // missing key makes at() throw as well.
    if (json.at("version").get<int>() != kFormatVersion)
        throw std::runtime_error("unknown metadata version");
    Metadata metadata;
    for (const Json& page : json.at("performance"))
    {
        PerformancePage& out = metadata.mPerformance.emplace_back();
        out.mName = page.at("name").get<std::string>();
        for (const Json& entry : page.at("params"))
            out.mEntries.push_back({entry.at("id").get<int32_t>(), entry.at("name").get<std::string>()});
    }
    for (const Json& section : json.at("sections"))
    {
        // The reference stays valid while the groups are filled, since mSections grows again only
        // in the next round.
        Section& out = metadata.mSections.emplace_back();
        out.mName = section.at("name").get<std::string>();
        for (const Json& group : section.at("groups"))
        {
            Group& outGroup = out.mGroups.emplace_back();
            outGroup.mName = group.at("name").get<std::string>();
            for (const Json& entry : group.at("params"))
                outGroup.mEntries.push_back({entry.at("index").get<int32_t>(), entry.at("name").get<std::string>()});
        }
    }
    for (const Json& attribute : json.at("attributes"))
    {
        Attribute& out = metadata.mAttributes.emplace_back();
        out.mIndex = attribute.at("index").get<int32_t>();
        out.mKind = attribute.at("kind").get<uint8_t>();
        out.mSubKind = attribute.at("subkind").get<uint8_t>();
        out.mCount = attribute.at("count").get<int32_t>();
        out.mValues = attribute.at("values").get<std::vector<std::string>>();
    }
    return metadata;
}
} // namespace

std::optional<std::vector<uint8_t>> SerializeMetadata(const Metadata& metadata)
{
    // Catches every standard exception, so running out of memory also ends as an empty result.
    try
    {
        return Json::to_msgpack(ToJson(metadata));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<Metadata> DeserializeMetadata(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;
    try
    {
        // By default from_msgpack demands that the whole range is one value, so left-over bytes
        // fail like cut-off ones.
        return FromJson(Json::from_msgpack(data, data + size));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}
} // namespace nks
