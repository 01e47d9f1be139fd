#pragma once

#include "jucevelmoralib/src/Preset/PresetData.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// One file carried by a preset bank: where import places it, and its bytes.
struct FileToImport
{
    std::wstring mPath;
    std::string mContent;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// One file to put into a bank: the file read here, the path recorded for import, and a path bank export
// does not read.
struct FileToExport
{
    std::wstring mSource;
    std::wstring mTarget;
    std::wstring mOther;
};

struct ExportResult
{
    bool mSuccess = false;
    std::string mMessage;
};

// Given one preset, appends the files it needs.
using ExportCallback = std::function<void(PresetData&, std::vector<FileToExport>&)>;
// Given one imported preset and its files, may rewrite the files' paths before they are written.
using ImportCallback = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// Where a bank operation finds things that the product's folders normally give.
struct BankSettings
{
    // Folder of the packs' images; empty: the one under the Shared folder.
    std::filesystem::path mPackImagesFolder;
    // Clock for the archive's entry stamps; empty: the system's local time.
    std::function<bool(std::tm&)> mLocalTime;
};

// Writes the presets as a bank file, replacing path atomically: on failure an old file stays as it was.
// Factory presets become user presets that remember their origin; the caller's records change too.
ExportResult Export(const std::filesystem::path& path, std::vector<PresetData>& presets, const ExportCallback& callback,
                    const BankSettings& settings = {});

// Reads a bank file: every record is appended to presets, and its additional files are written below
// filesRoot (paths that resolve elsewhere are refused and their presets listed in failed), except those the
// callback gave an absolute path of its own, which are written there. A bank that
// cannot be read completely is refused whole: false, a log line, nothing appended and nothing written. On false,
// a given reason receives why, in words for the user.
bool Import(const std::filesystem::path& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failed,
            const ImportCallback& callback, const std::filesystem::path& filesRoot, const BankSettings& settings = {},
            std::string* reason = nullptr);

// Appends the archive of the files that could be read onto the stream (nothing when none could).
void AddFilesToStream(std::iostream& stream, const std::vector<FileToExport>& files);

// The whole content of a seekable stream; throws std::runtime_error "Failed to read file." on a short read.
std::string ReadWholeStream(std::istream& stream);

// Fixed names of bank files.
namespace BankWords
{
inline constexpr const char* kBankImage = "__Bank_Image";
inline constexpr const char* kImageExtension = ".png";
} // namespace BankWords
} // namespace JuceVelmoraLib
