/*
 * Holds the plug-in's preferences in memory as parameter values, byte blocks, GUI numbers and GUI
 * texts, and exchanges them with one XML file. The file path has to be set, by SetPrefFilePath or
 * SetPrefFileFolder, before anything is loaded or saved. Load replaces all four stores, while
 * Reload lets GUI entries already in memory win over the file. Loading and saving log their
 * failures and return false instead of throwing, and a failed load leaves the stores as they were.
 */
#include "wrapperlib/src/Params/Preferences.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/XmlPrinter.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "platform/KnownFolders.h"

#include <utf8.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

namespace WrapperLib
{
namespace
{
constexpr const char* kPrefFileName = "plugin.pref.xml";

// A folder we may write into: an existing writable folder, or a missing one whose parent is writable.
bool CanWriteFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    // Creating a file in a folder takes both write and search permission, hence the two flags.
    if (std::filesystem::exists(folder, error))
        return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
    // Only the direct parent counts: with /a writable and /a/tmp missing the answer is yes for
    // /a/tmp, but no for /a/b/tmp when /a/b is missing too.
    const std::filesystem::path parent = folder.parent_path();
    return !parent.empty() && ::access(parent.c_str(), W_OK | X_OK) == 0;
}

std::string FormatSixDecimals(float value)
{
    return XMLUtils::FixedText(static_cast<double>(value));
}

// Text the printer can write back and the reader read again: valid UTF-8 without a NUL ("&#0;" decodes to one).
bool IsWritableText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && utf8::is_valid(text.begin(), text.end());
}

// Reads every child of the root into target; throws on a missing required attribute.
void ReadEntries(const xml_tools::Node& root, Preferences& target)
{
    for (const xml_tools::Node* child = root.first_node(); child != nullptr; child = child->next_sibling())
    {
        // Comments and other nodes that are not elements carry no preference.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = xml_tools::GetRequiredAttribute(child, "name");
        // The value is checked as text only where it is kept as text, in a guiStr element without
        // a data attribute; elsewhere it is decoded or read as a number.
        const std::string_view tag = xml_tools::NameOf(*child);
        // Texts kept as they are would make every later save fail, or write a file that cannot be read.
        const xml_tools::Attribute* text = tag == "guiStr" && child->first_attribute("data") == nullptr
                                               ? child->first_attribute("value")
                                               : nullptr;
        if (!IsWritableText(name) || (text != nullptr && !IsWritableText(xml_tools::ValueOf(*text))))
        {
            // The name is cut at its first NUL for the log.
            CLOG_AT("gui", LogLevel::Error, " Preference skipped, its name or value is not valid UTF-8 text: ",
                    name.substr(0, name.find('\0')));
            continue;
        }
        // The attribute is tested before the tag because Save writes byte blocks as "param"
        // elements too; only "data" tells them from parameter values.
        if (const xml_tools::Attribute* data = child->first_attribute("data"); data != nullptr)
        {
            Preferences::DataEntry entry {name, {}};
            if (!DecodeBase64(std::string(xml_tools::ValueOf(*data)), entry.mBytes))
                CLOG_AT("Preferences ", LogLevel::Error, " Error while reading preference (bad data for data pref ",
                        name, ")");
            target.mDataValues.push_back(std::move(entry));
            continue;
        }
        // A missing value throws and ends the whole read, unlike an unwritable text, which costs
        // just its own entry.
        const std::string value = xml_tools::GetRequiredAttribute(child, "value");
        if (tag == "guiStr")
            target.mGuiTexts[name] = value;
        // Files written earlier under a host with a decimal comma hold "0,500000".
        const float number = static_cast<float>(
            JuceVelmoraLib::ReadLeadingDouble(JuceVelmoraLib::WithDecimalPoint(value).c_str()));
        // Parameter entries are appended in file order without a search for duplicates, whereas a
        // repeated GUI name keeps the last value.
        if (tag == "param")
            target.mParamValues.push_back({name, number});
        else if (tag == "gui")
            target.mGuiValues[name] = number;
    }
}
} // namespace

// Takes the path of a file and uses only its folder: "/opt/x/plug.so" leads to
// "/opt/x/tmp/plugin.pref.xml" when that tmp folder is writable or can be made.
void Preferences::SetPrefFilePath(const std::string& path)
{
    // Both separators are accepted. A bare file name gives an empty folder, which skips the check
    // below and tries the program data folder.
    const size_t last = path.find_last_of("/\\");
    std::string folder = last == std::string::npos ? std::string() : path.substr(0, last);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && CanWriteFolder(std::filesystem::path(folder) / "tmp"))
    {
        mFilePath = folder + "/tmp/" + kPrefFileName;
        return;
    }
    const std::string programData = platform::ProgramDataFolder();
    // With no program data folder to fall back on, the path beside the given file is used although
    // it did not pass the check.
    if (programData.empty())
    {
        mFilePath = folder + "/tmp/" + kPrefFileName;
        return;
    }
    mFilePath = programData + "/Velmora/tmp/" + kPrefFileName;
    CLOG_AT("gui", LogLevel::Notice, " tmp folder not writable beside ", folder, ", preferences go to ", mFilePath);
    // The fallback folder is ours to make: every save would fail without it.
    std::error_code error;
    // The error_code form reports failure without throwing; the chosen path is kept even then.
    std::filesystem::create_directories(programData + "/Velmora/tmp", error);
    if (error)
        CLOG_AT("gui", LogLevel::Error, " could not create ", programData, "/Velmora/tmp : ", error.message());
}

// The folder is taken as given: it is neither checked for write access nor created.
void Preferences::SetPrefFileFolder(const std::string& folder)
{
    mFilePath = folder + "/" + kPrefFileName;
}

void Preferences::SetParamValue(const std::string& name, float value)
{
    // A known name is updated in its place, so the order of entries, and with it the order in the
    // saved file, does not change.
    for (ParamEntry& entry : mParamValues)
        if (entry.mName == name)
        {
            entry.mValue = value;
            return;
        }
    mParamValues.push_back({name, value});
}

void Preferences::SetDataValue(const std::string& name, const void* bytes, size_t length)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // A null pointer counts as zero bytes whatever the length says. The copy is made before any
    // entry is changed, so the source may even be the bytes of the entry being replaced.
    std::vector<uint8_t> copy(begin, begin + (bytes != nullptr ? length : 0));
    for (DataEntry& entry : mDataValues)
        if (entry.mName == name)
        {
            entry.mBytes = std::move(copy);
            return;
        }
    mDataValues.push_back({name, std::move(copy)});
}

bool Preferences::Load()
{
    // Without waiting: a FIFO in the file's place opens here and is refused by the read below.
    const int probe = ::open(mFilePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Any failure to open ends here, so a file that exists but may not be read is also logged as
    // not found.
    if (probe < 0)
    {
        CLOG_AT("gui", LogLevel::Notice, " xml pref file not found : ", mFilePath);
        return false;
    }
    ::close(probe);
    try
    {
        // The document and the buffer must live as long as root is used, since the parsed nodes
        // belong to them.
        xml_tools::Document document;
        std::string buffer;
        const xml_tools::Node* root = xml_tools::LoadRootNode(mFilePath, document, buffer);
        if (root == nullptr)
        {
            CLOG_AT("gui", LogLevel::Error, " Error on opening preferences XML file : ", mFilePath);
            return false;
        }
        // Read into a fresh object so that a failing element leaves the current content whole.
        Preferences loaded;
        ReadEntries(*root, loaded);
        // Only the four stores are taken over; loaded never had a path, and mFilePath has to stay.
        mParamValues = std::move(loaded.mParamValues);
        mDataValues = std::move(loaded.mDataValues);
        mGuiValues = std::move(loaded.mGuiValues);
        mGuiTexts = std::move(loaded.mGuiTexts);
        return true;
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "[XML] Error on parse preferences file ", mFilePath, " : ", error.what());
    }
    catch (...)
    {
        CLOG_AT("gui", LogLevel::Error, "[XML] Error on parse preferences file ", mFilePath);
    }
    return false;
}

bool Preferences::Reload()
{
    // The second object needs the path to load from; if that fails, this object has not been
    // touched.
    Preferences loaded;
    loaded.mFilePath = mFilePath;
    if (!loaded.Load())
        return false;
    mParamValues = std::move(loaded.mParamValues);
    mDataValues = std::move(loaded.mDataValues);
    // merge adds only names that are missing here. With zoom 1.5 in memory and zoom 1.0 and width
    // 2.0 in the file, the result is zoom 1.5 and width 2.0.
    mGuiValues.merge(loaded.mGuiValues);
    mGuiTexts.merge(loaded.mGuiTexts);
    return true;
}

bool Preferences::Save() const
{
    try
    {
        xml_tools::Document document;
        xml_tools::Node* root = xml_tools::CreateRootNode(&document);
        if (root == nullptr)
        {
            CLOG_AT("gui", LogLevel::Error, " Error on opening XML document.");
            return false;
        }
        // Every entry becomes one child of the root with a name and one further attribute, the
        // form ReadEntries expects.
        const auto append = [&](std::string_view tag, const std::string& name, std::string_view attribute,
                                const std::string& value) {
            xml_tools::Node* node = xml_tools::AppendNode(document, tag, root);
            xml_tools::AppendAttribute(document, node, "name", name);
            xml_tools::AppendAttribute(document, node, attribute, value);
        };
        for (const ParamEntry& entry : mParamValues)
            append("param", entry.mName, "value", FormatSixDecimals(entry.mValue));
        for (const auto& [name, value] : mGuiValues)
            append("gui", name, "value", FormatSixDecimals(value));
        for (const auto& [name, text] : mGuiTexts)
            append("guiStr", name, "value", text);
        // Bytes travel as Base64 under "data", which is how ReadEntries recognises them despite
        // the shared "param" tag.
        for (const DataEntry& entry : mDataValues)
            append("param", entry.mName, "data", EncodeBase64(entry.mBytes.data(), entry.mBytes.size()));
        // A file that already holds these preferences is left alone: loading an instance writes nothing.
        std::string text;
        // The whole text is built in memory first, so an exception up to this point leaves the
        // existing file as it is.
        xml_tools::PrintNode(text, document, 0);
        if (!WriteFileAtomicallyIfChanged(mFilePath, text))
        {
            CLOG_AT("gui", LogLevel::Error, " Failed to save preferences on file ", mFilePath);
            return false;
        }
        return true;
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "[XML] Error on write preferences file ", mFilePath, " : ", error.what());
    }
    catch (...)
    {
        CLOG_AT("gui", LogLevel::Error, "[XML] Error on write preferences file ", mFilePath);
    }
    return false;
}
} // namespace WrapperLib
