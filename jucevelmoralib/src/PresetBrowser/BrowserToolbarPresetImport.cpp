// The toolbar's exchange with the outside: the current preset or a whole bank exported to a file the user
// chooses (written atomically by the bank writer), and chosen files imported: preset and bank files through
// the bank reader (their paths stay inside the preset root), playlist archives through the playlists'
// asynchronous import. File dialogs run through the modal runner; their answers reach the toolbar only while
// it exists.
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"

#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include "basictools/CLog.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
// Ends with a blank because the path is appended directly, both in the popups and in the log.
constexpr const char* kImportError = "An error occured while importing ";

// The folder, or the nearest one above it that exists (a documents folder never made opens its parent).
juce::File ExistingFolder(juce::File folder)
{
    // The comparison with the parent ends the climb at a root, whose parent is itself; without it
    // a missing drive would loop forever. With /a/b/c wanted and only /a present, the result is
    // /a.
    while (folder != juce::File() && !folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    // Reached with no directory when the folder was empty or not even its root exists; the user's
    // home folder is used then.
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// The editor's size against its 100 % one, from the size chosen ("200%"); 1 when unknown.
float ChooserZoom(DeclarativeUI::IGuiBuilder* builder)
{
    if (builder == nullptr)
        return 1.0f;
    const std::string& name = builder->GetContext().mCurrentResolution;
    int percent = 0;
    // from_chars stops at the first character that is not a digit, so "200%" gives 200 and a zoom
    // of 2.0. An empty text, one starting with a letter, a number too large for int, zero and
    // negative values all fall back to 1.
    const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), percent);
    if (error != std::errc() || stop == name.data() || percent <= 0)
        return 1.0f;
    return static_cast<float>(percent) / 100.0f;
}
} // namespace

// Common entry for the export and import dialogs. An empty list means that nothing was chosen, so
// callers need no separate path for a cancelled dialog.
void BrowserToolbarPreset::ShowFileChooser(DeclarativeUI::FileChooserRequest request,
                                           std::function<void(const std::vector<juce::File>&)> done)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
    {
        // Without a runner the callback is still answered, at once and with no files. Callers rely
        // on this to take down a progress popup they have already shown.
        done({});
        return;
    }
    // Zoom and anchor are filled in here for both callers; values they set themselves would be
    // overwritten.
    request.mZoom = ChooserZoom(mUIBuilder);
    request.mAround = getTopLevelComponent();
    runner->ChooseFiles(request, std::move(done));
}

// Shows a popup the user cannot dismiss through its button, so whoever calls this must later hide
// it or replace it with a result.
void BrowserToolbarPreset::ShowProgress(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    ResetMessagePopup(IMessagePopup::kKindInfo);
    // An empty title leaves the one the popup has after the reset, as the import does.
    if (!title.empty())
        mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(
        0, "Please wait", [] { return true; }, false, true);
    // The button serves as a label here. It is disabled after SetButton, once the slot has been
    // filled, and the slot may still hold no button.
    if (mMessagePopup->mButtons[0].button != nullptr)
        mMessagePopup->mButtons[0].button->setEnabled(false);
    mMessagePopup->Show();
}

void BrowserToolbarPreset::HideMessagePopup()
{
    if (mMessagePopup != nullptr)
        mMessagePopup->Hide();
}

// Without a popup the text goes to the log instead, so the message is not lost.
void BrowserToolbarPreset::ShowMessage(const std::string& title, const std::string& text)
{
    if (mMessagePopup == nullptr)
    {
        CLOG("gui", LogLevel::Error, title, ": ", text);
        return;
    }
    ResetMessagePopup(IMessagePopup::kKindInfo);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(text);
    mMessagePopup->Show();
}

// Asks for a target file and calls done once with the result, an empty File when nothing was
// chosen. The extension is expected without its dot: "abc" becomes the suffix ".abc", and an empty
// one adds no suffix.
void BrowserToolbarPreset::ChooseExportFile(const std::string& title, const std::string& defaultFile,
                                            const std::string& extension, std::function<void(const juce::File&)> done)
{
    const juce::String suffix = extension.empty() ? juce::String() : "." + juce::String::fromUTF8(extension.c_str());
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = title;
    request.mStart =
        ExistingFolder(mFileDialogFolder).getChildFile(juce::String::fromUTF8(defaultFile.c_str()) + suffix);
    const std::string patterns = Controller().mFileChooserPattern;
    // A blank pattern would match no file in the dialog, so it is widened to everything.
    request.mPattern = juce::String(patterns).trim().isEmpty() ? "*" : patterns;
    request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                     juce::FileBrowserComponent::warnAboutOverwriting;
    // done is called inside the WhileAlive wrapper, which is why the export callbacks can capture
    // a plain this.
    ShowFileChooser(
        request,
        DeclarativeUI::WhileAlive(this, [suffix, done = std::move(done)](BrowserToolbarPreset& toolbar,
                                                                         const std::vector<juce::File>& files) {
            toolbar.Guarded("ChooseExportFile", [&] {
                juce::File chosen = files.empty() ? juce::File() : files.front();
                // The dialog's overwrite warning covered the name as typed, not the one with the
                // suffix added. If "x" was typed and "x.abc" exists, a free numbered name is taken
                // instead of overwriting that file unasked. The extension check ignores case, so
                // "x.ABC" is kept.
                if (chosen != juce::File() && suffix.isNotEmpty() && !chosen.hasFileExtension(suffix))
                    chosen = chosen.getSiblingFile(chosen.getFileName() + suffix).getNonexistentSibling(true);
                done(chosen);
            });
        }));
}

void BrowserToolbarPreset::ExportPreset()
{
    Controller();
    const PresetData& current = mPresetManager->GetCurrentPreset();
    // A multi takes its instrument from its first child; one without children keeps its own id.
    int32_t instrument = current.mId.mInstrumentId;
    if (current.mId.mMode == PresetDataId::eMode_Multi && !current.mChildren.empty())
        instrument = current.mChildren.front().mInstrumentId;
    // The sign is tested before the cast, since a negative id would become a huge unsigned index.
    // An id outside the catalog gives an empty code name, and the suggested file name then starts
    // at "_Preset_".
    const std::string codeName = instrument >= 0 && static_cast<uint32_t>(instrument) < InstrumentCatalog::Size
                                     ? InstrumentCatalog::Get(static_cast<uint32_t>(instrument)).codeName
                                     : std::string();
    // The preset name is free text and may hold characters a file name cannot, so the whole
    // suggestion is sanitized. Code name "Abc" and preset "Pad" give "Abc_Preset_Pad_" and the
    // timestamp.
    const std::string fileName = SanitizePathComponent(codeName + "_Preset_" + current.mId.mName + "_" +
                                                       FormatTimestamp());
    // current refers to the manager's own preset, which may change while the dialog is open. The
    // copy makes sure the preset named in the title is the one written.
    const PresetData copy = current;
    const std::string location = std::string(copy.mId.mIsFactory ? "Factory" : "User") + "/" + copy.mId.mPackName +
                                 "/" + copy.mId.mName;
    ShowProgress("Export Preset", "Exporting , please wait . . .");
    ChooseExportFile("Export Preset " + location, fileName, Controller().mPresetExtension,
                     [this, copy](const juce::File& chosen) {
                         if (chosen == juce::File())
                         {
                             // Cancelling has to take down the progress popup, whose only button
                             // is disabled.
                             HideMessagePopup();
                             return;
                         }
                         // Remembered so that the next export or import dialog opens in the same
                         // folder.
                         mFileDialogFolder = chosen.getParentDirectory();
                         mPresetManager->AddStatisticsEvent("Preset", "Export", copy.mId.ToJson(), 1);
                         // JUCE hands the path over as UTF-8, and u8path keeps non-ASCII names
                         // intact where the platform's narrow encoding differs.
                         const ExportResult result = mPresetManager->ExportPresets(
                             fs::u8path(chosen.getFullPathName().toStdString()), {copy});
                         ShowExportResult(result, "An error occured while exporting the preset(s).");
                     });
}

// Ends both exports: success just hides the progress popup, failure replaces it with an error.
void BrowserToolbarPreset::ShowExportResult(const ExportResult& result, const std::string& failure)
{
    if (result.mSuccess)
    {
        HideMessagePopup();
        return;
    }
    if (mMessagePopup == nullptr)
        return;
    ResetMessagePopup(IMessagePopup::kKindError);
    // The writer's own message wins; the caller's general sentence is used only when there is
    // none.
    mMessagePopup->SetMessage(result.mMessage.empty() ? failure : result.mMessage);
    mMessagePopup->Show();
}

// Works like ExportPreset, but only the bank's name is fixed at the start. Its presets are
// collected after a file has been chosen, so a cancelled dialog reads nothing.
void BrowserToolbarPreset::ExportBank(const std::string& bank)
{
    Controller();
    const std::string fileName = SanitizePathComponent(
        InstrumentCatalog::GetDisplayName(InstrumentCatalog::ProductId, true) + "_Bank_" + bank + "_" +
        FormatTimestamp());
    ShowProgress("Export Bank", "Exporting, please wait . . .");
    const std::string location = std::string(mPresetManager->GetCurrentPreset().mId.mIsFactory ? "Factory" : "User") +
                                 "/" + bank;
    ChooseExportFile(
        "Export Bank " + location, fileName, Controller().mBackupExtension, [this, bank](const juce::File& chosen) {
            if (chosen == juce::File())
            {
                HideMessagePopup();
                return;
            }
            const int factoryFilter = mPresetManager->IsSoundDesignModeActive() ? 2 : 1;
            std::vector<PresetData> presets;
            for (const PresetDataId& id : Controller().GetPresetsByTypesAndPacks(
                     2, bank, factoryFilter, "", static_cast<int>(InstrumentCatalog::ProductId), "", {}, false))
            {
                // A preset that cannot be read is left out and the export goes on, so the file may
                // hold fewer presets than the bank lists.
                auto [record, read] = mPresetManager->ReadPresetData(id);
                if (read)
                    presets.push_back(std::move(record));
            }
            mFileDialogFolder = chosen.getParentDirectory();
            mPresetManager->AddStatisticsEvent("Preset", "Export Bank", nlohmann::json(bank), 1);
            const ExportResult result = mPresetManager->ExportPresets(
                fs::u8path(chosen.getFullPathName().toStdString()), std::move(presets));
            ShowExportResult(result, "An error occured while exporting the bank.");
        });
}

// Builds the file patterns and opens the dialog; the import itself starts in ImportChosenFiles
// once the answer arrives.
void BrowserToolbarPreset::ImportFromFileChooser(const std::string& patterns)
{
    PresetBrowserController& controller = Controller();
    std::string extension = ".vplst";
    if (auto* playlist = dynamic_cast<PlaylistController*>(controller.GetPlaylist()))
        extension = playlist->GetPlaylistFileExtension();
    // SysEx dumps are offered only when the manager can convert them.
    std::string dialogPatterns = "*" + extension + ";" + patterns + ";";
    if (mPresetManager->HasSysexReader())
        dialogPatterns += ";*.syx";
    // Clears just these two bits and keeps the popup's other flags, so neither a click nor Escape
    // closes it.
    if (mMessagePopup != nullptr)
        mMessagePopup->SetFlags(mMessagePopup->GetFlags() &
                                ~(ATopLevelComponent::CloseOnClick | ATopLevelComponent::CloseOnEscape));
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Import";
    request.mStart = ExistingFolder(mFileDialogFolder);
    request.mPattern = dialogPatterns;
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // Several files can be picked only in sound design mode. ImportChosenFiles handles any number
    // either way.
    if (mPresetManager->IsSoundDesignModeActive())
        request.mFlags |= juce::FileBrowserComponent::canSelectMultipleItems;
    ShowFileChooser(request, DeclarativeUI::WhileAlive(this, [](BrowserToolbarPreset& toolbar,
                                                                const std::vector<juce::File>& files) {
                        toolbar.Guarded("ImportFromFileChooser", [&] { toolbar.ImportChosenFiles(files); });
                    }));
}

// Imports the files one after another and reports once for the whole run. Playlists finish later,
// so the report comes either from here or from the last playlist's callback.
void BrowserToolbarPreset::ImportChosenFiles(const std::vector<juce::File>& files)
{
    if (files.empty())
    {
        HideMessagePopup();
        return;
    }
    // Shown once the files are chosen, not while the chooser is open.
    ShowProgress("", "Importing, please wait . . .");
    // The member is only a weak reference: this function and the callbacks of playlists still
    // under way keep the run alive. Import finds it through the member and counts its playlist
    // there.
    auto run = std::make_shared<ImportRun>();
    mImportRun = run;
    for (const juce::File& file : files)
    {
        mFileDialogFolder = file.getParentDirectory();
        // One failure does not stop the remaining files; it only withholds the common success
        // message.
        if (!Import(file.getFullPathName().toStdString()))
            run->allImported = false;
    }
    // Set after the last file, so a playlist that completes while others are still to come cannot
    // end the run early.
    run->filesDone = true;
    // Compared first, so that a newer run which has taken the member's place is not cleared.
    if (mImportRun.lock() == run)
        mImportRun.reset();
    // With two preset files and one playlist the count is 1 here and nothing is reported yet; the
    // callback brings it to 0 and finishes the run.
    if (run->pendingPlaylists == 0)
        FinishImportRun(run->allImported);
}

void BrowserToolbarPreset::FinishImportRun(bool allImported)
{
    // A failed file has already put up its own error, which a success message would replace.
    if (!allImported)
        return;
    if (mMessagePopup != nullptr)
    {
        ResetMessagePopup(IMessagePopup::kKindInfo);
        mMessagePopup->SetMessage("Presets imported successfully.");
        // The popup's Ok may come when the toolbar no longer exists; the pointer is then null and
        // the handler merely returns.
        const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
        mMessagePopup->SetButton(
            0, "Ok",
            [self] {
                if (BrowserToolbarPreset* toolbar = self.getComponent())
                    toolbar->mImportSuccessful();
                return true;
            },
            true, true);
        mMessagePopup->Show();
    }
    // Outside the popup block, so the list is refreshed without a popup as well.
    Controller().RefreshPresetList(true, true);
}

// Does nothing without a popup, which is why its callers in Import also write to the log.
void BrowserToolbarPreset::ShowImportError(const std::string& path)
{
    if (mMessagePopup == nullptr)
        return;
    ResetMessagePopup(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(kImportError + path);
    mMessagePopup->Show();
}

// Chooses the reader by the file's extension. The result is final for SysEx, preset and bank
// files, but for a playlist true only means that the import has started.
bool BrowserToolbarPreset::Import(const std::string& path)
{
    PresetBrowserController& controller = Controller();
    const fs::path file = fs::u8path(path);
    // The standard library returns the extension with its dot, so "a.syx" gives ".syx", the form
    // compared below.
    const std::string extension = file.extension().string();
    auto* playlist = dynamic_cast<PlaylistController*>(controller.GetPlaylist());
    const std::string playlistExtension = playlist ? playlist->GetPlaylistFileExtension() : ".vplst";

    if (EqualsIgnoreCase(extension, ".syx"))
    {
        std::vector<PresetData> converted;
        std::error_code error;
        // The error_code form does not throw. A file that does not exist leaves the list empty and
        // so ends in the same message as one that cannot be converted.
        if (fs::exists(file, error))
        {
            mPresetManager->AddStatisticsEvent("Preset", "Import Sysex", 1);
            // The name of the enclosing folder is passed along: for /x/Set1/a.syx it is "Set1".
            mPresetManager->ImportSysexBank(path, converted, file.parent_path().filename().string());
        }
        if (converted.empty())
        {
            ShowMessage("Error", "The Sysex file could not be converted.");
            return false;
        }
        return true;
    }
    if (EqualsIgnoreCase(extension, playlistExtension))
    {
        // Null when Import is called outside a chooser run; the playlist then reports its success
        // by itself.
        std::shared_ptr<ImportRun> run = mImportRun.lock();
        const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
        const bool started = playlist != nullptr && playlist->ImportAsync(path, [self, run, path](bool imported) {
            BrowserToolbarPreset* toolbar = self.getComponent();
            if (toolbar == nullptr)
                return;
            toolbar->Guarded("ImportAsync", [&] {
                if (!imported)
                {
                    toolbar->ShowImportError(path);
                    CLOG("playlist", LogLevel::Error, kImportError, path);
                }
                // No other files to wait for: success is reported at once, and a failure has
                // already been shown above.
                if (run == nullptr)
                {
                    if (imported)
                        toolbar->FinishImportRun(true);
                    return;
                }
                // The outcome is recorded before the count drops, because the callback that
                // reaches zero reads it to decide on the success message.
                run->allImported = run->allImported && imported;
                if (--run->pendingPlaylists == 0 && run->filesDone)
                    toolbar->FinishImportRun(run->allImported);
            });
        });
        if (started)
        {
            // Counted only once the import has started, so a playlist that could not start leaves
            // nothing to wait for. The completion has to arrive after this line for the count to
            // balance.
            if (run != nullptr)
                ++run->pendingPlaylists;
            return true;
        }
        // Also reached when there is no playlist controller to take the file.
        ShowImportError(path);
        CLOG("playlist", LogLevel::Error, kImportError, path);
        return false;
    }
    // Preset files and bank files (the backup extension's, as Export Bank writes them) alike.
    std::vector<PresetDataId> failed;
    bool success = false;
    // Exceptions from reading, saving or loading end here as a failed file, so the loop in
    // ImportChosenFiles carries on with the next one.
    try
    {
        mPresetManager->AddStatisticsEvent("Preset", "Import Files", 1);
        std::vector<PresetData> presets;
        // The qualified name is needed because the member function Import hides the free one. It
        // fills presets with what was read and failed with what was not.
        success = JuceVelmoraLib::Import(file, presets, failed, mPresetManager->MakeImportCallback(),
                                         mPresetManager->GetPresetRoot());
        std::vector<std::pair<PresetDataId, std::string>> saved;
        if (success)
            saved = mPresetManager->AddPresetsToDataBase(std::move(presets),
                                                         mPresetManager->GetPresetParamWrapper() == nullptr);
        if (!saved.empty() && mUpdateFiltersAfterImport)
        {
            std::vector<std::string> packs;
            // One entry per saved preset, so a bank that contributed several presets appears
            // several times.
            for (const auto& [id, written] : saved)
                packs.push_back(id.mPackName);
            controller.GetPacksList().SetSelectedItems(packs, true);
            // The chips name the banks now selected, not those of an earlier import.
            controller.RefreshFilterViews();
            if (mPresetBrowser != nullptr)
            {
                // A slot connected to these signals may destroy the toolbar. The pointer is
                // therefore tested after each one, and Import returns before touching a member
                // again.
                const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
                // Fetched before the first signal, so no lookup is needed between the two.
                const std::string image = controller.GetPacksList().GetItemImagePath(packs.front());
                const auto emit = [this](const char* name, const std::string& text) {
                    DeclarativeUI::SignalSlotEntry entry;
                    // A browser that does not offer the signal, or offers it with another
                    // signature, is passed over.
                    if (mPresetBrowser != nullptr && mPresetBrowser->GetSignal(name, entry))
                        if (auto* signal = DeclarativeUI::GetSignalObject<void(const std::string&)>(entry))
                            (*signal)(text);
                };
                emit("SetBankName", packs.front());
                if (self == nullptr)
                    return false;
                emit("SetBankImage", image);
                if (self == nullptr)
                    return false;
            }
        }
        // A single imported preset is also loaded so that it can be heard at once; after several,
        // the current preset stays.
        if (saved.size() == 1)
        {
            const int32_t playing = mPresetManager->GetCurrentPreset().mId.mInstrumentId;
            const PresetDataId& imported = saved.front().first;
            // With instrument 5 playing, a preset for 5 is loaded, while one for 7 takes the else
            // branch and Import returns false. With 60 playing, any preset is loaded.
            if (playing == 60 || playing == imported.mInstrumentId)
            {
                PresetLoadRequest request;
                // Loads the path returned by the database step, not the file the user chose.
                request.mPath = fs::u8path(saved.front().second);
                request.mPart = 0;
                request.mInstrumentId = playing;
                request.mReadOption = 1;
                request.mMarkModified = 0;
                request.mLoadMode = PresetLoadRequest::kLoadSync;
                mPresetManager->InitPresetToLoad(request);
            }
            else
                success = false;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, path, " : ", error.what());
        success = false;
    }
    // Comes before the list of failed presets, whose popup replaces this general message when both
    // apply.
    if (!success)
        ShowMessage("Error", kImportError + path);
    // Can be filled even when the read as a whole succeeded, so a partly imported bank is reported
    // here and returns false.
    if (!failed.empty())
    {
        std::string names;
        for (const PresetDataId& id : failed)
            names += id.mName + "\n";
        if (mMessagePopup != nullptr)
        {
            ResetMessagePopup(IMessagePopup::kKindError);
            mMessagePopup->SetMessage(kImportError + path + ". List of preset in error :");
            mMessagePopup->SetDetails(names);
            const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
            // Ok signals mImportSuccessful here too, since other presets of the same file may have
            // been added.
            mMessagePopup->SetButton(
                0, "Ok",
                [self] {
                    if (BrowserToolbarPreset* toolbar = self.getComponent())
                        toolbar->mImportSuccessful();
                    return true;
                },
                true, true);
            mMessagePopup->Show();
        }
        // FinishImportRun skips its refresh when a file failed, so presets that did get in would
        // otherwise not show up in the list.
        controller.RefreshPresetList(true, true);
        return false;
    }
    return success;
}
} // namespace JuceVelmoraLib
