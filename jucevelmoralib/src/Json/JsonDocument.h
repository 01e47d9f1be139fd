#pragma once
// Reading and writing the small JSON documents kept beside the presets (playlists, tags): a bounded reader
// that refuses anything but a regular file of reasonable size and depth, checked integer fields, and compact
// atomic writes.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace JuceVelmoraLib::JsonDocument
{
constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;
constexpr int kMaxDepth = 32;

enum class ReadResult
{
    Missing, // nothing at the path (or its status cannot be read)
    Read,
    Refused // not a regular file, too large, unreadable, not JSON or nested too deeply
};

// Parses the document at path into out. A missing file answers Missing and leaves out untouched. On Refused,
// why (when given) receives the reason: the parser's own text for a document that is not JSON.
ReadResult Read(const std::string& path, nlohmann::json& out, std::string* why = nullptr);

// The document as one compact line, keys in byte order, strict UTF-8 (throws on invalid UTF-8).
std::string Dump(const nlohmann::json& document);

// Writes text to path atomically, creating the missing parent folders; false on any failure, the old file
// left as it was.
bool WriteText(const std::string& path, const std::string& text);

// Keeps a copy of the regular file at path, which could not be read, as path + ".bad" (replacing an older
// copy), so the next write of the document does not take its content with it. Logs where the copy is.
void KeepUnreadableCopy(const std::string& path);

// The path with its longest existing leading part resolved, forward slashes; the plain path on errors.
std::string NormalisePath(const std::string& path);

// The integer at key: a boolean, an integer or a finite floating value (truncated towards zero) that fits
// IntType; anything else throws.
template <typename IntType>
IntType ReadInteger(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = object.at(key);
    using Limits = std::numeric_limits<IntType>;
    if (value.is_boolean())
        return value.get<bool>() ? IntType {1} : IntType {0};
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(Limits::max()))
            throw std::out_of_range(std::string("value out of range at ") + key);
        return static_cast<IntType>(number);
    }
    if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        if ((Limits::is_signed && number < static_cast<std::int64_t>(Limits::min())) ||
            (!Limits::is_signed && number < 0) ||
            (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(Limits::max())))
            throw std::out_of_range(std::string("value out of range at ") + key);
        return static_cast<IntType>(number);
    }
    if (value.is_number_float())
    {
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || number < static_cast<double>(Limits::min()) ||
            number > static_cast<double>(Limits::max()))
            throw std::out_of_range(std::string("value out of range at ") + key);
        return static_cast<IntType>(number);
    }
    throw std::invalid_argument(std::string("not a number at ") + key);
}

// The string at key; anything else throws.
std::string ReadString(const nlohmann::json& object, const char* key);
} // namespace JuceVelmoraLib::JsonDocument
