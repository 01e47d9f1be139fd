/*
 * Shows the files of configured folders in a combo box popup, together with entries to save, save
 * under a new name, delete or open a file. Create turns the XML children into entries,
 * InitAfterAllGUILoaded finds the popups those entries need, and mouseDown builds a fresh menu
 * whose actions run when the runner answers. A choice goes through SelectFile: the plain browser
 * calls SetCurrentFile, which emits the path and name signals, while the controlled one writes its
 * parameter and follows it in UpdateViewFromModel. Saving is left to whatever is connected to
 * "SaveFile". Before saving or deleting, the path is checked against the writable folders.
 */
#include "jucevelmoralib/src/widgets/files/MiniFileBrowser.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <algorithm>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kCategory = "MiniFileBrowser";
const std::vector<std::string> kSignalNames {"FileNameChanged", "FileNameWithExtensionChanged", "FilePathChanged",
                                             "SaveFile"};

// Changes the letters A to Z and nothing else, so the bytes of multi-byte UTF-8 characters pass
// through intact and the result does not depend on the locale.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The extension of a name read as a path, lower-cased; empty without one.
std::string ExtensionOf(const std::string& text)
{
    return LowerAscii(MiniFileBrowser::ToGeneric(MiniFileBrowser::ToPath(text).extension()));
}

void LogRemoveFileError(const std::string& path, const std::error_code& error)
{
    CLOG(kCategory, LogLevel::Error, "Failed to remove file", path, "Error code:", error.message());
}

// A missing attribute reads as false, so the folder flags are off unless the element switches them
// on.
bool ReadBool(const rapidxml::xml_node<char>* node, const char* name, DeclarativeUI::SShared& context)
{
    const auto* attribute = node->first_attribute(name);
    return attribute != nullptr && xml_tools::AttributeToBool(attribute, node->name(), context.mDoubleConstants,
                                                              context.mStringConstants, context.mDollarSyntax);
}
} // namespace

// Backslashes are replaced before the path is built, because on systems where a backslash is an
// ordinary character "a\b" would otherwise be one file name. Going through u8string makes the
// bytes count as UTF-8 whatever the system's code page is.
fs::path MiniFileBrowser::ToPath(const std::string& text)
{
    std::string slashes = text;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return fs::path(std::u8string(slashes.begin(), slashes.end()));
}

// The counterpart of ToPath. Its result is the form in which mCurrentFile, mKnownFiles and
// mChosenThisSession keep paths; lookups in them compare text, so a path has to pass through here
// before it is stored or searched.
std::string MiniFileBrowser::ToGeneric(const fs::path& path)
{
    const std::u8string text = path.generic_u8string();
    std::string generic(text.begin(), text.end());
    std::replace(generic.begin(), generic.end(), '\\', '/');
    return generic;
}

MiniFileBrowser::MiniFileBrowser(const std::string& name) : ComboboxView(name) {}

MiniFileBrowser::~MiniFileBrowser() = default;

// Fills the entry from one child element and answers whether it belongs in the menu.
// "multiple_params" is accepted but yields no entry; an unknown element name throws, as does a
// folder that cannot be used.
bool MiniFileBrowser::ParseChildElement(const rapidxml::xml_node<char>* child, DeclarativeUI::SShared& context,
                                        const std::string& name, const std::vector<std::string>& extensions,
                                        const std::string& samplesFolder, Entry& entry)
{
    const std::string kind = child->name();
    const auto text = [&](const char* fallback) {
        return XMLUtils::GetOptionalStringAttribute(context, "text", child, nullptr, fallback);
    };
    if (kind == "multiple_params")
        return false;
    if (kind == "folder")
    {
        const std::string relative = XMLUtils::GetRequiredStringAttribute(context, "path", child, nullptr, name);
        // The resources folder is the default root; "is-sample-path" is tested first and so wins
        // over "is-mini-preset-path" when both are set.
        std::string folder = Velmora::Resources::GetInstance()->GetResourcesFolder();
        if (ReadBool(child, "is-sample-path", context))
        {
            // Without a samples folder the path would be one relative to the process: refused.
            folder = samplesFolder;
            if (folder.empty())
                throw Velmora::CException("MiniFileBrowser : no samples folder for path " + relative, __FILE__,
                                          __LINE__);
        }
        else if (ReadBool(child, "is-mini-preset-path", context))
        {
            // The mini presets' root that the GUI's owner gives; never a folder relative to the process.
            folder = context.mMiniPresetRootFolder;
            if (folder.empty())
                throw Velmora::CException("MiniFileBrowser : no mini preset folder for path " + relative, __FILE__,
                                          __LINE__);
        }
        // Joins with exactly one added slash where one is needed: root "/res" and path "Kits" give
        // "/res/Kits", and root "/res/" gives the same. An empty root leaves the relative path as
        // it is.
        if (!relative.empty())
            folder = folder.empty() || folder.back() == '/' ? folder + relative : folder + "/" + relative;
        const std::string generic = ToGeneric(ToPath(folder));
        std::error_code error;
        const fs::file_status status = fs::status(ToPath(folder), error);
        // A missing folder is tolerated here only when the flag allows creating it. Nothing is
        // created during parsing; AddFolderToMenu does that when a menu is built.
        const bool create = ReadBool(child, "create-if-doesnt-exist", context);
        if (!fs::exists(status) && !create)
            throw Velmora::CException("MiniFileBrowser : folder path " + generic +
                                          " doesn't exist. Add create-if-doesnt-exist=\"1\" to this node to "
                                          "force creating the folder at runtime.",
                                      __FILE__, __LINE__);
        if (fs::exists(status) && !fs::is_directory(status))
            throw Velmora::CException("MiniFileBrowser : folder path " + generic + " is not a directory.", __FILE__,
                                      __LINE__);
        entry.mKind = EntryKind::Folder;
        entry.mText = generic;
        entry.mFlags = (ReadBool(child, "is-read-only", context) ? ReadOnly : 0u) | (create ? CreateIfMissing : 0u) |
                       (ReadBool(child, "dont-show-in-list", context) ? HiddenFromList : 0u);
    }
    else if (kind == "separator")
        entry.mKind = EntryKind::Separator;
    else if (kind == "save")
    {
        entry.mKind = EntryKind::SaveItem;
        entry.mText = text("Save");
    }
    else if (kind == "save_as")
    {
        entry.mKind = EntryKind::SaveAsItem;
        entry.mText = text("Save as...");
        // With exactly one extension configured for the browser, that one is used. With none or
        // several the choice would be ambiguous, so the element must name its own.
        entry.mExtension = extensions.size() == 1 ? extensions.front()
                                                  : ExtensionOf(XMLUtils::GetRequiredStringAttribute(
                                                        context, "extension", child, nullptr, name));
    }
    else if (kind == "delete")
    {
        entry.mKind = EntryKind::DeleteItem;
        entry.mText = text("Delete");
    }
    else if (kind == "open")
    {
        entry.mKind = EntryKind::OpenItem;
        entry.mText = text("Open...");
    }
    else
        throw Velmora::CException("MiniFileBrowser : invalid sub-node " + kind, __FILE__, __LINE__);
    return true;
}

// Builds the browser and passes ownership to the caller. The extensions are read before the
// children, since a save_as child looks at that list while it is parsed.
MiniFileBrowser* MiniFileBrowser::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context, const std::string& samplesFolder)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    std::vector<std::string> extensions;
    // The items are read as file names, so they need something before the dot: "*.WAV" gives
    // ".wav", while "wav" or ".wav" alone gives an empty extension under the rules of
    // std::filesystem.
    for (const std::string& item : context.GetAttributeStringList("extension", element, style, ";"))
        extensions.push_back(ExtensionOf(item));

    std::vector<Entry> entries;
    DeclarativeUI::UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const rapidxml::xml_node<char>* child) {
            Entry entry;
            if (ParseChildElement(child, context, name, extensions, samplesFolder, entry))
                entries.push_back(std::move(entry));
        },
        0);

    const DeclarativeUI::ParametersAttributes record(element, name, context);
    std::unique_ptr<MiniFileBrowser> browser;
    // Picks the class by the parameters found: a list binds them under their own names, a single
    // id is bound as "file-path", and without either the browser works through signals alone.
    if (!record.mParamIds.empty())
        browser = std::make_unique<MiniFileBrowserControlled>(name, record.mGenerator, record.mParamIds,
                                                              record.mParamNames);
    else if (record.mParamId != -1)
        browser = std::make_unique<MiniFileBrowserControlled>(name, record.mGenerator,
                                                              std::vector<std::int32_t> {record.mParamId},
                                                              std::vector<std::string> {"file-path"});
    else
        browser = std::make_unique<MiniFileBrowser>(name);
    browser->mEntries = std::move(entries);
    browser->mExtensions = std::move(extensions);
    browser->mEmptySelectionText = XMLUtils::GetOptionalStringAttribute(context, "empty-selection-text", element, style,
                                                                        "");
    browser->ReadViewAttributes(element, context);
    return browser.release();
}

// Resolves the popups by name, which needs the other components to exist already. Configuration
// mistakes throw here, when the GUI loads, rather than when a user picks the entry.
void MiniFileBrowser::InitAfterAllGUILoaded(BasicShared& base)
{
    ComboboxView::InitAfterAllGUILoaded(base);
    auto* context = dynamic_cast<DeclarativeUI::SShared*>(&base);
    const auto has = [this](EntryKind kind) {
        return std::any_of(mEntries.begin(), mEntries.end(), [kind](const Entry& e) { return e.mKind == kind; });
    };
    const auto find = [context](const char* name) -> DeclarativeUI::SmartComponent* {
        if (context == nullptr)
            return nullptr;
        const auto found = context->mComponents.find(name);
        return found != context->mComponents.end() ? found->second : nullptr;
    };
    if (has(EntryKind::SaveAsItem))
    {
        // A component of another kind under the name would leave no usable popup.
        mTextInputPopup = dynamic_cast<TextInputPopup*>(find(TextInputPopup::kComponentName));
        if (mTextInputPopup == nullptr)
            throw Velmora::CException("Mandatory component TextInputPopup not found", __FILE__, __LINE__);
        if (SaveAsFolder().empty())
            throw Velmora::CException("[MiniFileBrowser] You're adding a SaveAs option but all folders are read only.",
                                      __FILE__, __LINE__);
    }
    // Looked up in any case, because Save as uses it for its replace question too; a missing popup
    // is an error only when there is a delete entry.
    mMessagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
    if (mMessagePopup == nullptr && has(EntryKind::DeleteItem))
        throw Velmora::CException("Mandatory component MessagePopup not found", __FILE__, __LINE__);
    RescanFiles();
}

// Creates one of this class's own signals on request and leaves other names to the base class. A
// repeated request reuses the existing signal object, so the pointer registered the first time
// stays valid.
bool MiniFileBrowser::CreateSignal(const std::string& name)
{
    if (std::find(kSignalNames.begin(), kSignalNames.end(), name) == kSignalNames.end())
        return ComboboxView::CreateSignal(name);
    auto& signal = mSignals[name];
    if (signal == nullptr)
        signal = std::make_unique<DeclarativeUI::Signal<void(const std::string&)>>();
    RegisterSignal<void(const std::string&)>(name, signal.get());
    return true;
}

bool MiniFileBrowser::CreateSlot(const std::string& name)
{
    if (name == "SetFile")
    {
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   Guarded("SetFile", [&] { SelectFileByName(text); });
                                               }));
        return true;
    }
    if (name == "SetFilePath")
    {
        RegisterSlot<void(const std::string&)>(name,
                                               std::function<void(const std::string&)>([this](const std::string& text) {
                                                   Guarded("SetFilePath", [&] {
                                                       std::error_code error;
                                                       // symlink_status does not follow links, so a link
                                                       // counts as existing even if its target is gone. The
                                                       // path goes straight to SetCurrentFile, which means
                                                       // a bound file-path parameter is not written by this
                                                       // slot.
                                                       if (fs::exists(fs::symlink_status(ToPath(text), error)))
                                                           SetCurrentFile(text);
                                                   });
                                               }));
        return true;
    }
    if (name == "ResetFileName")
    {
        RegisterSlot<void()>(name, std::function<void()>([this] {
                                 // Clears the published names and the shown text but leaves
                                 // mCurrentFile alone, so "prev" and "next" still count from the
                                 // same file.
                                 Guarded("ResetFileName", [&] {
                                     Emit("FileNameWithExtensionChanged", "");
                                     Emit("FileNameChanged", "");
                                     SetDisplayedName("");
                                 });
                             }));
        return true;
    }
    return ComboboxView::CreateSlot(name);
}

// Signals exist only once CreateSignal was called for them; emitting one that was never requested
// does nothing.
void MiniFileBrowser::Emit(const std::string& signal, const std::string& text)
{
    const auto found = mSignals.find(signal);
    if (found != mSignals.end() && found->second != nullptr)
        (*found->second)(text);
}

// Publishes a new current file from the most to the least specific form. For "/p/Kick.wav" the
// signals carry "/p/Kick.wav", "Kick.wav" and "Kick", and "Kick" is displayed. An empty path sends
// empty strings, which brings up the empty-selection text in the plain browser. Any handler may
// destroy the browser, hence the test of self after each signal.
void MiniFileBrowser::SetCurrentFile(const std::string& path)
{
    const fs::path p = ToPath(path);
    mCurrentFile = path.empty() ? std::string() : ToGeneric(p);
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit("FilePathChanged", mCurrentFile);
    if (self == nullptr)
        return;
    Emit("FileNameWithExtensionChanged", ToGeneric(p.filename()));
    if (self == nullptr)
        return;
    Emit("FileNameChanged", ToGeneric(p.stem()));
    if (self != nullptr)
        SetDisplayedName(ToGeneric(p.stem()));
}

void MiniFileBrowser::SelectFile(const std::string& path)
{
    SetCurrentFile(path);
}

void MiniFileBrowser::SetDisplayedName(const std::string& text)
{
    SetText(text.empty() ? mEmptySelectionText : text);
}

// Puts files named "Default" first and orders the rest by the bytes of the full path, so within
// one folder the result is Default, Alpha, Zeta, beta. Equal stems, such as two Defaults with
// different extensions, fall through to the path comparison; this keeps the order strict, as
// std::sort requires.
bool MiniFileBrowser::CompareFilePaths(const fs::path& a, const fs::path& b)
{
    const std::string stemA = ToGeneric(a.stem());
    const std::string stemB = ToGeneric(b.stem());
    if (stemA != stemB)
    {
        if (stemA == "Default")
            return true;
        if (stemB == "Default")
            return false;
    }
    return ToGeneric(a) < ToGeneric(b);
}

// Lists the matching files directly inside one folder, sorted, and also adds them to mKnownFiles.
// It never clears that set, so a caller that wants a fresh one must do so before its first folder.
// A missing folder gives an empty list without a log entry.
std::vector<fs::path> MiniFileBrowser::ListFolder(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    const fs::path root = ToPath(folder);
    if (!fs::exists(root, error))
        return files;
    fs::directory_iterator it(root, error);
    if (error)
    {
        CLOG(kCategory, LogLevel::Error, "Can't list folder " + folder + ": " + error.message());
        return files;
    }
    for (; it != fs::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            CLOG(kCategory, LogLevel::Error, "Can't list folder " + folder + ": " + error.message());
            break;
        }
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        // An empty extension list lets any regular file through. The file's extension is
        // lower-cased to match the stored ones, so "KICK.WAV" passes a ".wav" filter.
        if (!mExtensions.empty() && std::find(mExtensions.begin(), mExtensions.end(),
                                              LowerAscii(ToGeneric(it->path().extension()))) == mExtensions.end())
            continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(), CompareFilePaths);
    for (const fs::path& file : files)
        mKnownFiles.insert(ToGeneric(file));
    return files;
}

// Refreshes the set that "prev" and "next" step through. It ignores HiddenFromList, so those
// commands also reach files in folders the menu leaves out.
void MiniFileBrowser::RescanFiles()
{
    mKnownFiles.clear();
    for (const Entry& entry : mEntries)
        if (entry.mKind == EntryKind::Folder)
            ListFolder(entry.mText);
}

// Looks at the file's immediate parent: with "/u/Kits" writable, "/u/Kits/a.kit" passes and
// "/u/Kits/Old/a.kit" does not. equivalent() compares the directories themselves, so another
// spelling of the same folder still matches, and a folder that cannot be examined counts as no
// match.
bool MiniFileBrowser::IsInWritableFolder(const std::string& path) const
{
    if (path.empty())
        return false;
    const fs::path parent = ToPath(path).parent_path();
    for (const Entry& entry : mEntries)
    {
        if (entry.mKind != EntryKind::Folder || (entry.mFlags & ReadOnly) != 0)
            continue;
        std::error_code error;
        if (fs::equivalent(parent, ToPath(entry.mText), error) && !error)
            return true;
    }
    return false;
}

// Besides files in writable folders, a path may be saved if the user picked it through Open or
// Save as during this session. Deleting has no such exception and relies on IsInWritableFolder
// alone.
bool MiniFileBrowser::CanSave() const
{
    return !mCurrentFile.empty() && (IsInWritableFolder(mCurrentFile) || mChosenThisSession.count(mCurrentFile) != 0);
}

void MiniFileBrowser::AddFolderToMenu(const Entry& entry, const AddMenuItem& add)
{
    std::error_code error;
    const fs::path folder = ToPath(entry.mText);
    const fs::file_status status = fs::status(folder, error);
    bool usable = fs::is_directory(status);
    // The status was taken before the folder is created and does not change with it, so usable is
    // set separately on success.
    if (!fs::exists(status) && (entry.mFlags & CreateIfMissing) != 0)
    {
        std::error_code createError;
        fs::create_directories(folder, createError);
        if (createError)
            CLOG(kCategory, LogLevel::Error, "Can't create folder " + entry.mText + ": " + createError.message());
        else
            usable = true;
    }
    if (!usable)
    {
        CLOG("gui", LogLevel::Error, "[MiniFileBroswer] Trying to read in an invalid path " + entry.mText);
        return;
    }
    for (const fs::path& file : ListFolder(entry.mText))
    {
        const std::string path = ToGeneric(file);
        // The path is captured by value, because the action runs after this loop and its file list
        // are gone.
        add(ToGeneric(file.stem()), [this, path] { SelectFile(path); });
    }
}

// Rebuilds mKnownFiles and the menu together, filling actions in the same order as the menu items.
// An item's id is its one-based place in that list: the first item gets id 1 and runs actions[0].
// Id 0 stays free because JUCE reports it for a dismissed menu.
juce::PopupMenu MiniFileBrowser::BuildMenu(std::vector<std::function<void()>>& actions)
{
    mKnownFiles.clear();
    juce::PopupMenu menu;
    // Starting with true drops a separator at the top of the menu; the same flag merges
    // neighbouring separators, for example when a folder between them contributed no files.
    bool lastWasSeparator = true;
    const auto add = [&](const std::string& text, std::function<void()> action) {
        actions.push_back(std::move(action));
        menu.addItem(static_cast<int>(actions.size()), text, true, false);
        lastWasSeparator = false;
    };
    for (const Entry& entry : mEntries)
    {
        switch (entry.mKind)
        {
        case EntryKind::Folder:
            if ((entry.mFlags & HiddenFromList) == 0)
                AddFolderToMenu(entry, add);
            break;
        case EntryKind::Separator:
            if (!lastWasSeparator)
            {
                menu.addSeparator();
                lastWasSeparator = true;
            }
            break;
        case EntryKind::SaveItem:
            if (CanSave())
                add(entry.mText, [this] { Save(); });
            break;
        case EntryKind::SaveAsItem:
        {
            // Copied out of the entry so that the stored action does not refer to mEntries when it
            // runs.
            const std::string extension = entry.mExtension;
            add(entry.mText, [this, extension] { SaveAs(extension); });
            break;
        }
        case EntryKind::DeleteItem:
            if (IsInWritableFolder(mCurrentFile))
                add(entry.mText, [this] { AskDelete(); });
            break;
        case EntryKind::OpenItem: add(entry.mText, [this] { Open(); }); break;
        }
    }
    return menu;
}

void MiniFileBrowser::mouseDown(const juce::MouseEvent& e)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    // Shared ownership keeps the actions alive until the runner answers, which can be after this
    // method has returned.
    auto actions = std::make_shared<std::vector<std::function<void()>>>();
    juce::PopupMenu menu;
    Guarded("mouseDown", [&] { menu = BuildMenu(*actions); });
    if (runner == nullptr)
        return;
    menu.setLookAndFeel(&getLookAndFeel());
    const juce::MouseEvent event = e;
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [actions, event](MiniFileBrowser& browser, int id) {
                         // The chosen action may destroy the browser, so mouseExit is called only
                         // if it is still there. An id of 0 runs no action but still gets the
                         // mouseExit call.
                         const juce::Component::SafePointer<SmartComponent> alive(&browser);
                         if (id >= 1 && static_cast<size_t>(id) <= actions->size())
                             browser.Guarded("menu", [&] { (*actions)[static_cast<size_t>(id) - 1](); });
                         if (alive != nullptr)
                             browser.mouseExit(event);
                     }));
}

// CanSave already decided whether the menu offered this entry, but the current file can change
// while the menu is open, so it is asked again.
void MiniFileBrowser::Save()
{
    // A path from state or a preset may name any file: only ours are handed to the writer.
    if (!CanSave())
    {
        CLOG(kCategory, LogLevel::Warning, "Not saving " + mCurrentFile + ": it lies outside the writable folders");
        return;
    }
    Emit("SaveFile", mCurrentFile);
}

// The loop keeps overwriting its result, so the last writable folder wins: for Factory
// (read-only), User and Shared, in that order, the answer is Shared. It is empty when no folder is
// writable.
std::string MiniFileBrowser::SaveAsFolder() const
{
    std::string folder;
    for (const Entry& entry : mEntries)
        if (entry.mKind == EntryKind::Folder && (entry.mFlags & ReadOnly) == 0)
            folder = entry.mText;
    return folder;
}

void MiniFileBrowser::SaveAs(const std::string& extension)
{
    TextInputPopup* popup = mTextInputPopup.getComponent();
    if (popup == nullptr)
        return;
    const std::string folder = SaveAsFolder();
    popup->SetTitle("Save As");
    if (popup->mTitleIconElement != nullptr)
        popup->mTitleIconElement->SetText("");
    if (TextBox* box = popup->GetTextBox())
    {
        box->SetText(ToGeneric(ToPath(mCurrentFile).stem()));
        box->SetInputRestrictions(kMaxNameLength, kNameCharacters);
    }
    // The popup can outlive the browser, so its action holds a guarded pointer; when the browser
    // is gone it answers true without checking the name. The target folder is fixed when the popup
    // opens.
    const juce::Component::SafePointer<MiniFileBrowser> self(this);
    popup->mAcceptAction = [self, extension, folder](const std::string& name) {
        MiniFileBrowser* browser = self.getComponent();
        return browser == nullptr || browser->ValidateSaveAsName(name, extension, folder);
    };
    popup->SetOnCancel({});
    popup->Show();
}

// Answers whether the typed name is acceptable, and saves at once unless an existing file has to
// be replaced first. The length limit counts bytes here, so a name with accented letters reaches
// it with fewer characters.
bool MiniFileBrowser::ValidateSaveAsName(const std::string& name, const std::string& extension,
                                         const std::string& folder)
{
    if (name.empty() || folder.empty())
        return false;
    if (ValidateName(name) != 0)
        return false;
    // A name that is not already a safe path component is refused rather than changed behind the user.
    if (SanitizePathComponent(name) != name || name.size() > static_cast<size_t>(kMaxNameLength))
        return false;
    // The extension is appended as text before the join: folder "/u/Kits", name "Kick" and
    // extension ".kit" give "/u/Kits/Kick.kit".
    const std::string full = ToGeneric(ToPath(folder) / ToPath(name + extension));
    // The path is recorded as chosen and sent to the writer before it is selected, so listeners
    // hear of the new current file after the save request. The lambda owns a copy of the path
    // because the Ok button may call it much later.
    const auto save = [full](MiniFileBrowser& browser) {
        const juce::Component::SafePointer<SmartComponent> alive(&browser);
        browser.mChosenThisSession.insert(full);
        browser.Emit("SaveFile", full);
        if (alive != nullptr)
            browser.SelectFile(full);
    };
    std::error_code error;
    MessagePopup* message = mMessagePopup.getComponent();
    // Links are not followed, so a link with a missing target also counts as an occupied name and
    // leads to the question.
    if (fs::exists(fs::symlink_status(ToPath(full), error)) && message != nullptr)
    {
        message->SetType(IMessagePopup::kKindSave);
        message->SetTitle("Save As");
        const std::string text = "File '" + name + "' already exists. Do you want to replace it?";
        if (message->mMessageElement != nullptr)
        {
            message->mMessageElement->setVisible(true);
            message->mMessageElement->SetText(text);
        }
        message->FitToMessage(text);
        const juce::Component::SafePointer<MiniFileBrowser> self(this);
        message->SetButton(
            0, "Ok",
            [self, save] {
                if (MiniFileBrowser* browser = self.getComponent())
                    save(*browser);
                return true;
            },
            true, true);
        message->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        message->Show();
        // The name itself was accepted; whether the file is replaced now depends on the button
        // pressed in the message popup.
        return true;
    }
    save(*this);
    return true;
}

// Asks before deleting; the removal happens in the Ok action. The message popup is shared with the
// replace question of Save as, so its type, text and both buttons are set anew each time.
void MiniFileBrowser::AskDelete()
{
    MessagePopup* message = mMessagePopup.getComponent();
    if (message == nullptr)
        return;
    // The file asked about is the one deleted, whatever becomes current while the popup is open.
    const std::string captured = mCurrentFile;
    message->SetType(IMessagePopup::kKindDelete);
    const std::string text = "Are you sure you want to remove this file?";
    if (message->mMessageElement != nullptr)
    {
        message->mMessageElement->setVisible(true);
        message->mMessageElement->SetText(text);
    }
    message->FitToMessage(text);
    const juce::Component::SafePointer<MiniFileBrowser> self(this);
    message->SetButton(
        0, "Ok",
        [self, captured] {
            if (MiniFileBrowser* browser = self.getComponent())
                browser->Guarded("Delete", [&] { browser->DeleteConfirmed(captured); });
            return true;
        },
        true, true);
    message->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    message->Show();
}

// The folder check is repeated for the captured path, because the answer may come long after the
// menu was built.
void MiniFileBrowser::DeleteConfirmed(const std::string& path)
{
    if (!IsInWritableFolder(path))
    {
        CLOG(kCategory, LogLevel::Error, "Not removing " + path + ": it lies outside the writable folders");
    }
    else
    {
        std::error_code error;
        // remove takes a link itself, never the file it points to.
        if (!fs::remove(ToPath(path), error))
            LogRemoveFileError(path, error);
    }
    SetCurrentFile("");
}

void MiniFileBrowser::Open()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Find a file";
    request.mStart = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    std::string patterns;
    if (!mExtensions.empty())
    {
        patterns = "*";
        for (const std::string& extension : mExtensions)
            patterns += ";*" + extension;
    }
    request.mPattern = patterns;
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [](MiniFileBrowser& browser, const std::vector<juce::File>& files) {
            if (files.empty())
                return;
            browser.Guarded("Open", [&] {
                // Brought into the common slash form first, since CanSave later looks up
                // mCurrentFile in the chosen set by exact text.
                const std::string path = ToGeneric(ToPath(files.front().getFullPathName().toStdString()));
                // Recorded before the selection, so CanSave already accepts the file when
                // listeners react to the new path.
                browser.mChosenThisSession.insert(path);
                browser.SelectFile(path);
            });
        }));
}

// Handles the SetFile slot, whose text is either a step command or a file name including its
// extension. A file that is really called "prev" or "next" cannot be reached by name.
void MiniFileBrowser::SelectFileByName(const std::string& text)
{
    if (text == "prev" || text == "next")
    {
        // Scans again so that files added or removed since the last menu are taken into account.
        // With fewer than two files there is nothing to step to.
        RescanFiles();
        if (mKnownFiles.size() < 2)
            return;
        auto current = mKnownFiles.find(mCurrentFile);
        if (text == "prev")
        {
            // Stepping wraps around: among A, B and C, "prev" on A selects C and "next" on C
            // selects A. If the current file is not in the set, "prev" starts at the last file and
            // "next" at the first.
            if (current == mKnownFiles.end() || current == mKnownFiles.begin())
                SelectFile(*mKnownFiles.rbegin());
            else
                SelectFile(*std::prev(current));
        }
        else
        {
            if (current == mKnownFiles.end() || std::next(current) == mKnownFiles.end())
                SelectFile(*mKnownFiles.begin());
            else
                SelectFile(*std::next(current));
        }
        return;
    }
    // A name from a slot becomes a path component: one that would leave its folder is refused.
    if (text.empty() || SanitizePathComponent(text) != text)
    {
        CLOG(kCategory, LogLevel::Warning, "SetFile: refused file name " + text);
        return;
    }
    // Folders are tried in the order of their entries, read-only and hidden ones included, and the
    // first that contains the name wins. If none does, the selection stays as it was.
    for (const Entry& entry : mEntries)
    {
        if (entry.mKind != EntryKind::Folder)
            continue;
        const fs::path candidate = ToPath(entry.mText) / ToPath(text);
        std::error_code error;
        if (fs::exists(fs::symlink_status(candidate, error)))
        {
            SelectFile(ToGeneric(candidate));
            return;
        }
    }
}

// ---- MiniFileBrowserControlled ----

MiniFileBrowserControlled::MiniFileBrowserControlled(const std::string& name,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const std::vector<std::int32_t>& ids,
                                                     const std::vector<std::string>& names)
    : MiniFileBrowser(name), IViewControlledWithParamList(generator, this, 2, {"file-path", "file-name"}, ids, names)
{
    // Either parameter may be absent, shown by id -1. One that is present must hold data, because
    // paths and names are written to it as bytes; anything else stops construction with an
    // exception.
    const auto check = [this](std::int32_t id, const char* message) {
        if (id != -1 && !GetParamController(id).HasDataDefault())
            throw Velmora::CException(message, __FILE__, __LINE__);
    };
    check(FilePathId(), "MiniFileBrowser : file path param must be a data.");
    check(FileNameId(), "MiniFileBrowser : file name param must be a data.");
}

bool MiniFileBrowserControlled::CreateSlot(const std::string& name)
{
    return MiniFileBrowser::CreateSlot(name);
}

bool MiniFileBrowserControlled::CreateSignal(const std::string& name)
{
    return MiniFileBrowser::CreateSignal(name);
}

// Writes the path to the parameter instead of changing the view directly; UpdateViewFromModel then
// makes it current and sends the signals. The bytes go without a terminator. Without a file-path
// parameter the plain browser's behaviour applies.
void MiniFileBrowserControlled::SelectFile(const std::string& path)
{
    if (FilePathId() == -1)
    {
        MiniFileBrowser::SelectFile(path);
        return;
    }
    SetDataOf(FilePathId(), path.data(), path.size(), true);
}

void MiniFileBrowserControlled::SetDisplayedName(const std::string& text)
{
    if (FileNameId() == -1)
    {
        MiniFileBrowser::SetDisplayedName(text);
        return;
    }
    // Empty text is written as it is; the empty-selection text is put in when the view is updated,
    // so the placeholder does not end up in the parameter.
    SetTextOf(FileNameId(), text, true);
}

// A new path runs through SetCurrentFile, which in turn may write the file-name parameter by way
// of SetDisplayedName. A new name therefore only sets the shown text: calling SetDisplayedName for
// it would write the same parameter again.
void MiniFileBrowserControlled::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (paramId == -1)
            return;
        if (paramId == FilePathId())
            SetCurrentFile(GetParamController(paramId).GetDataAsText());
        else if (paramId == FileNameId())
        {
            const std::string text = GetParamController(paramId).GetDataAsText();
            SetText(text.empty() ? mEmptySelectionText : text);
        }
    });
}
} // namespace JuceVelmoraLib
