/*
 * Shows the sample files of a folder as rows, either as a flat list or as a tree whose folders
 * open in place, and turns clicks and keys into calls on an owner. Filling creates the rows from a
 * directory listing, layout stacks them, and selection by name recolours them. The selected row
 * and the cued row are tracked separately, and the tree adds a current row for the keyboard. The
 * tree also remembers one path of open folders, so a refill can open it again. Owner callbacks may
 * refill the list and destroy its rows, so a row held across such a call must be looked up again
 * or checked first.
 */
#include "jucevelmoralib/src/Samples/NewSampleList.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"

#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

// ---- NewSampleList ----

NewSampleList::NewSampleList(const std::string& name, const std::string& wildcard)
    : NewSampleBrowserList(name), mExtensions(ExtensionsFromWildcard(wildcard))
{
}

NewSampleList::~NewSampleList() = default;

std::vector<std::string> NewSampleList::ExtensionsFromWildcard(const std::string& wildcard)
{
    return SampleTree::ExtensionsFromWildcard(wildcard);
}

namespace
{
// Does nothing for a clear error code, so callers can pass the result of a listing without testing
// it first.
void LogListingError(const std::string& folder, const std::error_code& error)
{
    if (error)
        CLOG("sample", LogLevel::Error, "Cannot list ", folder, ": ", error.message());
}
} // namespace

// The wildcard is read before the list exists because the constructor turns it into the extension
// filter. The caller owns the returned raw pointer.
NewSampleList* NewSampleList::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    const std::string wildcard = XMLUtils::GetOptionalStringAttribute(context, "wildcard", element, nullptr, "*.wav");
    auto list = std::make_unique<NewSampleList>(name, wildcard);
    list->ReadSampleListAttributes(element, context);
    return list.release();
}

void NewSampleList::ReadSampleListAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const auto* style = context.GetPredefinedStyleNode(element);
    mUseCueItem = XMLUtils::GetOptionalBoolAttribute("use-cue-item", element, style, false, context.mDoubleConstants);
    mHighlightLastLine = XMLUtils::GetOptionalBoolAttribute("highlight-last-line", element, style, true,
                                                            context.mDoubleConstants);
    mCloseOnItemDoubleClick = XMLUtils::GetOptionalBoolAttribute("close-on-item-double-click", element, style, false,
                                                                 context.mDoubleConstants);
    ReadListAttributes(element, context);
    // Must follow ReadListAttributes, which fills the shared style. A height still at zero would
    // give rows no height, so it becomes 30, which LayoutItems multiplies by the scale: at scale
    // 1.5 a row is 45 high.
    if (mStyle.mItemHeight == 0.0f)
        mStyle.mItemHeight = 30.0f;
    mSampleType = XMLUtils::GetOptionalStringAttribute(context, "sample-type", element, nullptr, "sample");
}

// True picks the selected row and false the cued one; SetSelectedIndex uses the same flag.
std::int64_t NewSampleList::GetSelectedIndex(bool selected) const
{
    return selected ? mSelectedIndex : mCuedIndex;
}

void NewSampleList::SetSelectedIndex(std::int64_t index, bool selected)
{
    (selected ? mSelectedIndex : mCuedIndex) = index;
}

// Appends rows, so the optional default row takes index 0 and the first file then sits at index 1.
// A listing error is logged and whatever files were returned still get rows. The file rows get
// this list as their deletion handler; the default row is given none here.
void NewSampleList::FillItems(bool factory, bool addDefault)
{
    std::error_code error;
    const std::vector<std::string> files = SampleTree::ListSampleFiles(mFolder, mExtensions, error);
    LogListingError(mFolder, error);
    if (addDefault)
        AddItem(std::make_unique<NewSampleBrowserItem>(mDefaultRowText, true, false, mStyle, true, false, false));
    for (const std::string& file : files)
    {
        NewSampleBrowserItem* row = AddItem(
            std::make_unique<NewSampleBrowserItem>(file, factory, false, mStyle, false, false, false));
        row->SetContainer(this);
    }
}

// Stacks the rows from the top, each one row height plus gap below the last: with height 30, scale
// 1 and vertical padding 2, the row at index 3 starts at 96. Without a gap the returned height
// leaves one spare row, so four rows of 30 give 150.
int NewSampleList::LayoutItems()
{
    // Set before the loop so that each ApplyStyle call below sees it, whatever value the style
    // held.
    mStyle.mShowFullFileName = false;
    const float s = mStyle.mScale;
    const int width = getWidth();
    const int h = static_cast<int>(s * mStyle.mItemHeight);
    // The margin is taken off the right side, while the left side comes from RowIndent. Negative
    // padding means unset and zero is a real value. With a width of 400 and no padding the margin
    // is 12, so an unindented row is 388 wide.
    int margin = static_cast<int>(static_cast<float>(width) * 0.031f);
    if (mStyle.mItemPaddingX >= 0.0f)
        margin = static_cast<int>(s * mStyle.mItemPaddingX);
    int gap = 0;
    if (mStyle.mItemPaddingY >= 0.0f)
        gap = static_cast<int>(s * mStyle.mItemPaddingY);
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        const int x = RowIndent(row);
        row.setBounds(x, (h + gap) * static_cast<int>(i), width - x - margin, h);
        row.ApplyStyle(mStyle);
    }
    return h * (static_cast<int>(mItems.size()) + 1);
}

// The hook through which a derived list shifts a row to the right. LayoutItems also narrows the
// row by this amount, so the right edges stay aligned.
int NewSampleList::RowIndent(const NewSampleBrowserItem&) const
{
    return 0;
}

// Draws a line along the top of each row and one under the last, using the bounds LayoutItems set.
// The early return keeps back() off an empty vector, and keeps a selected index of -1 from
// matching a count of zero minus one.
void NewSampleList::PaintComponent(juce::Graphics& g)
{
    if (mItems.empty())
        return;
    float thickness = GetBorder() ? BorderStroke().GetThickness() : 0.0f;
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    const int t = static_cast<int>(thickness);
    // Alpha 26 of 255 makes the separators about a tenth opaque. The highlighted last line below
    // uses its colour without this reduction.
    g.setColour(juce::Colour(mStyle.mTextColour).withAlpha(static_cast<juce::uint8>(26)));
    for (const auto& row : mItems)
        g.fillRect(row->getX(), row->getY(), row->getWidth(), t);
    if (mHighlightLastLine && mSelectedIndex == GetItemCount() - 1)
        g.setColour(juce::Colour(mStyle.mTextColourSelected));
    const auto& last = *mItems.back();
    g.fillRect(last.getX(), last.getBottom(), last.getWidth(), t);
}

// Row texts are compared with forward slashes, so the name must already use them. A selection pass
// drops the old selection first, so an unknown name leaves no selected row, then recolours every
// row. A cue pass changes borders alone, which leaves the text and background of the selected row
// as they were. If several rows match, the last one sets the index.
void NewSampleList::SelectItemByName(const std::string& name, bool cue)
{
    if (name.empty())
    {
        ClearSelection();
        return;
    }
    if (!cue)
    {
        mSelectedText.clear();
        mSelectedIndex = -1;
    }
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        const bool match = ForwardSlashes(row.GetRowText()) == name;
        if (match && !cue)
        {
            mSelectedText = name;
            mSelectedIndex = static_cast<std::int64_t>(i);
            // With cue items the border marks the cued row, so the row's present border is passed
            // back in and selecting does not erase the cue mark. The hover colour equals the
            // selected background.
            row.ApplyColours(mStyle.mTextColourSelected,
                             mUseCueItem ? row.GetBorderColourArgb() : mStyle.mBorderColourSelected,
                             mStyle.mBgColourSelected, mStyle.mBgColourSelected);
        }
        else if (match)
        {
            mCuedText = name;
            mCuedIndex = static_cast<std::int64_t>(i);
            row.SetBorderColourOnly(mStyle.mBorderColourSelected);
        }
        else if (!cue)
            row.ApplyColours(mStyle.mTextColour, mUseCueItem ? row.GetBorderColourArgb() : mStyle.mBorderColour,
                             mStyle.mBgColour, mStyle.mHoverColour);
        else
            row.SetBorderColourOnly(mStyle.mBorderColour);
    }
}

// Passes the row's vertical centre and half its height: a row at y 60 with height 30 gives 75 and
// 15. Does nothing without a scrolling parent.
void NewSampleList::ScrollToRow(const NewSampleBrowserItem& row)
{
    if (mScrollParent == nullptr)
        return;
    const int h = row.getHeight();
    mScrollParent->AutoScroll(row.getX(), row.getY() + h / 2, h / 2, getHeight());
}

// With cue items a plain click only cues, and it takes a selection click to select; without them
// both select. Folder rows are ignored here, since the explorer handles them before calling this.
void NewSampleList::OnItemClicked(NewSampleBrowserItem* row, bool selectionClick)
{
    if (row == nullptr || row->mIsFolder)
        return;
    if (mOwner != nullptr)
    {
        if (mUseCueItem && !selectionClick)
            mOwner->OnSampleCued(row->GetRowText(), row->mDepth);
        else
            mOwner->OnSampleSelected(row->GetRowText(), row->mIsDefault, row->mDepth);
    }
    // The owner may have refilled the list: the row is used only while it is still one of the rows.
    if (IndexOf(row) >= 0)
        ScrollToRow(*row);
    TakeFocusForSelection();
}

void NewSampleList::onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    auto* row = dynamic_cast<NewSampleBrowserItem*>(component);
    if (row == nullptr || IndexOf(row) < 0 || mOwner == nullptr)
        return;
    // Copied because OnSampleSelected may refill the list and destroy the row, while the text is
    // still needed for the second call.
    const std::string text = row->GetRowText();
    if (mUseCueItem)
    {
        // A single click only cues in this mode, so the double click has to select before it is
        // reported.
        if (row->mIsFolder)
            return;
        mOwner->OnSampleSelected(text, row->mIsDefault, row->mDepth);
        mOwner->OnSampleDoubleClicked(text);
    }
    else if (mCloseOnItemDoubleClick)
        mOwner->OnSampleDoubleClicked(text);
}

void NewSampleList::DeleteItemConfirmed(const std::string& text)
{
    if (mOwner != nullptr)
        mOwner->DeleteSample(text);
}

std::string NewSampleList::GetDeleteMessage(const std::string& text)
{
    // Slashes are converted first because a backslash separates path parts on Windows only. A text
    // of "Kits\Kick.01.wav" gives "Kick.01", as stem drops just the last extension.
    const std::string name = fs::path(ForwardSlashes(text)).stem().string();
    return "Are you sure you want to delete " + mSampleType + " " + name +
           "? This will affect all presets using this " + mSampleType + ".\nIf this " + mSampleType +
           " was used in the current preset, it will be removed as well.";
}

// Acts as a plain click, so the owner hears of it and the row is scrolled into view. The index is
// stored last because OnItemClicked does not set it and the owner may change it during the call.
// An index outside the rows changes nothing.
void NewSampleList::CueRowAt(std::int64_t index)
{
    NewSampleBrowserItem* row = GetItem(index);
    if (row == nullptr)
        return;
    OnItemClicked(row, false);
    mCuedIndex = index;
}

// Up stops at the first row while down wraps: with five rows, down from index 4 goes to 0. With
// nothing cued, either key starts at row 0. The count test guards the modulo against an empty
// list. Arrow and return keys count as handled even when nothing moves, so they do not travel on
// to the parent component.
bool NewSampleList::keyPressed(const juce::KeyPress& key)
{
    const std::int64_t c = mCuedIndex;
    const std::int64_t n = GetItemCount();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
    {
        if (c == -1)
            CueRowAt(0);
        else if (c > 0)
            CueRowAt(c - 1);
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        if (c == -1)
            CueRowAt(0);
        else if (c == 0)
            CueRowAt(n == 1 ? 0 : 1);
        else if (n > 0)
            CueRowAt((c + 1) % n);
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        if (mOwner != nullptr)
            mOwner->FocusBankList();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        if (GetItem(mSelectedIndex) != nullptr && mOwner != nullptr)
            mOwner->OnSampleSelected(mSelectedText, false, 0);
        return true;
    }
    return false;
}

// ---- SampleFolderExplorer ----

SampleFolderExplorer::SampleFolderExplorer(const std::string& name, const std::string& wildcard, float itemOffsetX)
    : NewSampleList(name, wildcard), mItemOffsetX(itemOffsetX)
{
}

SampleFolderExplorer::~SampleFolderExplorer() = default;

SampleFolderExplorer* SampleFolderExplorer::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                   DeclarativeUI::SShared& context)
{
    const double offset = XMLUtils::GetAttributeWithMax("folder-item-offsetx", element, nullptr, 20.0,
                                                        context.mDoubleConstants, std::numeric_limits<double>::max());
    const std::string wildcard = XMLUtils::GetOptionalStringAttribute(context, "wildcard", element, nullptr, "*.wav");
    auto list = std::make_unique<SampleFolderExplorer>(name, wildcard, static_cast<float>(offset));
    list->ReadSampleListAttributes(element, context);
    return list.release();
}

// Inserts the direct children of the folder from the given index, folders before files, and
// returns how many rows were added. Two folders and four files inserted at 3 fill rows 3 to 8 and
// return 6. Rows already at or after the index move down.
size_t SampleFolderExplorer::AddFolderRows(const std::string& folder, size_t index, std::int64_t depth, bool factory)
{
    std::error_code error;
    std::vector<std::string> folders = SampleTree::ListFolderNames(folder, error);
    LogListingError(folder, error);
    // Folder rows carry their full path, because opening one passes its row text back here as the
    // folder to list.
    for (std::string& name : folders)
        name = folder + "/" + name;
    const std::vector<std::string> files = SampleTree::ListSampleFiles(folder, mExtensions, error);
    LogListingError(folder, error);
    size_t at = index;
    const auto add = [&](const std::string& text, bool isFolder) {
        auto row = std::make_unique<NewSampleBrowserItem>(text, factory, !mFolderView, mStyle, false, isFolder,
                                                          mFolderView);
        row->mDepth = depth;
        row->SetContainer(this);
        InsertItem(std::move(row), at++);
    };
    for (const std::string& name : folders)
        add(name, true);
    for (const std::string& name : files)
        add(name, false);
    return at - index;
}

// The second flag is ignored, so the tree has no default row. The top level must exist before
// ReopenPath can search it.
void SampleFolderExplorer::FillItems(bool factory, bool)
{
    AddFolderRows(mFolder, 0, 0, factory);
    ReopenPath();
}

// Opens the remembered folders in a single pass. The children go in directly after their folder,
// so the loop meets them next: for the path Drums, Kicks, it opens Drums and then finds Kicks
// among the new rows. Other folders that were open before the refill stay closed.
void SampleFolderExplorer::ReopenPath()
{
    size_t name = 0;
    for (size_t i = 0; i < mItems.size() && name < mOpenPath.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        if (!row.mIsFolder || fs::path(row.GetRowText()).filename().string() != mOpenPath[name])
            continue;
        row.SetExpandedArrow(true);
        // The row reference survives the insertion because the vector holds pointers: growing it
        // moves the pointers, not the rows.
        AddFolderRows(row.GetRowText(), i + 1, row.mDepth + 1, false);
        ++name;
    }
}

// With an offset of 20, a row at depth 2 starts at 40.
int SampleFolderExplorer::RowIndent(const NewSampleBrowserItem& row) const
{
    return static_cast<int>(static_cast<float>(row.mDepth) * mItemOffsetX);
}

// Carries out the open and close requests set by OnItemClicked, clearing each mark so that it runs
// once. Newly inserted rows are visited too, but they start without marks.
void SampleFolderExplorer::ApplyMarks()
{
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        NewSampleBrowserItem& row = *mItems[i];
        if (row.mExpandRequested)
        {
            row.mExpandRequested = false;
            AddFolderRows(row.GetRowText(), i + 1, row.mDepth + 1, false);
            row.SetExpandedArrow(true);
        }
        else if (row.mCollapseRequested)
        {
            row.mCollapseRequested = false;
            // A folder's contents are the deeper rows that follow it, so removal stops at the
            // first row of the same or a lower depth. For depths 0, 1, 2, 1, 0, closing the first
            // row removes three, including those of an open subfolder. The closed row itself stays
            // valid.
            while (i + 1 < mItems.size() && mItems[i + 1]->mDepth >= row.mDepth + 1)
                RemoveItemAt(i + 1);
            row.SetExpandedArrow(false);
        }
    }
}

void SampleFolderExplorer::OnItemClicked(NewSampleBrowserItem* row, bool selectionClick)
{
    if (row == nullptr)
        return;
    // The current row is found by text and stored before the base class calls the owner, after
    // which the row may no longer exist.
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->GetRowText() == row->GetRowText())
        {
            mCurrentIndex = static_cast<std::int64_t>(i);
            break;
        }
    if (!row->mIsFolder)
    {
        NewSampleList::OnItemClicked(row, selectionClick);
        return;
    }
    const std::string text = row->GetRowText();
    // The part below the list's folder becomes the path to reopen: with the list at "/S", a click
    // on "/S/Drums/Kicks" leaves "/Drums/Kicks". Closing Kicks then drops the last name, so a
    // refill opens Drums but not Kicks.
    const std::string below = text.size() > mFolder.size() ? text.substr(mFolder.size()) : std::string();
    mOpenPath = stlutils::Split(below, "/\\", false);
    if (row->mExpanded)
    {
        row->mCollapseRequested = true;
        if (!mOpenPath.empty())
            mOpenPath.pop_back();
    }
    else
        row->mExpandRequested = true;
    ApplyMarks();
    // Rows were added or removed, so the list's height has to follow.
    ResizeToContent();
    TakeFocusForSelection();
}

// Moves the border mark from the previous row to the current one and scrolls to it. An index
// outside the rows is skipped, so a previous row that has gone needs no special care.
void SampleFolderExplorer::MoveCurrent(std::int64_t previous)
{
    if (previous == mCurrentIndex)
        return;
    if (NewSampleBrowserItem* old = GetItem(previous))
        old->SetBorderColourOnly(mStyle.mBorderColour);
    NewSampleBrowserItem* current = GetItem(mCurrentIndex);
    if (current == nullptr)
        return;
    current->SetBorderColourOnly(mStyle.mBorderColourSelected);
    ScrollToRow(*current);
}

// Works on the current row, which is separate from the cued one; without a current row the key is
// left unhandled. The starting index is kept so that MoveCurrent can tell at the end whether the
// action moved it.
bool SampleFolderExplorer::keyPressed(const juce::KeyPress& key)
{
    const std::int64_t i = mCurrentIndex;
    NewSampleBrowserItem* row = GetItem(i);
    if (row == nullptr)
        return false;
    const std::int64_t n = GetItemCount();
    // Nothing cued counts as row 0.
    const std::int64_t cued = mCuedIndex < 0 ? 0 : mCuedIndex;
    const int code = key.getKeyCode();
    bool handled = true;
    if (code == juce::KeyPress::returnKey)
    {
        if (row->mIsFolder)
            OnItemClicked(row, true);
        else if (NewSampleBrowserItem* target = GetItem(cued))
        {
            OnItemClicked(target, true);
            // Set here because OnItemClicked reports the selection to the owner without storing an
            // index.
            mSelectedIndex = cued;
        }
    }
    else if (code == juce::KeyPress::leftKey)
    {
        // At the top level left leaves for the bank list, even from an open folder. Deeper down it
        // closes an open folder and otherwise does nothing.
        if (row->mDepth == 0)
        {
            if (mOwner != nullptr)
                mOwner->FocusBankList();
        }
        else if (row->mIsFolder && row->mExpanded)
            OnItemClicked(row, true);
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (!row->mIsFolder)
            CueRowAt(cued);
        else if (!row->mExpanded)
            OnItemClicked(row, true);
    }
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        const bool up = code == juce::KeyPress::upKey;
        // Unlike the flat list, movement stops at both ends. The owner is told to cue only if the
        // row really changed and is a file, so passing over folders cues nothing.
        if (up && i > 0)
            mCurrentIndex = i - 1;
        else if (!up && i < n - 1)
            mCurrentIndex = i + 1;
        NewSampleBrowserItem* current = GetItem(mCurrentIndex);
        if (mCurrentIndex != i && current != nullptr && !current->mIsFolder && mOwner != nullptr)
            mOwner->OnSampleCued(current->GetRowText(), current->mDepth);
    }
    else
        handled = false;
    if (handled)
    {
        MoveCurrent(i);
        // Looked up again, since the action above may have removed or replaced the row fetched at
        // the start.
        if (NewSampleBrowserItem* current = GetItem(mCurrentIndex))
            current->repaint();
    }
    return handled;
}
} // namespace JuceVelmoraLib
