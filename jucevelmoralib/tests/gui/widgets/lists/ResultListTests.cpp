// The result list: row geometry and the empty list, selection by clicks with Ctrl and Shift, double clicks
// from the events' own times, keys, rows that cannot be clicked, the marquee on its timer, the drag-out image
// and the painted row backgrounds.
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using JuceVelmoraLib::ResultList;
using JuceVelmoraLib::ResultListColumn;
using JuceVelmoraLib::ResultListStyle;
using Rows = std::vector<std::int32_t>;

namespace
{
struct Row
{
    std::string mFirst;
    std::string mSecond;
    std::string Text(std::int32_t column) const { return column == 0 ? mFirst : mSecond; }
};

// Keeps one list per callback. In clicks the second number tells the kind: 1 for a single click or
// a key move, 0 for a double click.
struct Recorder : ResultList::IListener
{
    void OnListRowClicked(std::int32_t row, std::int32_t type) override { clicks.push_back({row, type}); }
    void OnListDeleteRequested(const Rows& rows) override { deletes.push_back(rows); }
    void OnListSelectionChanged(const Rows& rows) override { selections.push_back(rows); }
    void OnListHoveredRowChanged(std::int32_t row) override { hovered.push_back(row); }
    std::vector<std::pair<std::int32_t, std::int32_t>> clicks;
    std::vector<Rows> deletes;
    std::vector<Rows> selections;
    std::vector<std::int32_t> hovered;
};

// Row height 20 and font size 12 apply at the description width of 200 pixels and scale with the
// actual width. The hover and active backgrounds are pure green and pure blue, so the paint test
// can tell the bands apart by one pixel.
ResultListStyle Style()
{
    ResultListStyle style;
    style.mFontName = "";
    style.mFontSize = 12.0f;
    style.mRowHeight = 20.0f;
    style.mBgHoverColour = juce::Colour(0xFF00FF00u);
    style.mBgActiveColour = juce::Colour(0xFF0000FFu);
    style.mTextHoverColour = juce::Colour(0xFFFFFFFFu);
    style.mTextActiveColour = juce::Colour(0xFFFFFF00u);
    style.mTextGreyColour = juce::Colour(0xFF808080u);
    return style;
}

// The list and its row model in one object, so a test can change the rows directly and watch the
// list react.
class TestList : public ResultList, public JuceVelmoraLib::SRows<Row>
{
public:
    explicit TestList(int count) : ResultList("list", Style(), nullptr, "")
    {
        mRowModel = this;
        // The rows must be in place before the layout below, since the list's height comes from
        // their number.
        for (int i = 0; i < count; ++i)
            mRows.push_back({"row " + std::to_string(i), "second " + std::to_string(i)});
        mColumns.resize(2);
        // The width here is the reference for scaling: the list is created at 200 pixels, so the
        // scale starts at 1 and a row is exactly 20 pixels high.
        mDescriptionBounds = {0, 0, 200, 100};
        setBounds(0, 0, 200, 100);
        UpdateAfterChildrenLoading();
        LayoutChildren();
        AddListener(&recorder);
    }
    void OnRowsChanged() override { LayoutChildren(); }
    bool IsRowClickable(std::int32_t row) const override { return row != unclickable; }
    // Captures what would be dragged instead of starting a real drag, so the image and its offset
    // can be checked without a mouse session.
    void StartDragging(juce::DragAndDropContainer&, const juce::Image& image, juce::Point<int> offset) override
    {
        dragImage = image;
        dragOffset = offset;
    }
    std::vector<Row>& Data() { return mRows; }

    Recorder recorder;
    // No row has the index -1, so by default each row can be clicked.
    std::int32_t unclickable = -1;
    juce::Image dragImage;
    juce::Point<int> dragOffset;
};

// A mouse-up at the row, at a time of the test's choosing.
void UpAt(ResultList& list, int row, std::int64_t ms, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // Five pixels into the row, for example y = 65 for row 3. This fits only while a row is 20
    // pixels high, that is at a list width of 200.
    const juce::Point<float> at(10.0f, static_cast<float>(row * 20 + 5));
    // The handler is called directly, with no mouse-down before it. The click count is fixed at 1,
    // so a double click can only be recognised from the rows and times of successive events.
    list.mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &list, &list, juce::Time(ms), at, juce::Time(ms), 1, false));
}
} // namespace

TEST(ResultList, RowGeometryAndTheEmptyList)
{
    TestList list(3);
    EXPECT_EQ(list.RowHeight(), 20);
    // Three rows plus one blank extra row, the band below the last row.
    EXPECT_EQ(list.getHeight(), 4 * 20);
    EXPECT_EQ(list.GetRowAtY(0), 0);
    EXPECT_EQ(list.GetRowAtY(59), 2);
    // A point in the extra band yields 3, one past the last valid index 2, so a caller has to
    // compare the result with the row count. Only a point below the whole list gives -1.
    EXPECT_EQ(list.GetRowAtY(60), 3);
    EXPECT_EQ(list.GetRowAtY(80), -1);
    EXPECT_EQ(list.GetRowY(2), 40);
    // A row that does not exist is placed at 0 rather than beyond the list.
    EXPECT_EQ(list.GetRowY(7), 0);
    // Twice the width: twice the row height, the font following the width.
    list.setSize(400, 10);
    // 20 * 400 / 200 = 40. The height of 10 passed in plays no part in the scale.
    EXPECT_EQ(list.RowHeight(), 40);
    EXPECT_FLOAT_EQ(list.ListFont().getHeightInPoints(), 24.0f);

    TestList empty(0);
    empty.mExtraRows = 0;
    empty.LayoutChildren();
    // Even with no rows and no extra rows the list stays one row high.
    EXPECT_EQ(empty.getHeight(), 20);
    // With no row to move to, the key is reported as unhandled, so JUCE can offer it to another
    // component.
    EXPECT_FALSE(testkit::gui::PressKey(empty, testkit::gui::MakeKey(juce::KeyPress::downKey)));
    empty.SelectFirstRow();
    EXPECT_TRUE(empty.GetSelectedRows().empty());
    EXPECT_TRUE(empty.recorder.clicks.empty());

    // No row height (a zero width): no row under any point, and painting draws only the background.
    TestList flat(3);
    flat.setSize(0, 0);
    // 20 * 0 / 200 = 0. A point cannot be divided by that height, so the two lookups below must
    // give -1 for zero and negative positions alike.
    EXPECT_EQ(flat.RowHeight(), 0);
    EXPECT_EQ(flat.GetRowAtY(0), -1);
    EXPECT_EQ(flat.GetRowAtY(-3), -1);
    // These two resizes carry no expectation of their own: they pass if the layout gets through
    // entering and leaving the zero width again.
    flat.setSize(10, 0);
    flat.setSize(0, 0);
}

TEST(ResultList, SelectsWithClicksCtrlAndShift)
{
    TestList list(6);
    // The times in this test lie a second apart, so no two mouse-ups are taken for a double click.
    UpAt(list, 1, 1000);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {1}));
    ASSERT_EQ(list.recorder.clicks.size(), 1u);
    EXPECT_EQ(list.recorder.clicks.back(), std::make_pair(1, 1));

    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    UpAt(list, 4, 2000, ctrl);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {1, 4}));
    EXPECT_EQ(list.recorder.clicks.size(), 1u) << "a Ctrl-click only edits the selection";

    // Ctrl on a selected row deselects it; the listeners hear two changes.
    const size_t before = list.recorder.selections.size();
    UpAt(list, 1, 3000, ctrl);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {4}));
    EXPECT_EQ(list.recorder.selections.size(), before + 2);

    // Only row 4 is still selected, so the range runs upwards from it to row 2 and is returned in
    // ascending order.
    UpAt(list, 2, 4000, shift);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {2, 3, 4}));

    // Shift with nothing selected selects the row alone.
    list.SetSelectedRows({}, false);
    UpAt(list, 3, 5000, shift);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {3}));

    // Frozen: clicks report but do not select.
    list.mSelectionFrozen = true;
    UpAt(list, 5, 6000);
    EXPECT_EQ(list.GetSelectedRows(), (Rows {3}));
    EXPECT_EQ(list.recorder.clicks.back(), std::make_pair(5, 1));
}

TEST(ResultList, DoubleClicksFollowTheEventTimes)
{
    // Each case lists the mouse-ups sent and the clicks expected, with kind 1 for single and 0 for
    // double.
    struct Case
    {
        const char* name;
        std::vector<std::tuple<int, std::int64_t, bool>> ups; // row, time, right button
        std::vector<std::pair<std::int32_t, std::int32_t>> clicks;
    };
    // An up is a double when the row is the same and less than 400 ms have passed since the
    // previous up: 1399 - 1000 = 399 counts, 400 does not. In the last case the up in the band at
    // 1500 renews the time but leaves the remembered row at 1, so 1700 - 1500 = 200 makes a double
    // although 700 ms have passed since the first click.
    const Case cases[] = {
        {"two ups under 400 ms", {{1, 1000, false}, {1, 1399, false}}, {{1, 1}, {1, 0}}},
        {"a third up is again a double",
         {{1, 1000, false}, {1, 1300, false}, {1, 1600, false}},
         {{1, 1}, {1, 0}, {1, 0}}},
        {"400 ms is too late", {{1, 1000, false}, {1, 1400, false}}, {{1, 1}, {1, 1}}},
        {"another row", {{1, 1000, false}, {2, 1100, false}}, {{1, 1}, {2, 1}}},
        {"a right up completes a left click", {{1, 1000, false}, {1, 1200, true}}, {{1, 1}, {1, 0}}},
        {"a right click never starts one", {{1, 1000, true}, {1, 1200, false}}, {{1, 1}}},
        {"the band below the rows counts as the last up",
         {{1, 1000, false}, {5, 1500, false}, {1, 1700, false}},
         {{1, 1}, {1, 0}}},
    };
    for (const Case& c : cases)
    {
        // A new list for each case, so the last row and time of one case cannot pair with the
        // first up of the next.
        TestList list(5);
        int doubles = 0;
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(list.GetSignal("ListDoubleClicked", entry));
        JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([&doubles] { ++doubles; });
        for (const auto& [row, time, right] : c.ups)
            UpAt(list, row, time,
                 right ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)
                       : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ(list.recorder.clicks, c.clicks) << c.name;
        // The signal must fire once for each click of kind 0 and stay silent for single clicks.
        EXPECT_EQ(doubles, std::count_if(c.clicks.begin(), c.clicks.end(), [](auto k) { return k.second == 0; }))
            << c.name;
    }

    // The band below the last row selects and reports nothing.
    TestList list(3);
    UpAt(list, 3, 1000);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_TRUE(list.recorder.clicks.empty());
}

TEST(ResultList, KeysMoveWrapAndRequestDeletion)
{
    TestList list(4);
    using K = juce::KeyPress;
    // With nothing selected, Down starts at the first row.
    EXPECT_TRUE(testkit::gui::PressKey(list, testkit::gui::MakeKey(K::downKey)));
    EXPECT_EQ(list.GetSelectedRows(), (Rows {0}));
    EXPECT_TRUE(testkit::gui::PressKey(list, testkit::gui::MakeKey(K::upKey)));
    EXPECT_EQ(list.GetSelectedRows(), (Rows {3})) << "Up on the first row selects the last";
    EXPECT_TRUE(testkit::gui::PressKey(list, testkit::gui::MakeKey(K::downKey)));
    EXPECT_EQ(list.GetSelectedRows(), (Rows {0})) << "Down on the last row selects the first";
    // Moving by key is reported to the listeners like a single click on the new row.
    EXPECT_EQ(list.recorder.clicks.back(), std::make_pair(0, 1));

    EXPECT_TRUE(testkit::gui::PressKey(list, testkit::gui::MakeKey(K::deleteKey)));
    ASSERT_EQ(list.recorder.deletes.size(), 1u);
    EXPECT_EQ(list.recorder.deletes[0], (Rows {0}));
    list.mDeleteEnabled = false;
    // With deletion switched off the key is not consumed, so it can reach another key handler.
    EXPECT_FALSE(testkit::gui::PressKey(list, testkit::gui::MakeKey(K::deleteKey)));
}

TEST(ResultList, RowsThatCannotBeClickedAndEmptyFirstTexts)
{
    TestList list(4);
    list.unclickable = 2;
    UpAt(list, 2, 1000);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_TRUE(list.recorder.clicks.empty());

    // An empty first text makes a row unclickable too, even though its second column still has
    // text.
    list.Data()[1].mFirst.clear();
    UpAt(list, 1, 2000);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    EXPECT_TRUE(list.recorder.clicks.empty());
    EXPECT_TRUE(list.recorder.selections.empty());
}

TEST(ResultList, MarqueeStandsSlidesStandsAndStartsOver)
{
    TestList list(2);
    list.mMarqueeEnabled = true;
    list.Data()[1].mFirst = "a text far too long for the narrow first column of this list";
    // 0.3 of 200 pixels is 60, far narrower than the text. The layout must run again for the new
    // width to count.
    list.mColumns[0].mWidthFraction = 0.3f;
    list.LayoutChildren();
    testkit::gui::MouseMove(list, {10.0f, 25.0f});
    EXPECT_EQ(list.GetHoveredRow(), 1);
    EXPECT_EQ(list.recorder.hovered, (Rows {1}));
    // The overflow is negative: it is the offset at which the end of the text comes into view.
    // Zero would mean that the text fits and nothing slides.
    const std::int32_t overflow = list.GetMarqueeOverflow();
    ASSERT_LT(overflow, 0);
    EXPECT_TRUE(list.isTimerRunning(ResultList::kMarqueeTimer));
    // The slide takes 20 ms per pixel, so an overflow of -100 would last 2000 ms.
    const float duration = static_cast<float>(-overflow) * 20.0f;

    std::vector<std::int32_t> offsets;
    // One full cycle in steps of 30 ms: 500 ms standing, the slide, then 500 ms standing. The
    // callback is called by hand, so nothing waits for real time.
    for (float elapsed = 0.0f; elapsed <= 1000.0f + duration; elapsed += 30.0f)
    {
        list.timerCallback(ResultList::kMarqueeTimer);
        offsets.push_back(list.GetTextOffsets().at(0));
    }
    // Still for 500 ms, then sliding left until the end shows, then still again.
    EXPECT_EQ(offsets.front(), 0);
    // Index 16 is 16 * 30 = 480 ms, still within the first stand; index 17, at 510 ms, is past it.
    EXPECT_EQ(offsets[16], 0);
    // The slide covers duration / 30 ticks, so duration / 60 ticks after index 17 is about its
    // middle, where the text must already have moved.
    EXPECT_LT(offsets[17 + static_cast<size_t>(duration / 60.0f)], 0);
    EXPECT_EQ(offsets.back(), overflow);
    // Sorted when read backwards means the offsets never rise going forwards: the text does not
    // move back to the right within a cycle.
    EXPECT_TRUE(std::is_sorted(offsets.rbegin(), offsets.rend()));
    // The next tick starts over.
    list.timerCallback(ResultList::kMarqueeTimer);
    EXPECT_EQ(list.GetTextOffsets().at(0), 0);

    testkit::gui::MouseExit(list, {10.0f, 25.0f});
    EXPECT_EQ(list.GetHoveredRow(), -1);
    EXPECT_FALSE(list.isTimerRunning(ResultList::kMarqueeTimer));
    EXPECT_EQ(list.GetTextOffsets().at(0), 0);
}

TEST(ResultList, DraggingRowsBuildsTheImageAndKeepsTheShownSelection)
{
    // StartDragging needs a DragAndDropContainer, so the list gets a parent that is one.
    struct Container : juce::Component, juce::DragAndDropContainer
    {};
    Container container;
    TestList list(40);
    list.mDragEnabled = true;
    container.setSize(200, 1000);
    container.addAndMakeVisible(list);
    std::vector<std::int32_t> all;
    for (int i = 0; i < 30; ++i)
        all.push_back(i);
    // Thirty rows, more than the drag image shows, so the cap on the image and the full set of
    // dragged rows can be told apart.
    list.SetSelectedRows(all, false);

    testkit::gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys::leftButtonModifier;
    // The press at y = 45 lies in row 2. The first move covers 2 pixels, the second 10, which is
    // past the threshold of 7.
    options.downAt = juce::Point<float>(10.0f, 45.0f);
    options.dragged = true;
    list.mouseDrag(testkit::gui::MakeMouseEvent(list, {10.0f, 47.0f}, options));
    EXPECT_FALSE(list.dragImage.isValid()) << "under 7 pixels nothing starts";
    list.mouseDrag(testkit::gui::MakeMouseEvent(list, {10.0f, 55.0f}, options));
    ASSERT_TRUE(list.dragImage.isValid());
    // The image stops at 25 rows while all 30 are still dragged.
    EXPECT_EQ(list.dragImage.getHeight(), 25 * 20);
    EXPECT_EQ(list.dragImage.getWidth(), 200 - 5);
    EXPECT_EQ(list.GetDraggedRows().size(), 30u);
    EXPECT_EQ(list.GetSelectedRows(), all);
    // Row 2 under the mouse is centred on it.
    EXPECT_EQ(list.dragOffset, juce::Point<int>(-10, 10 - 3 * 20));
    // The mouse-up that ends the drag does nothing else.
    const size_t clicks = list.recorder.clicks.size();
    // The event itself says that it was not dragged, so the list has to remember the drag on its
    // own to ignore this mouse-up.
    UpAt(list, 2, 1000);
    EXPECT_EQ(list.recorder.clicks.size(), clicks);
}

TEST(ResultList, PaintsSelectedAndHoveredBands)
{
    TestList list(4);
    list.SetBgColour(juce::Colour(0xFF000000u));
    // Row 1 is selected, row 2 hovered by the mouse at y = 45 and row 3 highlighted, while row 0
    // stays plain. The pixels are read near the right edge, away from the start of the texts.
    list.SetSelectedRows({1}, false);
    testkit::gui::MouseMove(list, {10.0f, 45.0f});
    list.SetHighlightedRow(3);
    const juce::Image image = testkit::gui::PaintComponent(list);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 195, 2), juce::Colour(0xFF000000u)));
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 195, 25), juce::Colour(0xFF0000FFu)));
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 195, 45), juce::Colour(0xFF00FF00u)));
    // A highlighted row uses the same background as a hovered one.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 195, 65), juce::Colour(0xFF00FF00u)));
}
