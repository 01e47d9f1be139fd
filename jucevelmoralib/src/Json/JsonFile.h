#pragma once
// A JSON document file tied to its typed content: read once when built, written back on request. The content
// type supplies to_json and from_json (from_json throws on a missing key or a wrong kind) and its defaults.
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/JsonDocument.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace JuceVelmoraLib
{
class PresetBrowserController;
class PresetBrowserModel;

template <typename T>
class JsonFile
{
public:
    JsonFile(const std::string& filePath, PresetBrowserController* owner, PresetBrowserModel* model)
        : mOwner(owner), mModel(model), mName(std::filesystem::path(filePath).stem().string()),
          mPath(JsonDocument::NormalisePath(filePath))
    {
        mParsed = ParseJsonFile(mPath, mJson, mData);
        // The document starts from its defaults and its next write replaces the file: its content is kept aside.
        if (!mParsed)
            JsonDocument::KeepUnreadableCopy(mPath);
    }

    virtual ~JsonFile() = default;
    JsonFile(const JsonFile&) = default;
    JsonFile& operator=(const JsonFile&) = default;
    JsonFile(JsonFile&&) noexcept = default;
    JsonFile& operator=(JsonFile&&) noexcept = default;

    // Writes the file (a derived class may first bring the database in line); false when it was not written.
    virtual bool Save() = 0;
    // Brings the database rows in line with mData; false on failure.
    virtual bool UpdateDatabase() = 0;

    // Fills json and data from the file; data changes only when the whole conversion succeeded. A missing
    // file leaves both as they are, silently; any other failure is logged. True when data was filled.
    static bool ParseJsonFile(const std::string& path, nlohmann::json& json, T& data)
    {
        nlohmann::json parsed;
        const auto result = JsonDocument::Read(path, parsed);
        if (result == JsonDocument::ReadResult::Missing)
            return false;
        if (result == JsonDocument::ReadResult::Read)
        {
            json.swap(parsed);
            try
            {
                T converted = json.template get<T>();
                data = std::move(converted);
                return true;
            }
            catch (...)
            {
            }
        }
        CLOG_AT("preset", LogLevel::Error, "[INVALID JSON] The json file is not valid ", path);
        return false;
    }

    // Writes data to path as one compact line, atomically: a failed conversion or write leaves the old file
    // as it was. False (with a log line) on failure.
    static bool SerializeJsonFile(const std::string& path, const T& data)
    {
        try
        {
            const nlohmann::json document = data;
            const std::string text = JsonDocument::Dump(document);
            if (JsonDocument::WriteText(path, text))
                return true;
            CLOG_AT("preset", LogLevel::Error, "[INVALID JSON] The json data is not valid ", path,
                    " the file could not be written");
        }
        catch (const std::exception& e)
        {
            CLOG_AT("preset", LogLevel::Error, "[INVALID JSON] The json data is not valid ", path, " ", e.what());
        }
        return false;
    }

    PresetBrowserController* mOwner = nullptr;
    PresetBrowserModel* mModel = nullptr;
    std::string mName;
    std::string mPath;
    nlohmann::json mJson;
    T mData {};
    // The file was read and converted when the object was built.
    bool mParsed = false;
};
} // namespace JuceVelmoraLib
