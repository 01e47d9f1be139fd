/*
 * Turns clicks on column captions and buttons into sort and option notifications, and paints the
 * title band, captions and separators. The child components are looked up by name when loading
 * ends, and a click is matched to its column by comparing pointers. The clicks, the options menu
 * and the painting all work on mColumns and on mSelectedColumn, which SelectColumn alone changes.
 * UpdateAfterChildrenLoading has to run before anything is painted, because it converts the font
 * sizes and sets mLoaded.
 */
#include "jucevelmoralib/src/widgets/lists/ResultListHeader.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <string>

namespace JuceVelmoraLib
{
ResultListHeader::ResultListHeader(const std::string& name, const ResultListStyle& style)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mTitleColour(style.mTitleColour),
      mTextActiveColour(style.mTextActiveColour), mPaddingX(style.mPaddingX), mDisplayTitle(style.mDisplayTitle),
      mHeaderColour(style.mHeaderColour), mBarColour(style.mBarColour), mTextGreyColour(style.mTextGreyColour),
      mTitleFontName(style.mTitleFontName), mFontName(style.mFontName), mTitleFontSize(style.mTitleFontSize),
      mFontSize(style.mFontSize)
{
    // Both slots take the colour as a hex string and repaint at once. They capture this, so they
    // may be called only while the header exists.
    RegisterSlot<void(const std::string&)>("SetTitleColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mTitleColour = AColour::FromHexString(text);
                                               repaint();
                                           }));
    RegisterSlot<void(const std::string&)>("SetTextActiveColor",
                                           std::function<void(const std::string&)>([this](const std::string& text) {
                                               mTextActiveColour = AColour::FromHexString(text);
                                               repaint();
                                           }));
}

// The children hold this header as a listener, so it takes itself off those found at loading. A
// column whose child was not found has a null pointer here and is skipped.
ResultListHeader::~ResultListHeader()
{
    for (ResultListColumn& column : mColumns)
    {
        if (column.mSortButton != nullptr)
            column.mSortButton->RemoveListener(this);
        if (column.mSelectButton != nullptr)
            column.mSelectButton->RemoveListener(this);
        if (column.mHeaderComponent != nullptr)
            column.mHeaderComponent->RemoveListener(this);
    }
}

juce::Colour ResultListHeader::ColumnColour(std::uint64_t column) const
{
    return column == mSelectedColumn ? GetTextColour() : mTextGreyColour;
}

void ResultListHeader::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Font sizes arrive in pixels and are kept as fractions of the width, so that PaintComponent
    // can scale them with the header. A size of 14 at width 700 becomes 0.02 and is drawn as 28 at
    // width 1400. A second run would divide again. Zero width is left out because it cannot be a
    // divisor.
    if (getWidth() > 0)
    {
        mTitleFontSize /= static_cast<float>(getWidth());
        mFontSize /= static_cast<float>(getWidth());
    }
    const std::string name = GetNameUtf8();
    // Child names count columns from 1: in a header named "Files", column 0 looks for "Files Sort
    // Button 1", "Files Sel Button 1" and "Files Header Component 1". A button name that belongs
    // to another type of component gives null through dynamic_cast, the same as a missing child.
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        ResultListColumn& column = mColumns[i];
        const std::string n = std::to_string(i + 1);
        column.mSortButton = dynamic_cast<Button*>(FindChild(name + " Sort Button " + n, true));
        column.mSelectButton = dynamic_cast<Button*>(FindChild(name + " Sel Button " + n, true));
        column.mHeaderComponent = FindChild(name + " Header Component " + n, true);
        for (SmartComponent* child : {static_cast<SmartComponent*>(column.mSortButton),
                                      static_cast<SmartComponent*>(column.mSelectButton), column.mHeaderComponent})
            if (child != nullptr)
                child->AddListener(this);
    }
    // Gives the children their first colours without telling the listeners. With no columns it
    // does nothing, and mSelectedColumn stays 0.
    SelectColumn(0);
    mLoaded = true;
}

// Moves the selection and restyles the children, but neither notifies listeners nor repaints the
// header itself; callers do that where needed. An index past the last column leaves the old
// selection in place.
void ResultListHeader::SelectColumn(std::uint64_t index)
{
    if (index >= mColumns.size())
        return;
    mSelectedColumn = index;
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        ResultListColumn& column = mColumns[i];
        const juce::Colour colour = ColumnColour(i);
        if (Button* sort = column.mSortButton)
        {
            // The active and inactive colours are made equal, so the text shows whether the column
            // is selected and not whether the button is toggled.
            sort->mActiveTextColour = colour;
            sort->mInactiveTextColour = colour;
            sort->mTextColoursSet = true;
            sort->ApplyTextColourForState(sort->GetToggleState());
            // Beside a caption component the sort button shows just on the selected column, as its
            // caret. Without one its visibility is left alone, since the button may be the
            // column's only way to be clicked.
            if (column.mHeaderComponent != nullptr)
                sort->setVisible(i == index);
            sort->repaint();
        }
        if (SmartComponent* caption = column.mHeaderComponent)
        {
            caption->SetTextColour(colour);
            caption->repaint();
        }
    }
}

// Flips the stored direction and the caret together so that they agree. Listeners are not told
// here; the click handler sends OnSortChanged afterwards.
void ResultListHeader::ToggleDirection(ResultListColumn& column)
{
    column.mAscending = !column.mAscending;
    if (column.mSortButton != nullptr)
        column.mSortButton->SetIconText(column.mAscending ? kCaretUp : kCaretDown);
}

void ResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    try
    {
        const juce::Component::SafePointer<SmartComponent> self(this);
        for (size_t i = 0; i < mColumns.size() && self != nullptr; ++i)
        {
            ResultListColumn& column = mColumns[i];
            const auto index = static_cast<std::int32_t>(i);
            if (component == column.mSortButton)
            {
                // A click on the selected column flips its direction, while a click on another
                // column keeps that column's stored direction. If column 1 is selected and
                // ascending, clicking it sends ascending as false; clicking column 2 then sends
                // whatever direction column 2 had. The selection moves after the notification, so
                // a listener reading GetSelectedColumn still sees the old column.
                if (i == mSelectedColumn)
                    ToggleDirection(column);
                const auto option = static_cast<std::int32_t>(column.mOptionIndex);
                const bool ascending = column.mAscending;
                Notify([&](IListener& l) { l.OnSortChanged(index, option, ascending); });
                if (self != nullptr)
                    SelectColumn(i);
            }
            else if (component == column.mSelectButton)
            {
                // With fewer than two options there is nothing to choose, so the click is ignored.
                if (column.mOptions.size() >= 2)
                    ShowOptionsMenu(i);
            }
            else if (component == column.mHeaderComponent)
            {
                // The caption flips like the sort button, but a new column is selected before the
                // listeners hear of it. They then get OnColumnOptionChosen with option 0, followed
                // by OnSortChanged with the stored option and direction.
                if (i == mSelectedColumn)
                    ToggleDirection(column);
                else
                {
                    SelectColumn(i);
                    Notify([&](IListener& l) { l.OnColumnOptionChosen(index, 0, true); });
                }
                // A listener may have deleted the header, so this is checked before the column is
                // read again.
                if (self == nullptr)
                    return;
                const auto option = static_cast<std::int32_t>(column.mOptionIndex);
                const bool ascending = column.mAscending;
                Notify([&](IListener& l) { l.OnSortChanged(index, option, ascending); });
                if (self != nullptr)
                    repaint();
            }
        }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Result list header ", GetNameUtf8(), ": ", e.what());
    }
}

// Without a modal runner no menu can be shown and the click has no effect. The callback keeps the
// column's index and not a reference, and ApplyOptionChoice checks that index again when the
// choice arrives.
void ResultListHeader::ShowOptionsMenu(std::uint64_t index)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    const ResultListColumn& column = mColumns[index];
    juce::PopupMenu menu;
    // Item ids start at 1 because JUCE returns 0 for a menu closed without a choice. The third
    // option, k = 2, gets id 3, and the current option is ticked.
    for (size_t k = 0; k < column.mOptions.size(); ++k)
        menu.addItem(static_cast<int>(k) + 1, juce::String::fromUTF8(column.mOptions[k].c_str()), true,
                     k == column.mOptionIndex);
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(column.mSelectButton),
                     DeclarativeUI::WhileAlive(this, [index](ResultListHeader& header, int item) {
                         try
                         {
                             header.ApplyOptionChoice(index, item);
                         }
                         catch (const std::exception& e)
                         {
                             CLOG("gui", LogLevel::Error, "Result list header ", header.GetNameUtf8(), ": ", e.what());
                         }
                     }));
}

// Takes the menu's 1-based id: item 3 becomes choice 2, and mOptions[2] becomes the column's
// title. Item 0, an id past the options or a column index out of range changes nothing.
void ResultListHeader::ApplyOptionChoice(std::uint64_t index, int item)
{
    if (index >= mColumns.size() || item < 1 || static_cast<size_t>(item) > mColumns[index].mOptions.size())
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    ResultListColumn& column = mColumns[index];
    const int choice = item - 1;
    column.mOptionIndex = static_cast<std::uint64_t>(choice);
    column.mTitle = column.mOptions[static_cast<size_t>(choice)];
    const auto columnIndex = static_cast<std::int32_t>(index);
    Notify([&](IListener& l) { l.OnColumnOptionChosen(columnIndex, choice, true); });
    if (self == nullptr)
        return;
    // An option picked in another column also selects that column and sorts by it. In the selected
    // column the listeners get OnColumnOptionChosen alone.
    if (index != mSelectedColumn)
    {
        SelectColumn(index);
        const bool ascending = mColumns[index].mAscending;
        Notify([&](IListener& l) { l.OnSortChanged(columnIndex, choice, ascending); });
        if (self == nullptr)
            return;
    }
    repaint();
}

// Lights a caption in the selected column's colour while the pointer is over it. The null test
// matters because a column without a caption component would otherwise match a null component.
void ResultListHeader::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    for (ResultListColumn& column : mColumns)
        if (component != nullptr && component == column.mHeaderComponent)
        {
            component->SetTextColour(GetTextColour());
            component->repaint();
        }
}

// The colour is worked out on leaving, not remembered from entering, so a column selected by a
// click during the hover keeps its selected colour.
void ResultListHeader::onMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    for (size_t i = 0; i < mColumns.size(); ++i)
        if (component != nullptr && component == mColumns[i].mHeaderComponent)
        {
            component->SetTextColour(ColumnColour(i));
            component->repaint();
        }
}

void ResultListHeader::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    for (ResultListColumn& column : mColumns)
    {
        if (column.mSortButton != nullptr)
            column.mSortButton->LayoutChildren();
        if (column.mSelectButton != nullptr)
            column.mSelectButton->LayoutChildren();
    }
    // Columns are placed last, from the current width and the padding fraction, after the base
    // class and the buttons have done their own layout.
    ResultListColumn::Layout(mColumns, getWidth(), mPaddingX);
}

void ResultListHeader::PaintComponent(juce::Graphics& g)
{
    if (!mLoaded)
        return;
    const int w = getWidth();
    const int h = getHeight();
    // With a width of 800 and padding of 0.02, padX is 16 and inner is 768. With a title and a
    // height of 80, q is 20 and top is 40: the title lies between 20 and 40 and the captions fill
    // the lower half. Without a title q and top are 0 and the captions get the full height.
    const int padX = static_cast<int>(static_cast<float>(w) * mPaddingX);
    const int inner = w - 2 * padX;
    const int q = mTitle.empty() ? 0 : h / 4;
    const int top = 2 * q;
    const juce::Colour background = Background().GetColour();
    g.setColour(background);
    g.fillRect(g.getClipBounds());
    const auto font = [&](const std::string& name, float fraction) {
        return ListFontNamed(name, static_cast<float>(w) * fraction);
    };
    if (mDisplayTitle && !mTitle.empty())
    {
        g.setFont(font(mTitleFontName, mTitleFontSize));
        g.setColour(mTitleColour);
        g.drawText(juce::String::fromUTF8(mTitle.c_str()), padX, q, inner, top - q, juce::Justification::centredLeft,
                   false);
    }
    // Shares the title's strip, starting a quarter of the way along: for inner 768, x0 is 192 and
    // the text is 576 wide. With no title the strip has no height, so the subtitle has no room.
    if (mDisplayTitle && !mSubtitle.empty())
    {
        const int x0 = static_cast<int>(inner * 0.25);
        g.setFont(font(mFontName, mTitleFontSize));
        g.setColour(mTextActiveColour);
        g.drawText(juce::String::fromUTF8(mSubtitle.c_str()), x0, q, inner - x0, top - q,
                   juce::Justification::centredLeft, false);
    }
    g.setFont(font(mFontName, mFontSize));
    for (size_t i = 0; i < mColumns.size(); ++i)
    {
        const ResultListColumn& column = mColumns[i];
        // Columns without a caption component are drawn here. The others receive their title as
        // text, and just when it differs, so SetText is not called on every paint.
        if (column.mHeaderComponent == nullptr)
        {
            g.setColour(i == mSelectedColumn ? GetTextColour() : mHeaderColour);
            g.drawText(juce::String::fromUTF8(column.mTitle.c_str()), column.mTextX, top, column.mTextWidth, h - top,
                       juce::Justification(column.mJustification), false);
        }
        else if (column.mHeaderComponent->GetText() != column.mTitle)
            column.mHeaderComponent->SetText(column.mTitle);
    }
    // One-pixel gaps in the background colour at the left edge of the second and later columns.
    // They are drawn after the captions and so cut through text that runs over an edge.
    g.setColour(background);
    for (size_t i = 1; i < mColumns.size(); ++i)
        if (top < h)
            g.fillRect(mColumns[i].mX, top, 1, h - top);
    g.setColour(mBarColour);
    // The bar sits four scaled pixels above the bottom, at 74 for a height of 80 and a scale of
    // 1.5, and runs from the left padding to the right edge.
    if (padX < w)
        g.fillRect(padX, static_cast<int>(static_cast<float>(h) - 4.0f * GetScaleFactor()), w - padX, 1);
}
} // namespace JuceVelmoraLib
