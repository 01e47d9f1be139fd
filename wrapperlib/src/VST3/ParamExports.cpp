/*
 * Formats parameter lists as text and writes text to disk. FormatParamNames and FormatNks2 only
 * build strings, the latter filling a menu in the same pass, while ResolveExportPath checks or
 * chooses the target and WriteExportFile does the writing. The functions do not call one another:
 * a caller resolves the path first and passes the result on with the text. Refused paths and files
 * that cannot be opened are logged here and reported through the return value.
 */
#include "wrapperlib/src/VST3/ParamExports.h"

#include "basictools/CLog.h"
#include "platform/KnownFolders.h"
#include "platform/SafeFile.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"

#include <filesystem>
#include <ostream>
#include <sstream>

namespace WrapperLib::ParamExports
{
namespace
{
void ParamLine(std::ostringstream& out, const ParamDescriptor& d)
{
    out << "<param name=\"" << d.mName << "\" display_name=\"" << d.mDisplayName << "\"/>\n";
}

// Prints the id as unsigned, so -1 appears as 4294967295 rather than with a minus sign.
std::string Id(int32_t id)
{
    return std::to_string(static_cast<uint32_t>(id));
}
} // namespace

std::string FormatParamNames(const std::vector<ParamDescriptor>& vst, const std::vector<ParamDescriptor>& internal)
{
    std::ostringstream out;
    out << "<rootnode>\n<vst>\n";
    // Only this list is filtered; the internal descriptors below are all written.
    for (const ParamDescriptor& d : vst)
        if (d.mVstFlags != NksPages::kMidiCcHelperType)
            ParamLine(out, d);
    out << "</vst>\n<internal>\n";
    for (const ParamDescriptor& d : internal)
        ParamLine(out, d);
    out << "</internal>\n</rootnode>\n\n";
    return out.str();
}

std::string FormatNks2(const std::vector<nks::PerformanceEntry>& performance, const std::vector<nks::Section>& sections,
                       juce::PopupMenu& menu)
{
    std::ostringstream out;
    // Runs on across all sub-menus, so an item's number is its entry's position in the outline:
    // after two performance entries the first group entry is 3. It starts at 1 because JUCE uses 0
    // for a dismissed menu.
    int item = 1;
    out << "# PERFORMANCE\n";
    juce::PopupMenu performanceMenu;
    for (const nks::PerformanceEntry& entry : performance)
    {
        out << "--- " << Id(entry.mId) << " " << entry.mName << "\n";
        performanceMenu.addItem(item++, juce::String::fromUTF8(entry.mName.c_str()), true, false);
    }
    // Attached once filled, because JUCE takes the sub-menu by value and later additions would not
    // show.
    menu.addSubMenu("Performance", performanceMenu);
    out << "# GROUPS\n";
    for (const nks::Section& section : sections)
    {
        out << "# " << section.mName << "\n";
        juce::PopupMenu sectionMenu;
        // A section with a single group lists its entries directly in the section menu; the text
        // still gets the group's "===" line.
        const bool flat = section.mGroups.size() < 2;
        for (const nks::Group& page : section.mGroups)
        {
            out << "=== " << page.mName << "\n";
            juce::PopupMenu pageMenu;
            for (const nks::GroupEntry& entry : page.mEntries)
            {
                out << "----- " << Id(entry.mIndex) << " " << entry.mName << "\n";
                (flat ? sectionMenu : pageMenu)
                    .addItem(item++, juce::String::fromUTF8(entry.mName.c_str()), true, false);
            }
            if (!flat)
                sectionMenu.addSubMenu(juce::String::fromUTF8(page.mName.c_str()), pageMenu);
        }
        menu.addSubMenu(juce::String::fromUTF8(section.mName.c_str()), sectionMenu);
    }
    return out.str();
}

std::optional<std::string> ResolveExportPath(const std::string& given, const std::string& fileName)
{
    if (given.empty())
    {
        const std::string desktop = platform::DesktopFolder();
        if (desktop.empty())
        {
            CLOG("parameters", LogLevel::Error, "No desktop folder to export ", fileName, " into");
            return std::nullopt;
        }
        return desktop + "/" + fileName;
    }
    const std::filesystem::path path(given);
    bool parent = false;
    // Compares whole components, so "/a/../b" is refused while a name such as "b..c" passes.
    for (const auto& part : path)
        parent = parent || part == "..";
    if (!path.is_absolute() || parent)
    {
        CLOG("parameters", LogLevel::Error, "Export path refused (not absolute, or with \"..\"): ", given);
        return std::nullopt;
    }
    return given;
}

bool WriteExportFile(const std::string& path, const std::string& text)
{
    std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForWriting(path);
    if (file == nullptr)
    {
        CLOG("parameters", LogLevel::Error, "Cannot write the export ", path);
        return false;
    }
    // The stream only borrows the buffer; file is declared first and so outlives it.
    std::ostream out(file.get());
    out << text;
    // Flushed before the state is tested, so that a write error still held in the buffer counts as
    // a failure.
    out.flush();
    return static_cast<bool>(out);
}
} // namespace WrapperLib::ParamExports
