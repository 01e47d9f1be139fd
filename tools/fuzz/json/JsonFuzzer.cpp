// The JSON files beside the presets: a tag file and a playlist file read from the bytes, and an accepted
// one written back as the files are written, which reads again and writes the same text.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Json/JsonDocument.h"
#include "jucevelmoralib/src/Json/JsonFile.h"
#include "jucevelmoralib/src/Json/PlaylistData.h"
#include "jucevelmoralib/src/Json/TagFile.h"

#include <exception>
#include <string>

namespace
{
template <typename T>
void ReadAndWriteBack(const std::string& path)
{
    nlohmann::json json;
    T data;
    if (!JuceVelmoraLib::JsonFile<T>::ParseJsonFile(path, json, data))
        return;
    std::string text;
    try
    {
        text = JuceVelmoraLib::JsonDocument::Dump(nlohmann::json(data));
    }
    catch (const std::exception&)
    {
        fuzz::Fail("accepted content cannot be written back");
    }
    T again;
    try
    {
        again = nlohmann::json::parse(text).template get<T>();
    }
    catch (const std::exception&)
    {
        fuzz::Fail("written content does not read again");
    }
    if (JuceVelmoraLib::JsonDocument::Dump(nlohmann::json(again)) != text)
        fuzz::Fail("written content reads to other content");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("input.json", data, size).string();
    ReadAndWriteBack<JuceVelmoraLib::JsonData::Tag>(path);
    ReadAndWriteBack<JuceVelmoraLib::JsonData::Playlist>(path);
    return 0;
}
