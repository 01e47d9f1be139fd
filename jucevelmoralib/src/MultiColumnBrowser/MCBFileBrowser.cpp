/*
 * Builds a browsable tree from folders on disk and keeps selection, saving and deletion in line
 * with it. ReadFileBrowserAttributes must run first: it settles mRootFolder, mRootEntries and
 * mExtensions, from which CreateDataTree scans the nodes that SortTree orders. Saving emits a
 * signal with the path, then rebuilds the tree and looks the selection up again. User folders live
 * in a JSON list that is reread at each build, so changes are written before a refresh. A rebuild
 * frees every node, so delayed actions keep an index path with mTreeGeneration, or a path text,
 * instead of node pointers.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBFileBrowser.h"
#include "platform/SafeFile.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "basictools/Versions.h"
#include "basictools/stlutils.h"
#include "platform/KnownFolders.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

// The browser's file-system lines end with the function and the line that wrote them.
#define FB_LOG(category, level, ...) CLOG((category), (level), __VA_ARGS__, " [", __func__, ":", __LINE__, "]")

namespace JuceVelmoraLib
{
namespace
{
constexpr size_t kMaxUserFoldersFileBytes = 4u * 1024u * 1024u;
std::string WithoutTrailingSeparators(std::string text)
{
    // The size test keeps a lone "/" intact, since stripping it would turn the file-system root
    // into an empty, relative path. "/data//" becomes "/data".
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A relative path that stays below the folder it is joined to: not absolute, no "..".
bool StaysInside(const std::string& relative)
{
    // Any ".." is refused, even in "a/../b", which would end up inside again. has_root_path covers
    // a drive prefix as well as a leading slash.
    const fs::path path(Slashed(relative));
    if (path.has_root_path())
        return false;
    for (const fs::path& part : path)
        if (part == "..")
            return false;
    return true;
}

// Whether inner lies below outer, comparing the lexically normal forms element by element.
bool IsBelow(const fs::path& inner, const fs::path& outer)
{
    // Elements are compared whole, so "/r/User2/a" is not below "/r/User", which a text prefix
    // test would claim. Empty elements, which a trailing slash produces, are skipped.
    const fs::path a = inner.lexically_normal();
    const fs::path b = fs::path(WithoutTrailingSeparators(outer.lexically_normal().string()));
    auto i = a.begin();
    for (auto j = b.begin(); j != b.end(); ++j, ++i)
    {
        if (j->empty())
            continue;
        if (i == a.end() || *i != *j)
            return false;
    }
    // Something must be left over after the outer path is used up: a folder is not below itself.
    for (; i != a.end(); ++i)
        if (!i->empty())
            return true;
    return false;
}

std::string FileStem(const std::string& pathText)
{
    return fs::path(Slashed(pathText)).stem().string();
}
} // namespace

// ---- Tree nodes ----

MCBFileBrowserTreeNode::MCBFileBrowserTreeNode(std::string name, const std::string& path, bool isLeaf)
    : MCBTreeNode(std::move(name), path, isLeaf)
{
}

// Takes the part after the last slash of either kind and cuts it at its last dot:
// "Bass/Deep.v2.preset" shows as "Deep.v2". A name starting with its only dot gives an empty text.
std::string MCBFileBrowserTreeNode::GetDisplayName() const
{
    const std::size_t slash = mName.find_last_of("/\\");
    std::string part = slash == std::string::npos ? mName : mName.substr(slash + 1);
    const std::size_t dot = part.rfind('.');
    if (dot != std::string::npos)
        part.resize(dot);
    return part;
}

// Walks up the parents to the nearest node with an absolute path and joins the paths below it. For
// "a.wav" in the first-level folder "/r/Factory/Bass" the result is "/r/Factory/Bass/a.wav", or
// "/r/Factory/Bass/" with parentOnly; the trailing slash is part of that form. An absolute node,
// or one without a parent, answers parentOnly with an empty text.
std::string MCBFileBrowserTreeNode::GetFullPath(bool parentOnly) const
{
    if (mPathIsAbsolute || mParent == nullptr)
        return parentOnly ? std::string() : mPath.string();
    std::string path = mParent->GetFullPath(false) + "/";
    if (!parentOnly)
        path += mPath.string();
    return path;
}

// ---- Creation ----

MCBFileBrowser::MCBFileBrowser(const std::string& name, const rapidxml::xml_node<char>* element,
                               DeclarativeUI::SShared& context)
    : IMCBBrowser(name, element, context),
      mSoundDesignModeQuery([] { return ReadDeveloperModes().mSoundDesignActive; }), mFileWriter(&WriteFileAtomically)
{
    // Folders that the filters left empty are not shown.
    mNodeFilter = [](const MCBTreeNode& node) { return node.IsLeaf() || node.ChildCount() > 0; };
}

MCBFileBrowser::~MCBFileBrowser() = default;

MCBFileBrowser* MCBFileBrowser::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    // The unique_ptr owns the browser while the attributes are read, because that step throws on
    // bad input; release then hands ownership to the caller.
    auto browser = std::make_unique<MCBFileBrowser>(name, element, context);
    browser->ReadFileBrowserAttributes(element);
    return browser.release();
}

void MCBFileBrowser::ReadFileBrowserAttributes(const rapidxml::xml_node<char>* element)
{
    if (element == nullptr)
        THROW_CEXCEPTION("[MCBFileBrowser] no element");
    const rapidxml::xml_node<char>* style = mContext.GetPredefinedStyleNode(element);
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, mContext.mDoubleConstants);
    };
    const auto list = [&](const char* name) {
        return stlutils::Split(XMLUtils::GetOptionalStringAttribute(mContext, name, element, style, ""), ";", false);
    };

    mUsesSampleFolder = flag("uses-sample-folder", false);
    mUserFoldersFile = XMLUtils::GetOptionalStringAttribute(mContext, "user-folders-file", element, style, "");
    if (!mUserFoldersFile.empty() && !StaysInside(mUserFoldersFile))
    {
        CLOG("gui", LogLevel::Error, "[MCBFileBrowser] ", GetNameUtf8(),
             " : the user folder list must stay inside the resources folder, ignored : ", mUserFoldersFile);
        mUserFoldersFile.clear();
    }

    if (mUsesSampleFolder)
    {
        if (mContext.mSamplesManager == nullptr)
            THROW_CEXCEPTION("[MCBFileBrowser] uses-sample-folder needs a samples manager");
        // The trailing slash is part of what mRootFolder promises: entries and mDefaultItem are
        // appended to it as plain text.
        mRootFolder = WithoutTrailingSeparators(mContext.mSamplesManager->GetSamplesRoot()) + "/";
    }
    else
        mRootFolder = WithoutTrailingSeparators(Velmora::Resources::GetInstance()->GetResourcesFolder()) + "/";

    const std::string rootFolder = XMLUtils::GetRequiredStringAttribute(mContext, "root-folder", element, style,
                                                                        GetNameUtf8());
    if (!StaysInside(rootFolder))
        THROW_CEXCEPTION("[MCBFileBrowser] root-folder must stay inside its root folder : " + rootFolder);

    mRootEntries.clear();
    if (mUsesFactoryUserPath)
    {
        // With root-folder "Kits", the entries are "Kits/Factory" and "Kits/User" in the resources
        // folder, but "Factory/Kits" and "User/Kits" in the sample folder. The User side must stay
        // second, as mRootEntries[1] is read below.
        for (const char* side : {"Factory", "User"})
            mRootEntries.push_back(mUsesSampleFolder ? std::string(side) + "/" + rootFolder : rootFolder + "/" + side);
    }
    else
        mRootEntries.push_back(rootFolder);

    mExtensions = list("extensions");
    if (mExtensions.empty())
    {
        CLOG("gui", LogLevel::Warning, GetNameUtf8(),
             " MCBFileBrowser uses legacy attribute \"wildcards\", should be ported to \"extensions\" and format "
             "should be adapted.");
        // Entries keep their dot, as AcceptsExtension compares it too: "*.wav" becomes ".wav". A
        // token without a leading star is dropped.
        for (const std::string& token : list("wildcards"))
            if (!token.empty() && token.front() == '*')
                mExtensions.push_back(token.substr(1));
    }
    if (XMLUtils::FindAttribute("wildcards", element, style) != nullptr &&
        XMLUtils::FindAttribute("extensions", element, style) != nullptr)
        THROW_CEXCEPTION(std::string("[MCBFileBrowser] cannot use both attributes '") + "wildcards" + "' and '" +
                         "extensions" + "' together, prefer using attribute " + "extensions");

    mIgnoredFolders = list("ignore-folder");
    mIgnoreAllSubFolders = !mIgnoredFolders.empty() && mIgnoredFolders.front() == "all";

    if (flag("create-user-directory", false) && mUsesFactoryUserPath)
    {
        // With root-folder "Kits" this gives "Kits/User/User" in the resources folder and
        // "User/Kits/User" in the sample folder: one level below the User entry, so the scan meets
        // it as a first-level folder.
        const fs::path relative = mUsesSampleFolder ? fs::path("User") / (rootFolder + "/User")
                                                    : fs::path(mRootEntries[1]) / "User";
        fs::path directory = fs::path(mRootFolder) / relative;
        // A read-only installation keeps it under the shared data folder, as the user folder list.
        if (!platform::CanWriteFolder(directory.string()) && !platform::VendorDataFolder().empty())
            directory = fs::path(platform::VendorDataFolder()) / relative;
        std::error_code error;
        // create_directories returns false without an error when the folder already exists, so
        // false alone is no failure. mUserDirectory is set in both cases and stays empty after an
        // error, which is what makes SaveAs refuse.
        const bool created = fs::create_directories(directory, error);
        if (error)
        {
            // A read-only installation still builds its GUI; only saving is refused.
            CLOG("init", LogLevel::Error, "[MCBFileBrowser] ", GetNameUtf8(), " : could not create the user folder ",
                 directory.generic_string(), " : ", error.message());
        }
        else
        {
            if (!created)
                CLOG("init", LogLevel::Debug, "Could not create folder. Path is : ", directory.generic_string());
            mUserDirectory = directory.generic_string();
        }
    }
}

void MCBFileBrowser::InitAfterAllGUILoaded(BasicShared& context)
{
    IMCBBrowser::InitAfterAllGUILoaded(context);
    SmartComponent* popup = mContext.GetRequiredComponent(TextInputPopup::kComponentName, GetNameUtf8(), "");
    mTextInputPopup = dynamic_cast<TextInputPopup*>(popup);
    if (mTextInputPopup == nullptr)
        THROW_CEXCEPTION(std::string("Mandatory component ") + TextInputPopup::kComponentName + " has wrong type.");
}

// ---- The tree ----

bool MCBFileBrowser::PassesFolderTest(const std::string& name, const MCBTreeNode& parent) const
{
    if (std::find(mIgnoredFolders.begin(), mIgnoredFolders.end(), name) != mIgnoredFolders.end())
        return false;
    if (!name.empty() && name.front() == '.')
        return false;
    // With "all" set, folders are taken from the entry folders and no deeper: "Bass" found
    // directly in an entry has the root as parent and passes, while "Deep" inside "Bass" has a
    // parent that itself has one, and fails.
    return !(mIgnoreAllSubFolders && parent.mParent != nullptr);
}

bool MCBFileBrowser::AcceptsExtension(const std::string& name) const
{
    // Compares from the last dot on, dot included and case ignored: "Kick.WAV" matches ".wav". A
    // name without a dot never matches.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr(dot);
    return std::any_of(mExtensions.begin(), mExtensions.end(),
                       [&](const std::string& accepted) { return EqualsNoCase(extension, accepted); });
}

// Reads one folder, adds a node for each accepted entry and returns the subfolders, so that the
// caller can scan them in turn. The returned pointers are owned by parent. First-level nodes store
// their absolute path, deeper ones just their name, which GetFullPath joins to the path of the
// parent.
std::vector<MCBFileBrowserTreeNode*> MCBFileBrowser::ScanFolder(MCBFileBrowserTreeNode& parent,
                                                                const std::string& folder, bool firstLevel)
{
    std::vector<MCBFileBrowserTreeNode*> folders;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    const fs::directory_iterator end;
    // Errors go into error codes instead of exceptions: a failure to open or advance ends the
    // loop, the nodes found so far stay, and the line below is logged.
    for (; !error && it != end; it.increment(error))
    {
        const fs::directory_entry& entry = *it;
        const std::string name = Slashed(entry.path().filename().string());
        std::error_code statusError;
        // Links are never followed: what is shown (and may be deleted) lies where it was found.
        if (entry.is_symlink(statusError) || statusError)
            continue;
        const bool isFolder = entry.is_directory(statusError) && !statusError;
        const bool taken = mExtensions.empty() || AcceptsExtension(name) ||
                           (isFolder && PassesFolderTest(name, parent));
        if (!taken)
            continue;
        auto node = std::make_unique<MCBFileBrowserTreeNode>(name, firstLevel ? entry.path().generic_string() : name,
                                                             !isFolder);
        node->mPathIsAbsolute = firstLevel;
        // Both flags are inherited here, so they must be set on a folder before it is scanned.
        node->mIsUserFolder = parent.mIsUserFolder;
        node->mIsFactory = parent.mIsFactory;
        MCBFileBrowserTreeNode* raw = node.get();
        parent.AddChild(std::move(node));
        if (isFolder)
            folders.push_back(raw);
    }
    if (error)
        FB_LOG("filesystem", LogLevel::Error, "Folder ", folder,
               " couldn't be read from the disk. Cannot create data tree");
    return folders;
}

// Gathers the entry folders' contents, an outlying user directory and the listed user folders as
// the first level, then goes down from there. Nodes arrive in the order the disk gives them;
// ordering is left to SortTree.
void MCBFileBrowser::CreateDataTree()
{
    // The list comes first: with at least one user folder the tree is built even when the root
    // folder is missing. Returning early leaves the present tree untouched.
    LoadUserFolderList();
    mSoundDesignMode = mSoundDesignModeQuery ? mSoundDesignModeQuery() : false;
    std::error_code error;
    if (!fs::is_directory(mRootFolder, error) && mUserFolders.empty())
    {
        FB_LOG("filesystem", LogLevel::Error, "Root folder ", mRootFolder,
               "not found on disk. Cannot create data tree");
        return;
    }
    if (mRoot != nullptr)
    {
        // Both pointers refer to nodes that ClearChildren is about to destroy, so they are dropped
        // first.
        mSelectedNode = nullptr;
        mPreSelectedNode = nullptr;
        mRoot->ClearChildren();
    }
    auto root = std::make_unique<MCBFileBrowserTreeNode>(mRootFolder, mRootFolder, false);
    root->mPathIsAbsolute = true;
    root->mDepth = MCBTreeNode::kRootDepth;
    MCBFileBrowserTreeNode& top = *root;
    mRoot = std::move(root);

    std::vector<MCBFileBrowserTreeNode*> work;
    for (const std::string& entry : mRootEntries)
    {
        const std::string folder = mRootFolder + entry;
        if (fs::is_directory(folder, error))
        {
            const std::vector<MCBFileBrowserTreeNode*> found = ScanFolder(top, folder, true);
            work.insert(work.end(), found.begin(), found.end());
        }
        else
            FB_LOG("filesystem", LogLevel::Error, "Folder ", folder, " not found on disk. Cannot create data tree");
    }
    // A user folder kept outside the root (a read-only installation's) is listed at the top.
    if (!mUserDirectory.empty() && !IsInsideEntryFolder(fs::path(mUserDirectory)) &&
        fs::is_directory(mUserDirectory, error))
    {
        auto node = std::make_unique<MCBFileBrowserTreeNode>(mUserDirectory, mUserDirectory, false);
        node->mPathIsAbsolute = true;
        work.push_back(node.get());
        top.AddChild(std::move(node));
    }
    for (const fs::path& userFolder : mUserFolders)
    {
        const std::string text = userFolder.generic_string();
        if (fs::is_directory(userFolder, error))
        {
            auto node = std::make_unique<MCBFileBrowserTreeNode>(text, text, false);
            node->mPathIsAbsolute = true;
            // The mark is copied down to everything found below, and DeleteItemData uses it to
            // keep these files on the disk.
            node->mIsUserFolder = true;
            work.push_back(node.get());
            top.AddChild(std::move(node));
        }
        else
            FB_LOG("filesystem", LogLevel::Warning, "Folder ", text,
                   " not found on disk. Did not add it to the data-tree.");
    }
    // Done once the first-level folders are known and before their contents are scanned, since
    // ScanFolder copies the flag downwards. "/r/Factory/Bass" qualifies; a path that merely ends
    // in "/Factory" does not, because the slash after it is part of the search.
    for (MCBFileBrowserTreeNode* node : work)
        node->mIsFactory = node->GetFullPath(false).find("/Factory/") != std::string::npos;
    // One pass per tree level, without recursion, so deep folders do not load the call stack. next
    // collects the subfolders, and the loop ends at a level that has none.
    while (!work.empty())
    {
        std::vector<MCBFileBrowserTreeNode*> next;
        for (MCBFileBrowserTreeNode* node : work)
        {
            const std::vector<MCBFileBrowserTreeNode*> found = ScanFolder(*node, node->GetFullPath(false), false);
            next.insert(next.end(), found.begin(), found.end());
        }
        work = std::move(next);
    }
}

// "Factory" comes first and "User" last, whatever their kind; between other names folders go
// before files, and equal kinds are ordered by NaturalLessNoCase. The tests must keep this order,
// since the first that applies decides.
bool MCBFileBrowser::SortsBefore(const MCBTreeNode& a, const MCBTreeNode& b)
{
    const std::string first = a.GetDisplayName();
    const std::string second = b.GetDisplayName();
    if (first == "Factory")
        return true;
    if (first == "User")
        return false;
    if (second == "Factory")
        return false;
    if (second == "User")
        return true;
    if (a.IsLeaf() != b.IsLeaf())
        return !a.IsLeaf();
    return NaturalLessNoCase(first, second);
}

void MCBFileBrowser::SortTree()
{
    if (mRoot == nullptr)
        return;
    std::vector<MCBTreeNode*> folders {mRoot.get()};
    while (!folders.empty())
    {
        MCBTreeNode* folder = folders.back();
        folders.pop_back();
        auto& children = folder->mChildren;
        children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
        // The order above is not a strict weak one for two "Factory" names: a stable sort keeps such pairs.
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return SortsBefore(*a, *b) && !SortsBefore(*b, *a); });
        for (std::uint64_t i = 0; i < children.size(); ++i)
        {
            children[i]->mIndex = i;
            if (children[i]->ChildCount() > 0)
                folders.push_back(children[i].get());
        }
    }
}

// ---- Items and deletion ----

MCBItemInfo MCBFileBrowser::GetItemInfo(std::uint64_t column, std::uint64_t item)
{
    MCBItemInfo info = IMCBBrowser::GetItemInfo(column, item);
    const auto* node = dynamic_cast<const MCBFileBrowserTreeNode*>(FindNode(column, item));
    if (node == nullptr)
        return info;
    // Of a user folder, just the first-level entry can be removed, which takes it off the list.
    // Elsewhere items are deletable unless they are factory ones, and those too while
    // mSoundDesignMode is set; that flag dates from the last build.
    if (node->mIsUserFolder)
        info.isDeletable = column == 0;
    else
        info.isDeletable = !node->mIsFactory || mSoundDesignMode;
    return info;
}

// User folders get their own question, as they are taken off the list and not deleted; all other
// nodes go to the base class. For a user folder's node the request is dropped unless it is a
// listed first-level folder.
void MCBFileBrowser::AskDeleteItem(MCBTreeNode* node)
{
    const auto* fileNode = dynamic_cast<const MCBFileBrowserTreeNode*>(node);
    if (fileNode == nullptr)
        return;
    if (!fileNode->mIsUserFolder)
    {
        IMCBBrowser::AskDeleteItem(node);
        return;
    }
    if (node->mDepth != 0 || mMessagePopup == nullptr)
        return;
    const fs::path path(fileNode->GetFullPath(false));
    if (std::find(mUserFolders.begin(), mUserFolders.end(), path) == mUserFolders.end())
        return;
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    mMessagePopup->SetTitle("Remove Folder");
    const std::string message = "Are you sure you want to remove this folder (it will not be deleted from the disk) ?";
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    // Acts only on the tree the question was asked about.
    const juce::Component::SafePointer<SmartComponent> self(this);
    // The dialog can stay open while the tree is rebuilt, which would leave a node pointer
    // dangling. The index path is resolved again on Ok, and the generation shows that it still
    // means the same node.
    const std::vector<std::uint64_t> indexPath = node->GetIndexPath();
    const std::uint64_t generation = mTreeGeneration;
    mMessagePopup->SetButton(
        0, "Ok",
        [self, indexPath, generation] {
            auto* browser = dynamic_cast<MCBFileBrowser*>(self.getComponent());
            if (browser == nullptr)
                return true;
            if (browser->mTreeGeneration != generation)
            {
                CLOG("gui", LogLevel::Warning, "[MCBFileBrowser] ", browser->GetNameUtf8(),
                     " : the list changed since the question, nothing is removed");
                return true;
            }
            if (browser->DeleteItem(browser->FindByIndexPath(indexPath)))
                browser->RefreshData();
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        2, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

bool MCBFileBrowser::IsInsideEntryFolder(const fs::path& path) const
{
    return std::any_of(mRootEntries.begin(), mRootEntries.end(),
                       [&](const std::string& entry) { return IsBelow(path, fs::path(mRootFolder + entry)); });
}

// Has two outcomes: a listed user folder is taken off the list and its files stay, while anything
// else is removed from the disk once it passes the checks below. The root is refused, and false
// means that nothing was removed.
bool MCBFileBrowser::DeleteItemData(MCBTreeNode* node)
{
    auto* fileNode = dynamic_cast<MCBFileBrowserTreeNode*>(node);
    if (fileNode == nullptr || node == mRoot.get())
        return false;
    const std::string pathText = fileNode->GetFullPath(false);
    const fs::path path(pathText);
    if (node->mDepth == 0 && !node->IsLeaf() &&
        std::find(mUserFolders.begin(), mUserFolders.end(), path) != mUserFolders.end())
    {
        // No refresh here: it would rebuild the tree while the caller may still hold this node.
        RemoveUserFolder(pathText, false);
        return true;
    }
    // Only what the scan found inside the entry folders goes from the disk; never anything of a user folder.
    std::error_code error;
    if (fileNode->mIsUserFolder || !IsInsideEntryFolder(path) ||
        fs::symlink_status(path, error).type() == fs::file_type::symlink)
    {
        CLOG("MCBFileBrowser", LogLevel::Error, "Failed to remove file", pathText,
             "Error code:", "not a file of the browser's folders");
        return false;
    }
    error.clear();
    // fs::remove deletes a file or an empty folder; a folder with contents fails with an error
    // code and stays. It also returns false, with no error set, when the path no longer exists.
    const bool removed = fs::remove(path, error);
    if (!removed)
    {
        CLOG("MCBFileBrowser", LogLevel::Error, "Failed to remove file", pathText, "Error code:", error.message());
        return false;
    }
    return true;
}

// ---- Selection ----

std::string MCBFileBrowser::ParamText(std::int32_t id)
{
    // The text may carry zero bytes after its end, and they would make comparisons and the empty
    // test fail: "Pad" followed by two zeros has size 5 until it is cut to 3.
    std::string text = GetParamController(id).GetDataAsText();
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

MCBTreeNode* MCBFileBrowser::FirstLeafOfRoot() const
{
    if (mRoot == nullptr)
        return nullptr;
    for (const auto& child : mRoot->mChildren)
        if (child != nullptr)
            if (MCBTreeNode* leaf = child->FirstLeaf())
                return leaf;
    return nullptr;
}

// Requires a tree; FindSelectedNode, the caller, has tested mRoot. Paths are compared as fs::path,
// so doubled slashes make no difference. On a miss, mSelectionNotFound is set and the first leaf
// stands in, so callers must read the flag to tell a match from a substitute.
MCBTreeNode* MCBFileBrowser::FindNodeByFullPath(const std::string& pathText)
{
    const fs::path wanted(Slashed(pathText));
    MCBTreeNode* found = mRoot->FindFirst(
        [&wanted](MCBTreeNode* node) { return fs::path(Slashed(node->GetFullPath(false))) == wanted; });
    mSelectionNotFound = found == nullptr;
    return found != nullptr ? found : FirstLeafOfRoot();
}

// Chooses by what is bound. With a path parameter its text decides: a non-empty text is looked up
// as a full path, an empty one leads to the dummy item, then the default item, then the first
// leaf. With a name parameter alone, the leaf of that display name is taken, else the first leaf.
// With neither, the first leaf stands in, or the root if a default item is declared.
MCBTreeNode* MCBFileBrowser::FindSelectedNode()
{
    if (mRoot == nullptr)
        return nullptr;
    const std::int32_t selected = ParamOf(kSelectedItem);
    const std::int32_t selectedName = ParamOf(kSelectedItemName);
    if (selected == -1 && selectedName == -1 && mDefaultItem.empty())
    {
        mSelectionNotFound = true;
        return FirstLeafOfRoot();
    }
    if (selected == -1)
    {
        mSelectionNotFound = false;
        if (selectedName == -1)
            return mRoot.get();
        if (MCBTreeNode* leaf = mRoot->FindLeafByDisplayName(ParamText(selectedName)))
            return leaf;
        return FirstLeafOfRoot();
    }
    const std::string text = ParamText(selected);
    if (text.empty())
    {
        if (!mDummyItem.empty())
        {
            mSelectionNotFound = false;
            return mRoot->FindFirst([](MCBTreeNode* node) { return node->mIsDummy; });
        }
        if (!mDefaultItem.empty())
            return FindNodeByFullPath(mRootFolder + mDefaultItem);
        mSelectionNotFound = true;
        return FirstLeafOfRoot();
    }
    return FindNodeByFullPath(text);
}

void MCBFileBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t selected = ParamOf(kSelectedItem);
    if (paramId == -1 || mRoot == nullptr)
        return;
    if (paramId != selected)
    {
        IMCBBrowser::UpdateViewFromModel(paramId);
        return;
    }
    ApplyInitialSelection();
    if (MCBTreeNode* node = mSelectedNode)
    {
        mCurrentColumn = node->mDepth;
        // Holds one position per column, from the first on: a path {2, 0} selects item 2 in column
        // 0 and item 0 in column 1. Columns that do not exist are skipped.
        const std::vector<std::uint64_t> path = node->GetIndexPath();
        for (std::uint64_t i = 0; i < path.size(); ++i)
            if (MCBBrowserListContainer* column = GetColumn(i))
                column->SelectIndex(path[i], true);
        if (node->mParent != nullptr)
        {
            const juce::Component::SafePointer<SmartComponent> self(this);
            const std::uint64_t generation = mTreeGeneration;
            // All texts are copied before the first signal goes out, because a slot may free the
            // nodes they come from.
            std::vector<std::pair<const char*, std::string>> signals;
            if (mSelectionNotFound)
            {
                const std::string name = mLegacyActivated ? std::string() : FileStem(ParamText(selected));
                signals = {{"ItemPathChanged", ""},
                           {"ItemNameChanged", name},
                           {"ParentItemNameChanged", ""},
                           {"FirstColumnItemNameChanged", ""}};
            }
            else
            {
                const MCBTreeNode* top = node->GetTopLevelAncestor();
                signals = {{"ItemPathChanged", std::string(node->GetName())},
                           {"ItemNameChanged", node->GetDisplayName()},
                           {"ParentItemNameChanged", node->mParent->GetDisplayName()},
                           {"FirstColumnItemNameChanged", top->GetDisplayName()}};
            }
            for (const auto& [signal, text] : signals)
            {
                EmitSignal(signal, text);
                // A slot may have rebuilt the tree or removed the browser.
                if (self == nullptr || mTreeGeneration != generation)
                    return;
            }
        }
    }
    RefreshColumns();
}

// ---- Slots and signals ----

bool MCBFileBrowser::CreateSlot(const std::string& name)
{
    const auto plain = [&](std::function<void()> body) {
        RegisterSlot<void()>(name, body);
        return true;
    };
    const auto withText = [&](std::function<void(const std::string&)> body) {
        RegisterSlot<void(const std::string&)>(name, body);
        return true;
    };
    if (name == "SaveAs")
        return plain([this] { SaveAs(); });
    if (name == "Save")
        return plain([this] { Save(); });
    if (name == "DeletePreSelected")
        return plain([] {});
    if (name == "AddUserFolder")
        return withText([this](const std::string& path) { AddUserFolder(path); });
    if (name == "RemoveUserFolder")
        return withText([this](const std::string& path) { RemoveUserFolder(path, true); });
    return IMCBBrowser::CreateSlot(name);
}

bool MCBFileBrowser::CreateSignal(const std::string& name)
{
    if (name != "SaveFile")
        return IMCBBrowser::CreateSignal(name);
    return MakeSignal(name, mSaveFileSignal);
}

// ---- Saving ----

void MCBFileBrowser::Save()
{
    // A folder is never the file to write.
    if (mSelectedNode != nullptr && mSelectedNode->IsLeaf() && mSelectedNode != mRoot.get())
        SaveImpl(mSelectedNode->GetFullPath(false));
}

// Opens the text popup, prefilled with the selected item's display name; the saving itself starts
// later, in ConfirmSaveAs. Needs a user directory for the target and an extension to append, and
// gives up if either is missing.
void MCBFileBrowser::SaveAs()
{
    if (mUserDirectory.empty())
    {
        CLOG("init", LogLevel::Debug, "User folder is none. Can't save file.");
        return;
    }
    if (mExtensions.empty())
    {
        CLOG("gui", LogLevel::Warning, "[MCBFileBrowser] Save As needs an extension");
        return;
    }
    if (mTextInputPopup == nullptr)
        return;
    mTextInputPopup->SetTitle("Save As");
    if (mTextInputPopup->mTitleIconElement != nullptr)
        mTextInputPopup->mTitleIconElement->SetText("");
    if (TextBox* box = mTextInputPopup->GetTextBox())
    {
        box->SetInputRestrictions(kMaxNameLength, kNameCharacters);
        box->SetTextBoxText(mSelectedNode != nullptr ? mSelectedNode->GetDisplayName() : std::string());
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    // The popup can outlive the browser, hence the SafePointer; with the browser gone the action
    // returns true, as there is nothing left to save.
    mTextInputPopup->mAcceptAction = [self](const std::string& name) {
        auto* browser = dynamic_cast<MCBFileBrowser*>(self.getComponent());
        return browser == nullptr || browser->ConfirmSaveAs(name);
    };
    if (mTextInputPopup->mCancelAction)
        mTextInputPopup->SetOnCancel({});
    mTextInputPopup->Show();
}

// Returns false for a refused name and true once the save has run or has been handed to the
// question. The first extension is the one used: with ".preset", the name "Pad" becomes
// "Pad.preset" in mUserDirectory.
bool MCBFileBrowser::ConfirmSaveAs(const std::string& name)
{
    if (name.empty() || mExtensions.empty() || mUserDirectory.empty())
        return false;
    if (ValidateName(name) != 0)
        return false;
    // The typed name is one file name inside the user folder, nothing else.
    const std::string fileName = name + mExtensions.front();
    // A name that sanitizing would alter is refused rather than silently saved under another one.
    if (SanitizePathComponent(name) != name || SanitizePathComponent(fileName) != fileName)
        return false;
    const fs::path path = fs::path(mUserDirectory) / fileName;
    if (!IsBelow(path, fs::path(mUserDirectory)))
        return false;
    const std::string pathText = path.generic_string();
    std::error_code error;
    // symlink_status makes a link count as existing even when its target is gone, so the user is
    // asked in that case too.
    if (fs::exists(fs::symlink_status(path, error)) && mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(IMessagePopup::kKindSave);
        const std::string message = "File '" + name + "' already exists. Do you want to replace it?";
        mMessagePopup->SetMessage(message);
        mMessagePopup->FitToMessage(message);
        const juce::Component::SafePointer<SmartComponent> self(this);
        // Nothing is written yet when this method returns. The path is captured as text, so it
        // does not depend on the tree still being the same.
        mMessagePopup->SetButton(
            0, "Ok",
            [self, pathText] {
                if (auto* browser = dynamic_cast<MCBFileBrowser*>(self.getComponent()))
                    browser->SaveImpl(pathText);
                return true;
            },
            true, true);
        mMessagePopup->SetButton(
            2, "Cancel", [] { return true; }, true, true);
        mMessagePopup->Show();
        return true;
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    SaveImpl(pathText);
    if (self != nullptr)
        EmitSignal("ItemNameChanged", name);
    return true;
}

// Writes no file itself: that is left to the slots of the SaveFile signal, and the tree is rebuilt
// afterwards so that a new file shows up.
void MCBFileBrowser::SaveImpl(const std::string& path)
{
    const std::int32_t selected = ParamOf(kSelectedItem);
    const std::int32_t selectedName = ParamOf(kSelectedItemName);
    // With a name parameter alone, the stem is stored before the rebuild, as FindSelectedNode then
    // looks the leaf up by this text: "/r/User/Pad.preset" stores "Pad".
    if (selected == -1 && selectedName != -1)
        SetTextOf(selectedName, FileStem(path), false);
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mSaveFileSignal != nullptr)
    {
        (*mSaveFileSignal)(path);
        if (self == nullptr)
            return;
    }
    try
    {
        RebuildDataTree();
    }
    catch (const std::exception& e)
    {
        FB_LOG("filesystem", LogLevel::Error, "Folder ", e.what());
    }
    // The rebuild frees the earlier nodes, so the selection is looked up again and both pointers
    // are replaced, with null if there is no tree.
    MCBTreeNode* node = FindSelectedNode();
    mSelectedNode = node;
    mPreSelectedNode = node;
    if (node != nullptr && node != mRoot.get())
        mCurrentColumn = node->mDepth;
    RefreshColumns();
}

// ---- User folders ----

fs::path MCBFileBrowser::UserFoldersFilePath(bool writable) const
{
    if (mUserFoldersFile.empty())
        return {};
    const fs::path file = fs::path(WithoutTrailingSeparators(Velmora::Resources::GetInstance()->GetResourcesFolder())) /
                          mUserFoldersFile;
    // A read-only installation keeps the list under the shared data folder.
    if (writable && !platform::CanWriteFolder(file.parent_path().string()) && !platform::VendorDataFolder().empty())
        return fs::path(platform::VendorDataFolder()) / mUserFoldersFile;
    return file;
}

void MCBFileBrowser::LoadUserFolderList()
{
    mUserFolders.clear();
    // The writable place is tried first, as SaveUserFolderList writes there; the copy in the
    // resources folder serves until one exists.
    fs::path file = UserFoldersFilePath(true);
    std::error_code error;
    if (!file.empty() && !fs::is_regular_file(file, error))
        file = UserFoldersFilePath(false);
    if (file.empty() || !fs::is_regular_file(file, error))
        return;
    std::string text;
    if (!platform::ReadRegularFile(file.string(), kMaxUserFoldersFileBytes, text, true))
        return;
    // Text that is not valid JSON parses to a void var, which the isObject test below rejects,
    // leaving the list empty.
    const juce::var parsed = juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    const juce::var& folders = parsed.getProperty("user-folders", juce::var());
    if (!parsed.isObject() || !folders.isArray())
        return;
    for (const juce::var& folder : *folders.getArray())
        if (folder.isString())
            mUserFolders.push_back(fs::path(folder.toString().toStdString()));
}

bool MCBFileBrowser::SaveUserFolderList()
{
    const fs::path file = UserFoldersFilePath(true);
    if (file.empty())
        return false;
    std::error_code error;
    if (!fs::exists(file, error))
        fs::create_directories(file.parent_path(), error);
    juce::Array<juce::var> folders;
    for (const fs::path& folder : mUserFolders)
        folders.add(juce::String::fromUTF8(folder.string().c_str()));
    // The var below takes shared ownership of the object, so there is no delete.
    auto* object = new juce::DynamicObject();
    object->setProperty("user-folders", folders);
    const juce::var document(object);
    juce::MemoryOutputStream out;
    juce::JSON::writeToStream(out, document, false, 15);
    if (!mFileWriter || !mFileWriter(file.string(), out.toString().toStdString()))
    {
        CLOG("gui", LogLevel::Error, "Could not open user folder list JSON file ", mUserFoldersFile, " for saving");
        return false;
    }
    return true;
}

void MCBFileBrowser::ShowUserFolderError()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindSave);
    mMessagePopup->SetTitle("User Folder Error");
    const std::string message =
        "Hard drives cannot be added as a user folder.\nOnly folders containing audio files can be added.";
    mMessagePopup->SetMessage(message);
    mMessagePopup->FitToMessage(message);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}

void MCBFileBrowser::AddUserFolder(const std::string& pathText)
{
    try
    {
        // canonical throws for a path that does not exist, which leads to the error popup. It also
        // resolves links and "..", so two spellings of one folder compare equal in the duplicate
        // test.
        const fs::path folder = fs::canonical(fs::path(pathText));
        // A whole drive would be scanned at every build.
        if (folder == folder.root_path() || !folder.has_parent_path())
            throw std::runtime_error("a folder without parent");
        if (std::find(mUserFolders.begin(), mUserFolders.end(), folder) != mUserFolders.end())
            return;
        mUserFolders.push_back(folder);
        // The list must be on disk before the refresh, because CreateDataTree rereads it from the
        // file.
        SaveUserFolderList();
        RefreshData();
    }
    catch (const std::exception&)
    {
        FB_LOG("filesystem", LogLevel::Error, "Tried to add unsupported user path to MCB : ", GetNameUtf8(),
               ". Error path is : ", pathText);
        ShowUserFolderError();
    }
}

void MCBFileBrowser::RemoveUserFolder(const std::string& pathText, bool refresh)
{
    try
    {
        const fs::path given = fs::path(pathText);
        std::error_code error;
        const fs::path folder = fs::canonical(given, error);
        // A listed path as written in the file is removed too, even when it no longer resolves to itself.
        auto found = std::find(mUserFolders.begin(), mUserFolders.end(), error ? given : folder);
        if (found == mUserFolders.end())
            found = std::find(mUserFolders.begin(), mUserFolders.end(), given);
        // A folder that can neither be resolved nor found in the list counts as an error. One that
        // resolves but is not listed leaves the list as it is, and the list is still saved.
        if (error && found == mUserFolders.end())
            throw fs::filesystem_error("canonical", given, error);
        if (found != mUserFolders.end())
            mUserFolders.erase(found);
        SaveUserFolderList();
        if (refresh)
            RefreshData();
    }
    catch (const std::exception&)
    {
        FB_LOG("filesystem", LogLevel::Error, "Tried to delete unsupported user path to MCB : ", GetNameUtf8(),
               ". Error path is : ", pathText);
    }
}
} // namespace JuceVelmoraLib
