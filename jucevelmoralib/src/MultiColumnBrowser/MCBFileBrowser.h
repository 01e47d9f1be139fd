#pragma once

// "MCBFileBrowser": a multi-column browser over folders on disk. Below one root folder (the resources folder,
// or the samples folder) it lists a few entry folders, typically the factory and the user folder of one kind
// of file, and the folders the user added to it, then their sub-folders and the files whose extension it
// accepts, one level per column. It deletes files after asking, keeps the added folders in a JSON list next to
// the resources, and decides where a file is saved; the writing itself is left to whatever is connected to its
// "SaveFile" signal.

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class TextInputPopup;

class MCBFileBrowserTreeNode : public MCBTreeNode
{
public:
    MCBFileBrowserTreeNode(std::string name, const std::string& path, bool isLeaf);

    // The part after the last separator, cut before its last dot; a name whose only dot leads gives "".
    std::string GetDisplayName() const override;
    // An absolute node gives its own path; any other its parent's full path, '/', and its own path. With
    // parentOnly, the folder holding the node with a trailing '/' (empty for an absolute node).
    std::string GetFullPath(bool parentOnly) const override;

    // A folder the user added, or a node below one.
    bool mIsUserFolder = false;
};

class MCBFileBrowser : public IMCBBrowser
{
public:
    // Save As names: at most this many characters, each one of kNameCharacters.
    static constexpr int kMaxNameLength = 32;
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    MCBFileBrowser(const std::string& name, const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    ~MCBFileBrowser() override;

    // Throws CException for a missing "root-folder", a root folder that leaves its root, both "wildcards" and
    // "extensions", or "uses-sample-folder" without a samples manager.
    static MCBFileBrowser* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    // ---- Browser overrides ----
    void InitAfterAllGUILoaded(BasicShared& context) override;
    MCBItemInfo GetItemInfo(std::uint64_t column, std::uint64_t item) override;
    void AskDeleteItem(MCBTreeNode* node) override;
    bool DeleteItemData(MCBTreeNode* node) override;
    // Writes over the selected file; nothing unless a file is selected.
    void Save() override;
    void SortTree() override;
    MCBTreeNode* FindSelectedNode() override;
    void CreateDataTree() override;
    bool CreateSlot(const std::string& name) override;
    bool CreateSignal(const std::string& name) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // ---- Saving ----
    void SaveAs();
    // The text popup's confirm action; true closes it.
    bool ConfirmSaveAs(const std::string& name);
    void SaveImpl(const std::string& path);

    // ---- User folders ----
    // The list file's path, empty when the browser keeps no list: writable asks for the one saves go to
    // (under the shared data folder when the resources folder is read-only), else the resources folder's.
    std::filesystem::path UserFoldersFilePath(bool writable) const;
    void LoadUserFolderList();
    // Answers whether the file was written.
    bool SaveUserFolderList();
    void AddUserFolder(const std::string& pathText);
    void RemoveUserFolder(const std::string& pathText, bool refresh);

    // The order of two nodes in one column.
    static bool SortsBefore(const MCBTreeNode& a, const MCBTreeNode& b);

    std::string mRootFolder;
    std::string mUserDirectory;
    std::vector<std::string> mExtensions;
    std::vector<std::string> mIgnoredFolders;
    bool mIgnoreAllSubFolders = false;
    bool mUsesSampleFolder = false;
    std::string mUserFoldersFile;
    TextInputPopup* mTextInputPopup = nullptr;
    std::vector<std::string> mRootEntries;
    std::vector<std::filesystem::path> mUserFolders;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mSaveFileSignal;

    // Seams: whether the sound-design mode is on (read at every build), and the writer of the list file.
    std::function<bool()> mSoundDesignModeQuery;
    std::function<bool(const std::string& path, const std::string& bytes)> mFileWriter;

private:
    void ReadFileBrowserAttributes(const rapidxml::xml_node<char>* element);
    // Adds the taken entries of the folder below the parent; answers the folders among them.
    std::vector<MCBFileBrowserTreeNode*> ScanFolder(MCBFileBrowserTreeNode& parent, const std::string& folder,
                                                    bool firstLevel);
    bool PassesFolderTest(const std::string& name, const MCBTreeNode& parent) const;
    bool AcceptsExtension(const std::string& name) const;
    // Whether the path lies inside one of the entry folders (and is not one of them).
    bool IsInsideEntryFolder(const std::filesystem::path& path) const;
    MCBTreeNode* FindNodeByFullPath(const std::string& pathText);
    MCBTreeNode* FirstLeafOfRoot() const;
    std::int32_t ParamOf(Role role) const { return mParamIds[static_cast<std::size_t>(role)]; }
    std::string ParamText(std::int32_t id);
    void ShowUserFolderError();

    bool mSoundDesignMode = false;
};
} // namespace JuceVelmoraLib
