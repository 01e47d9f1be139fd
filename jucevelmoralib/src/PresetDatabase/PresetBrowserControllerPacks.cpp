// Packs, the default preset and the filter reset of the browser controller; the browsing announcement and the
// simulated click.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// Whether the lexically normal, absolute form of path lies strictly inside root.
bool LiesUnder(const fs::path& path, const fs::path& root)
{
    // Works on the path text alone, so the path need not exist yet. Making both sides absolute and
    // normal resolves ".." and lets relative paths be compared.
    const fs::path normalPath = fs::absolute(path).lexically_normal();
    const fs::path normalRoot = fs::absolute(root).lexically_normal();
    // Compares whole components. With root /p/User, the path /p/User/A uses up the root and leaves
    // A, so it passes. /p/User/../A becomes /p/A and fails, /p/User2/A differs at the second
    // component and fails, and /p/User itself leaves nothing over and fails too.
    const auto [rootEnd, pathAt] = std::mismatch(normalRoot.begin(), normalRoot.end(), normalPath.begin(),
                                                 normalPath.end());
    return rootEnd == normalRoot.end() && pathAt != normalPath.end();
}

// A pack name becomes one folder name: it must already be a safe path component.
bool IsAcceptablePackName(const std::string& name)
{
    // A name that sanitizing would change is refused and not altered, so the folder and the
    // database always carry the same pack name.
    if (!name.empty() && SanitizePathComponent(name) == name)
        return true;
    CLOG("preset", LogLevel::Error, "Pack name refused, it cannot be a folder name: \"", name, "\"");
    return false;
}
} // namespace

fs::path PresetBrowserController::GetProductFolder() const
{
    // Without a model the root is empty and the result is a relative path.
    const fs::path root = mModel ? mModel->GetPresetRoot() : fs::path();
    return root / InstrumentCatalog::GetDisplayName(InstrumentCatalog::ProductId, true);
}

void PresetBrowserController::ClearFilters(bool clearBanks)
{
    // Read before anything is cleared, because clearing and refreshing may change the selection
    // that is tested at the end.
    const int selectedRows = mBrowser ? mBrowser->GetSelectedRowCount() : 0;
    if (mModel)
        mModel->mListFilter.searchText.clear();
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*> {
             &mPacksController, &mTypesController, &mSubtypesController, &mCharacteristicsController,
             &mVariationsController, &mArtistsController, &mDesignersController})
        list->ClearSelection(false);
    // The home page's bank list keeps its choice unless asked.
    if (clearBanks)
        mHomeBanksController.ClearSelection(false);
    if (mBrowser)
    {
        mBrowser->ResetSearchBar();
        mBrowser->OnFiltersCleared();
    }
    // Only the full reset refreshes the preset list here; with clearBanks false that is left to
    // the caller.
    if (clearBanks)
        RefreshPresetList(true, true);
    if (mBrowser)
    {
        mBrowser->SelectCurrentRow();
        if (selectedRows > 1)
            mBrowser->DropMultipleSelection();
    }
}

// Gives the number of matching rows, not just yes or no. Name, instrument and pack must all match;
// without a model the answer is 0.
int PresetBrowserController::PresetExistsInDatabase(const PresetDataId& id, bool compareFactory)
{
    if (!mModel)
        return 0;
    // Playlist copies are hidden and never count.
    SqlText sql("SELECT count(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name = ? AND "
                "pi.instrument_key = ? AND pi.hide_in_browser = 0 AND p.name = ?",
                {id.mName, int64_t(id.mInstrumentId), id.mPackName});
    // Tells a factory pack from a user pack of the same name. Without this condition, presets of
    // both are counted.
    if (compareFactory)
        sql += SqlText(" AND p.factory = ?", {int64_t(id.mIsFactory ? 1 : 0)});
    const int64_t count = mModel->GetDatabase().ExecuteInt64(sql);
    // Clamped before narrowing: a count of 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    return static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
}

std::string PresetBrowserController::GetPresetFilePath(const PresetDataId& id, bool compareFactory)
{
    return mModel ? mModel->GetPresetFilePath(id, compareFactory) : "";
}

bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    return mModel && mModel->PresetNameExists(name);
}

bool PresetBrowserController::PackExists(const std::string& name)
{
    return mModel && mModel->PackNameExists(name);
}

std::string PresetBrowserController::GetFactoryPresetFolder() const
{
    return (GetProductFolder() / "Factory").generic_string();
}

std::string PresetBrowserController::GetFactoryDefaultPresetPath()
{
    fs::path path = GetFactoryPresetFolder();
    // In category 9 with a variation set, the folder below the factory folder is named after the
    // variation, made fit for a path. Otherwise it is a second "Factory", giving Factory/Factory/
    // and then the default preset name.
    if (InstrumentCatalog::Get(InstrumentCatalog::ProductId).category == 9 && !mVariationName.empty())
        path /= SanitizePathComponent(mVariationName);
    else
        path /= "Factory";
    return (path / GetDefaultPresetName()).generic_string();
}

// Returns true only when a new folder was made. A refused name and an existing folder both give
// false; a path taken by something other than a directory throws.
bool PresetBrowserController::CreatePack(const std::string& name, std::wstring& folder)
{
    if (!mModel || !IsAcceptablePackName(name))
        return false;
    const fs::path userFolder = GetProductFolder() / "User";
    const fs::path path = userFolder / name;
    // Set before the remaining checks, so a caller also gets the folder of a pack that exists
    // already. It stays untouched only when there is no model or the name is refused.
    folder = path.wstring();
    if (!LiesUnder(path, userFolder))
    {
        CLOG("preset", LogLevel::Error, "Pack folder refused outside the presets folder: ", path.string());
        return false;
    }
    std::error_code error;
    // symlink_status does not follow links, so a link in this place counts as something that is
    // not a directory. A missing path is reported through the status and does not throw.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::exists(status))
    {
        if (!fs::is_directory(status))
            throw std::runtime_error("Cannot create pack: Path already exists and is not a directory");
        return false;
    }
    // The folder comes before the database entry: if creating it throws, no pack is left in the
    // database without a folder. A missing "User" folder is created along the way.
    fs::create_directories(path);
    mModel->GetOrAddPack(name, false);
    UpdateSmartFilledControllers(true);
    RefreshFilterViews();
    RefreshPresetList(true, true);
    return true;
}

std::vector<std::string> PresetBrowserController::GetUserPackNames()
{
    std::vector<std::string> names;
    if (!mModel)
        return names;
    // The outer join gives one row per preset and still one row for a pack with no presets, so a
    // newly made pack is listed too. DISTINCT folds the repeated rows into one.
    mModel->GetDatabase().Execute(SqlText("SELECT DISTINCT(p.name) FROM Packs p LEFT OUTER JOIN Preset_Id pi ON "
                                          "pi.pack = p.key_id WHERE p.factory = 0"),
                                  [&](int count, char** values, char**) {
                                      if (count > 0 && values[0])
                                          names.emplace_back(values[0]);
                                      return 0;
                                  });
    return names;
}

void PresetBrowserController::CopyPresetsToPack(const std::string& pack, const std::vector<std::string>& paths)
{
    // One preset that cannot be read or copied does not stop the others. The views are refreshed
    // once after the loop and not after each file.
    for (const auto& path : paths)
    {
        PresetData record;
        if (PresetData::ReadPresetFile(path, record, 3))
            CopyPresetToPack(record, pack);
        else
            CLOG("preset", LogLevel::Warning, "Preset not copied, it cannot be read: ", path);
    }
    UpdateSmartFilledControllers(true);
    RefreshFilterViews();
    RefreshPresetList(true, true);
}

// Takes the record by value because its pack name and factory flag are rewritten for the target.
bool PresetBrowserController::CopyPresetToPack(PresetData record, const std::string& pack)
{
    if (!mModel || !IsAcceptablePackName(pack))
        return false;
    record.mId.mPackName = pack;
    const std::vector<std::string> userPacks = GetUserPackNames();
    // Any pack not found among the user packs counts as factory. With user packs "Live" and
    // "Studio", the target "Live" gives false and an unknown name gives true, so a new user pack
    // must be in the database before presets are copied into it.
    record.mId.mIsFactory = std::find(userPacks.begin(), userPacks.end(), pack) == userPacks.end();
    // Must follow the two assignments above, as it compares the target pack and flag. A preset
    // already there under the same name and instrument is kept, not overwritten.
    if (PresetExistsInDatabase(record.mId, true) != 0)
        return false;
    const fs::path productFolder = GetProductFolder();
    const fs::path path = record.mId.GetFilePath(productFolder, record.mId.mIsFactory);
    // The path is built from values read out of a preset file, so the finished path is checked
    // before anything is written.
    if (!LiesUnder(path, productFolder))
    {
        CLOG("preset", LogLevel::Error, "Preset copy refused outside the presets folder: ", path.string());
        return false;
    }
    // The file is written whole or not at all; the old one stays on failure.
    if (!PresetData::WritePresetFile(path, record))
        return false;
    std::string stored = path.generic_string();
    std::replace(stored.begin(), stored.end(), '\\', '/');
    // Reached only after the file was written, so a failed write leaves no database entry pointing
    // at it.
    AddOrUpdatePreset(record.mId, stored, static_cast<uint64_t>(mModel->Now()), true);
    return true;
}

// ---- Announcements and clicks. ----

void PresetBrowserController::AnnounceBrowsingState(const BrowsingTexts& texts, int currentNodeKind)
{
    // The prefix doubles as the memory of what was announced last. As the result count is part of
    // it for these node kinds, a changed count makes the whole prefix be spoken again.
    std::string prefix = "Browsing " + texts.category + ", ";
    if (mModel && (currentNodeKind == 5 || currentNodeKind == 7 || currentNodeKind == 8))
        prefix += std::to_string(mModel->GetResultList().size()) + "presets, ";
    std::string text = texts.label;
    // Moving between entries while category and count stay the same announces just the label; the
    // full text comes back once either changes.
    if (prefix != mLastAnnouncement)
    {
        mLastAnnouncement = prefix;
        text = prefix + texts.label;
    }
    if (mSeams.announce)
        mSeams.announce(text);
}

// Calls the component's own mouseDown and mouseUp directly, so mouse listeners attached to it are
// not notified. A null or disabled component is ignored.
void PresetBrowserController::ClickComponent(juce::Component* component)
{
    if (!component || !component->isEnabled())
        return;
    FakeMouseEventSpec spec;
    spec.eventComponent = component;
    const juce::MouseEvent event = MakeFakeMouseEvent(spec);
    // The press may take the component away (a page closed, a GUI rebuilt): the release then goes nowhere.
    const juce::Component::SafePointer<juce::Component> pressed(component);
    // The component pointer must not be used after this call without asking the SafePointer, which
    // becomes null when the component is deleted.
    component->mouseDown(event);
    if (pressed != nullptr)
        component->mouseUp(event);
}
} // namespace JuceVelmoraLib
