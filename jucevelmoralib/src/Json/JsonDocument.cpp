/*
 * Loads, writes and sets aside JSON files for the typed documents built on top. Read reports
 * failure through its result and a reason, WriteText through false, while Dump and ReadString
 * throw. Callers are expected to turn a document into text with Dump before WriteText, so a failed
 * conversion happens before the file is touched.
 */
#include "jucevelmoralib/src/Json/JsonDocument.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "platform/SafeFile.h"

#include <filesystem>
#include <system_error>

namespace JuceVelmoraLib::JsonDocument
{
ReadResult Read(const std::string& path, nlohmann::json& out, std::string* why)
{
    std::error_code error;
    // The status is that of a link's target, so a dangling link counts as Missing.
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return ReadResult::Missing;
    std::string text;
    if (!platform::ReadRegularFile(path, kMaxFileBytes, text, true))
    {
        if (why != nullptr)
            *why = "not a readable regular file of at most " + std::to_string(kMaxFileBytes) + " bytes";
        return ReadResult::Refused;
    }
    try
    {
        // The parser reports the outermost object or array at depth 0, so 32 nested levels are
        // accepted and the 33rd throws. The exception leaves the parser and ends in the handlers
        // below as Refused.
        auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            if ((event == nlohmann::json::parse_event_t::object_start ||
                 event == nlohmann::json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw std::length_error("nested too deeply");
            return true;
        };
        // Assigned only after a complete parse, so a refused document leaves out unchanged.
        out = nlohmann::json::parse(text, limitDepth);
        return ReadResult::Read;
    }
    catch (const std::exception& e)
    {
        if (why != nullptr)
            *why = e.what();
        return ReadResult::Refused;
    }
    catch (...)
    {
        if (why != nullptr)
            *why = "unknown error";
        return ReadResult::Refused;
    }
}

std::string Dump(const nlohmann::json& document)
{
    // An indent of -1 gives a single line, and the false keeps non-ASCII characters as UTF-8
    // instead of escaping them.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::error_code error;
    const std::filesystem::path target(path);
    // A bare file name has no parent folder to create. Folders that already exist are not an
    // error.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return false;
    // A file that holds the text already is left alone: the default tags are written at every population.
    return WriteFileAtomicallyIfChanged(path, text);
}

// Failures are only logged, so the JsonFile constructor that calls this carries on with its
// defaults.
void KeepUnreadableCopy(const std::string& path)
{
    std::error_code error;
    // Only a plain file: a folder, a link or a device at the path is nothing of ours to copy.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::regular || error)
        return;
    const std::string copy = path + ".bad";
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        CLOG_AT("preset", LogLevel::Error, "[INVALID JSON] The unreadable file ", path, " could not be kept as ", copy,
                " : ", error.message());
    else
        CLOG_AT("preset", LogLevel::Warning, "[INVALID JSON] The unreadable file ", path, " is kept as ", copy);
}

std::string NormalisePath(const std::string& path)
{
    std::error_code error;
    const auto normal = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    if (error)
        return path;
    return normal.generic_string();
}

std::string ReadString(const nlohmann::json& object, const char* key)
{
    // at() throws for a missing key, so the caller sees an exception for that as well as for a
    // wrong type.
    const nlohmann::json& value = object.at(key);
    if (!value.is_string())
        throw std::invalid_argument(std::string("not a string at ") + key);
    return value.get<std::string>();
}
} // namespace JuceVelmoraLib::JsonDocument
