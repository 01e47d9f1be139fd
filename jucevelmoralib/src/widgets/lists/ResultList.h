#pragma once

// The scrolling list of text rows behind the browser, MIDI assignment and undo history lists: rows of equal
// height cut into columns, read from a row model; hovering, single and multiple selection, clicks and double
// clicks, keyboard moves, delete requests, rows dragged out as an image, and a marquee that slides texts too
// long for their column while their row is hovered. Everything that happens goes to the listeners, to the
// signals "ListChanged" and "ListDoubleClicked" and to virtual operations that concrete lists override.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class Button;
class ZoomableComponent;

// The look of a list and of its header, read from one description node.
struct ResultListStyle
{
    juce::Colour mTitleColour;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    std::string mTitleFontName;
    std::string mFontName;
    float mTitleFontSize = 0.0f;
    float mFontSize = 0.0f;
    float mScrollbarWidth = 0.0f;
    float mRowHeight = 0.0f;
    float mPaddingX = 0.0f;
    juce::Colour mBgHoverColour;
    juce::Colour mBgActiveColour;
    juce::Colour mTextHoverColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextGreyColour;
    std::string mNonClickableIcon;
    bool mDisplayTitle = true;

    // Throws CException for a missing required attribute, an unknown predefined style or a bad boolean.
    static void InitFromXML(ResultListStyle& style, const rapidxml::xml_node<char>* node, const std::string& name,
                            DeclarativeUI::SShared& context);
};

// The font manager's font of the name at the point height; the toolkit's default font for an empty name or one
// that cannot be read (logged in "gui").
juce::Font ListFontNamed(const std::string& name, float pointHeight);

// The rows of a list, as the list reads them.
class ISRows
{
public:
    virtual ~ISRows() = default;
    virtual std::int32_t GetRowCount() const = 0;
    // Empty for a row outside 0 .. count - 1.
    virtual std::string GetText(std::int32_t row, std::int32_t column) const = 0;
    // Called by the owner of the rows after it changed them.
    virtual void OnRowsChanged() = 0;
};

// Rows held as records; Row::Text(column) gives a cell.
template <class Row>
class SRows : public ISRows
{
public:
    std::int32_t GetRowCount() const override { return static_cast<std::int32_t>(mRows.size()); }
    std::string GetText(std::int32_t row, std::int32_t column) const override
    {
        if (row < 0 || row >= GetRowCount())
            return {};
        return mRows[static_cast<size_t>(row)].Text(column);
    }

protected:
    std::vector<Row> mRows;
};

// One column, shared by the list and its header (the first seven fields are the header's).
struct ResultListColumn
{
    Button* mSortButton = nullptr;
    Button* mSelectButton = nullptr;
    DeclarativeUI::SmartComponent* mHeaderComponent = nullptr;
    bool mAscending = true;
    std::uint64_t mOptionIndex = 0;
    std::string mTitle;
    std::vector<std::string> mOptions;
    float mWidthFraction = 0.5f;
    float mInsetFraction = 0.0f;
    std::int32_t mJustification = 33;
    std::int32_t mWidth = 0;
    std::int32_t mX = 0;
    std::int32_t mTextX = 0;
    std::int32_t mTextWidth = 0;

    // The pixel geometry of every column for a component width.
    static void Layout(std::vector<ResultListColumn>& columns, int width, float paddingX);
    // The titles to choose from; the first one is shown. An empty list keeps the shown title.
    void SetTitles(const std::vector<std::string>& titles)
    {
        mOptions = titles;
        if (titles.empty())
            return;
        mOptionIndex = 0;
        mTitle = titles.front();
    }
    // Back to the first title to choose from; a column without titles keeps its own.
    void ShowFirstTitle()
    {
        mOptionIndex = 0;
        if (!mOptions.empty())
            mTitle = mOptions.front();
    }
};

class ResultList : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    static constexpr int kMarqueeTimer = 1;
    static constexpr int kDoubleClickMs = 400;
    static constexpr int kMaxDragImageRows = 25;

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnListRowClicked(std::int32_t row, std::int32_t clickType) = 0;
        virtual void OnListDeleteRequested(const std::vector<std::int32_t>& rows) = 0;
        virtual void OnListSelectionChanged(const std::vector<std::int32_t>& rows) = 0;
        virtual void OnListHoveredRowChanged(std::int32_t row) = 0;
    };

    class ResultListAH : public SmartComponentAH
    {
    public:
        explicit ResultListAH(ResultList& list);
    };

    ResultList(const std::string& name, const ResultListStyle& style, ISRows* rows,
               const std::string& firstRowFontName);
    ~ResultList() override;

    // ---- Overridable reactions ----
    // clickType 0 double click, 1 click, 2 right-button click.
    virtual void OnRowClicked(std::int32_t clickType, std::int32_t row, int x, juce::ModifierKeys modifiers);
    virtual bool IsRowClickable(std::int32_t row) const;
    virtual void NotifyDeleteRequested(const std::vector<std::int32_t>& rows);
    virtual void NotifyRowClicked(std::int32_t row, std::int32_t clickType);
    virtual void NotifySelectionChanged(const std::vector<std::int32_t>& rows);
    virtual void NotifyHoveredRow(std::int32_t row);
    virtual void SetSelectedRows(const std::vector<std::int32_t>& rows, bool scroll);
    virtual void SetHighlightedRow(std::int32_t row);
    virtual void UpdateAccessibilityTitle(const std::string& text, bool flag);
    virtual std::int32_t GetColumnTextWidth(std::int32_t column) const;
    // The width of one row's text in a column: the column's, unless something of the row takes part of it.
    virtual std::int32_t GetCellTextWidth(std::int32_t /*row*/, std::int32_t column) const
    {
        return GetColumnTextWidth(column);
    }
    virtual void CustomizeRowColours(juce::Colour& textColour, juce::Colour& secondaryColour, std::int32_t row);
    virtual void ResizeToRows();
    virtual void StartDragging(juce::DragAndDropContainer& container, const juce::Image& image,
                               juce::Point<int> imageOffset);

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    void AddToSelection(std::int32_t row);
    void RemoveFromSelection(std::int32_t row);
    void ExtendSelectionTo(std::int32_t row);
    // y / row height; -1 outside the rows (extra rows included) or when rows have no height.
    std::int32_t GetRowAtY(int y) const;
    std::int32_t GetRowY(std::int32_t row) const;
    void ScrollToRow(std::int32_t row);
    void SelectFirstRow();
    std::int32_t FirstVisibleRow() const;
    std::int32_t LastVisibleRow() const;
    // The row height in pixels at the current width.
    int RowHeight() const;
    juce::Font ListFont() const;
    // The image rows dragged out show, and where its top-left corner sits relative to the mouse.
    juce::Image BuildDragImage(juce::Point<int> mouse, juce::Point<int>& imageOffset) const;

    // ---- Toolkit and component overrides ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void parentHierarchyChanged() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void timerCallback(int timerId) override;

    const std::vector<std::int32_t>& GetSelectedRows() const { return mSelectedRows; }
    std::int32_t GetHoveredRow() const { return mHoveredRow; }
    std::int32_t GetHighlightedRow() const { return mHighlightedRow; }
    ZoomableComponent* GetScrollContainer() const { return mScrollContainer; }
    const std::vector<std::int32_t>& GetTextOffsets() const { return mTextOffsets; }
    const std::vector<std::int32_t>& GetDraggedRows() const { return mDraggedRows; }
    std::int32_t GetMarqueeOverflow() const { return mOverflow; }

    // Set by concrete lists.
    std::vector<ResultListColumn> mColumns;
    bool mMultiSelection = true;
    bool mSelectionFrozen = false;
    bool mDeleteEnabled = true;
    std::int32_t mExtraRows = 1;
    bool mUpdatingRows = false;
    bool mMarqueeEnabled = false;
    bool mRightClickEnabled = false;
    bool mDragEnabled = false;
    juce::Colour mTextHoverColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextGreyColour;
    juce::Colour mBgHoverColour;
    juce::Colour mBgActiveColour;
    juce::Colour mBarColour;

protected:
    // Empties the selection and tells the listeners.
    void ClearSelection();
    // Rows are being dragged out (from the drag's start to the next mouse release).
    bool IsDragInProgress() const { return mDragStarted; }
    std::int32_t RowCount() const { return mRowModel != nullptr ? mRowModel->GetRowCount() : 0; }
    std::string CellText(std::int32_t row, std::int32_t column) const;
    // The text a cell draws in its width; the drawing ends one still too long with an ellipsis.
    virtual juce::String CellTextToDraw(std::int32_t row, std::int32_t column, const juce::Font& font, int width) const;
    void RepaintRow(std::int32_t row);
    // Signals of the list, for concrete lists.
    void EmitListChanged() { mListChanged(); }

    std::set<IListener*> mListeners;
    ISRows* mRowModel = nullptr;
    bool mChildrenLoaded = false;
    std::int64_t mLastClickTime = 0;
    std::int32_t mLastClickedRow = -1;
    std::string mFontName;
    std::string mFirstRowFontName;
    float mFontSize = 0.0f;
    float mRowHeight = 0.0f;
    float mPaddingX = 0.0f;
    std::vector<std::int32_t> mSelectedRows;
    std::int32_t mHoveredRow = -1;
    std::int32_t mHighlightedRow = -1;
    ZoomableComponent* mScrollContainer = nullptr;
    std::string mNonClickableIcon;

private:
    void FindScrollContainer();
    void StartMarquee();
    void SetRowTextOffsets(std::int32_t row, std::int32_t offset);
    int TextWidth(const juce::Font& font, const std::string& text) const;
    bool IsSelected(std::int32_t row) const;

    static constexpr float kPauseMs = 500.0f;
    static constexpr float kTickMs = 30.0f;
    static constexpr float kMsPerPixel = 20.0f;
    float mDuration = 0.0f;
    std::int32_t mOverflow = 0;
    std::int32_t mScrolledRow = -1;
    float mElapsed = 0.0f;
    std::vector<std::int32_t> mTextOffsets;
    std::vector<std::int32_t> mDraggedRows;
    bool mDragStarted = false;
    DeclarativeUI::Signal<void()> mListChanged;
    DeclarativeUI::Signal<void()> mListDoubleClicked;
};
} // namespace JuceVelmoraLib
