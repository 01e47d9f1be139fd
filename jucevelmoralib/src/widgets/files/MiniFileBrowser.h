#pragma once

// A small file picker drawn like a combo box: its face shows the current file's name, and a click opens a menu
// of the files found in its configured folders with the actions save, save as, delete and open. It keeps the
// current file as a path and announces it through named signals; saving is announced ("SaveFile") and done by
// whoever listens. It only changes the file system to create a configured folder or delete a file in a
// writable one. The controlled variant stores the path and the displayed name in two data parameters.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/combos/ComboboxView.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;
class TextInputPopup;

class MiniFileBrowser : public ComboboxView
{
public:
    enum class EntryKind : int
    {
        Folder = 0,
        Separator = 1,
        SaveItem = 2,
        SaveAsItem = 3,
        DeleteItem = 4,
        OpenItem = 5
    };
    enum FolderFlags : std::uint32_t
    {
        ReadOnly = 1,
        CreateIfMissing = 2,
        HiddenFromList = 4
    };
    struct Entry
    {
        EntryKind mKind = EntryKind::Separator;
        std::string mText;
        std::string mExtension;
        std::uint32_t mFlags = 0;
    };

    static constexpr int kMaxNameLength = 32;
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    explicit MiniFileBrowser(const std::string& name);
    ~MiniFileBrowser() override;
    // Folders lie under the resources folder, the samples folder or the mini presets' root the GUI's owner gives.
    // Throws CException on an invalid child, a missing or non-directory folder, a samples or mini preset folder
    // without its root, or a parameter that is no data.
    static MiniFileBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context, const std::string& samplesFolder = {});

    void mouseDown(const juce::MouseEvent& e) override;
    // Throws CException when a popup that an entry needs is missing, or Save As has no writable folder.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintExtra(juce::Graphics&) override {}
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    virtual void Save();
    virtual void SaveAs(const std::string& extension);
    virtual void SelectFile(const std::string& path);
    virtual void AskDelete();
    virtual void Open();
    virtual void SetDisplayedName(const std::string& text);

    void SetCurrentFile(const std::string& path);
    void SelectFileByName(const std::string& text);
    void RescanFiles();
    // The files of a folder that pass the extensions, in menu order; an unreadable folder logs one error.
    std::vector<std::filesystem::path> ListFolder(const std::string& folder);
    static bool CompareFilePaths(const std::filesystem::path& a, const std::filesystem::path& b);
    // Whether the popup may close: false keeps it open.
    bool ValidateSaveAsName(const std::string& name, const std::string& extension, const std::string& folder);
    // The delete confirmed for the path captured when asked: removed only inside a writable folder.
    void DeleteConfirmed(const std::string& path);

    // Whether a path's parent is, on disk, a configured folder without ReadOnly.
    bool IsInWritableFolder(const std::string& path) const;
    // "Save" is offered and done only for a file in a writable folder, or one chosen this session.
    bool CanSave() const;
    // The menu the browser opens: each item's id runs the action at the same position, id 1 first.
    juce::PopupMenu BuildMenu(std::vector<std::function<void()>>& actions);
    // Adds a menu item of a text and its action.
    using AddMenuItem = std::function<void(const std::string&, std::function<void()>)>;
    // A listed folder's files as items, a missing folder that may be created created first; a folder that cannot
    // be listed logs an error and adds nothing.
    void AddFolderToMenu(const Entry& entry, const AddMenuItem& add);

    // One child element of the description as an entry; false for a child that is no entry ("multiple_params").
    // Throws CException for an unknown child or a folder that cannot be used.
    static bool ParseChildElement(const rapidxml::xml_node<char>* child, DeclarativeUI::SShared& context,
                                  const std::string& name, const std::vector<std::string>& extensions,
                                  const std::string& samplesFolder, Entry& entry);
    static std::filesystem::path ToPath(const std::string& text);
    static std::string ToGeneric(const std::filesystem::path& path);

    std::vector<Entry> mEntries;
    std::set<std::string> mKnownFiles;
    std::vector<std::string> mExtensions;
    std::string mCurrentFile;
    std::string mEmptySelectionText;
    // Paths the user picked this session with "Open..." or "Save As".
    std::set<std::string> mChosenThisSession;
    juce::Component::SafePointer<TextInputPopup> mTextInputPopup;
    juce::Component::SafePointer<MessagePopup> mMessagePopup;

protected:
    void Emit(const std::string& signal, const std::string& text);

private:
    std::string SaveAsFolder() const;

    std::map<std::string, std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>>> mSignals;
};

class MiniFileBrowserControlled : public MiniFileBrowser, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // Throws CException when a bound role is not a data parameter.
    MiniFileBrowserControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const std::vector<std::int32_t>& ids, const std::vector<std::string>& names);

    void SelectFile(const std::string& path) override;
    void SetDisplayedName(const std::string& text) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;

    std::int32_t FilePathId() const { return mParamIds[0]; }
    std::int32_t FileNameId() const { return mParamIds[1]; }
};
} // namespace JuceVelmoraLib
