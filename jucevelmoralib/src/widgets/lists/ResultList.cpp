/*
 * Draws equal-height rows read from an ISRows model and turns mouse and keyboard input into
 * selection changes, click notifications, row drags and a sliding text effect. Most input ends in
 * mSelectedRows, whose order matters: the last entry is the anchor for range selection and arrow
 * keys and the source of the accessibility title. Row geometry scales with the component width, so
 * painting, hit testing and scrolling go through RowHeight and GetRowAtY. Columns must be laid out
 * by LayoutChildren before text widths mean anything, and PaintComponent draws nothing until
 * UpdateAfterChildrenLoading has run. Hovering starts a timer that writes mTextOffsets, which
 * painting then applies to the hovered row.
 */
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// Scales the existing alpha rather than replacing it, so an already translucent colour fades
// further: alpha 200 with factor 0.5 gives 100. The upper limit keeps a factor above 1 from
// wrapping in the uint8 cast.
juce::Colour MultipliedAlpha(juce::Colour colour, float factor)
{
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * factor))));
}

bool HasCtrl(juce::ModifierKeys modifiers)
{
    return modifiers.isCtrlDown() || modifiers.isCommandDown();
}
} // namespace

juce::Font ListFontNamed(const std::string& name, float pointHeight)
{
    // A zero, negative, NaN or infinite height becomes 1 point, which covers lists whose width is
    // still 0, since ListFont multiplies by the width.
    const float height = pointHeight > 0.0f && std::isfinite(pointHeight) ? pointHeight : 1.0f;
    if (name.empty())
        return juce::Font().withPointHeight(height);
    try
    {
        return AFont::GetInstance()->GetFontOr(name, juce::Font(), "gui").withPointHeight(height);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Font ", name, ": ", e.what());
        return juce::Font().withPointHeight(height);
    }
}

void ResultListStyle::InitFromXML(ResultListStyle& style, const rapidxml::xml_node<char>* node, const std::string& name,
                                  DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* predefined = context.GetPredefinedStyleNode(node);
    const auto colour = [&](const char* attribute) {
        return AColour::GetRequiredColourAttribute(attribute, node, predefined, context, "");
    };
    // The float maximum as the limit leaves these numbers practically without an upper bound.
    const auto number = [&](const char* attribute) {
        return XMLUtils::GetRequiredAttributeWithMax<float>(attribute, node, predefined, context.mDoubleConstants, name,
                                                            std::numeric_limits<float>::max());
    };
    style.mTitleColour = colour("title-color");
    style.mHeaderColour = colour("header-color");
    style.mBarColour = colour("bar-color");
    style.mFontName = XMLUtils::GetRequiredStringAttribute(context, "font", node, predefined, "");
    // The title font falls back to mFontName, so "font" has to be read before this line.
    style.mTitleFontName = XMLUtils::GetOptionalStringAttribute(context, "font-title", node, predefined,
                                                                style.mFontName);
    style.mTitleFontSize = number("fontsize-title");
    style.mFontSize = number("fontsize");
    style.mScrollbarWidth = number("scrollbar-width");
    style.mRowHeight = number("row-height");
    style.mBgHoverColour = colour("bg-hover-color");
    style.mBgActiveColour = colour("bg-active-color");
    style.mTextHoverColour = colour("text-hover-color");
    style.mTextActiveColour = colour("text-active-color");
    style.mTextGreyColour = colour("text-color-grey");
    style.mPaddingX = XMLUtils::GetOptionalAttributeWithMax<float>(
        "padding-x", node, predefined, 0.0f, context.mDoubleConstants, std::numeric_limits<float>::max());
    style.mNonClickableIcon = XMLUtils::GetOptionalStringAttribute(context, "non-clickable-icon", node, predefined, "");
    // Passes nullptr where the other reads pass the predefined style, so the switch is taken from
    // the node itself. Without the attribute the title is displayed.
    const rapidxml::xml_attribute<char>* display = XMLUtils::FindAttribute("display-title", node, nullptr);
    style.mDisplayTitle = display == nullptr ||
                          xml_tools::AttributeToBool(display, name, context.mDoubleConstants, context.mStringConstants,
                                                     context.mDollarSyntax);
}

// Places the columns left to right inside equal side paddings. Both fractions refer to the width
// left after padding, not to the column's own width. For width 400, paddingX 0.05, and a first
// column with width fraction 0.5 and inset 0.125: padX is 20, available 360, the column takes 180
// pixels from x 20, its text starts at 65 with 135 pixels, and the next column starts at 200.
void ResultListColumn::Layout(std::vector<ResultListColumn>& columns, int width, float paddingX)
{
    const int padX = static_cast<int>(static_cast<float>(width) * paddingX);
    const int available = width - 2 * padX;
    int x = padX;
    for (ResultListColumn& column : columns)
    {
        // The casts cut off fractions, so the columns together can end a few pixels short of the
        // right padding.
        const int w = static_cast<int>(static_cast<float>(available) * column.mWidthFraction);
        const int pad = static_cast<int>(static_cast<float>(available) * column.mInsetFraction);
        column.mX = x;
        column.mWidth = w;
        column.mTextX = x + pad;
        column.mTextWidth = w - pad;
        x += w;
    }
}

// The whole list is presented as one list item; UpdateAccessibilityTitle gives it the text of the
// last selected row.
ResultList::ResultListAH::ResultListAH(ResultList& list) : SmartComponentAH(list, juce::AccessibilityRole::listItem) {}

// The row model is held as a plain pointer that the destructor does not delete, so it has to
// outlive the list; null is accepted and reads as zero rows. mFontSize starts with the style's
// value and becomes a fraction of the width in UpdateAfterChildrenLoading.
ResultList::ResultList(const std::string& name, const ResultListStyle& style, ISRows* rows,
                       const std::string& firstRowFontName)
    : SmartComponent(name), mTextHoverColour(style.mTextHoverColour), mTextActiveColour(style.mTextActiveColour),
      mTextGreyColour(style.mTextGreyColour), mBgHoverColour(style.mBgHoverColour),
      mBgActiveColour(style.mBgActiveColour), mBarColour(style.mBarColour), mRowModel(rows), mFontName(style.mFontName),
      mFirstRowFontName(firstRowFontName), mFontSize(style.mFontSize), mRowHeight(style.mRowHeight),
      mPaddingX(style.mPaddingX), mNonClickableIcon(style.mNonClickableIcon)
{
    RegisterSignal<void()>("ListChanged", &mListChanged);
    RegisterSignal<void()>("ListDoubleClicked", &mListDoubleClicked);
    // One factory serves the three colour slots: the member pointer picks the field to overwrite,
    // and the repaint makes the new colour visible at once.
    const auto colourSlot = [this](juce::Colour ResultList::*member) {
        return std::function<void(const std::string&)>([this, member](const std::string& text) {
            this->*member = AColour::FromHexString(text);
            repaint();
        });
    };
    RegisterSlot<void(const std::string&)>("SetTextHoverColor", colourSlot(&ResultList::mTextHoverColour));
    RegisterSlot<void(const std::string&)>("SetTextActiveColor", colourSlot(&ResultList::mTextActiveColour));
    RegisterSlot<void(const std::string&)>("SetBgActiveColor", colourSlot(&ResultList::mBgActiveColour));
}

ResultList::~ResultList()
{
    // Stops the timer before the members that timerCallback uses are destroyed.
    stopTimer(kMarqueeTimer);
}

// ---- Geometry ----

int ResultList::RowHeight() const
{
    const int declared = mDescriptionBounds.getWidth() > 0 ? mDescriptionBounds.getWidth() : getWidth();
    if (declared <= 0)
        return 0;
    const double h = static_cast<double>(mRowHeight) / declared * getWidth();
    // Written as a negated comparison so that NaN is rejected along with negative values; the
    // upper limit keeps the cast to int in range.
    if (!(h >= 0.0) || h > 1.0e9)
        return 0;
    return static_cast<int>(h);
}

// Counts mExtraRows as rows, so the result can equal RowCount() or more, and callers that read the
// model must check for that. With height 20, three rows and one extra row, y 65 gives row 3 and y
// 80 gives -1.
std::int32_t ResultList::GetRowAtY(int y) const
{
    const int h = RowHeight();
    if (h < 1)
        return -1;
    const int row = y / h;
    if (row < 0 || row >= RowCount() + mExtraRows)
        return -1;
    return row;
}

// Accepts the extra rows like GetRowAtY, but answers 0, the top of the list, for a row out of
// range.
std::int32_t ResultList::GetRowY(std::int32_t row) const
{
    if (row < 0 || row >= RowCount() + mExtraRows)
        return 0;
    return row * RowHeight();
}

juce::Font ResultList::ListFont() const
{
    // After loading, mFontSize is a fraction of the width, so the text grows and shrinks with the
    // list just as the rows do.
    return ListFontNamed(mFontName, static_cast<float>(getWidth()) * mFontSize);
}

int ResultList::TextWidth(const juce::Font& font, const std::string& text) const
{
    // Rounded up so that a text exceeding its column by part of a pixel still counts as
    // overflowing.
    return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str()))));
}

std::string ResultList::CellText(std::int32_t row, std::int32_t column) const
{
    // With no model each cell is empty, and an empty first cell is what the click code treats as
    // no row.
    return mRowModel != nullptr ? mRowModel->GetText(row, column) : std::string();
}

// The base version returns the whole text and ignores font and width; an override can use them to
// fit the text itself.
juce::String ResultList::CellTextToDraw(std::int32_t row, std::int32_t column, const juce::Font& /*font*/,
                                        int /*width*/) const
{
    return juce::String::fromUTF8(CellText(row, column).c_str());
}

bool ResultList::IsSelected(std::int32_t row) const
{
    return std::find(mSelectedRows.begin(), mSelectedRows.end(), row) != mSelectedRows.end();
}

void ResultList::RepaintRow(std::int32_t row)
{
    // Callers pass mHoveredRow without checking it, and -1 there stands for no row.
    if (row < 0)
        return;
    const int h = RowHeight();
    repaint(0, row * h, getWidth(), h);
}

// Reads the width stored by the last column layout, so it is 0 until LayoutChildren has run.
// Unknown columns also give 0.
std::int32_t ResultList::GetColumnTextWidth(std::int32_t column) const
{
    if (column < 0 || column >= static_cast<std::int32_t>(mColumns.size()))
        return 0;
    return mColumns[static_cast<size_t>(column)].mTextWidth;
}

void ResultList::ResizeToRows()
{
    // An empty list without extra rows still keeps the height of one row.
    setBounds(getX(), getY(), getWidth(), std::max(1, RowCount() + mExtraRows) * RowHeight());
}

void ResultList::LayoutChildren()
{
    ResizeToRows();
    SmartComponent::LayoutChildren();
    // Brings the first selected row, or the top, back into view after a layout. mUpdatingRows
    // suppresses this, so a concrete list can change its rows without the view jumping.
    if (!mUpdatingRows)
        ScrollToRow(mSelectedRows.empty() ? 0 : mSelectedRows.front());
    ResultListColumn::Layout(mColumns, getWidth(), mPaddingX);
}

// Opens the gate for painting and turns the font size into a fraction of the width at this moment:
// size 12 at width 400 becomes 0.03, which ListFont multiplies back. It must run once per list,
// since a second run would divide again.
void ResultList::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mChildrenLoaded = true;
    if (getWidth() > 0)
        mFontSize /= static_cast<float>(getWidth());
}

// Looks for the ZoomableComponent that scrolls this list, first as the direct parent, then further
// up. The candidate counts only if its attached component bears this list's name, so a container
// scrolling something else is not taken.
void ResultList::FindScrollContainer()
{
    auto* zoomable = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (zoomable == nullptr)
    {
        // The viewport's content holder stands between the container and the list.
        for (juce::Component* parent = getParentComponent(); parent != nullptr && zoomable == nullptr;
             parent = parent->getParentComponent())
        {
            zoomable = dynamic_cast<ZoomableComponent*>(parent);
            // The nearest SmartComponent ends the climb, whether or not it is the container, so an
            // outer container further up is not picked by mistake.
            if (dynamic_cast<DeclarativeUI::SmartComponent*>(parent) != nullptr)
                break;
        }
    }
    if (zoomable != nullptr && zoomable->GetAttached() != nullptr && zoomable->GetAttached()->getName() == getName())
        mScrollContainer = zoomable;
}

void ResultList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    FindScrollContainer();
}

void ResultList::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Searches again, because a container that had nothing attached when the parent changed could
    // not match then.
    FindScrollContainer();
}

// Does nothing while the list has no scroll container.
void ResultList::ScrollToRow(std::int32_t row)
{
    if (mScrollContainer == nullptr)
        return;
    mScrollContainer->AutoScroll(0, GetRowY(row), 3 * RowHeight(), std::numeric_limits<int>::max());
}

// Starts one row above the row at the top edge as a margin; the clamp turns a missing row into 0.
// Without a container painting starts at the first row. With height 20 and a view from y 200, row
// 10 is at the edge and the result is 9.
std::int32_t ResultList::FirstVisibleRow() const
{
    if (mScrollContainer == nullptr)
        return 0;
    const juce::Rectangle<int> view = mScrollContainer->GetViewport().getViewArea();
    return std::clamp(GetRowAtY(view.getY()) - 1, 0, RowCount());
}

// The result is exclusive, one past the last row to draw. With 100 rows of height 20 and a view
// ending at y 300, pixel 299 lies in row 14 and the result is 15, so the loops in PaintComponent
// stop after row 14.
std::int32_t ResultList::LastVisibleRow() const
{
    if (mScrollContainer == nullptr)
        return RowCount();
    const juce::Rectangle<int> view = mScrollContainer->GetViewport().getViewArea();
    std::int32_t last = GetRowAtY(view.getBottom() - 1);
    // Past the rows (or with no row height) the visible area reaches the end of the list.
    if (last < 0)
        last = view.getBottom() - 1 < 0 ? -1 : RowCount();
    return std::clamp(last + 1, 0, RowCount());
}

// ---- Selection ----

void ResultList::ClearSelection()
{
    mSelectedRows.clear();
    mHighlightedRow = -1;
    NotifySelectionChanged(mSelectedRows);
    repaint();
}

// Ignores rows outside the model and rows already selected, which keeps the selection free of
// duplicates. Listeners are not told here: callers make all their additions and then call
// NotifySelectionChanged once.
void ResultList::AddToSelection(std::int32_t row)
{
    if (row < 0 || row >= RowCount() || IsSelected(row))
        return;
    // Appending makes this row the anchor for the next range or arrow key.
    mSelectedRows.push_back(row);
    UpdateAccessibilityTitle({}, true);
    repaint();
}

void ResultList::RemoveFromSelection(std::int32_t row)
{
    if (row < 0 || row >= RowCount())
        return;
    mSelectedRows.erase(std::remove(mSelectedRows.begin(), mSelectedRows.end(), row), mSelectedRows.end());
    UpdateAccessibilityTitle({}, true);
    NotifySelectionChanged(mSelectedRows);
    repaint();
}

// Replaces the selection with the range between the last added row and the given one, both
// included. With row 7 as the anchor and row 4 given, rows 4, 5, 6 and 7 end up selected. It does
// nothing without an anchor, and telling the listeners is left to the caller.
void ResultList::ExtendSelectionTo(std::int32_t row)
{
    if (mSelectedRows.empty())
        return;
    // Has to be read before the clear below, which removes it.
    const std::int32_t anchor = mSelectedRows.back();
    mSelectedRows.clear();
    for (std::int32_t r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
        AddToSelection(r);
    repaint();
}

void ResultList::SetSelectedRows(const std::vector<std::int32_t>& rows, bool scroll)
{
    if (scroll)
    {
        // Compares with the old selection, so this must come before the assignment. An empty
        // selection scrolls to the top, a single row scrolls only if it was not already the sole
        // selection, and several rows leave the view where it is.
        if (rows.empty())
            ScrollToRow(0);
        else if (rows.size() == 1 && !(mSelectedRows.size() == 1 && mSelectedRows.front() == rows.front()))
            ScrollToRow(rows.front());
    }
    mSelectedRows = rows;
    if (!rows.empty())
        mHighlightedRow = -1;
    NotifySelectionChanged(mSelectedRows);
    repaint();
}

// Marks a row in the hover colours without selecting it or telling listeners. A negative row
// removes the mark and leaves the scroll position alone.
void ResultList::SetHighlightedRow(std::int32_t row)
{
    mHighlightedRow = row;
    if (row >= 0)
        ScrollToRow(row);
    repaint();
}

void ResultList::SelectFirstRow()
{
    if (RowCount() > 0)
    {
        SetSelectedRows({0}, true);
        // Sent as an ordinary click, so listeners react as if the user had picked the row.
        // Keyboard focus is taken even when the list is empty.
        OnRowClicked(1, 0, 0, juce::ModifierKeys());
    }
    grabKeyboardFocus();
}

// ---- Notifications ----

void ResultList::NotifyDeleteRequested(const std::vector<std::int32_t>& rows)
{
    // Iterates over a copy because a listener may add or remove listeners during the call, which
    // would disturb iteration over the set. The count check then skips one removed in the
    // meantime, whose pointer may no longer be valid. The other notifications below follow the
    // same pattern.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnListDeleteRequested(rows);
}

void ResultList::NotifyRowClicked(std::int32_t row, std::int32_t clickType)
{
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnListRowClicked(row, clickType);
}

void ResultList::NotifySelectionChanged(const std::vector<std::int32_t>& rows)
{
    // A copy: a listener may change the selection it is told about.
    const std::vector<std::int32_t> selection(rows);
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnListSelectionChanged(selection);
}

void ResultList::NotifyHoveredRow(std::int32_t row)
{
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnListHoveredRowChanged(row);
}

// An override returning false affects several places: a plain click neither selects the row nor
// reaches the listeners, and painting dims the row and may add the icon.
bool ResultList::IsRowClickable(std::int32_t) const
{
    return true;
}

// Called for each painted row before the selection and hover colours are applied, so an override's
// colours show only on rows in neither state.
void ResultList::CustomizeRowColours(juce::Colour&, juce::Colour&, std::int32_t) {}

// The base list prepares the drag but starts none; a concrete list that enables mDragEnabled does
// it here.
void ResultList::StartDragging(juce::DragAndDropContainer&, const juce::Image&, juce::Point<int>) {}

// The base version ignores both arguments and joins the cells of the last selected row with
// commas. With no selection the old title stays, and an unchanged title is not set again.
void ResultList::UpdateAccessibilityTitle(const std::string&, bool)
{
    if (mSelectedRows.empty())
        return;
    const std::int32_t row = mSelectedRows.back();
    std::string text = CellText(row, 0);
    for (size_t column = 1; column < mColumns.size(); ++column)
        text += ", " + CellText(row, static_cast<std::int32_t>(column));
    if (juce::String::fromUTF8(text.c_str()) != getTitle())
        SetAccessibilityTexts(text, {}, {}, true);
}

// ---- Clicks ----

void ResultList::OnRowClicked(std::int32_t clickType, std::int32_t row, int, juce::ModifierKeys modifiers)
{
    // An empty first cell marks a row with nothing to click; row models also return empty text for
    // rows out of range.
    if (CellText(row, 0).empty())
        return;
    if (clickType == 0)
    {
        if (IsRowClickable(row))
        {
            NotifyRowClicked(row, 0);
            mListDoubleClicked();
        }
        return;
    }
    if (clickType == 1 || (clickType == 2 && mRightClickEnabled))
    {
        // With multiple selection on, Ctrl and Shift clicks only edit the selection and are not
        // reported as row clicks. Shift with nothing selected has no anchor and counts as a plain
        // click.
        if (mMultiSelection && (HasCtrl(modifiers) || (modifiers.isShiftDown() && !mSelectedRows.empty())))
            return;
        if (IsRowClickable(row))
        {
            // Rewinds the marquee, so a clicked row shows the beginning of its text again.
            mElapsed = 0.0f;
            NotifyRowClicked(row, clickType);
        }
    }
}

void ResultList::mouseUp(const juce::MouseEvent& e)
{
    Guarded("mouseUp", [&] {
        // The release that ends a drag is used up here and does not count as a click.
        if (mDragStarted)
        {
            mDragStarted = false;
            return;
        }
        const std::int32_t n = RowCount();
        const std::int32_t row = std::clamp(GetRowAtY(e.y), 0, n);
        const std::int64_t t = e.eventTime.toMilliseconds();
        // Two releases on one row less than 400 ms apart make a double click: at 1000 and 1300 ms
        // the second is sent as type 0 and the selection is left as it is. The time is renewed
        // here, so a quick third click is another double click.
        if (t - mLastClickTime < kDoubleClickMs && row == mLastClickedRow)
        {
            mLastClickTime = t;
            OnRowClicked(0, row, e.x, e.mods);
            return;
        }
        mLastClickTime = t;
        // The extra row below the last one gives n and is dropped here, before anything is
        // selected.
        if (row < 0 || row >= n)
            return;
        const bool right = e.mods.isRightButtonDown() || e.mods.isPopupMenu();
        // A right click is not remembered, so it cannot form a double click with the click after
        // it.
        mLastClickedRow = right ? -1 : row;
        // A frozen selection stays as it is, but the click is still reported below.
        if (!mSelectionFrozen)
        {
            bool edited = false;
            if (mMultiSelection)
            {
                if (HasCtrl(e.mods))
                {
                    if (IsSelected(row))
                        RemoveFromSelection(row);
                    else
                        AddToSelection(row);
                    // Needed for the adding branch, because AddToSelection tells no listener
                    // itself.
                    NotifySelectionChanged(mSelectedRows);
                    edited = true;
                }
                else if (e.mods.isShiftDown() && !mSelectedRows.empty())
                {
                    ExtendSelectionTo(row);
                    NotifySelectionChanged(mSelectedRows);
                    edited = true;
                }
            }
            if (!edited && IsRowClickable(row))
            {
                if (CellText(row, 0).empty())
                    return;
                // Clearing first lets AddToSelection accept a row that was already selected.
                // Listeners hear an empty selection and then the clicked row, so they must cope
                // with the empty step.
                mSelectedRows.clear();
                mHighlightedRow = -1;
                NotifySelectionChanged(mSelectedRows);
                AddToSelection(row);
                NotifySelectionChanged(mSelectedRows);
                repaint();
            }
        }
        OnRowClicked(right ? 2 : 1, row, e.x, e.mods);
    });
}

// ---- Keys ----

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    // The work runs inside a lambda, whose return cannot leave keyPressed, so these two flags
    // carry the outcome out. A key goes on to the base class only if fallThrough is set.
    bool handled = false;
    bool fallThrough = false;
    Guarded("keyPressed", [&] {
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::deleteKey)
        {
            if (mDeleteEnabled)
            {
                NotifyDeleteRequested(mSelectedRows);
                handled = true;
            }
            return;
        }
        if (code == juce::KeyPress::tabKey)
        {
            // The first Tab gives the list keyboard focus; once it has focus, Tab goes to the base
            // class.
            if (!hasKeyboardFocus(false))
            {
                grabKeyboardFocus();
                handled = true;
            }
            else
                fallThrough = true;
            return;
        }
        const std::int32_t count = RowCount();
        if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && count > 0)
        {
            // With nothing selected, both arrow keys select the first row.
            std::int32_t target = 0;
            if (!mSelectedRows.empty())
            {
                const std::int32_t candidate = mSelectedRows.back() + (code == juce::KeyPress::upKey ? -1 : 1);
                // Wraps around at both ends: with 5 rows, Up from row 0 gives -1 and then 4, Down
                // from row 4 gives 5 and then 0.
                target = candidate < 0 ? candidate + count : (candidate >= count ? candidate - count : candidate);
                if (mScrollContainer != nullptr)
                {
                    const int h = RowHeight();
                    // The difference is 0 for a normal step and the row count for a wrap. At row
                    // height 20 with 5 rows, the last argument is therefore 30 for a normal step
                    // and 100 for a wrap.
                    const double rows = std::max(1.5, static_cast<double>(std::abs(candidate - target)));
                    mScrollContainer->AutoScroll(0, GetRowY(target), 3 * h, static_cast<int>(h * rows));
                }
            }
            const juce::Component::SafePointer<ResultList> self(this);
            ClearSelection();
            AddToSelection(target);
            NotifySelectionChanged(mSelectedRows);
            // A listener may have deleted the list during the notification above. The SafePointer
            // is null then, and no member may be touched; the same check follows the click.
            if (self == nullptr)
                return;
            OnRowClicked(1, target, 0, juce::ModifierKeys());
            if (self != nullptr)
                repaint();
            handled = true;
            return;
        }
        fallThrough = true;
    });
    if (fallThrough)
        return SmartComponent::keyPressed(key);
    return handled;
}

void ResultList::focusGained(FocusChangeType cause)
{
    // Refreshes the title from the current selection before the base class handles the focus
    // change.
    Guarded("focusGained", [&] { UpdateAccessibilityTitle({}, false); });
    SmartComponent::focusGained(cause);
}

std::unique_ptr<juce::AccessibilityHandler> ResultList::createAccessibilityHandler()
{
    return std::make_unique<ResultListAH>(*this);
}

// ---- Hovering and the marquee ----

void ResultList::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    Guarded("mouseMove", [&] {
        const std::int32_t n = RowCount();
        const std::int32_t r = GetRowAtY(e.y);
        // Row n, the extra row just below the last one, is kept as the hovered row but reported to
        // listeners as -1.
        const std::int32_t row = std::clamp(r, 0, n);
        const std::int32_t reported = r == n ? -1 : r;
        // Without this return each mouse movement inside a row would restart the marquee and
        // notify the listeners again.
        if (row == mHoveredRow)
            return;
        stopTimer(kMarqueeTimer);
        // The old row's text goes back to its start before mScrolledRow moves on, as the offsets
        // always belong to that row.
        SetRowTextOffsets(mScrolledRow, 0);
        mScrolledRow = row;
        // Repaints the row being left, then after the assignment the row being entered.
        RepaintRow(mHoveredRow);
        mHoveredRow = row;
        RepaintRow(mHoveredRow);
        StartMarquee();
        NotifyHoveredRow(reported);
    });
}

void ResultList::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    Guarded("mouseExit", [&] {
        if (mHoveredRow == -1)
            return;
        stopTimer(kMarqueeTimer);
        SetRowTextOffsets(mScrolledRow, 0);
        RepaintRow(mHoveredRow);
        mHoveredRow = -1;
        NotifyHoveredRow(-1);
    });
}

// Finds the column whose text exceeds its width the most and lets it set the pace for the whole
// row. mOverflow is zero or negative: a text of 150 pixels in 100 gives -50 and a slide of 50 * 20
// = 1000 ms. If everything fits, no timer starts.
void ResultList::StartMarquee()
{
    mOverflow = 0;
    const juce::Font font = ListFont();
    for (size_t column = 0; column < mColumns.size(); ++column)
    {
        const auto col = static_cast<std::int32_t>(column);
        mOverflow = std::min(mOverflow,
                             GetCellTextWidth(mScrolledRow, col) - TextWidth(font, CellText(mScrolledRow, col)));
    }
    if (mOverflow != 0)
    {
        mElapsed = 0.0f;
        mDuration = static_cast<float>(-mOverflow) * kMsPerPixel;
        startTimer(kMarqueeTimer, static_cast<int>(kTickMs));
    }
}

// Moves the row's overflowing cells by a shared offset, zero or negative, and stops each at its
// own end. With overflows of -50 and -20, an offset of -30 gives -30 and -20. Cells that fit keep
// 0.
void ResultList::SetRowTextOffsets(std::int32_t row, std::int32_t offset)
{
    if (!mMarqueeEnabled || row < 0 || row >= RowCount())
        return;
    mTextOffsets.assign(mColumns.size(), 0);
    const juce::Font font = ListFont();
    for (size_t column = 0; column < mColumns.size(); ++column)
    {
        const auto col = static_cast<std::int32_t>(column);
        const std::int32_t d = GetCellTextWidth(row, col) - TextWidth(font, CellText(row, col));
        if (d < 1)
            mTextOffsets[column] = std::max(d, offset);
    }
    RepaintRow(mHoveredRow);
}

void ResultList::timerCallback(int timerId)
{
    if (timerId != kMarqueeTimer)
        return;
    Guarded("timerCallback", [&] {
        // One cycle is a pause of 500 ms, the slide, another pause, and a jump back to the start.
        // With mOverflow -50 and mDuration 1000, an elapsed time of 1000 gives t 0.5 and offset
        // -25, and the cycle restarts after 2000 ms. The clamp holds the text still during both
        // pauses.
        const float t = mDuration > 0.0f ? std::clamp((mElapsed - kPauseMs) / mDuration, 0.0f, 1.0f) : 0.0f;
        SetRowTextOffsets(mScrolledRow, static_cast<std::int32_t>(static_cast<float>(mOverflow) * t));
        // Time advances by the nominal tick, not by a clock, so late timer calls slow the slide
        // instead of making it jump.
        mElapsed += kTickMs;
        if (mElapsed > 2.0f * kPauseMs + mDuration)
            mElapsed = 0.0f;
    });
}

// ---- Dragging rows out ----

juce::Image ResultList::BuildDragImage(juce::Point<int> mouse, juce::Point<int>& imageOffset) const
{
    const int w = getWidth();
    const int h = RowHeight();
    const int count = RowCount();
    const int margin = static_cast<int>(w * 0.025);
    const int half = w / 2;
    const int c = half - margin;
    // Limits the image to 25 rows however many are dragged; the larger selection still remains in
    // mDraggedRows.
    const int n = std::min(static_cast<int>(mDraggedRows.size()), kMaxDragImageRows);
    juce::Image image(juce::Image::ARGB, std::max(1, w - margin), std::max(1, n * h), true);
    {
        juce::Graphics g(image);
        g.fillAll(mBgActiveColour);
        g.setFont(ListFont());
        g.setColour(mTextActiveColour);
        for (int k = 0; k < n; ++k)
        {
            const std::int32_t r = mDraggedRows[static_cast<size_t>(k)];
            // A row that no longer exists leaves its slot blank, so the rows after it keep their
            // positions.
            if (r < 0 || r >= count)
                continue;
            g.drawText(juce::String::fromUTF8(CellText(r, 0).c_str()), margin, k * h, c, h,
                       juce::Justification::centredLeft, false);
            g.drawText(juce::String::fromUTF8(CellText(r, 1).c_str()), half, k * h, c, h,
                       juce::Justification::centredLeft, false);
        }
    }
    const std::int32_t under = std::clamp(GetRowAtY(mouse.y), 0, count);
    const auto found = std::find(mDraggedRows.begin(), mDraggedRows.end(), under);
    const int dragged = static_cast<int>(mDraggedRows.size());
    // Horizontally the image lines up with the list. Vertically the mouse meets the middle of the
    // row it grabbed: with height 20 and the third dragged row, 10 - 3 * 20 = -50, the centre of
    // the slot from 40 to 60. If that row is not among the dragged ones, the last one is used.
    imageOffset.x = -mouse.x;
    imageOffset.y = found != mDraggedRows.end() ? h / 2 - (static_cast<int>(found - mDraggedRows.begin()) + 1) * h
                                                : h / 2 - dragged * h;
    return image;
}

void ResultList::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    Guarded("mouseDrag", [&] {
        // mDragStarted keeps further movement from starting a second drag; the next mouseUp clears
        // it.
        if (!mDragEnabled || mDragStarted)
            return;
        // Movement under 7 pixels still counts as a click with an unsteady hand.
        if (juce::roundToInt(e.getDistanceFromDragStart()) < 7)
            return;
        juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (container == nullptr)
            return;
        const std::int32_t row = GetRowAtY(e.y);
        if (row < 0 || row >= RowCount())
            return;
        mDragStarted = true;
        // The selection is changed by the rules of a click only to find out which rows to drag,
        // and is put back from this copy once the image exists. Listeners see both the temporary
        // and the restored selection.
        const std::vector<std::int32_t> saved = mSelectedRows;
        const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        if (HasCtrl(mods))
        {
            if (IsSelected(row))
                RemoveFromSelection(row);
            else
                AddToSelection(row);
        }
        else if (mods.isShiftDown() && !mSelectedRows.empty())
            ExtendSelectionTo(row);
        else if (!IsSelected(row))
        {
            mSelectedRows.clear();
            mHighlightedRow = -1;
            NotifySelectionChanged(mSelectedRows);
            AddToSelection(row);
        }
        NotifySelectionChanged(mSelectedRows);
        if (mSelectedRows.empty() || RowCount() == 0)
            return;
        mDraggedRows = mSelectedRows;
        // The selection is in the order rows were added; sorting makes the image follow the order
        // on screen.
        std::sort(mDraggedRows.begin(), mDraggedRows.end());
        juce::Point<int> offset;
        const juce::Image image = BuildDragImage(e.getPosition(), offset);
        // Restored before StartDragging, so an override has to take the rows from mDraggedRows,
        // not from the selection.
        mSelectedRows = saved;
        NotifySelectionChanged(mSelectedRows);
        UpdateAccessibilityTitle({}, false);
        StartDragging(*container, image, offset);
    });
}

// ---- Painting ----

void ResultList::PaintComponent(juce::Graphics& g)
{
    if (!mChildrenLoaded)
        return;
    const int w = getWidth();
    const int h = RowHeight();
    const int padX = static_cast<int>(static_cast<float>(w) * mPaddingX);
    const juce::Rectangle<int> clip = g.getClipBounds();
    g.setColour(Background().GetColour());
    g.fillRect(clip);
    if (h < 1)
        return;
    const std::int32_t first = FirstVisibleRow();
    const std::int32_t last = LastVisibleRow();
    const auto band = [&](std::int32_t r) { return juce::Rectangle<int>(padX, r * h, w, h); };

    for (std::int32_t r = first; r < last; ++r)
    {
        if (!band(r).intersects(clip))
            continue;
        // Selection wins over hover and highlight, here and in the text colours below; rows in
        // none of these states keep the plain background.
        if (IsSelected(r))
            g.setColour(mBgActiveColour);
        else if (r == mHoveredRow || r == mHighlightedRow)
            g.setColour(mBgHoverColour);
        else
            continue;
        g.fillRect(band(r));
    }

    const juce::Colour textColour = GetTextColour();
    g.setColour(MultipliedAlpha(textColour, 0.1f));
    for (std::int32_t r = first; r < last; ++r)
        if (band(r).intersects(clip))
            g.fillRect(padX, (r + 1) * h - 1, w, 1);

    const juce::Font font = ListFont();
    for (std::int32_t r = first; r < last; ++r)
    {
        if (!band(r).intersects(clip))
            continue;
        // Set anew for each row, since the font for the first row would otherwise carry over to
        // the next.
        g.setFont(font);
        juce::Colour primary = textColour;
        juce::Colour secondary = mTextGreyColour;
        CustomizeRowColours(primary, secondary, r);
        if (IsSelected(r))
            primary = secondary = mTextActiveColour;
        else if (r == mHoveredRow || r == mHighlightedRow)
            primary = secondary = mTextHoverColour;
        const bool clickable = IsRowClickable(r);
        if (!clickable)
        {
            primary = MultipliedAlpha(primary, 0.5f);
            // Derived from the already dimmed primary colour, so it ends at a quarter of the
            // original alpha: 200 becomes 100 for the first column and 50 for the others.
            secondary = MultipliedAlpha(primary, 0.5f);
            if (!mNonClickableIcon.empty() && !mColumns.empty())
            {
                g.setFont(ListFontNamed("fontawesome-webfont.ttf", font.getHeightInPoints() * 1.3f));
                g.setColour(primary);
                g.drawText(juce::String::fromUTF8(mNonClickableIcon.c_str()), mColumns[0].mTextX, r * h,
                           GetColumnTextWidth(0) - h / 2, h, juce::Justification::centredRight, false);
                g.setFont(font);
            }
        }
        if (r == 0 && !mFirstRowFontName.empty())
            g.setFont(ListFontNamed(mFirstRowFontName, font.getHeightInPoints()));
        for (size_t column = 0; column < mColumns.size(); ++column)
        {
            const ResultListColumn& c = mColumns[column];
            // A row that cannot be clicked gives up one row height of its first column for the
            // icon.
            const int width = column == 0 ? GetCellTextWidth(r, 0) - (clickable ? 0 : h)
                                          : GetCellTextWidth(r, static_cast<std::int32_t>(column));
            const bool ellipsis = column == 0 ? true : !mMarqueeEnabled;
            // Offsets belong to mScrolledRow alone; the size check covers the time before
            // SetRowTextOffsets has first filled the vector.
            const int offset = r == mScrolledRow && column < mTextOffsets.size() ? mTextOffsets[column] : 0;
            // A sliding text is drawn whole; a still one as the list fits it to its width.
            const juce::String text = offset != 0 ? juce::String::fromUTF8(
                                                        CellText(r, static_cast<std::int32_t>(column)).c_str())
                                                  : CellTextToDraw(r, static_cast<std::int32_t>(column),
                                                                   g.getCurrentFont(), width);
            g.setColour(column == 0 ? primary : secondary);
            if (offset != 0)
            {
                // The saved state confines the narrowed clip to this cell; without it the
                // following cells would be cut off.
                juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(c.mTextX, r * h, std::max(0, width), h);
                // The box moves left by the offset and widens by the same amount, so its right
                // edge stays put: width 100 and offset -30 give a box of 130 starting 30 pixels to
                // the left, with the clip hiding the part outside the column.
                g.drawText(text, c.mTextX + offset, r * h, std::max(0, width - offset), h,
                           juce::Justification(c.mJustification), column == 0 ? !mMarqueeEnabled : ellipsis);
            }
            else
                g.drawText(text, c.mTextX, r * h, std::max(0, width), h, juce::Justification(c.mJustification),
                           ellipsis);
        }
    }
}
} // namespace JuceVelmoraLib
