/*
 * Turns a folder of preset files into VST3 preset files and keeps the output folder in step with
 * it. WriteVstPresets reads each file whole, has BuildVstPreset wrap the unparsed bytes, and
 * writes the result atomically. Stale outputs are removed last, so a failed read or write returns
 * with the older files still there.
 */
#include "tools/presets/VstPresetFile.h"

#include "basictools/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace presets
{
namespace
{
constexpr size_t kHeaderSize = 4 + 4 + 32 + 8;
constexpr int32_t kFormatVersion = 1;

// Shifting makes the byte order independent of the host: 0x1234 in 2 bytes gives 34 12. At most 8
// bytes, since a shift of 64 is undefined.
void PutLittleEndian(std::string& out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
} // namespace

std::string VstPresetClassIdText(const std::array<uint8_t, 16>& classId)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : classId)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::string BuildVstPreset(const std::array<uint8_t, 16>& classId, const std::string& componentState)
{
    std::string file = "VST3";
    PutLittleEndian(file, static_cast<uint32_t>(kFormatVersion), 4);
    file += VstPresetClassIdText(classId);
    // The header is 48 bytes, so a 100-byte state puts the list at 148; its entry then records
    // offset 48 and size 100.
    const uint64_t listOffset = kHeaderSize + componentState.size();
    PutLittleEndian(file, listOffset, 8);
    file += componentState;
    // The chunk list: one entry, the component's state.
    file += "List";
    PutLittleEndian(file, 1, 4);
    file += "Comp";
    PutLittleEndian(file, kHeaderSize, 8);
    PutLittleEndian(file, componentState.size(), 8);
    return file;
}

bool WriteVstPresets(const std::array<uint8_t, 16>& classId, const std::string& bankFolder,
                     const std::string& outFolder)
{
    std::error_code error;
    fs::create_directories(outFolder, error);
    if (error)
    {
        std::fprintf(stderr, "zorvek3_vstpresets: cannot create %s: %s\n", outFolder.c_str(), error.message().c_str());
        return false;
    }
    std::set<std::string> written;
    for (fs::directory_iterator it(bankFolder, error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set and stops here, while an empty one
        // passes as an empty state.
        if (!in.good() && !in.eof())
        {
            std::fprintf(stderr, "zorvek3_vstpresets: cannot read %s\n", it->path().c_str());
            return false;
        }
        const std::string name = it->path().filename().string() + ".vstpreset";
        const fs::path target = fs::path(outFolder) / name;
        if (!WriteFileAtomically(target.string(), BuildVstPreset(classId, state)))
        {
            std::fprintf(stderr, "zorvek3_vstpresets: cannot write %s\n", target.c_str());
            return false;
        }
        written.insert(name);
    }
    // A listing error also ends the loop above. Going on would remove the presets of files not yet
    // reached.
    if (error)
    {
        std::fprintf(stderr, "zorvek3_vstpresets: cannot list %s: %s\n", bankFolder.c_str(), error.message().c_str());
        return false;
    }
    // Any regular file not written in this run goes, whatever its extension, so outFolder must
    // hold nothing else.
    for (fs::directory_iterator it(outFolder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && !written.count(it->path().filename().string()))
        {
            std::error_code removed;
            fs::remove(it->path(), removed);
        }
    return true;
}
} // namespace presets
