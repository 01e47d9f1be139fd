// How a multi-column browser moves its selection and pre-selection through the tree and keeps its columns in
// step: the central selection step, revealing a node, keyboard moves, clicks and the commit to the bound
// parameters and signals.

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
// An empty folder counts as having nothing to open, so no child column is made for it.
bool IsFolderWithChildren(const MCBTreeNode* node)
{
    return node != nullptr && !node->IsLeaf() && node->ChildAt(0) != nullptr;
}

// Whether the path runs through the folder's path and goes deeper.
bool PassesThrough(const std::vector<std::uint64_t>& path, const std::vector<std::uint64_t>& folder)
{
    // The path must be strictly longer, which makes path[folder.size()] a valid index: the entry
    // to mark in the folder's column. Path {2, 0, 3} passes through {2, 0} and gives 3, while {2,
    // 0} itself does not pass.
    return path.size() > folder.size() && std::equal(folder.begin(), folder.end(), path.begin());
}
} // namespace

// A role whose id is -1 has no parameter bound and is skipped. A failed write is logged and
// swallowed, so the selection step that caused it still completes.
void IMCBBrowser::WriteText(Role role, const std::string& text)
{
    const std::int32_t id = mParamIds[static_cast<std::size_t>(role)];
    if (id == -1)
        return;
    try
    {
        SetTextOf(id, text, true);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[IMCBBrowser] ", GetNameUtf8(), " : cannot write ", RoleNames()[role], " : ",
             e.what());
    }
}

// A dummy node clears both parameters instead of publishing its path and name. Both texts are
// taken from the node before the first write, as a write may rebuild the tree.
void IMCBBrowser::WriteSelectionParameters(const MCBTreeNode& node, bool isPreSelection)
{
    const std::string path = node.mIsDummy ? std::string() : node.GetFullPath(false);
    const std::string name = node.mIsDummy ? std::string() : node.GetDisplayName();
    WriteText(isPreSelection ? kPreSelectedItem : kSelectedItem, path);
    WriteText(isPreSelection ? kPreSelectedItemName : kSelectedItemName, name);
}

// Every change of selection ends here, whether from a click, a key or a commit. The columns are
// brought in step first, then the node is recorded, and signals and parameter writes come last
// because they can run code that destroys the tree or the browser.
void IMCBBrowser::SelectItem(MCBTreeNode* node, bool isPreSelection)
{
    if (node == nullptr)
        return;
    const std::uint64_t depth = node->mDepth;
    GetOrCreateColumn(depth);
    RevealNode(node, isPreSelection);
    // The argument is the number of columns to keep. A leaf at depth 2 keeps columns 0 to 2; a
    // folder with children at depth 1 keeps the same three, the last one showing its children.
    TruncateColumns(IsFolderWithChildren(node) ? depth + 2 : depth + 1);
    // Fetched only after the truncation, so the pointer belongs to a column that is still there.
    MCBBrowserListContainer* column = GetColumn(depth);
    const std::uint64_t generation = mTreeGeneration;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Slots of the signals and views of the parameters may rebuild the tree: nothing of it is used after that.
    const auto unchanged = [&] { return self != nullptr && mTreeGeneration == generation; };
    if (isPreSelection && node->mIndex)
    {
        mPreSelectedNode = node;
        if (column != nullptr && column->GetItem(*node->mIndex) != nullptr)
        {
            column->PreSelectIndex(*node->mIndex);
            column->ScrollToPreSelected(false, false);
            // Looked up again after the scrolling, so no item pointer from before it is used.
            if (IMCBBrowserItem* item = column->GetItem(*node->mIndex))
                item->OnPreSelected();
        }
    }
    else if (!isPreSelection && node->mIndex)
    {
        // With pre-selection enabled, RevealNode has just moved mPreSelectedNode to this node, so
        // a commit leaves both pointers on the same node.
        mSelectedNode = node;
        if (column != nullptr)
            column->SelectIndex(*node->mIndex, true);
        if (node->IsLeaf())
        {
            // Copied before the first signal. After each signal the guard decides whether the node
            // may still be used, and stops the whole step if not.
            const std::string name = node->GetDisplayName();
            const std::string path = node->GetFullPath(false);
            if (node->mParent != nullptr)
            {
                const std::string parent = node->mParent->GetDisplayName();
                const std::string top = node->GetTopLevelAncestor()->GetDisplayName();
                EmitSignal("ParentItemNameChanged", parent);
                if (!unchanged())
                    return;
                EmitSignal("FirstColumnItemNameChanged", top);
                if (!unchanged())
                    return;
            }
            EmitSignal("ItemNameChanged", name);
            if (!unchanged())
                return;
            EmitSignal("ItemPathChanged", path);
            if (!unchanged())
                return;
        }
    }
    // Folders never reach the parameters; these change only when a leaf is chosen or pre-selected.
    if (mNotifyParamChange && node->IsLeaf())
    {
        WriteSelectionParameters(*node, isPreSelection);
        if (!unchanged())
            return;
    }
    // Below the first level the ancestors are marked too: path {1, 4, 2} marks 1, 4 and 2 in
    // columns 0, 1 and 2. Columns that do not exist are skipped.
    if (!isPreSelection && node->mParent != nullptr && node->mParent != mRoot.get())
    {
        const std::vector<std::uint64_t> path = node->GetIndexPath();
        for (std::uint64_t i = 0; i < path.size(); ++i)
            if (MCBBrowserListContainer* shown = GetColumn(i))
                shown->SelectIndex(path[i], false);
    }
    for (MCBBrowserListContainer* shown : mColumns)
        shown->RepaintItems();
}

// Marks the node in its column and fills the next column when it is a folder with children. It
// moves the current node but sends no signal and writes no parameter, so walks through the tree
// can call it for every step.
void IMCBBrowser::RevealNode(MCBTreeNode* node, bool asPreSelection)
{
    if (node == nullptr || !node->mIndex)
        return;
    const std::uint64_t depth = node->mDepth;
    MCBBrowserListContainer* column = GetOrCreateColumn(depth);
    if (column == nullptr)
        return;
    // While pre-selection is enabled, revealing moves only the pre-selection, even if the caller
    // asked for a selection; SelectItem then sets mSelectedNode itself.
    if (mPreSelectionEnabled || asPreSelection)
    {
        mPreSelectedNode = node;
        column->PreSelectIndex(*node->mIndex);
    }
    else
    {
        mSelectedNode = node;
        column->SelectIndex(*node->mIndex, true);
        column->RepaintItems();
    }
    if (IsFolderWithChildren(node))
    {
        MCBBrowserListContainer* children = GetOrCreateColumn(depth + 1);
        children->SetItemCount(node->ChildCount());
        // The column may have shown another folder's children, so its old choice is dropped first.
        // It is marked again only if the selection lies inside this folder: with a selection at
        // {1, 4, 2} and folder {1, 4}, entry 2 is marked.
        children->SelectIndex(MCBBrowserListContainer::kNone, true);
        if (mSelectedNode != nullptr)
        {
            const std::vector<std::uint64_t> selected = mSelectedNode->GetIndexPath();
            const std::vector<std::uint64_t> folder = node->GetIndexPath();
            if (PassesThrough(selected, folder))
                children->SelectIndex(selected[folder.size()], false);
        }
        children->RepaintItems();
    }
    if (const MCBTreeNode* current = GetCurrentNode())
        mCurrentColumn = current->mDepth;
    // A folder whose first child is itself a folder is not cut here, so deeper columns stay until
    // the caller truncates them.
    if (node->IsLeaf())
        TruncateColumns(depth + 1);
    else if (!(node->ChildAt(0) != nullptr && !node->ChildAt(0)->IsLeaf()))
        TruncateColumns(depth + 2);
}

// Sets the pointers and trims the columns without signals or parameter writes. The old node is
// dropped before the search, and finding nothing leaves both pointers null.
void IMCBBrowser::ApplyInitialSelection()
{
    mSelectedNode = nullptr;
    mSelectedNode = FindSelectedNode();
    mPreSelectedNode = mPreSelectionEnabled ? mSelectedNode : nullptr;
    if (mSelectedNode != nullptr)
        TruncateColumns(mSelectedNode->IsLeaf() ? mSelectedNode->mDepth + 1 : mSelectedNode->mDepth + 2);
}

// Rebuilds the visible columns from mSelectedNode alone, without signals or parameter writes. A
// hidden browser does nothing here.
void IMCBBrowser::RefreshColumns()
{
    if (!IsShownAndVisible())
        return;
    if (mRoot != nullptr && mSelectedNode != nullptr)
    {
        const std::vector<std::uint64_t> path = mSelectedNode->GetIndexPath();
        MCBTreeNode* node = mRoot.get();
        for (std::uint64_t i = 0; i < path.size(); ++i)
        {
            // Each index is looked up among the children of the node found before it. If one is
            // missing, the walk ends and the columns filled so far remain.
            MCBTreeNode* child = node->ChildAt(path[i]);
            if (child == nullptr)
                break;
            MCBBrowserListContainer* column = GetOrCreateColumn(i);
            // The count must match this folder before an index is selected, since the column may
            // still hold the entries of another one.
            column->SetItemCount(node->ChildCount());
            column->SelectIndex(path[i], true);
            column->ScrollToPreSelected(true, false);
            column->RepaintItems();
            column->PreSelectIndex(path[i]);
            node = child;
        }
        // A selected folder shows its children again, none chosen.
        if (IsFolderWithChildren(mSelectedNode))
        {
            MCBBrowserListContainer* children = GetOrCreateColumn(mSelectedNode->mDepth + 1);
            children->SetItemCount(mSelectedNode->ChildCount());
            children->SelectIndex(MCBBrowserListContainer::kNone, true);
        }
        for (MCBBrowserListContainer* column : mColumns)
            column->RepaintItems();
        return;
    }
    // With no tree or no selection, no column is kept.
    TruncateColumns(0);
    repaint();
}

// Puts the mark of the real selection back into a column that lists the folder's children. Nothing
// changes if the selection is the folder itself or lies elsewhere.
void IMCBBrowser::ReselectIn(MCBBrowserListContainer& column, const MCBTreeNode* folder, bool isPreSelection)
{
    if (mSelectedNode == nullptr || folder == nullptr)
        return;
    const std::vector<std::uint64_t> selected = mSelectedNode->GetIndexPath();
    const std::vector<std::uint64_t> path = folder->GetIndexPath();
    if (PassesThrough(selected, path))
        column.SelectIndex(selected[path.size()], !isPreSelection);
}

// Opens the columns from the root down to the target. Revealing each step moves the current node
// along: mPreSelectedNode when pre-selection is enabled, otherwise mSelectedNode, so a caller that
// needs the starting node has to read it beforehand.
void IMCBBrowser::ShowPathOf(MCBTreeNode* target, bool isPreSelection)
{
    const std::vector<std::uint64_t> path = target->GetIndexPath();
    MCBTreeNode* node = mRoot.get();
    for (std::uint64_t i = 0; i < path.size() && node != nullptr; ++i)
    {
        MCBTreeNode* child = node->ChildAt(path[i]);
        if (child == nullptr)
            return;
        MCBBrowserListContainer* column = GetOrCreateColumn(i);
        column->SetItemCount(node->ChildCount());
        RevealNode(child, false);
        column->ScrollToPreSelected(false, false);
        column->RepaintItems();
        ReselectIn(*column, node, isPreSelection);
        node = child;
    }
}

// Opens the chain of first children below a folder without selecting any of them. For a folder at
// depth 0 whose first child is a folder holding leaves, it fills columns 1 and 2 and keeps three
// columns. It has to follow SelectItem, which would cut the chain after the first child column.
void IMCBBrowser::ShowFirstChildren(MCBTreeNode* folder, bool isPreSelection)
{
    MCBTreeNode* node = folder;
    while (IsFolderWithChildren(node))
    {
        MCBBrowserListContainer* column = GetOrCreateColumn(node->mDepth + 1);
        column->SetItemCount(node->ChildCount());
        ReselectIn(*column, node, isPreSelection);
        node = node->ChildAt(0);
    }
    if (node != nullptr)
        TruncateColumns(node->mDepth + 1);
}

// The sign of delta gives the direction and its size the number of steps: -3 means three steps
// back. Returns false when there is no starting node or no target, which lets a key press go
// unconsumed.
bool IMCBBrowser::Navigate(std::int64_t delta, bool isPreSelection, bool forceCycle, bool toLeaf)
{
    MCBTreeNode* current = isPreSelection ? mPreSelectedNode : mSelectedNode;
    if (current == nullptr)
        return false;
    const std::uint64_t count = static_cast<std::uint64_t>(delta < 0 ? -delta : delta);
    MCBTreeNode* target = MCBTreeNode::Step(current, count, delta >= 0, mUseBrowsingRotation || forceCycle, toLeaf);
    if (target == nullptr)
        return false;
    const std::uint64_t generation = mTreeGeneration;
    // Siblings share the same columns, so these are rebuilt only when the move ends under another
    // parent.
    if (target->mParent != current->mParent)
    {
        ShowPathOf(target, isPreSelection);
        TruncateColumns(target->mDepth + 1);
    }
    mCurrentColumn = target->mDepth;
    SelectItem(target, isPreSelection);
    // A rebuilt tree has destroyed the target, so the scrolling and opening below are skipped; the
    // move itself still counts as done.
    if (mTreeGeneration != generation)
        return true;
    if (MCBBrowserListContainer* column = GetColumn(mCurrentColumn))
        column->ScrollToPreSelected(false, delta < 0);
    if (!target->IsLeaf())
        ShowFirstChildren(target, isPreSelection);
    return true;
}

// Moves the pre-selection only where the user can see it and clicks do not select directly. In all
// other cases, such as a hidden browser, the real selection moves, with its signals and parameter
// writes. SelectNext follows the same rule.
void IMCBBrowser::SelectPrevious()
{
    Navigate(-1, mPreSelectionEnabled && IsShownAndVisible() && !mSelectOnClick, false, true);
}

void IMCBBrowser::SelectNext()
{
    Navigate(1, mPreSelectionEnabled && IsShownAndVisible() && !mSelectOnClick, false, true);
}

// Steps into the first child. The column on the right must already be open, so a leaf, or a folder
// with no column next to it, gives false.
bool IMCBBrowser::GoForward(bool isPreSelection)
{
    MCBTreeNode* current = isPreSelection ? mPreSelectedNode : mSelectedNode;
    if (current == nullptr || current->IsLeaf())
        return false;
    MCBBrowserListContainer* column = GetColumn(mCurrentColumn);
    if (column == nullptr || mCurrentColumn == kNone || GetColumn(mCurrentColumn + 1) == nullptr ||
        GetColumn(current->mDepth) == nullptr)
        return false;
    // The old column stops accepting focus before the step. SelectItem moves mCurrentColumn
    // through RevealNode, so the lookup after it finds the column that is to receive the focus.
    column->setWantsKeyboardFocus(false);
    SelectItem(current->ChildAt(0), isPreSelection);
    if (MCBBrowserListContainer* next = GetColumn(mCurrentColumn))
    {
        next->setWantsKeyboardFocus(true);
        // JUCE expects a component to be on screen when it grabs the focus.
        if (next->isShowing())
            next->grabKeyboardFocus();
        next->ScrollToPreSelected(true, false);
        next->repaint();
    }
    return true;
}

bool IMCBBrowser::GoBack(bool isPreSelection)
{
    // Column 0 has nothing to its left, and the check for kNone keeps the subtraction below on a
    // real column number.
    MCBTreeNode* current = isPreSelection ? mPreSelectedNode : mSelectedNode;
    if (current == nullptr || current->mParent == nullptr || mCurrentColumn == 0 || mCurrentColumn == kNone)
        return false;
    MCBBrowserListContainer* column = GetColumn(mCurrentColumn);
    if (column == nullptr || GetColumn(mCurrentColumn - 1) == nullptr)
        return false;
    // The item being left is reset by hand, since the step that follows selects its parent in
    // another column.
    if (current->mIndex && column->mItemTemplate != nullptr)
        if (IMCBBrowserItem* item = column->GetItem(*current->mIndex))
            item->SetItemState(*column->mItemTemplate, IMCBBrowserItem::kNormal, *current->mIndex);
    column->setWantsKeyboardFocus(false);
    SelectItem(current->mParent, isPreSelection);
    if (MCBBrowserListContainer* previous = GetColumn(mCurrentColumn))
    {
        previous->setWantsKeyboardFocus(true);
        if (previous->isShowing())
            previous->grabKeyboardFocus();
    }
    return true;
}

// Selecting the same leaf again is intended: that call is what sends the signals and writes the
// parameters. Folders are never committed, and with pre-selection enabled a pre-selected folder
// leaves the old selection in place.
void IMCBBrowser::CommitCurrent()
{
    if (mPreSelectionEnabled)
    {
        if (mPreSelectedNode != nullptr && mPreSelectedNode->IsLeaf())
        {
            mSelectedNode = mPreSelectedNode;
            SelectItem(mSelectedNode, false);
        }
        return;
    }
    if (mSelectedNode != nullptr && mSelectedNode->IsLeaf())
        SelectItem(mSelectedNode, false);
}

void IMCBBrowser::Validate()
{
    if (mPreSelectedNode == nullptr || !mPreSelectedNode->IsLeaf())
    {
        GoForward(true);
        return;
    }
    CommitCurrent();
}

// Returns whether the key was used. An arrow that cannot move, for example left in the first
// column, gives false and stays available to others.
bool IMCBBrowser::keyPressed(const juce::KeyPress& key)
{
    if (!mKeyHandlingEnabled)
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        CommitCurrent();
        if (mCloseOnReturn)
            Hide();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        // Escape is consumed only when it closes the browser.
        if (!mCloseOnEscape)
            return false;
        Hide();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
        return GoBack(mPreSelectionEnabled);
    // Up and down may stop on folders, unlike SelectPrevious and SelectNext, which ask for leaves.
    if (code == juce::KeyPress::upKey)
        return Navigate(-1, mPreSelectionEnabled, false, false);
    if (code == juce::KeyPress::rightKey)
        return GoForward(mPreSelectionEnabled);
    if (code == juce::KeyPress::downKey)
        return Navigate(1, mPreSelectionEnabled, false, false);
    return false;
}

// Finds the clicked node by following the current path down to the clicked column. With the
// current path {2, 1, 0}, a click on entry 3 of column 1 goes to child 2 of the root and then to
// its child 3, giving {2, 3}.
bool IMCBBrowser::OnItemClicked(std::uint64_t column, std::uint64_t item)
{
    if (mRoot == nullptr || column >= mColumns.size())
        return false;
    // Without a current node the walk goes through first children.
    const MCBTreeNode* current = GetCurrentNode();
    // Kept as indices rather than as a pointer, so it can still be compared after the selection
    // has moved.
    const std::vector<std::uint64_t> before = current != nullptr ? current->GetIndexPath()
                                                                 : std::vector<std::uint64_t>();
    MCBTreeNode* node = mRoot.get();
    for (std::uint64_t level = 0; level < column; ++level)
    {
        node = node->ChildAt(level < before.size() ? before[level] : 0);
        if (node == nullptr || node->IsLeaf())
            return false;
    }
    node = node->ChildAt(item);
    if (node == nullptr)
        return false;
    // A leaf is selected outright when clicks select or close; otherwise, with pre-selection
    // enabled, the click only pre-selects it. Folders are never committed by this rule.
    const bool commitsOnClick = node->IsLeaf() && (mCloseOnClick || mSelectOnClick);
    const bool asPreSelection = mPreSelectionEnabled && !commitsOnClick;
    const std::uint64_t generation = mTreeGeneration;
    const juce::Component::SafePointer<SmartComponent> self(this);
    SelectItem(node, asPreSelection);
    // The node may be gone after the selection step, so nothing more is read from the tree, and
    // the click is reported as having changed something.
    if (self == nullptr || mTreeGeneration != generation)
        return true;
    // A leaf selected by the click is committed already.
    if (mSelectOnClick && (asPreSelection || !node->IsLeaf()))
        CommitCurrent();
    if (self == nullptr || mTreeGeneration != generation)
        return true;
    if (mCloseOnClick && GetCurrentNode() != nullptr && GetCurrentNode()->IsLeaf())
        Hide();
    const MCBTreeNode* after = GetCurrentNode();
    // True when the current node's path differs from the one before the click; clicking the
    // current node again gives false.
    return (after != nullptr ? after->GetIndexPath() : std::vector<std::uint64_t>()) != before;
}

// Commits the node left current by the preceding click. The commit may delete the browser, hence
// the check before its members are read.
void IMCBBrowser::OnItemDoubleClicked(bool closeAllowed)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    CommitCurrent();
    if (self == nullptr)
        return;
    // With pre-selection enabled, only a pre-selected leaf closes the browser, so a double click
    // on a folder keeps it open. Without pre-selection the kind of node does not matter.
    if (closeAllowed && mCloseOnDoubleClick &&
        ((mPreSelectedNode != nullptr && mPreSelectedNode->IsLeaf()) || !mPreSelectionEnabled))
        Hide();
}
} // namespace JuceVelmoraLib
