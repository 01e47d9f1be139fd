/*
 * Builds a numbered program list from a folder tree of presets and answers lookups between number,
 * name and file. Read scans the packs one level deep and hands its finds to Assign, which sorts
 * them, cuts the list to kProgramCount and replaces the old one. The position in the sorted vector
 * is the program number, so Find, NameOf and ProgramOf all rest on that order, and a new Assign
 * may renumber the presets.
 */
#include "wrapperlib/src/VST3/FactoryPrograms.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace WrapperLib
{
namespace
{
// The template the browser's "New Preset" loads is no program: the presets keep the numbers hosts and MIDI files use.
const char* const kNewPresetTemplate = "Default";

// The database sorts names by SQLite's LOWER, which folds ASCII letters only.
std::string FoldAscii(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}
} // namespace

void FactoryPrograms::Read(const fs::path& factoryFolder)
{
    std::vector<FactoryProgram> found;
    std::error_code error;
    // increment takes an error code because ++ would throw; a failure ends the scan and keeps the
    // presets found so far.
    for (fs::directory_iterator pack(factoryFolder, error), end; !error && pack != end; pack.increment(error))
    {
        // A separate code for the type checks, so that one entry whose type can't be read is
        // skipped without ending the loops.
        std::error_code kind;
        if (!pack->is_directory(kind) || pack->path().filename().string().front() == '.')
            continue;
        std::error_code inner;
        for (fs::directory_iterator file(pack->path(), inner), last; !inner && file != last; file.increment(inner))
        {
            const std::string name = file->path().filename().string();
            if (name.empty() || name.front() == '.' || name == kNewPresetTemplate || !file->is_regular_file(kind))
                continue;
            found.push_back({name, file->path().generic_string()});
        }
        if (inner)
            CLOG("preset", LogLevel::Warning, "factory pack ", pack->path().generic_string(),
                 " could not be read: ", inner.message());
    }
    if (error && error != std::errc::no_such_file_or_directory)
        CLOG("preset", LogLevel::Warning, "factory presets ", factoryFolder.generic_string(),
             " could not be read: ", error.message());
    Assign(std::move(found));
}

void FactoryPrograms::Assign(std::vector<FactoryProgram> programs)
{
    // Names that fold alike, such as "Pad" and "pad" from two packs, are ordered by path;
    // otherwise their numbers would depend on the order in which the file system lists them.
    std::stable_sort(programs.begin(), programs.end(), [](const FactoryProgram& a, const FactoryProgram& b) {
        const std::string left = FoldAscii(a.mName);
        const std::string right = FoldAscii(b.mName);
        return left != right ? left < right : a.mPath < b.mPath;
    });
    if (programs.size() > static_cast<size_t>(kProgramCount))
    {
        CLOG("preset", LogLevel::Notice, "the factory bank holds ", programs.size(), " presets; the first ",
             kProgramCount, " are programs");
        programs.resize(static_cast<size_t>(kProgramCount));
    }
    mPrograms = std::move(programs);
}

const FactoryProgram* FactoryPrograms::Find(int program) const
{
    // The pointer leads into mPrograms, so it holds only until the next Read or Assign.
    return program >= 0 && program < Count() ? &mPrograms[static_cast<size_t>(program)] : nullptr;
}

int FactoryPrograms::ProgramOf(const fs::path& file) const
{
    // Both sides are normalized as text, without asking the disk: "Factory/A/../A/Pad" matches
    // "Factory/A/Pad", but links and differing letter case are not resolved.
    const std::string wanted = file.lexically_normal().generic_string();
    for (size_t i = 0; i < mPrograms.size(); ++i)
        if (fs::path(mPrograms[i].mPath).lexically_normal().generic_string() == wanted)
            return static_cast<int>(i);
    return -1;
}

std::string FactoryPrograms::NameOf(int program) const
{
    if (const FactoryProgram* preset = Find(program))
        return preset->mName;
    return "ProgramChange " + std::to_string(program);
}
} // namespace WrapperLib
