// The cursor: the bar and overlay placed from a discrete parameter along either track (margins, clamping),
// drags in whole steps with one gesture per step, the pointer put back on the bar through the pointer seam,
// the selector child that follows, shows on hover and drags too, and the margin errors.
#include "jucevelmoralib/src/widgets/curves/Cursor.h"

#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using JuceVelmoraLib::Cursor;
namespace gui = testkit::gui;

namespace
{
struct CursorRig
{
    CursorRig(int items, float value, const std::string& attributes, const std::string& size,
              const std::string& children = {})
    {
        auto& p = gui.AddParameter("sel", 7, value);
        for (int i = 0; i < items; ++i)
            p.items.push_back("v" + std::to_string(i));
        built = gui.Build(R"(<cursor title="cur" param="sel" cursor-color="FF00FF00" )" + size + " " + attributes +
                          ">" + children + "</cursor>");
        cursor = gui.Find<Cursor>("cur");
    }
    int Count(const std::string& prefix) const
    {
        const auto& journal = gui.mParameters.mJournal;
        return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    void Set(float value)
    {
        gui.Parameter(7).value = value;
        cursor->UpdateViewFromModel(7);
    }

    gui::ScopedFakeGuiServices services;
    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    Cursor* cursor = nullptr;
};

const char* const kWide = R"(x="20" y="30" w="100" h="20")";
const char* const kTall = R"(x="20" y="30" w="20" h="200")";
} // namespace

TEST(Cursor, PlacesTheBarAndOverlayAlongEitherTrack)
{
    struct Row
    {
        const char* what;
        std::string attributes;
        const char* size;
        int items;
        float value;
        juce::Rectangle<float> bar;
        juce::Rectangle<float> overlay;
    };
    const std::vector<Row> rows {
        {"horizontal, the middle", R"(horizontal="1")", kWide, 5, 0.5f, {47.5f, 0, 5, 20}, {50, 0, 50, 20}},
        {"horizontal, margins",
         R"(horizontal="1" margin-left="10" margin-right="30")",
         kWide,
         5,
         0.25f,
         {22.5f, 0, 5, 20},
         {25, 0, 45, 20}},
        {"horizontal, unclamped at 0",
         R"(horizontal="1" cursor-thickness="8")",
         kWide,
         5,
         0.0f,
         {-4, 0, 8, 20},
         {0, 0, 100, 20}},
        {"horizontal, clamped at 0",
         R"(horizontal="1" cursor-thickness="8" selector-clamp-to-edges="1")",
         kWide,
         5,
         0.0f,
         {0, 0, 8, 20},
         {0, 0, 100, 20}},
        {"horizontal, clamped at 1 inside the right margin",
         R"(horizontal="1" cursor-thickness="8" margin-right="10" selector-clamp-to-edges="1")",
         kWide,
         5,
         1.0f,
         {82, 0, 8, 20},
         {90, 0, 0, 20}},
        {"vertical, 1 at the top margin",
         R"(margin-top="10" margin-bottom="10")",
         kTall,
         3,
         1.0f,
         {0, 7.5f, 20, 5},
         {0, 10, 20, 180}},
        {"vertical, 0 at the bottom margin",
         R"(margin-top="10" margin-bottom="10")",
         kTall,
         3,
         0.0f,
         {0, 187.5f, 20, 5},
         {0, 190, 20, 0}},
        {"a value above 1 is held at 1", R"(horizontal="1")", kWide, 5, 3.0f, {97.5f, 0, 5, 20}, {100, 0, 0, 20}},
    };
    for (const Row& row : rows)
    {
        CursorRig rig(row.items, row.value, row.attributes, row.size);
        ASSERT_TRUE(rig.built) << row.what << ": " << rig.gui.Error();
        EXPECT_EQ(rig.cursor->GetCursorBounds(), row.bar) << row.what;
        EXPECT_EQ(rig.cursor->GetOverlayBounds(), row.overlay) << row.what;
    }

    // The bar is painted in its colour, the overlay on its side of the track.
    CursorRig painted(5, 0.5f, R"(horizontal="1" upper-overlay-color="FFFF0000")", kWide);
    ASSERT_TRUE(painted.built);
    const juce::Image image = gui::PaintComponent(*painted.cursor);
    EXPECT_EQ(image.getPixelAt(49, 10), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(image.getPixelAt(80, 10), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(image.getPixelAt(20, 10).getAlpha(), 0);
    // Clicks away from the bar fall through to what lies below.
    EXPECT_TRUE(painted.cursor->hitTest(49, 10));
    EXPECT_FALSE(painted.cursor->hitTest(20, 10));
}

TEST(Cursor, DragsInWholeStepsWithOneGesturePerStep)
{
    CursorRig rig(5, 0.0f, R"(horizontal="1")", kWide);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& cursor = *rig.cursor;
    // x = 60 is step 2.4, so 2: value 0.5; the bar moves when the value comes back.
    cursor.DragTo({60.0f, 5.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.5f);
    const std::vector<std::string> expected {"begin sel", "set sel 0.5000 notify", "end sel"};
    EXPECT_EQ(rig.gui.mParameters.mJournal, expected);
    EXPECT_FLOAT_EQ(cursor.GetCursorBounds().getCentreX(), 0.0f);
    cursor.UpdateViewFromModel(7);
    EXPECT_FLOAT_EQ(cursor.GetCursorBounds().getCentreX(), 50.0f);
    // The same step again writes nothing; beyond the track the ends are taken.
    cursor.DragTo({61.0f, 5.0f});
    cursor.DragTo({55.0f, 5.0f});
    EXPECT_EQ(rig.Count("set"), 1);
    cursor.DragTo({500.0f, 5.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 1.0f);
    cursor.DragTo({-500.0f, 5.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.0f);
    EXPECT_EQ(rig.Count("begin"), 3);
    EXPECT_EQ(rig.Count("end"), 3);

    // Vertical with margins: y = 10 is the top value.
    CursorRig tall(3, 0.0f, R"(margin-top="10" margin-bottom="10")", kTall);
    ASSERT_TRUE(tall.built) << tall.gui.Error();
    tall.cursor->DragTo({5.0f, 10.0f});
    EXPECT_FLOAT_EQ(tall.gui.Parameter(7).value, 1.0f);
    tall.cursor->DragTo({5.0f, 101.0f});
    EXPECT_FLOAT_EQ(tall.gui.Parameter(7).value, 0.5f);

    // A parameter of one value, or none, and a track of no length do nothing.
    for (const int items : {0, 1})
    {
        CursorRig flat(items, 0.0f, R"(horizontal="1")", kWide);
        ASSERT_TRUE(flat.built);
        flat.cursor->DragTo({90.0f, 5.0f});
        EXPECT_TRUE(flat.gui.mParameters.mJournal.empty()) << items;
    }
    CursorRig squeezed(5, 0.0f, R"(horizontal="1" margin-left="60" margin-right="40")", kWide);
    ASSERT_TRUE(squeezed.built);
    squeezed.cursor->DragTo({90.0f, 5.0f});
    squeezed.cursor->setSize(0, 0);
    squeezed.cursor->DragTo({90.0f, 5.0f});
    EXPECT_TRUE(squeezed.gui.mParameters.mJournal.empty());
}

TEST(Cursor, MouseGesturesHideThePointerAndPutItBackOnTheBar)
{
    CursorRig rig(5, 0.0f, R"(horizontal="1")", kWide);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& cursor = *rig.cursor;
    auto& pointer = rig.services.mPointer;
    const juce::Point<float> bar = cursor.GetCursorBounds().getCentre();

    // A click without movement changes nothing, and the pointer goes back on the bar.
    gui::Click(cursor, bar);
    EXPECT_EQ(rig.Count("set"), 0);
    EXPECT_EQ(pointer.mStarted, 1);
    EXPECT_EQ(pointer.mEnded, 1);

    gui::Drag(cursor, bar, {76.0f, 12.0f}, 4);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.75f);
    EXPECT_EQ(pointer.mStarted, 2);
    EXPECT_EQ(pointer.mEnded, 2);
    ASSERT_FALSE(pointer.mMoves.empty());
    cursor.UpdateViewFromModel(7);
    // Along the axis the bar's new centre; across it the release's own position, both on screen.
    const juce::Point<int> expected = cursor.localPointToGlobal(juce::Point<float>(75.0f, 12.0f)).roundToInt();
    EXPECT_EQ(cursor.RestorePoint({76.0f, 12.0f}), expected);
    EXPECT_EQ(cursor.RestorePoint({76.0f, 12.0f}), cursor.getScreenPosition() + juce::Point<int>(75, 12));
    // The release happened before the new value came back: the pointer went to the bar as it stood then.
    EXPECT_EQ(pointer.mMoves.back(), cursor.localPointToGlobal(juce::Point<float>(0.0f, 12.0f)));

    // Hovering shows the resize pointer.
    gui::MouseEnter(cursor, bar);
    EXPECT_EQ(cursor.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor));
    gui::MouseExit(cursor, {0.0f, 0.0f});
    EXPECT_EQ(cursor.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST(Cursor, TheSelectorFollowsShowsOnHoverAndDrags)
{
    const std::string selector = R"(<smartcomponent title="cur_CursorSelector" x="0" y="0" w="10" h="20"/>)";
    CursorRig rig(5, 0.25f, R"(horizontal="1" selector-hover-only="1")", kWide, selector);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto& cursor = *rig.cursor;
    ASSERT_NE(cursor.GetSelector(), nullptr);
    auto& handle = *rig.gui.Find<JuceVelmoraLib::DeclarativeUI::SmartComponent>("cur_CursorSelector");
    EXPECT_EQ(handle.getBounds().getCentreX(), 25);
    EXPECT_FALSE(handle.isVisible());
    // The hit area is the bar and the selector together.
    EXPECT_TRUE(cursor.hitTest(21, 5));
    EXPECT_FALSE(cursor.hitTest(40, 5));

    gui::MouseEnter(cursor, {25.0f, 5.0f});
    EXPECT_TRUE(handle.isVisible());
    // Leaving onto the selector keeps it shown; leaving the hit area hides it.
    gui::MouseExit(cursor, {28.0f, 5.0f});
    EXPECT_TRUE(handle.isVisible());
    gui::MouseEnter(handle, {5.0f, 5.0f});
    EXPECT_EQ(handle.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor));
    gui::MouseExit(handle, {30.0f, 5.0f});
    EXPECT_FALSE(handle.isVisible());
    EXPECT_EQ(handle.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    // A drag on the selector works in the cursor's coordinates and puts the pointer back.
    handle.setVisible(true);
    gui::Drag(handle, {5.0f, 5.0f}, {55.0f, 5.0f}, 5);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(7).value, 0.75f);
    EXPECT_EQ(rig.Count("begin"), rig.Count("end"));
    EXPECT_EQ(rig.services.mPointer.mStarted, 1);
    EXPECT_EQ(rig.services.mPointer.mEnded, 1);
    cursor.UpdateViewFromModel(7);
    EXPECT_EQ(handle.getBounds().getCentreX(), 75);
    EXPECT_EQ(handle.getY(), 0);
}

TEST(Cursor, RefusesMarginsAcrossTheDragDirection)
{
    struct Row
    {
        std::string attributes;
        std::string message;
    };
    const std::vector<Row> rows {
        {R"(horizontal="1" margin-top="2")",
         "cur: you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal"
         "(Velmora::JuceVelmoraLib::Cursor::SetAttributes:264)"},
        {R"(horizontal="1" margin-bottom="0.5")",
         "cur: you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal"},
        {R"(margin-left="3")",
         "cur: you cannot use margin-left or margin-right attr if cursor drag direction is vertical"
         "(Velmora::JuceVelmoraLib::Cursor::SetAttributes:269)"},
        {R"(margin-right="1")",
         "cur: you cannot use margin-left or margin-right attr if cursor drag direction is vertical"},
    };
    for (const Row& row : rows)
    {
        CursorRig rig(5, 0.0f, row.attributes, kWide);
        EXPECT_FALSE(rig.built) << row.attributes;
        EXPECT_NE(rig.gui.Error().find(row.message), std::string::npos) << rig.gui.Error();
    }
    CursorRig zero(5, 0.0f, R"(horizontal="1" margin-top="0")", kWide);
    EXPECT_TRUE(zero.built) << zero.gui.Error();
}
