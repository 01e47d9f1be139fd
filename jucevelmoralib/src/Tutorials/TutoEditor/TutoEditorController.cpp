/*
 * Holds one tutorial's XML document in memory, edits it step by step and writes it back. Loading
 * parses the file and makes a StepController for each "screen" element; the steps point into the
 * document, so the two are replaced together and their orders have to agree. Picked components and
 * signal slots are a view of the current step, rebuilt from the names it stores, while clicks
 * write changes back into those names. The overlay holds the zones being edited until SelectStep
 * or AttachZonesToParents copies them into the step. Saving attaches the zones, then lets the
 * steps write themselves into the document, then writes the file. Observers are told after the
 * state has changed.
 */
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorController.h"
#include "basictools/InputFile.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/Utils/ZipFolder.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/XmlPrinter.h"
#include "basictools/xml_tools.h"

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

namespace JuceVelmoraLib::TutoEditor
{
namespace fs = std::filesystem;

namespace
{
// A tutorial's pictures and pages; far larger than any.
constexpr size_t kMaxCopiedFileBytes = 256u * 1024u * 1024u;

constexpr const char* kCategory = "TutoEditor";
// A single screen under the root, so a newly created tutorial loads with one step to edit instead
// of none.
constexpr const char* kTemplate =
    "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>";

// Only logs; the caller still has to stop or return. Without a detail the message ends after the
// path.
void ReportFailure(const char* operation, const std::string& path, const std::string& detail = {})
{
    CLOG(kCategory, LogLevel::Error, "[", operation, "] failed on ", path, detail.empty() ? "" : " : ", detail);
}

bool Exists(const std::string& path)
{
    // The link itself is examined, not its target, so a dangling link counts as existing and
    // CreateTuto will not take its name. A status that cannot be read counts as not existing.
    std::error_code error;
    return !path.empty() && fs::exists(fs::symlink_status(path, error));
}

std::string WithoutTrailingSeparator(std::string path)
{
    // The size check keeps the root folder: "/data//" becomes "/data", but "/" stays "/" and an
    // empty path stays empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Expects raw text. Text that is already escaped is escaped once more, so "&lt;" turns into
// "&amp;lt;".
std::string EscapeAttribute(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    return escaped;
}

// Copies a regular file's bytes to the target, replacing it atomically.
bool CopyFileAtomically(const std::string& from, const std::string& to)
{
    // The whole file passes through memory, hence the size limit. A failed read returns before the
    // target is touched; a failed write is told only by the return value.
    std::string bytes;
    std::string why;
    if (!ReadRegularFile(from, kMaxCopiedFileBytes, bytes, why))
    {
        CLOG("tutorial", LogLevel::Error, "Not copied: ", from, ": ", why);
        return false;
    }
    return WriteFileAtomically(to, bytes);
}

// The GUI's buttons are smart components of the button family; a toolkit button counts as well.
bool IsButton(juce::Component* component)
{
    // A null component gives false, because both casts then yield null.
    return dynamic_cast<ButtonBase*>(component) != nullptr || dynamic_cast<juce::Button*>(component) != nullptr;
}

void SetHighlighted(DeclarativeUI::SmartComponent* component, bool on)
{
    // Callers pass what a slot or pick still refers to, which may be null once the component is
    // gone.
    if (component == nullptr)
        return;
    component->mEditorHighlight = on;
    component->repaint();
}
} // namespace

void LogEditorException(const char* operation, const std::exception& e)
{
    CLOG("gui", LogLevel::Error, "Tutorials - [", operation, "] ", e.what());
}

bool HasOnlyAllowedNameCharacters(const std::string& text)
{
    // The check goes byte by byte, so a multi-byte character passes only if each of its bytes is
    // in the list. An empty text passes as well; IsAcceptableTutoName rejects it separately.
    const std::string_view allowed(kAllowedNameCharacters);
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

bool IsAcceptableTutoName(const std::string& name)
{
    // The name becomes a file name in the tutorials folder, where a leading dot would make a
    // hidden file.
    return !name.empty() && name.front() != '.' && HasOnlyAllowedNameCharacters(name);
}

// Gives day, English month name and local time, whatever the locale: 9:07:30 on 5 March becomes
// "05-March_09-07-30". It has no colons or slashes, so it can be part of a file or folder name.
std::string FormatBackupTimestamp(std::time_t time)
{
    static constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
    std::tm local {};
    localtime_r(&time, &local);
    const auto two = [](int value) {
        std::string text = std::to_string(value);
        return text.size() < 2 ? "0" + text : text;
    };
    return two(local.tm_mday) + "-" + kMonths[std::clamp(local.tm_mon, 0, 11)] + "_" + two(local.tm_hour) + "-" +
           two(local.tm_min) + "-" + two(local.tm_sec);
}

TutoEditorController::TutoEditorController(IPresetManager* presetManager, TutorialAction* tutoAction,
                                           TutoZoneSelection* zoneOverlay, DeclarativeUI::SShared* registry,
                                           bool debugMode)
    : ISmartComponentListener("Tuto Editor Listener"), SmartComponent("Tuto Editor"), mPresetManager(presetManager),
      mDocument(std::make_unique<XmlDocument>()), mTutoAction(tutoAction), mZoneOverlay(zoneOverlay), mCurrentStep(0),
      mRegistry(registry), mDebugMode(debugMode), mClock([] { return std::time(nullptr); })
{
    // Has to be set before SetPresetsRoot, which appends it to the root. Steps store their preset
    // path starting with this part, without the root.
    mStepPresetRelativeFolder = "/" + InstrumentCatalog::GetDisplayName(InstrumentCatalog::ProductId, true) + "/" +
                                "Tutorials";
    SetPresetsRoot(presetManager == nullptr ? std::string() : presetManager->GetPresetRoot().string());
}

TutoEditorController::~TutoEditorController()
{
    // The highlight flag lives in the GUI components, so it is switched off while the lists still
    // tell which ones carry it. Clearing the lists first would leave them highlighted.
    SetHighlight(HighlightGroup::Picked, false);
    SetHighlight(HighlightGroup::Signals, false);
    mPicked.clear();
    mSignalSlots.clear();
    if (TutoZoneSelection* overlay = GetZoneOverlay())
        overlay->setVisible(false);
}

void TutoEditorController::SetSpellChecker(std::unique_ptr<ISpellChecker> checker)
{
    mSpellChecker = TutoSpellChecker(std::move(checker));
}

void TutoEditorController::SetPresetsRoot(const std::string& root)
{
    // The relative part begins with its own separator, so one at the end of the root is removed
    // first to avoid a double one.
    mStepPresetFolder = WithoutTrailingSeparator(root) + mStepPresetRelativeFolder;
}

void TutoEditorController::InitAfterAllGUILoaded(DeclarativeUI::SShared& registry)
{
    // The named parts can be looked up only once the GUI has been registered. A name that is not
    // found gives null, which AttachZonesToParents checks for when it chooses a zone's parent.
    mRegistry = &registry;
    mRootComponent = registry.mRootComponent;
    mToolbarContainer = FindRegistered("Toolbar_Container");
    mMainViewport = FindRegistered("Main Viewport");
    mBottomToolbar = FindRegistered("Toolbar_bottom_BG");
}

DeclarativeUI::SmartComponent* TutoEditorController::FindRegistered(const std::string& name) const
{
    if (mRegistry == nullptr)
        return nullptr;
    const auto found = mRegistry->mComponents.find(name);
    return found == mRegistry->mComponents.end() ? nullptr : found->second;
}

std::string TutoEditorController::TimeStamp() const
{
    // mClock can be exchanged to get a fixed time; if it is empty, the system time is used.
    return FormatBackupTimestamp(mClock ? mClock() : std::time(nullptr));
}

std::string TutoEditorController::TutorialsFolder() const
{
    // Empty when there is no tutorial action; CreateTuto and BackupTutorials stop on that.
    return mTutoAction == nullptr ? std::string() : WithoutTrailingSeparator(mTutoAction->GetTutorialsFolder());
}

StepController* TutoEditorController::CurrentStep()
{
    // The pointer leads into the mSteps vector, so it must not be kept across an insertion,
    // removal or reload. It is null when there is no current step.
    return HasCurrentStep() ? &mSteps[mCurrentStep] : nullptr;
}

std::vector<DeclarativeUI::SmartComponent*> TutoEditorController::GetPickedComponents() const
{
    // A picked component may have been destroyed since; its entry then reads as null and is left
    // out.
    std::vector<DeclarativeUI::SmartComponent*> picked;
    for (const auto& component : mPicked)
        if (component != nullptr)
            picked.push_back(component.getComponent());
    return picked;
}

void TutoEditorController::RemoveObserver(TutoCompObserver* observer)
{
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

void TutoEditorController::NotifyObservers()
{
    // A copy: an observer may add or remove observers while it refreshes.
    const std::vector<TutoCompObserver*> observers = mObservers;
    // The live list is checked before each call, so an observer removed earlier in the same round,
    // and perhaps already destroyed, is not called. One added during the round is first called in
    // the next.
    for (TutoCompObserver* observer : observers)
        if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
            observer->Refresh();
}

void TutoEditorController::ShowZonesOfCurrentStep()
{
    // Replaces whatever zones the overlay holds, so edits made there must already have been copied
    // into their step. With no current step the overlay gets an empty list and the old zones
    // disappear.
    TutoZoneSelection* overlay = GetZoneOverlay();
    if (overlay == nullptr)
        return;
    const StepController* step = CurrentStep();
    overlay->SetZones(step == nullptr ? std::vector<TutoZone>() : step->zones);
    overlay->repaint();
}

void TutoEditorController::ClearTutorial()
{
    // The order matters: highlights go off while the lists are still filled, and the steps go
    // before the document their elements belong to. The path and the overlay are left alone;
    // callers update these themselves.
    SetHighlight(HighlightGroup::Picked, false);
    SetHighlight(HighlightGroup::Signals, false);
    mSteps.clear();
    mCurrentStep = 0;
    mPicked.clear();
    mSignalSlots.clear();
    mDocument = std::make_unique<XmlDocument>();
    mBuffer.clear();
    mRootElement = nullptr;
    mLoaded = false;
}

// ---- files ----

void TutoEditorController::LoadTutoFromName(const std::string& name)
{
    if (mTutoAction == nullptr)
    {
        CLOG("gui", LogLevel::Error, "[LoadTutoFromName] mTutoAction is null");
        return;
    }
    const std::vector<Tutorial>& tutorials = mTutoAction->GetTutorials();
    // An id outside the list, such as a negative one, falls back to the first tutorial.
    const std::int32_t i = mTutoAction->GetTutoIdFromName(name);
    // Keeps the low 8 bits only, so -1 becomes 255. LoadTutoFromPath works the index out again
    // from the path once it finds the file.
    mTutorialIndex = static_cast<std::uint8_t>(i & 0xFF);
    if (i >= 0 && static_cast<size_t>(i) < tutorials.size())
        LoadTutoFromPath(tutorials[static_cast<size_t>(i)].path);
    else if (!tutorials.empty())
        LoadTutoFromPath(tutorials.front().path);
    else
        CLOG("gui", LogLevel::Error, "[LoadTutoFromName] no tutorial to load for ", name);
}

void TutoEditorController::LoadTutoFromPath(const std::string& path)
{
    mTutorialPath = path;
    if (!Exists(path))
        return;
    ClearTutorial();
    // Remembers that the exception was logged, so the check for a missing root element does not
    // report the same failure twice.
    bool reported = false;
    try
    {
        mRootElement = xml_tools::LoadRootNode(path, *mDocument, mBuffer);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[LoadTutoFromPath] Failed to load tutorial", path, " : ", e.what());
        mRootElement = nullptr;
        reported = true;
    }

    // The index is one byte and kTutoNotListed marks a path outside the list. The loop stops
    // before that value, so no listed tutorial can be mistaken for the marker.
    mTutorialIndex = kTutoNotListed;
    if (mTutoAction != nullptr)
    {
        const std::vector<Tutorial>& tutorials = mTutoAction->GetTutorials();
        for (size_t i = 0; i < tutorials.size() && i < kTutoNotListed; ++i)
            if (tutorials[i].path == path)
            {
                mTutorialIndex = static_cast<std::uint8_t>(i);
                break;
            }
    }

    // Failed parsing may leave a partly filled document, so it is exchanged for an empty one. The
    // steps are already cleared and mLoaded is still false: the views show an empty tutorial, and
    // SaveTuto will not overwrite the unreadable file.
    if (mRootElement == nullptr)
    {
        if (!reported)
            CLOG("gui", LogLevel::Error, "[LoadTutoFromPath] Failed to load tutorial", path,
                 " : no \"rootnode\" element could be read");
        mDocument = std::make_unique<XmlDocument>();
        mBuffer.clear();
        ShowZonesOfCurrentStep();
        NotifyObservers();
        return;
    }

    // The id counts screen elements, including one whose step cannot be built. If the second of
    // three throws, the steps at positions 0 and 1 have the ids 0 and 2, so ids must not be used
    // as positions.
    int id = 0;
    for (XmlNode* screen = mRootElement->first_node("screen"); screen != nullptr;
         screen = screen->next_sibling("screen"), ++id)
    {
        try
        {
            mSteps.emplace_back(id, screen, GetZoneOverlay());
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "[LoadTutoFromPath] Failed to load tutorial", path, " : ", e.what());
        }
    }
    // From here on SaveTuto may write. Zones and picks are refreshed before the observers are
    // called, so these read the state of the first step.
    mLoaded = true;
    mCurrentStep = 0;
    ShowZonesOfCurrentStep();
    RefreshStepComponents();
    NotifyObservers();
}

bool TutoEditorController::SaveTuto()
{
    // Saving never brings back a file that has been removed; it only replaces one that is there.
    if (!Exists(mTutorialPath))
        return false;
    // Nothing read means nothing to write: an empty document would replace the file.
    if (!mLoaded || mRootElement == nullptr)
        return false;
    // Also copies the overlay's zones into the current step, so it has to run before the steps
    // write themselves into the document.
    AttachZonesToParents();
    try
    {
        // All steps are written into the document before the file is touched, so an exception in
        // one of them leaves the file as it was.
        for (StepController& step : mSteps)
            step.WriteComponentsAndListeners(*mDocument);
        if (xml_tools::SaveXmlFile(mTutorialPath, mDocument.get()))
            return true;
        ReportFailure("SaveTuto", mTutorialPath);
    }
    catch (const std::exception& e)
    {
        ReportFailure("SaveTuto", mTutorialPath, e.what());
    }
    return false;
}

// Returns false only for a name that is refused or already taken. A missing folder and a failed
// write, which is logged, both return true. On success the new tutorial becomes the loaded one.
bool TutoEditorController::CreateTuto(const std::string& name, bool duplicate)
{
    const std::string folder = TutorialsFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return true;
    if (!IsAcceptableTutoName(name))
    {
        CLOG(kCategory, LogLevel::Error, "[CreateTuto] refused tutorial name \"", name, "\"");
        return false;
    }
    const std::string path = folder + "/" + name + ".xml";
    if (Exists(path))
        return false;

    std::string content = kTemplate;
    // The copy is read from the file, so the open tutorial is saved first to include its latest
    // edits. With nothing loaded, a duplicate is made from the template instead.
    if (duplicate && mLoaded)
    {
        SaveTuto();
        content = xml_tools::ReadWholeFile(mTutorialPath);
    }
    if (!WriteFileAtomically(path, content))
    {
        ReportFailure("CreateTuto", path);
        return true;
    }
    // mTutorialPath still names the previous tutorial here. Its edits are saved now because
    // LoadTutoFromPath below discards its steps.
    SaveTuto();
    // The list is reloaded before the new file is opened, so LoadTutoFromPath can find its index
    // in the list.
    if (mTutoAction != nullptr && mRegistry != nullptr)
        mTutoAction->ReloadTutorials(*mRegistry);
    LoadTutoFromPath(path);
    return true;
}

void TutoEditorController::DeleteTuto()
{
    std::error_code error;
    // remove returns false without an error when the file was already gone, so only a false result
    // with an error is reported. The tutorial is closed in either case.
    if (!mTutorialPath.empty() && !fs::remove(mTutorialPath, error) && error)
        ReportFailure("DeleteTuto", mTutorialPath, error.message());
    ClearTutorial();
    mTutorialPath.clear();
    mTutorialIndex = 0;
    ShowZonesOfCurrentStep();
    NotifyObservers();
}

void TutoEditorController::BackupTutorials()
{
    const std::string folder = TutorialsFolder();
    if (folder.empty())
        return;
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(folder, error)))
    {
        // Without a single .xml file there is nothing worth keeping, so no empty backup folder is
        // made.
        int count = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (fs::is_regular_file(it->symlink_status(error)) && it->path().extension() == ".xml")
                ++count;
        if (count == 0)
            return;
        // The backup lies beside the tutorials folder: "/a/Tutorials" is moved to
        // "/a/tutorials_backup_05-March_09-07-30".
        const std::string backup = fs::path(folder).parent_path().string() + "/" + "tutorials_backup_" + TimeStamp();
        // False without an error means that the folder already exists, for instance from a backup
        // within the same second. It is refused so that two backups do not mix.
        if (!fs::create_directories(backup, error) || error)
        {
            ReportFailure("BackupTutorials", backup, error.message());
            return;
        }
        // The entries are collected first because files are removed below, and whether a running
        // directory iterator notices that is unspecified. Files of any extension and links are
        // taken; subfolders stay where they are.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!fs::is_directory(it->symlink_status(error)))
                entries.push_back(it->path());
        for (const fs::path& entry : entries)
        {
            const fs::path target = fs::path(backup) / entry.filename();
            // Links are copied as links. An original is removed only after its copy has succeeded,
            // so stopping halfway leaves every file in at least one of the two folders.
            fs::copy(entry, target, fs::copy_options::copy_symlinks, error);
            if (error)
            {
                ReportFailure("BackupTutorials", target.string(), error.message());
                return;
            }
            if (!fs::remove(entry, error))
            {
                ReportFailure("BackupTutorials", entry.string(), error.message());
                return;
            }
        }
        return;
    }
    // Reached when the tutorials folder is not there yet; it is then created empty.
    if (!fs::create_directories(folder, error) && error)
        ReportFailure("BackupTutorials", folder, error.message());
}

bool TutoEditorController::CopyStepPresets(const std::string& target)
{
    std::error_code error;
    // No preset folder simply means that no step has a preset, so the export goes on.
    if (!fs::is_directory(fs::symlink_status(mStepPresetFolder, error)))
        return true;
    for (fs::directory_iterator it(mStepPresetFolder, error), end; !error && it != end; it.increment(error))
    {
        if (!fs::is_regular_file(it->symlink_status(error)))
            continue;
        const fs::path to = fs::path(target) / it->path().filename();
        // An existing file is not overwritten but counts as an error and ends the export. The
        // target folder was just made for this export.
        if (!fs::copy_file(it->path(), to, fs::copy_options::none, error))
        {
            ReportFailure("ExportTutos", to.string(), error.message());
            return false;
        }
    }
    return true;
}

void TutoEditorController::ExportTutos(const std::string& folderPath, bool all)
{
    // The export copies files from disk, so the open tutorial's edits have to be written first.
    // The result is not needed: if nothing could be saved, the file as it stands is exported.
    SaveTuto();
    const std::string folder = WithoutTrailingSeparator(folderPath);
    std::error_code error;
    if (!all)
    {
        if (mTutorialPath.empty())
            return;
        // The file's stem is used only when the tutorial has no entry in the name list; a listed
        // tutorial is exported under its listed name.
        std::string name = fs::path(mTutorialPath).stem().string();
        if (mTutoAction != nullptr)
        {
            const std::vector<std::string> names = mTutoAction->GetTutoNames();
            if (mTutorialIndex < names.size())
                name = names[mTutorialIndex];
        }
        const std::string target = folder + "/" + name + ".xml";
        if (!CopyFileAtomically(mTutorialPath, target))
            ReportFailure("ExportTutos", target);
        return;
    }

    const std::string exportFolder = folder + "/" + "export_tutorials_" + TimeStamp();
    const std::string presets = exportFolder + "/" + "presets";
    // Creates the export folder and its "presets" subfolder in one call. The error is tested
    // instead of the return value, because an existing folder returns false without being a
    // failure.
    fs::create_directories(presets, error);
    if (error)
    {
        ReportFailure("ExportTutos", presets, error.message());
        return;
    }
    if (mTutoAction != nullptr)
        for (const Tutorial& tutorial : mTutoAction->GetTutorials())
        {
            const std::string target = exportFolder + "/" + tutorial.name + ".xml";
            // The first file that cannot be copied ends the export without an archive; files
            // copied so far stay in the export folder.
            if (!CopyFileAtomically(tutorial.path, target))
            {
                ReportFailure("ExportTutos", target);
                return;
            }
        }
    if (!CopyStepPresets(presets))
        return;
    const std::string archive = exportFolder + ".zip";
    try
    {
        // The archive is built in memory and reaches the disk in one atomic write, so a failure
        // leaves no half-written zip. The unpacked export folder stays beside it.
        std::ostringstream bytes;
        {
            Poco::Zip::Compress zip(bytes, true);
            AddFolderTree(zip, exportFolder, "", kCategory, "[ExportTutos]");
            // Closing writes the archive's central directory, so the bytes are complete only after
            // this call.
            zip.close();
        }
        NoteWrittenFolder(archive);
        if (!WriteFileAtomically(archive, bytes.str()))
            ReportFailure("ExportTutos", archive);
    }
    catch (const std::exception& e)
    {
        ReportFailure("ExportTutos", archive, e.what());
    }
}

void TutoEditorController::SaveStateAsStepPreset()
{
    StepController* step = CurrentStep();
    if (step == nullptr || mPresetManager == nullptr)
        return;
    std::string saved;
    if (!mPresetManager->SaveCurrentToTempFile(saved) || saved.empty())
    {
        ReportFailure("SaveStateAsStepPreset", saved, "the current sound could not be saved");
        return;
    }
    std::error_code error;
    fs::create_directories(mStepPresetFolder, error);
    if (error)
    {
        ReportFailure("SaveStateAsStepPreset", mStepPresetFolder, error.message());
        return;
    }
    // Named after the file and the step's position counted from 1: the first step of "Intro.xml"
    // gives "Intro_Step1". Saving again at the same position replaces the earlier preset.
    const std::string name = fs::path(mTutorialPath).stem().string() + "_Step" + std::to_string(mCurrentStep + 1);
    const fs::path target = fs::path(mStepPresetFolder) / name;
    // The new file replaces the old one in one rename; across volumes it is copied beside the target first.
    fs::rename(saved, target, error);
    // A rename cannot cross file systems. The copy gets a temporary name in the target's folder,
    // so the last move is again a rename within one file system.
    if (error == std::errc::cross_device_link)
    {
        const fs::path temporary = fs::path(mStepPresetFolder) / ("." + name + ".tmp");
        error.clear();
        fs::copy_file(saved, temporary, fs::copy_options::overwrite_existing, error);
        if (!error)
            fs::rename(temporary, target, error);
        if (error)
        {
            // A separate error code keeps the copy's or rename's own error for the report below.
            std::error_code ignored;
            fs::remove(temporary, ignored);
        }
        else
            fs::remove(saved, error);
    }
    if (error)
    {
        ReportFailure("SaveStateAsStepPreset", target.string(), error.message());
        return;
    }
    // Reached only when the preset is in place, so the step never refers to a file that could not
    // be stored. The tutorial file itself is not written here.
    step->SetPreset(mStepPresetRelativeFolder + "/" + name, *mDocument);
}

// ---- steps ----

void TutoEditorController::AddStep()
{
    if (!mLoaded || mRootElement == nullptr)
        return;
    // Inserts after the current step, or at the end if there is none: with three steps and
    // position 1 current, the new one goes to position 2.
    const size_t insertAt = HasCurrentStep() ? mCurrentStep + 1 : mSteps.size();
    StepController step(static_cast<int>(mSteps.size()), *mDocument, GetZoneOverlay());
    // Taken now because the step is moved into the vector on the next line.
    XmlNode* element = step.element;
    mSteps.insert(mSteps.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(step));
    // After the insertion the former follower is at insertAt + 1, and the new element goes in
    // front of that step's element. This keeps the document in the same order as mSteps. Without a
    // usable follower the element is appended to the root.
    if (insertAt + 1 < mSteps.size() && mSteps[insertAt + 1].element != nullptr &&
        mSteps[insertAt + 1].element->parent() == mRootElement)
        mRootElement->insert_node(mSteps[insertAt + 1].element, element);
    else
        mRootElement->append_node(element);
    mCurrentStep = insertAt;
    ShowZonesOfCurrentStep();
    NotifyObservers();
    RefreshStepComponents();
}

void TutoEditorController::SelectStep(int id)
{
    // Looks the step up by id, not by position; an unknown id changes nothing.
    const auto found = std::find_if(mSteps.begin(), mSteps.end(), [id](const StepController& s) { return s.id == id; });
    if (found == mSteps.end())
        return;
    // The overlay holds the zones as last edited. They are copied into the step being left before
    // ShowZonesOfCurrentStep replaces them, or the edits would be lost.
    if (StepController* current = CurrentStep(); current != nullptr && GetZoneOverlay() != nullptr)
        current->zones = GetZoneOverlay()->GetZones();
    mCurrentStep = static_cast<size_t>(found - mSteps.begin());
    ShowZonesOfCurrentStep();
    RefreshStepComponents();
    NotifyObservers();
}

void TutoEditorController::RemoveStep(int id)
{
    const auto found = std::find_if(mSteps.begin(), mSteps.end(), [id](const StepController& s) { return s.id == id; });
    if (found == mSteps.end())
        return;
    const size_t position = static_cast<size_t>(found - mSteps.begin());
    // Taking the element out of the tree is what makes the next save leave the screen out. An
    // element that is not a child of the root is not touched.
    if (found->element != nullptr && found->element->parent() == mRootElement && mRootElement != nullptr)
        mRootElement->remove_node(found->element);
    const bool wasCurrent = position == mCurrentStep;
    mSteps.erase(found);
    // The selection stays on the same step where possible. With position 2 current, removing
    // position 0 makes it 1 and removing position 3 leaves it. Removing the current step selects
    // the one before it, or position 0.
    if (wasCurrent)
        mCurrentStep = position > 0 ? position - 1 : 0;
    else if (position < mCurrentStep)
        --mCurrentStep;
    if (mSteps.empty())
        mCurrentStep = 0;
    NotifyObservers();
    RefreshStepComponents();
    ShowZonesOfCurrentStep();
}

void TutoEditorController::MoveCurrentStep(int direction)
{
    if (!HasCurrentStep())
        return;
    // At position 0 the subtraction wraps round to a huge value; the check below returns before
    // that is used as an index.
    const size_t other = direction < 0 ? mCurrentStep - 1 : mCurrentStep + 1;
    if ((direction < 0 && mCurrentStep == 0) || (direction > 0 && other >= mSteps.size()))
        return;
    // The earlier of the two elements changes place with its next sibling.
    XmlNode* earlier = mSteps[std::min(other, mCurrentStep)].element;
    if (mRootElement != nullptr && earlier != nullptr && earlier->parent() == mRootElement)
        if (XmlNode* next = earlier->next_sibling())
        {
            // With elements A, B, C, moving B up takes out A and inserts it before C, giving B, A,
            // C. Moving B down takes out B and, as nothing follows C, appends it, giving A, C, B.
            mRootElement->remove_node(earlier);
            if (XmlNode* after = next->next_sibling())
                mRootElement->insert_node(after, earlier);
            else
                mRootElement->append_node(earlier);
        }
    std::swap(mSteps[other], mSteps[mCurrentStep]);
    // The selection follows the moved step, so its zones are still the ones in the overlay and
    // need no refresh.
    mCurrentStep = other;
    NotifyObservers();
    RefreshStepComponents();
}

// Rebuilds picks and slots from the names in the current step. A name without a registered
// component gets no entry here but stays in the step.
void TutoEditorController::RefreshStepComponents()
{
    mPicked.clear();
    mSignalSlots.clear();
    StepController* step = CurrentStep();
    if (step == nullptr)
        return;
    const auto pick = [this](const std::string& name) {
        DeclarativeUI::SmartComponent* component = FindRegistered(name);
        if (component == nullptr)
            return;
        // A name may be in both the components and the listeners, but its component is picked only
        // once.
        for (const auto& known : mPicked)
            if (known.getComponent() == component)
                return;
        mPicked.emplace_back(component);
    };
    for (const std::string& name : step->components)
        pick(name);
    for (const std::string& name : step->listeners)
        pick(name);
    // The number advances only for a target that was found, so slots are numbered from 0 without
    // gaps: if the second of three targets is missing, the others get slots 0 and 1. Signals
    // beyond kSignalSlotCount stay in the step without a slot.
    int k = 0;
    for (const auto& [dest, value] : step->signals)
    {
        if (k >= kSignalSlotCount)
            break;
        if (DeclarativeUI::SmartComponent* component = FindRegistered(dest))
        {
            auto slot = std::make_unique<SignalSlot>();
            slot->name = dest;
            slot->value = value;
            slot->component = component;
            mSignalSlots[k++] = std::move(slot);
        }
    }
}

// ---- picking and signals ----

void TutoEditorController::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (!mLoaded || component == nullptr)
        return;
    StepController* step = CurrentStep();
    const std::string name = component->GetNameUtf8();
    if (mPickMode == PickMode::Components && step != nullptr)
    {
        const auto picked = std::find_if(mPicked.begin(), mPicked.end(),
                                         [component](const auto& known) { return known.getComponent() == component; });
        const auto eraseFirst = [&name](std::vector<std::string>& names) {
            const auto found = std::find(names.begin(), names.end(), name);
            if (found != names.end())
                names.erase(found);
        };
        // A click toggles the pick. The highlight goes off before the entry is erased, since
        // ApplyPickMode below reaches only components that are still listed.
        if (picked != mPicked.end())
        {
            SetHighlighted(component, false);
            eraseFirst(step->components);
            eraseFirst(step->listeners);
            mPicked.erase(picked);
        }
        else
        {
            SetHighlighted(component, true);
            const auto listed = [&name](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            // The step may already list the name although the component is not picked, for example
            // if it was not registered at the last refresh. It is then not added twice. New names
            // go to the components, not the listeners.
            if (!listed(step->components) && !listed(step->listeners))
                step->components.push_back(name);
            mPicked.emplace_back(component);
        }
    }
    else if (mPickMode == PickMode::SignalTarget && IsButton(component))
    {
        // Clicking the selected slot's present target frees the slot and erases its signal.
        // Clicking another button binds it to the slot, unless some slot already holds it.
        const auto selected = mSignalSlots.find(mSelectedSignalSlot);
        bool unbound = false;
        if (selected != mSignalSlots.end() && selected->second != nullptr && selected->second->component != nullptr)
        {
            SetHighlighted(selected->second->component.getComponent(), false);
            if (selected->second->component.getComponent() == component)
            {
                // Must come before the slot is erased, which destroys the name used here and
                // invalidates the iterator.
                if (step != nullptr)
                    step->signals.erase(selected->second->name);
                mSignalSlots.erase(selected);
                unbound = true;
            }
        }
        if (!unbound)
        {
            // A button belongs to at most one slot, because SetSignalValue finds slots by name.
            const bool held = std::any_of(mSignalSlots.begin(), mSignalSlots.end(), [component](const auto& slot) {
                return slot.second != nullptr && slot.second->component.getComponent() == component;
            });
            if (!held)
            {
                auto slot = std::make_unique<SignalSlot>();
                slot->name = name;
                slot->value = kSignalSwitchOn;
                slot->component = component;
                mSignalSlots[mSelectedSignalSlot] = std::move(slot);
                SetSignalValue(name, kSignalSwitchOn);
            }
        }
    }
    // Sets the highlights again, which a newly bound signal target needs to be shown.
    ApplyPickMode();
    NotifyObservers();
}

void TutoEditorController::SetSignalValue(const std::string& name, int value)
{
    // Keeps the slot and the step's stored signal equal. A name without a slot is still entered
    // into the step, provided a tutorial is loaded.
    for (auto& [number, slot] : mSignalSlots)
        if (slot != nullptr && slot->name == name)
            slot->value = value;
    if (StepController* step = CurrentStep(); mLoaded && step != nullptr)
        step->signals[name] = value;
}

SignalSlot* TutoEditorController::GetSignalSlot(int slot) const
{
    // The map keeps ownership; the pointer is valid until the slot is rebound or erased or the
    // step is refreshed.
    const auto found = mSignalSlots.find(slot);
    return found == mSignalSlots.end() ? nullptr : found->second.get();
}

// Both groups use the same flag on a component, so for one that is in both, the later call
// decides.
void TutoEditorController::SetHighlight(HighlightGroup group, bool on)
{
    if (group == HighlightGroup::Picked)
    {
        for (const auto& component : mPicked)
            SetHighlighted(component.getComponent(), on);
        return;
    }
    for (const auto& [number, slot] : mSignalSlots)
        if (slot != nullptr)
            SetHighlighted(slot->component.getComponent(), on);
}

void TutoEditorController::ApplyPickMode()
{
    TutoZoneSelection* overlay = GetZoneOverlay();
    // The overlay is visible only in Zones mode; the other modes hide it.
    switch (mPickMode)
    {
    case PickMode::None:
    case PickMode::Components:
        SetHighlight(HighlightGroup::Picked, mPickMode == PickMode::Components);
        SetHighlight(HighlightGroup::Signals, false);
        if (overlay != nullptr)
            overlay->setVisible(false);
        break;
    case PickMode::Zones:
        if (overlay != nullptr)
        {
            overlay->setVisible(true);
            // Comes to the front without taking the keyboard focus.
            overlay->toFront(false);
        }
        SetHighlight(HighlightGroup::Picked, false);
        SetHighlight(HighlightGroup::Signals, false);
        break;
    case PickMode::SignalTarget:
        // Only the selected slot's target is highlighted, which shows the button the next click
        // would unbind or replace.
        for (const auto& [number, slot] : mSignalSlots)
            if (slot != nullptr)
                SetHighlighted(slot->component.getComponent(), number == mSelectedSignalSlot);
        SetHighlight(HighlightGroup::Picked, false);
        if (overlay != nullptr)
            overlay->setVisible(false);
        break;
    }
}

void TutoEditorController::SpellCheck(const juce::String& text)
{
    mSpellChecker.SpellCheck(text, mSpellWarnings);
}

void TutoEditorController::OnComponentDeleted(juce::Component* component)
{
    if (component == nullptr)
        return;
    // The component is only compared by address, never called. The names in the steps stay, so a
    // later save still writes them.
    if (component == mZoneOverlay.getComponent())
        mZoneOverlay = nullptr;
    for (auto it = mSignalSlots.begin(); it != mSignalSlots.end();)
        if (it->second != nullptr && it->second->component.getComponent() == component)
            it = mSignalSlots.erase(it);
        else
            ++it;
    mPicked.erase(std::remove_if(mPicked.begin(), mPicked.end(),
                                 [component](const auto& known) { return known.getComponent() == component; }),
                  mPicked.end());
}

// ---- zones ----

void TutoEditorController::AttachZonesToParents()
{
    TutoZoneSelection* overlay = GetZoneOverlay();
    DeclarativeUI::SmartComponent* root = mRootComponent.getComponent();
    if (overlay == nullptr || root == nullptr)
        return;
    // The scale divides the offset below, so zero or a negative value is replaced by 1.
    float scale = root->GetScaleFactor();
    if (scale <= 0.0f)
        scale = 1.0f;
    const float margin = 10.0f * scale;
    std::vector<TutoZone> zones = overlay->GetZones();
    bool changed = false;
    for (TutoZone& zone : zones)
    {
        // A zone keeps the parent it already has; only unattached zones are worked out.
        if (zone.parentComponent != nullptr)
            continue;
        const juce::Rectangle<int> r = zone.scaledBounds;
        juce::Component* parent = nullptr;
        if (!zone.parent.empty())
            parent = root->FindChild(zone.parent, true);
        else
        {
            // Without a named parent the position decides. A zone whose top is no lower than half
            // the toolbar's bottom edge belongs to the toolbar: if that edge is at 80, a zone at
            // 30 does and one at 50 does not.
            juce::Component* toolbar = mToolbarContainer.getComponent();
            juce::Component* bottom = mBottomToolbar.getComponent();
            const juce::Rectangle<int> t = toolbar == nullptr ? juce::Rectangle<int>() : toolbar->getBounds();
            if (toolbar == nullptr ||
                static_cast<float>(r.getY()) > 0.5f * static_cast<float>(t.getY() + t.getHeight()))
            {
                const juce::Rectangle<int> b = bottom == nullptr ? juce::Rectangle<int>() : bottom->getBounds();
                // A low zone near the lower edge belongs to the bottom toolbar, others to the main
                // viewport. With a bar 60 high, scale 1 and a root ending at 800, the band is 70:
                // the zone may be at most 70 high and must reach down to 730 or further.
                const float band = static_cast<float>(b.getHeight()) + margin;
                if (bottom != nullptr && static_cast<float>(r.getHeight()) <= band &&
                    static_cast<float>(r.getY() + r.getHeight()) >=
                        static_cast<float>(root->getY() + root->getHeight()) - band)
                    parent = bottom;
                else
                    parent = mMainViewport.getComponent();
            }
            else
                parent = toolbar;
        }
        // The zone stays unattached and is tried again the next time this runs.
        if (parent == nullptr)
            continue;
        const juce::Point<int> anchor = root->getLocalPoint(parent, parent->getBoundsInParent().getPosition());
        zone.parentComponent = parent;
        // Stored without the GUI scale and cut towards zero: 50 pixels below the anchor at scale 2
        // gives 25.
        zone.offsetY = static_cast<std::int32_t>(static_cast<double>(r.getY() - anchor.y) / static_cast<double>(scale));
        changed = true;
    }
    if (changed)
        overlay->SetZones(zones);
    // Runs even if no zone was attached here, because it is also how the overlay's edits reach the
    // current step.
    if (StepController* step = CurrentStep())
        step->zones = overlay->GetZones();
}

void TutoEditorController::RewriteZoneElements(std::string& text, size_t start)
{
    TutoZoneSelection* overlay = GetZoneOverlay();
    if (text.empty() || overlay == nullptr)
        return;
    static constexpr std::string_view kOpen = "<zone ";
    // Zones and elements are paired by order: the first zone with the first "<zone " from start
    // on, and so forth. The text must therefore list the zones in the overlay's order.
    size_t p = text.find(kOpen, start);
    for (const TutoZone& zone : overlay->GetZones())
    {
        if (p == std::string::npos)
            return;
        juce::Component* parent = zone.parentComponent.getComponent();
        // Only zones whose parent was found by position are rewritten. For others the search below
        // still moves on, so the pairing holds.
        if (parent != nullptr && zone.parent.empty())
        {
            // Only an element whose own tag closes itself: "<zone ...></zone>" and a missing "/>" keep their text.
            const size_t close = text.find('>', p);
            if (close != std::string::npos && close > p && text[close - 1] == '/')
            {
                std::string element = "<zone";
                const auto add = [&element](const char* name, const std::string& value) {
                    element += std::string(" ") + name + "=\"" + EscapeAttribute(value) + "\"";
                };
                add("x", std::to_string(zone.bounds.getX()));
                add("y", std::to_string(zone.bounds.getY()));
                add("w", std::to_string(zone.bounds.getWidth()));
                add("h", std::to_string(zone.bounds.getHeight()));
                add("id", zone.id);
                add("parent", parent->getName().toStdString());
                add("offset-y", std::to_string(zone.offsetY));
                element += " /";
                // The range ends before the old '>', which stays and closes the new tag; that is
                // why the new text ends in " /". The rewritten tag has just the seven attributes
                // added above.
                text.replace(p, close - p, element);
            }
            else
                CLOG("gui", LogLevel::Warning, "Tutorials - [RewriteZoneElements] a zone element at ", p,
                     " does not close itself; it is left as it is");
        }
        // Continues behind the opening of the element just handled. Values are escaped, so no
        // "<zone " inside a rewritten attribute can be taken for the next element.
        p = text.find(kOpen, p + kOpen.size());
    }
}
} // namespace JuceVelmoraLib::TutoEditor
