// The function editor on its data parameter: the default function written back, the record round trip and
// records that lie, background clicks at the points limit, double clicks and pinned ends, both menus through
// the runner, Delete over a selection holding pinned ends, loop and sustain indices, shifting, grid choices,
// the pencil's cells, a zero-size editor, and the curve painted in software, through OpenGL and as a uniform
// table. Also the drawn shapes of the model.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/widgets/buttons/CopyBlockComponent.h"
#include "jucevelmoralib/src/widgets/curves/FunctionEditor.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "MessagePopupFixture.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::DraggablePoint;
using JuceVelmoraLib::FunctionEditor;
using JuceVelmoraLib::FunctionPoints;
using JuceVelmoraLib::FunctionRecordEntry;
using JuceVelmoraLib::RecordingUniformSink;
namespace gui = testkit::gui;

namespace
{
// Ids of the other parameters are handed out from here upward: BuildWithData gives the roles 11,
// 12 and so on, while tests that build their own widget pick 20 or 30 to stay clear of it.
constexpr std::int32_t kDataId = 10;

// Lays out the data parameter as a 32-bit count followed by 12 bytes per entry. The default 868
// bytes are 4 + 72 * 12, so 72 entries fit exactly. The copies are not checked against size, so a
// caller passing its own size must leave room for every entry. What follows the last entry stays
// zero.
std::string Record(const std::vector<FunctionRecordEntry>& entries, std::size_t size = 868)
{
    std::string bytes(size, '\0');
    const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(bytes.data(), &count, 4);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Goes through a plain array so that the byte order in the record is x, y, curve whatever
        // the member order of FunctionRecordEntry.
        const float values[3] = {entries[i].mX, entries[i].mY, entries[i].mCurve};
        std::memcpy(bytes.data() + 4 + 12 * i, values, 12);
    }
    return bytes;
}

// The inverse of Record, meant for data the editor has written. It believes the count and reads
// that many entries, so bytes must hold at least 4 + 12 * count bytes; a lying record must not be
// passed here.
std::vector<FunctionRecordEntry> Entries(const std::string& bytes)
{
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    std::vector<FunctionRecordEntry> entries(count);
    // Copies straight into the struct, which works only while FunctionRecordEntry begins with its
    // three floats in the order x, y, curve.
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(&entries[i], bytes.data() + 4 + 12 * i, 12);
    return entries;
}

// A 400 x 200 editor with points of 20 pixels: margin 10, a drawable area of 380 x 180.
class FunctionEditorTest : public testing::Test, public gui::WidgetFromXml
{
protected:
    // Builds from a well-formed record of entries. Roles name the extra parameters by the title
    // under which the editor looks them up, each with its starting value.
    bool BuildEditor(const std::string& attributes, const std::vector<FunctionRecordEntry>& entries,
                     const std::map<std::string, float>& roles = {}, int width = 400, int height = 200)
    {
        return BuildWithData(attributes, Record(entries), roles, width, height);
    }
    // Takes the data bytes as they are and adds one parameter and one child element per role. The
    // map is sorted, so ids follow the alphabetical order of the roles, not the order in which a
    // test lists them.
    bool BuildWithData(const std::string& attributes, const std::string& data,
                       const std::map<std::string, float>& roles = {}, int width = 400, int height = 200)
    {
        gui::FakeParameter& function = AddParameter("P function-data", kDataId);
        function.dataSize = 868;
        function.data = data;
        std::string children = R"(<multiple_params param="P function-data" title="function-data"/>)";
        std::int32_t id = kDataId + 1;
        for (const auto& [role, value] : roles)
        {
            // Remembered before the id is advanced in the next statement, so that Value and Set
            // can address the parameter by its role.
            mIds[role] = id;
            gui::FakeParameter& parameter = AddParameter("P " + role, id++, value);
            // Index parameters read back as whole numbers of points.
            if (role == "sustain-point" || role == "loopstart-point")
                parameter.mapper = MappingTools::PotardMapper(0.0f, 31.0f);
            // A test that wants its own choices has to fill mItems before it builds; later changes
            // to the map no longer reach the parameter.
            if (const auto items = mItems.find(role); items != mItems.end())
                parameter.items = items->second;
            children += R"(<multiple_params param="P )" + role + R"(" title=")" + role + R"("/>)";
        }
        // The fixed geometry behind the pixel numbers in the tests: x maps to 10 + 380 * x and y
        // to 10 + 180 * (1 - y). A breakpoint at (0.5, 0.8) is therefore centred on pixel (200,
        // 46).
        return Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
                     std::to_string(height) + R"(" point-size="20" segment-handle-size="10" )" + attributes + ">" +
                     children + "</paramdata-functioneditor>");
    }
    // Throws instead of returning null, so a test that goes on after a failed build stops with the
    // builder's error text and not with a crash.
    FunctionEditor& Get()
    {
        auto* editor = Find<FunctionEditor>("f");
        if (editor == nullptr)
            throw std::runtime_error("no editor: " + Error());
        return *editor;
    }
    // Decodes what the parameter holds at this moment. Points reads the model instead, so
    // comparing the two shows whether an edit was committed.
    std::vector<FunctionRecordEntry> Written() { return Entries(Parameter(kDataId).data); }
    float Value(const std::string& role) { return Parameter(mIds[role]).value; }
    // The value has to be stored first, because the editor is then told only the id and reads the
    // parameter itself. This plays the part of a change that comes from outside the editor.
    void Set(const std::string& role, float value)
    {
        Parameter(mIds[role]).value = value;
        Get().UpdateViewFromModel(mIds[role]);
    }
    // Returns copies in model order, so a result kept from before a gesture can be compared with
    // one taken after it.
    std::vector<std::pair<float, float>> Points()
    {
        std::vector<std::pair<float, float>> points;
        for (const auto& record : Get().GetModel().mPoints)
            points.emplace_back(record.mX, record.mY);
        return points;
    }
    // The index is the current place in the model. After an insert or a delete the same index
    // means another point, so look the point up again and do not hold on to the reference.
    DraggablePoint& PointAt(int index) { return *Get().GetModel().mPoints[size_t(index)].mPoint; }
    juce::Point<float> Centre(int index)
    {
        return Get().GetModel().mPoints[size_t(index)].mPoint->GetCentre().toFloat();
    }
    // Renders the most recently shown menu as "id text" lines, so that a test checks the ids it
    // will answer with as well as the wording. At least one menu must have been shown, since
    // back() needs a non-empty list.
    std::vector<std::string> MenuTexts(const gui::ScriptedModalRunner& runner)
    {
        std::vector<std::string> texts;
        for (const auto& item : gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            texts.push_back(std::to_string(item.mId) + " " + item.mText);
        return texts;
    }
    // Ctrl makes the drag a rubber band, here from corner to corner, so it also takes in points
    // sitting on the margins at x 0 and x 1.
    void SelectAll() { gui::Drag(Get(), {1.0f, 1.0f}, {399.0f, 199.0f}, 3, juce::ModifierKeys::ctrlModifier); }

    std::map<std::string, std::vector<std::string>> mItems;
    gui::ScopedFakeGuiServices mServices;
};

// With the fixture's geometry the centres are (10, 154), (200, 46) and (390, 154). A stored curve
// of 0.5 is the middle of its range, a tension of 0.
const std::vector<FunctionRecordEntry> kThree {{0.0f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}, {1.0f, 0.2f, 0.5f}};
const juce::Point<float> kAbove(-1.0f, -1.0f);
} // namespace

// An all-zero record has a count of 0, and the editor replaces it by a default that depends on its
// settings: a flat pair of pinned ends, a rising line for a MIDI curve, a single point when the
// edges are continuous, and a level of 0.5 when bipolar. The check reads the parameter, so a
// default that lived only in the model would fail.
TEST_F(FunctionEditorTest, AnEmptyRecordBecomesTheDefaultFunctionAndIsWrittenBack)
{
    struct Case
    {
        std::string attributes;
        std::map<std::string, float> roles;
        std::vector<std::pair<float, float>> expected;
    };
    const Case cases[] = {
        {R"(edge-continuity="0")", {}, {{0.0f, 0.0f}, {1.0f, 0.0f}}},
        {R"(edge-continuity="0" midi-curve="1")", {}, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
        {"", {}, {{0.5f, 0.0f}}},
        {R"(edge-continuity="0")", {{"bipolar", 1.0f}}, {{0.0f, 0.5f}, {1.0f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        // Each case has its own widget and parameters, so neither the data id nor a default
        // written by the previous case carries over.
        gui::WidgetFromXml fresh;
        gui::FakeParameter& function = fresh.AddParameter("P function-data", kDataId);
        function.dataSize = 868;
        function.data = std::string(868, '\0');
        std::string children = R"(<multiple_params param="P function-data" title="function-data"/>)";
        for (const auto& [role, value] : c.roles)
        {
            // One fixed id is enough because no case lists more than one role; a second role would
            // need an id of its own.
            fresh.AddParameter("P " + role, 20, value);
            children += R"(<multiple_params param="P )" + role + R"(" title=")" + role + R"("/>)";
        }
        ASSERT_TRUE(fresh.Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200" point-size="20" )" +
                                c.attributes + ">" + children + "</paramdata-functioneditor>"))
            << fresh.Error();
        const std::vector<FunctionRecordEntry> written = Entries(fresh.Parameter(kDataId).data);
        ASSERT_EQ(written.size(), c.expected.size()) << c.attributes;
        for (size_t i = 0; i < written.size(); ++i)
        {
            EXPECT_NEAR(written[i].mX, c.expected[i].first, 0.01f) << c.attributes;
            EXPECT_NEAR(written[i].mY, c.expected[i].second, 0.01f) << c.attributes;
        }
        // The default has at most two entries, yet the write must keep the parameter's full size.
        EXPECT_EQ(fresh.Parameter(kDataId).data.size(), 868u);
    }
}

// Stored curves run from 0 to 1 and tensions from -max to +max, so with a max-tension of 1000 the
// values 0, 0.5 and 1 become -1000, 0 and 1000. The test goes from the record to the model,
// through a drag back to the record, and into the model again.
TEST_F(FunctionEditorTest, TheRecordRoundTripsThroughItsDataParameter)
{
    ASSERT_TRUE(BuildEditor(R"(max-tension="1000")", {{0.0f, 0.2f, 0.0f}, {0.5f, 0.8f, 0.5f}, {0.75f, 0.4f, 1.0f}}))
        << Error();
    const auto& points = Get().GetModel().mPoints;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[0].mSegment->GetCurve(), -1000.0f);
    EXPECT_FLOAT_EQ(points[1].mSegment->GetCurve(), 0.0f);
    EXPECT_FLOAT_EQ(points[2].mSegment->GetCurve(), 1000.0f);

    // Dragging the middle point up writes three entries and zeros after them.
    gui::Drag(PointAt(1), {10.0f, 10.0f}, {10.0f, -26.0f}, 3);
    // The drag went 36 pixels up, and 36 / 180 is 0.2, which takes the middle point from 0.8 to
    // the top at 1.0. The curves of its neighbours must come through unchanged.
    const std::vector<FunctionRecordEntry> written = Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NEAR(written[1].mY, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(written[0].mCurve, 0.0f);
    EXPECT_FLOAT_EQ(written[2].mCurve, 1.0f);
    const std::string& bytes = Parameter(kDataId).data;
    // The count takes 4 bytes and three entries take 36, so everything from byte 40 on has to be
    // zero.
    EXPECT_EQ(bytes.find_first_not_of('\0', 4 + 36), std::string::npos);

    // Read back, the same breakpoints and tensions.
    Get().UpdateViewFromModel(kDataId);
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_NEAR(Points()[1].second, written[1].mY, 1e-6f);
    EXPECT_FLOAT_EQ(Get().GetModel().mPoints[2].mSegment->GetCurve(), 1000.0f);
}

// The record comes from outside the editor, so its count, its length and its floats may disagree
// or be unusable. Whatever it says, the model must keep at least one point, hold no more than the
// case allows, and give finite vertices and pixel positions.
TEST_F(FunctionEditorTest, LyingRecordsGiveAFiniteViewWithinTheLimit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds a record whose count need not match its length. The count is left out when there is
    // no room for it, and every whole float after it gets the same value, including those beyond
    // the claimed entries.
    const auto raw = [](std::uint32_t count, std::size_t size, float value) {
        std::string bytes(size, '\0');
        if (size >= 4)
            std::memcpy(bytes.data(), &count, 4);
        for (std::size_t at = 4; at + 4 <= size; at += 4)
            std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::string data;
        size_t most;
    };
    // The first two are too short for a count, so one default point is the most they may give. 100
    // bytes are exactly 4 + 8 * 12, shorter than the parameter but complete. 73 is one more than
    // 868 bytes can hold. 3.0e38 is finite, but scaling it by the drawable width overflows a
    // float.
    const Case cases[] = {
        {"0 bytes", std::string(), 1},
        {"3 bytes", std::string(3, '\x7F'), 1},
        {"100 bytes", raw(8, 100, 0.25f), 8},
        {"count 0xFFFFFFFF", raw(0xFFFFFFFFu, 868, 0.25f), 32},
        {"count 73 in 868 bytes", raw(73, 868, 0.25f), 32},
        {"a NaN x", raw(1, 868, nan), 1},
        {"huge values", raw(3, 868, 3.0e38f), 3},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("preset error\n");
        gui::WidgetFromXml fresh;
        gui::FakeParameter& function = fresh.AddParameter("P function-data", kDataId);
        function.dataSize = 868;
        function.data = c.data;
        ASSERT_TRUE(fresh.Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200">)"
                                R"(<multiple_params param="P function-data" title="function-data"/>)"
                                "</paramdata-functioneditor>"))
            << fresh.Error();
        auto& editor = *fresh.Find<FunctionEditor>("f");
        EXPECT_GE(editor.GetModel().mPoints.size(), 1u) << c.name;
        EXPECT_LE(editor.GetModel().mPoints.size(), c.most) << c.name;
        // Painted before the checks, so that the paint path itself meets the bad values too.
        gui::PaintComponent(editor);
        for (const float v : editor.GetVertices())
            ASSERT_TRUE(std::isfinite(v)) << c.name;
        for (const auto& record : editor.GetModel().mPoints)
            EXPECT_TRUE(std::isfinite(record.mPixelX) && std::isfinite(record.mPixelY)) << c.name;
    }
}

// Three points under a limit of 4 leave room for exactly one more, so the first drag creates a
// point and the second cannot.
TEST_F(FunctionEditorTest, BackgroundClicksAddAndDragPointsUpToTheLimit)
{
    ASSERT_TRUE(BuildEditor(R"(points-limit="4")", kThree)) << Error();
    // A press at (105, 100) makes a point there and drags it with the mouse.
    gui::Drag(Get(), {105.0f, 100.0f}, {124.0f, 62.0f}, 3);
    ASSERT_EQ(Points().size(), 4u);
    // Pixel 124 is x (124 - 10) / 380 = 0.3, between the points at 0 and 0.5, which is why the new
    // point has index 1.
    EXPECT_NEAR(Centre(1).x, 124.0f, 1.0f);
    EXPECT_NEAR(Centre(1).y, 62.0f, 1.0f);
    EXPECT_EQ(Written().size(), 4u);
    // At the limit a click creates nothing and its drag moves nothing.
    const auto before = Points();
    gui::Drag(Get(), {300.0f, 150.0f}, {320.0f, 40.0f}, 3);
    // The comparison is exact on purpose: a refused click must leave even the last bit of each
    // position alone.
    EXPECT_EQ(Points(), before);
    // With no active point the drag that follows the refused press has nothing to move.
    EXPECT_EQ(Get().GetActivePoint(), nullptr);
}

// An editor without its data parameter still edits; each commit is refused with a line, never thrown.
TEST_F(FunctionEditorTest, AnEditWithoutTheDataParameterIsLoggedNotThrown)
{
    // There is no multiple_params child, so no parameter holds the function-data role, and still
    // the build has to succeed.
    ASSERT_TRUE(Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200" point-size="20"/>)"))
        << Error();
    testkit::LogCapture log("gui error\n");
    EXPECT_NO_THROW(gui::Drag(Get(), {105.0f, 100.0f}, {124.0f, 62.0f}, 3));
    // The line starts with the title of the widget, which tells the maintainer of a description
    // which editor lacks its parameter.
    EXPECT_FALSE(log.Containing("f: no function-data parameter to write").empty());
}

// With edge-continuity at 0 the first and last points are pinned and a double click on them does
// nothing. The click at (10, 10) is the centre of a 20 pixel point.
TEST_F(FunctionEditorTest, DoubleClicksDeleteExceptPinnedEnds)
{
    ASSERT_TRUE(BuildEditor(R"(edge-continuity="0")", kThree)) << Error();
    gui::DoubleClick(PointAt(0), {10.0f, 10.0f});
    gui::DoubleClick(PointAt(2), {10.0f, 10.0f});
    EXPECT_EQ(Points().size(), 3u);
    gui::DoubleClick(PointAt(1), {10.0f, 10.0f});
    EXPECT_EQ(Points().size(), 2u);
    EXPECT_EQ(Written().size(), 2u);
}

// The model never runs empty: when the last point goes, the continuous default at (0.5, 0) takes
// its place, so the count stays 1 and only the position tells that the old point was deleted.
TEST_F(FunctionEditorTest, DeletingTheOnlyPointLeavesTheDefaultFunction)
{
    ASSERT_TRUE(BuildEditor("", {{0.3f, 0.9f, 0.5f}})) << Error();
    gui::DoubleClick(PointAt(0), {10.0f, 10.0f});
    ASSERT_EQ(Points().size(), 1u);
    EXPECT_NEAR(Points()[0].first, 0.5f, 0.01f);
    EXPECT_NEAR(Points()[0].second, 0.0f, 0.01f);
}

// What a point's menu holds depends on three things: whether the point is a pinned end, the
// function mode, and where the point lies relative to the loop. The scripted runner keeps each
// menu open until AnswerMenu, and an answer of 0 chooses nothing.
TEST_F(FunctionEditorTest, ThePointMenuOffersWhatThePointAllows)
{
    gui::ScriptedModalRunner runner;
    ASSERT_TRUE(BuildEditor(
        R"(edge-continuity="0")",
        {{0.0f, 0.2f, 0.5f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}, {1.0f, 0.2f, 0.5f}},
        {{"sustain-point", 0.0f}, {"loopstart-point", 0.0f}}))
        << Error();
    FunctionEditor& editor = Get();
    // Sends press and release together and returns the menu that resulted. The caller must answer
    // that menu before its next gesture, since the editor ignores the mouse while one is open.
    const auto rightClick = [&](int index) {
        gui::MouseDown(PointAt(index), {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
        gui::MouseUp(PointAt(index), {10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier);
        return MenuTexts(runner);
    };
    // A pinned end cannot be deleted, and before a loop mode is set there is nothing else to
    // offer, so the menu is empty but still counts as open.
    EXPECT_EQ(rightClick(0), std::vector<std::string>());
    EXPECT_TRUE(editor.IsMenuOpen());
    // Gestures wait while the menu is shown.
    gui::Drag(editor, {200.0f, 100.0f}, {210.0f, 50.0f});
    EXPECT_EQ(Points().size(), 5u);
    runner.AnswerMenu(0);
    EXPECT_FALSE(editor.IsMenuOpen());
    EXPECT_EQ(rightClick(4), std::vector<std::string>());
    runner.AnswerMenu(0);

    editor.SetFunctionMode(2);
    // The end is set before the start. Both begin at 0, and a start beyond the end would swap the
    // two, so this order gives a loop from 1 to 2.
    editor.SetLoopEnd(2);
    editor.SetLoopStart(1);
    // Point 3 lies after the loop end at 2, so it may become the new end but not the start.
    EXPECT_EQ(rightClick(3), (std::vector<std::string> {"1 Delete point", "4 Set loop end"}));
    runner.AnswerMenu(0);
    // Point 0 lies before the loop start, so only the start is offered, and as a pinned end it has
    // no delete entry.
    EXPECT_EQ(rightClick(0), (std::vector<std::string> {"3 Set loop start"}));
    runner.AnswerMenu(3);
    EXPECT_EQ(editor.GetLoopStart(), 0);
    EXPECT_NEAR(Value("loopstart-point"), 0.0f, 1e-6f);
    // The menu is opened again because each answer closes it. Deleting point 3 leaves the loop at
    // 0 to 2, since the removed point was to the right of it.
    rightClick(3);
    runner.AnswerMenu(1);
    EXPECT_EQ(Points().size(), 4u);

    // In mode 1 the loop end index serves as the sustain point, so the same id 4 appears under
    // another text.
    editor.SetFunctionMode(1);
    EXPECT_EQ(rightClick(1), (std::vector<std::string> {"1 Delete point", "4 Set sustain"}));
    runner.AnswerMenu(4);
    EXPECT_EQ(editor.GetLoopEnd(), 1);
    // Index parameters hold index / 31, the inverse of the 0 to 31 mapper set up in BuildWithData.
    EXPECT_NEAR(Value("sustain-point"), 1.0f / 31.0f, 1e-6f);
}

// The commands run one after another on the same function, so each expected value builds on the
// step before it. Reset comes last because it throws the shape away.
TEST_F(FunctionEditorTest, TheBackgroundMenuResetsDuplicatesAndFlips)
{
    gui::ScriptedModalRunner runner;
    ASSERT_TRUE(BuildEditor("", {{0.0f, 0.2f, 0.5f}, {0.4f, 0.9f, 0.7f}})) << Error();
    FunctionEditor& editor = Get();
    const auto open = [&] {
        gui::MouseDown(editor, {300.0f, 150.0f}, juce::ModifierKeys::rightButtonModifier);
        gui::MouseUp(editor, {300.0f, 150.0f}, juce::ModifierKeys::rightButtonModifier);
        return MenuTexts(runner);
    };
    EXPECT_EQ(open(), (std::vector<std::string> {"1 Reset", "2 Duplicate", "3 Horizontal Flip", "4 Vertical Flip"}));
    runner.AnswerMenu(4);
    // A vertical flip maps y to 1 - y, so 0.9 becomes 0.1.
    EXPECT_NEAR(Points()[1].second, 0.1f, 1e-5f);
    open();
    runner.AnswerMenu(2);
    ASSERT_EQ(Points().size(), 4u);
    // Duplicate squeezes the function into the left half and repeats it in the right. The points
    // at 0 and 0.4 become 0 and 0.2, then 0.5 and 0.5 + 0.2 = 0.7.
    EXPECT_NEAR(Points()[2].first, 0.5f, 1e-5f);
    EXPECT_NEAR(Points()[3].first, 0.7f, 1e-5f);
    open();
    runner.AnswerMenu(3);
    // A horizontal flip maps x to 1 - x and has to restore the ascending order: 0.7, formerly the
    // last point, becomes 0.3 and comes first.
    EXPECT_NEAR(Points()[0].first, 0.3f, 1e-5f);
    EXPECT_EQ(Written().size(), 4u);
    open();
    runner.AnswerMenu(1);
    EXPECT_EQ(Points().size(), 1u);

    SelectAll();
    // With a selection the usual entries give way to the one command that acts on it.
    EXPECT_EQ(open(), (std::vector<std::string> {"5 Delete selected points"}));
}

// Child widgets extend the background menu: the file browser adds the save entry, and the copy
// block adds a submenu of the other blocks. Choosing such an entry is passed on to the child and
// does not change the function.
TEST_F(FunctionEditorTest, AFileBrowserAndACopyBlockInsideAddSaveAsAndCopyTo)
{
    gui::ScriptedModalRunner runner;
    // The browser element below names this folder, so it is created before the build.
    std::filesystem::create_directories(mGui.mFolder.Path() / "user");
    gui::FakeParameter& function = AddParameter("P function-data", kDataId);
    function.dataSize = 868;
    function.data = Record({{0.0f, 0.2f, 0.5f}});
    ASSERT_TRUE(Build(
        testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
        R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200" point-size="20">)"
        R"(<multiple_params param="P function-data" title="function-data"/>)"
        R"(<mini_file_browser title="m" x="0" y="0" w="10" h="10" extension="*.xml"><folder path="user"/><save_as/></mini_file_browser>)"
        R"(<copyblockcomp title="c" x="20" y="0" w="10" h="10" index="1" nb-blocks="3" block-name="Env"/>)"
        "</paramdata-functioneditor>"))
        << Error();
    FunctionEditor& editor = Get();
    std::vector<std::pair<int, int>> copies;
    // Records each request as a pair of source and target, both counted from 0 although the block
    // names count from 1.
    Find<JuceVelmoraLib::CopyBlockComponent>("c")->mPerformCopyPaste.connect(
        [&](int from, int to) { copies.emplace_back(from, to); });
    const auto open = [&] {
        gui::MouseDown(editor, {300.0f, 150.0f}, juce::ModifierKeys::rightButtonModifier);
        gui::MouseUp(editor, {300.0f, 150.0f}, juce::ModifierKeys::rightButtonModifier);
        std::vector<std::string> texts;
        // Found by its text because its id is not fixed here. It stays 0 if the entry is absent,
        // and answering 0 would choose nothing, so the later check for a visible input would fail.
        int saveAs = 0;
        for (const auto& item : gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
        {
            // Two spaces per level make entries of a submenu distinguishable from top-level ones
            // in the flat list.
            texts.push_back(std::string(static_cast<size_t>(item.mDepth) * 2, ' ') + item.mText);
            if (item.mText == "Save as...")
                saveAs = item.mId;
        }
        return std::make_pair(texts, saveAs);
    };
    const auto [texts, saveAs] = open();
    // Env 1 is missing from the submenu because the copy block has index 1, and a block is not
    // offered as its own target.
    EXPECT_EQ(texts, (std::vector<std::string> {"Reset", "Duplicate", "Horizontal Flip", "Vertical Flip", "Save as...",
                                                "Copy to", "  Env 2", "  Env 3"}));
    runner.AnswerMenu(8);
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>> {{0, 2}})) << "Env 1 into Env 3";
    open();
    runner.AnswerMenu(saveAs);
    auto* input = Find<JuceVelmoraLib::TextInputPopup>("TextInputPopup");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isVisible()) << "the browser asks for the new name";
    open();
    // Id 8 stood for Env 3, the last of three blocks, so 9 is the first id without a block.
    runner.AnswerMenu(9);
    EXPECT_EQ(copies.size(), 1u) << "an id past the blocks copies nothing";
}

// Ends count as selected but are skipped by the deletion, so four selected points lose only the
// two in the middle.
TEST_F(FunctionEditorTest, DeleteOverEverythingWithPinnedEndsReturnsAndKeepsBothEnds)
{
    ASSERT_TRUE(BuildEditor(R"(edge-continuity="0")",
                            {{0.0f, 0.2f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.6f, 0.7f, 0.5f}, {1.0f, 0.2f, 0.5f}}))
        << Error();
    FunctionEditor& editor = Get();
    // Nothing selected: neither key is taken.
    EXPECT_FALSE(gui::PressKey(editor, gui::MakeKey(juce::KeyPress::deleteKey)));
    EXPECT_FALSE(gui::PressKey(editor, gui::MakeKey(juce::KeyPress::backspaceKey)));
    SelectAll();
    EXPECT_EQ(editor.GetSelectedPoints().size(), 4u);
    EXPECT_TRUE(gui::PressKey(editor, gui::MakeKey(juce::KeyPress::deleteKey)));
    ASSERT_EQ(Points().size(), 2u);
    EXPECT_FLOAT_EQ(Points()[0].first, 0.0f);
    EXPECT_FLOAT_EQ(Points()[1].first, 1.0f);
    // The selection must be cleared even for the ends that survived; otherwise a later command
    // would still act on them.
    EXPECT_TRUE(editor.GetSelectedPoints().empty());
}

// The band spans x 100 to 300. The centres are at 48, 162, 238 and 352, so only the middle two are
// inside. Dragging from the lower right gives a negative width and height, which must be
// normalised to select the same pair.
TEST_F(FunctionEditorTest, RubberBandsSelectTheSamePointsEitherWay)
{
    ASSERT_TRUE(BuildEditor("", {{0.1f, 0.2f, 0.5f}, {0.4f, 0.5f, 0.5f}, {0.6f, 0.7f, 0.5f}, {0.9f, 0.2f, 0.5f}}))
        << Error();
    FunctionEditor& editor = Get();
    gui::Drag(editor, {100.0f, 10.0f}, {300.0f, 190.0f}, 3, juce::ModifierKeys::ctrlModifier);
    const auto forward = editor.GetSelectedPoints();
    EXPECT_EQ(forward.size(), 2u);
    // The band exists only during the drag; left over, it would go on being painted.
    EXPECT_TRUE(editor.GetRubberBand().isEmpty());
    gui::Drag(editor, {300.0f, 190.0f}, {100.0f, 10.0f}, 3, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(editor.GetSelectedPoints(), forward);
    // Dragging one of them moves both, each within its neighbours.
    gui::Drag(PointAt(1), {10.0f, 10.0f}, {10.0f, -20.0f}, 2);
    // The drag is 30 pixels up, and 30 / 180 is about 0.167. Both selected points rise by it, to
    // about 0.667 and 0.867, so neither is stopped at the top.
    EXPECT_NEAR(Points()[1].second, 0.5f + 30.0f / 180.0f, 0.01f);
    EXPECT_NEAR(Points()[2].second, 0.7f + 30.0f / 180.0f, 0.01f);
}

// Loop and sustain are stored as indices, not as points, so each insert or delete to the left has
// to correct them and write the parameter again. Otherwise the sustain would silently jump to a
// neighbouring point.
TEST_F(FunctionEditorTest, LoopAndSustainIndicesFollowTheEdits)
{
    ASSERT_TRUE(BuildEditor("",
                            {{0.1f, 0.2f, 0.5f},
                             {0.3f, 0.5f, 0.5f},
                             {0.5f, 0.7f, 0.5f},
                             {0.7f, 0.2f, 0.5f},
                             {0.8f, 0.2f, 0.5f},
                             {0.9f, 0.2f, 0.5f}},
                            {{"sustain-point", 0.0f}}))
        << Error();
    FunctionEditor& editor = Get();
    // Mode 2 without a loop start parameter throws and keeps the mode; the pins stay hidden.
    EXPECT_THROW(editor.SetFunctionMode(2), Velmora::CException);
    // The mode is already 2 when the missing parameter is noticed, and the throw does not take it
    // back.
    EXPECT_EQ(editor.GetFunctionMode(), 2);
    EXPECT_FALSE(editor.GetPin(0).isVisible());
    editor.SetFunctionMode(1);
    editor.SetLoopEnd(5);
    EXPECT_NEAR(Value("sustain-point"), 5.0f / 31.0f, 1e-6f);
    // A point added left of the sustain point moves it up; one deleted left of it moves it down.
    gui::Click(editor, {20.0f, 100.0f});
    // The click is at x (20 - 10) / 380, about 0.026, left of the first point at 0.1. The new
    // point gets index 0, so the sustain goes from 5 to 6.
    EXPECT_EQ(editor.GetLoopEnd(), 6);
    gui::DoubleClick(PointAt(0), {10.0f, 10.0f});
    // Index 0 is now the point that followed the one just deleted. Two deletions on the left take
    // the sustain from 6 to 4.
    gui::DoubleClick(PointAt(0), {10.0f, 10.0f});
    EXPECT_EQ(editor.GetLoopEnd(), 4);
    EXPECT_NEAR(Value("sustain-point"), 4.0f / 31.0f, 1e-6f);
    // The parameter read back from elsewhere.
    Set("sustain-point", 2.0f / 31.0f);
    EXPECT_EQ(editor.GetLoopEnd(), 2);
}

// The editor keeps start at or below end by exchanging the two when an edit crosses them: end 1
// with start 2 becomes start 1 and end 2. The parameter has to follow the exchange, not the value
// asked for.
TEST_F(FunctionEditorTest, InModeTwoALoopStartBeyondTheEndSwapsThem)
{
    ASSERT_TRUE(BuildEditor("", kThree, {{"sustain-point", 0.0f}, {"loopstart-point", 0.0f}})) << Error();
    FunctionEditor& editor = Get();
    editor.SetFunctionMode(2);
    EXPECT_TRUE(editor.GetPin(0).isVisible() && editor.GetPin(1).isVisible());
    editor.SetLoopEnd(1);
    editor.SetLoopStart(2);
    EXPECT_EQ(editor.GetLoopEnd(), 2);
    EXPECT_EQ(editor.GetLoopStart(), 1);
    EXPECT_NEAR(Value("loopstart-point"), 1.0f / 31.0f, 1e-6f);
}

// One step is 1/16 of the width. The last point goes past the right edge, from 0.97 to 1.0325, and
// comes back as 0.0325. That puts it first in the list and moves every other index up by one.
TEST_F(FunctionEditorTest, ShiftMovesOneGridStepAndRotatesTheLoop)
{
    ASSERT_TRUE(BuildEditor("", {{0.0f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}, {0.97f, 0.4f, 0.5f}},
                            {{"sustain-point", 0.0f}, {"loopstart-point", 0.0f}}))
        << Error();
    FunctionEditor& editor = Get();
    // End before start here too, so that setting the start does not trigger the exchange.
    editor.SetLoopEnd(2);
    editor.SetLoopStart(1);
    ASSERT_TRUE(editor.HasSlot("Shift"));
    editor.ShiftCurve(1);
    ASSERT_EQ(Points().size(), 3u);
    EXPECT_NEAR(Points()[0].first, 0.97f + 1.0f / 16.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(Points()[1].first, 1.0f / 16.0f, 1e-5f);
    // The loop stays on the same points: old index 2 wrapped to 0 and old index 1 became 2. The
    // start is now above the end, and the shift leaves it that way, since exchanging them would
    // move the loop to other points.
    EXPECT_EQ(editor.GetLoopEnd(), 0);
    EXPECT_EQ(editor.GetLoopStart(), 2);

    gui::WidgetFromXml pinned;
    pinned.AddParameter("P function-data", kDataId).dataSize = 868;
    ASSERT_TRUE(pinned.Build(R"(<paramdata-functioneditor title="g" x="0" y="0" w="400" h="200" edge-continuity="0">)"
                             R"(<multiple_params param="P function-data" title="function-data"/>)"
                             "</paramdata-functioneditor>"));
    // Pinned ends cannot wrap around, so such an editor does not offer the slot at all.
    EXPECT_FALSE(pinned.Find<FunctionEditor>("g")->HasSlot("Shift"));
}

// The parameter's value picks an entry from a list of grid sizes, and the top value 1.0 must give
// 32 both in the editor and in the model that snaps to it.
TEST_F(FunctionEditorTest, GridParametersChooseFromTheirItems)
{
    ASSERT_TRUE(BuildEditor("", kThree, {{"horizontal-grid", 1.0f}})) << Error();
    Set("horizontal-grid", 1.0f);
    EXPECT_EQ(Get().GetHorizontalGrid(), 32);
    EXPECT_EQ(Get().GetModel().mHorizontalGrid, 32);
    // G = 32: lines 0, 8, ... full, 4, 12, ... at 0.675, the others at 0.35.
    const juce::uint8 alpha = 0xFF;
    // One line from each level: 8 is a multiple of 8, 12 of 4 only, and 3 of neither. The alphas
    // come to 255, then 172 (from 172.125) and 89 (from 89.25).
    EXPECT_EQ(Get().GridLineColour(8).getAlpha(), alpha);
    EXPECT_EQ(Get().GridLineColour(12).getAlpha(), static_cast<juce::uint8>(std::lround(255 * 0.675)));
    EXPECT_EQ(Get().GridLineColour(3).getAlpha(), static_cast<juce::uint8>(std::lround(255 * 0.35)));

    gui::WidgetFromXml items;
    items.AddParameter("P function-data", kDataId).dataSize = 868;
    items.AddParameter("P grid", 30).items = {"2", "x4"};
    // The choices are parsed while building, so a list with a text that is no integer fails at
    // once with the offending item in the message, and not later when somebody selects it.
    EXPECT_FALSE(items.Build(R"(<paramdata-functioneditor title="g" x="0" y="0" w="400" h="200">)"
                             R"(<multiple_params param="P function-data" title="function-data"/>)"
                             R"(<multiple_params param="P grid" title="horizontal-grid"/>)"
                             "</paramdata-functioneditor>"));
    EXPECT_NE(items.Error().find("[FunctionEditor] grid choice is not an integer: x4"), std::string::npos)
        << items.Error();
}

// The parameter says whether dragging snaps, and Shift reverses that for one drag. Ctrl overrides
// both and scales the movement down.
TEST_F(FunctionEditorTest, ShiftInvertsSnappingAndCtrlMovesFinely)
{
    const std::vector<FunctionRecordEntry> three {{0.0f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}};
    ASSERT_TRUE(BuildEditor("", three, {{"snap-to-grid", 1.0f}})) << Error();
    struct Case
    {
        float dx;
        juce::ModifierKeys keys;
        float x;
        const char* what;
    };
    // Point 1 starts at x 124; grid line 8 of 16 is at x 200, the magnet reaches 380 / 64 pixels.
    const Case cases[] = {
        {80.0f, {}, 200.0f, "snapped to the line"},
        {80.0f, juce::ModifierKeys::shiftModifier, 204.0f, "Shift turns snapping off"},
        {90.0f, {}, 214.0f, "beyond the magnet"},
        {80.0f, juce::ModifierKeys::ctrlModifier, 144.0f, "Ctrl: a quarter of the way, no snapping"},
    };
    for (const Case& c : cases)
    {
        // The previous case moved the point, so the record is restored and read again before each
        // drag.
        Parameter(kDataId).data = Record(three);
        Get().UpdateViewFromModel(kDataId);
        gui::Drag(PointAt(1), {10.0f, 10.0f}, {10.0f + c.dx, 10.0f}, 2, c.keys);
        EXPECT_NEAR(Get().GetModel().mPoints[1].mPixelX, c.x, 0.5f) << c.what;
    }
    // Without Shift the unbound editor does not snap; with Shift the bound one does not.
    Set("snap-to-grid", 0.0f);
    Parameter(kDataId).data = Record(three);
    Get().UpdateViewFromModel(kDataId);
    gui::Drag(PointAt(1), {10.0f, 10.0f}, {90.0f, 10.0f}, 2, juce::ModifierKeys::shiftModifier);
    // The parameter is 0 here, so Shift turns snapping on and 204 is pulled to 200.
    EXPECT_NEAR(Get().GetModel().mPoints[1].mPixelX, 200.0f, 0.5f);
}

// Mistakes in the description must stop the build with a message that names them, not fall back to
// a default. The second case fails because stereo feedback needs a role for which the description
// has no parameter.
TEST_F(FunctionEditorTest, DescriptionErrorsFailTheBuild)
{
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    const Case cases[] = {
        {R"(feedback-type="laser")", "[FunctionEditor] Unknown feedback type laser"},
        {R"(stereo-feedback="1")", "Mandatory param feedback-phase-additional not found "},
    };
    for (const Case& c : cases)
    {
        gui::WidgetFromXml fresh;
        fresh.AddParameter("P function-data", kDataId).dataSize = 868;
        EXPECT_FALSE(fresh.Build(R"(<paramdata-functioneditor title="g" x="0" y="0" w="400" h="200" )" + c.attributes +
                                 R"(><multiple_params param="P function-data" title="function-data"/>)"
                                 "</paramdata-functioneditor>"));
        EXPECT_NE(fresh.Error().find(c.error), std::string::npos) << fresh.Error();
    }
}

// A pencil stroke replaces one grid cell by a shape. A block takes four points: the function's
// level before the cell, the drawn level at both cell edges, and the function's level after it.
TEST_F(FunctionEditorTest, ThePencilStampsCellsAndFillsSkippedOnes)
{
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
    mItems["draw-mode"] = {"off", "block", "up", "down"};
    // The limit is raised to 72, the most the 868 byte record holds, because each stamped cell can
    // cost four points.
    ASSERT_TRUE(BuildEditor(R"(edge-continuity="0" points-limit="72")", {{0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}},
                            {{"draw-mode", 0.3f}}))
        << Error();
    FunctionEditor& editor = Get();
    Set("draw-mode", 0.3f); // block
    EXPECT_TRUE(editor.HasPencilCursor());
    // Grid 16: cells of 23.75 pixels from x = 10. Cell 1 at level 0.5 (y = 100).
    gui::MouseDown(editor, {45.0f, 100.0f});
    // A reference to the model's list, so it shows the state after each later stroke without being
    // fetched again.
    const auto& points = editor.GetModel().mPoints;
    // The two pinned ends plus the four points of the block.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_NEAR(points[1].mX, 1.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(points[2].mY, 0.5f, 1e-6f);
    EXPECT_NEAR(points[3].mX, 2.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(points[3].mY, 0.5f, 1e-6f);
    // Up and down within the cell only changes its level.
    gui::MouseUp(editor, {45.0f, 100.0f});
    gui::Drag(editor, {45.0f, 100.0f}, {46.0f, 28.0f}, 2);
    ASSERT_EQ(points.size(), 6u);
    // Pixel row 28 is 1 - 18 / 180 = 0.9. The count stays at 6 because stamping the same cell
    // again must not add points.
    EXPECT_NEAR(points[2].mY, 0.9f, 0.02f);
    // A fast drag from cell 1 to cell 4 stamps cells 2 and 3 on the way.
    gui::Drag(editor, {45.0f, 100.0f}, {115.0f, 100.0f}, 1);
    // The drag reports only its end at x 115, which is cell 4, since (115 - 10) / 23.75 is about
    // 4.4. Cells 2 and 3 never see the mouse and have to be filled in between.
    std::vector<float> levels;
    for (int cell = 1; cell <= 4; ++cell)
    {
        // Sampling in the middle of a cell avoids the edges, where two points share the same x.
        const float middle = (float(cell) + 0.5f) / 16.0f;
        float y = -1.0f;
        // Finds the segment around the middle; a block is flat, so the level of its left point is
        // the level of the cell. Writing the bound as i + 1 keeps an empty list from wrapping the
        // unsigned size. If nothing is found, y stays -1 and the check fails.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (points[i].mX <= middle && points[i + 1].mX > middle)
                y = points[i].mY;
        levels.push_back(y);
    }
    for (const float level : levels)
        EXPECT_NEAR(level, 0.5f, 1e-5f);
    EXPECT_EQ(Written().size(), points.size());
}

// Both sizes leave a drawable area of zero or less: 20 pixels minus two margins of 10 is 0.
// Turning a pixel into a position divides by that width, and a single NaN would spread into the
// record, the parameters and the vertices.
TEST_F(FunctionEditorTest, AZeroSizeEditorPaintsAndTakesTheMouseWithoutNaN)
{
    mItems["draw-mode"] = {"off", "block"};
    ASSERT_TRUE(BuildEditor("", kThree, {{"sustain-point", 0.0f}, {"draw-mode", 0.0f}})) << Error();
    FunctionEditor& editor = Get();
    // No size at all, and a size that leaves no drawable area inside the margins.
    for (const juce::Point<int> size : {juce::Point<int>(0, 0), juce::Point<int>(20, 20)})
    {
        editor.setSize(size.x, size.y);
        // Drawing is off for the first drags, so they take the path of adding and moving points;
        // 0.9 below turns the pencil on, which has its own conversion from pixels to cells.
        Set("draw-mode", 0.0f);
        gui::PaintComponent(editor);
        gui::Drag(editor, {0.0f, 0.0f}, {5.0f, 5.0f});
        gui::Drag(PointAt(0), {0.0f, 0.0f}, {5.0f, 5.0f});
        Set("draw-mode", 0.9f);
        gui::Drag(editor, {0.0f, 0.0f}, {5.0f, 5.0f});
        editor.ShiftCurve(1);
        gui::PaintComponent(editor);
        for (const auto& entry : Written())
            EXPECT_TRUE(std::isfinite(entry.mX) && std::isfinite(entry.mY) && std::isfinite(entry.mCurve));
        // Every parameter is checked, because loop indices and other values are written back along
        // with the points.
        for (const auto& [id, parameter] : mParameters.mParameters)
            EXPECT_TRUE(std::isfinite(parameter.value)) << parameter.name;
        for (const float v : editor.GetVertices())
            EXPECT_TRUE(std::isfinite(v));
    }
}

// Checks the values meant for the shader without an OpenGL context, through a sink that records
// them. The defaults passed to IntOr and FloatOr differ from the expected values, so a uniform
// that was never set fails too.
TEST_F(FunctionEditorTest, TheUniformTableFollowsTheMarkers)
{
    ASSERT_TRUE(BuildEditor(R"(feedback-type="point")", {{0.2f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}},
                            {{"feedback-phase", 0.5f}, {"feedback-next-segment-index", 0.0f}}))
        << Error();
    FunctionEditor& editor = Get();
    RecordingUniformSink sink;
    editor.SetFunctionTracerUniforms(sink);
    // The next segment index is still 0, so no segment carries a marker and the feedback stays off
    // although the phase is 0.5.
    EXPECT_EQ(sink.IntOr("curve_feedback", -1), 0);
    EXPECT_EQ(sink.IntOr("fill_feedback", -1), 0);
    EXPECT_EQ(sink.FloatOr("feedback_x0", -1.0f), 0.0f);
    EXPECT_EQ(sink.IntOr("feedback_type", -1), 0); // "point" reaches the shader as 0
    EXPECT_FLOAT_EQ(sink.FloatOr("feedback_width", 0.0f), 40.0f);
    EXPECT_EQ(sink.IntOr("looped", -1), 1);

    // The marker on the second segment, which wraps: half way from x 200 to 380 + 86.
    Parameter(mIds["feedback-next-segment-index"]).mapper = MappingTools::PotardMapper(0.0f, 10.0f);
    // Through the new mapper 0.2 reads as 2. That is the segment after the current one, so the
    // marker is on the second segment.
    Set("feedback-next-segment-index", 0.2f);
    editor.SetFunctionTracerUniforms(sink);
    EXPECT_EQ(sink.IntOr("curve_feedback", -1), 1);
    // The first point is at 86 and its wrapped copy at 380 + 86 = 466. Half way between 200 and
    // 466 is 333.
    EXPECT_FLOAT_EQ(sink.FloatOr("feedback_x0", -1.0f), 333.0f);
    // Past the right edge the marker comes back from the left margin.
    Set("feedback-phase", 0.99f);
    const auto marker = editor.GetFeedbackMarker(true);
    ASSERT_TRUE(marker.has_value());
    // 200 + 266 * 0.99 is about 463.3, beyond the right edge at 390. One drawable width less gives
    // about 83.3, just left of the first point.
    EXPECT_NEAR(marker->getCentreX(), 200.0f + 266.0f * 0.99f - 380.0f, 0.5f);
}

// Paints the same flat curve twice, once by the software path and once by the shader, and compares
// the row in which it appears. The grid is transparent, so red pixels can only belong to the
// curve.
TEST_F(FunctionEditorTest, TheCurvePaintsInSoftwareAndAgreesWithOpenGL)
{
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
    // A flat function at level 0.25: row 10 + 180 * 0.75 = 145.
    ASSERT_TRUE(
        BuildEditor(R"(curve-color="FFFF0000" grid-color="00000000")", {{0.0f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f}}))
        << Error();
    FunctionEditor& editor = Get();
    std::int64_t now = 3'000'000;
    // A fixed clock makes the shader time predictable: 3,000,000 ticks must come out as 0.003, so
    // the ticks count as nanoseconds and the shader gets seconds.
    editor.SetClock([&now] { return now; });
    // Gives the centre of the curve in one column as the middle between the first and the last red
    // pixel, or nothing if the column has none. The loose colour limits let slightly blended
    // pixels count while rejecting the background.
    const auto redRow = [](const juce::Image& image, int x) -> std::optional<float> {
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 90 && c.getBlue() < 90)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        if (first < 0)
            return std::nullopt;
        return 0.5f * float(first + last);
    };
    // Hide the points and handles so that only the curve shows.
    for (auto& record : editor.GetModel().mPoints)
    {
        record.mPoint->setVisible(false);
        record.mSegment->setVisible(false);
    }
    const juce::Image software = gui::PaintComponent(editor);
    EXPECT_NEAR(editor.GetShaderTime(), 0.003f, 1e-6f);
    for (const int x : {30, 150, 300, 370})
    {
        const auto row = redRow(software, x);
        ASSERT_TRUE(row.has_value()) << "column " << x;
        EXPECT_NEAR(*row, 145.0f, 2.0f) << "column " << x;
    }

    // Holds the compiled shader programs by name, which lets the test look up the one the editor
    // used and read its error text.
    JuceVelmoraLib::ScaleContext context;
    editor.SetScaleContext(&context);
    gui::GLRenderProbe probe(400, 200);
    juce::String error;
    const juce::Image frame = probe.RenderOrFail([&] {
        editor.PaintOpenGL();
        const auto found = context.mShaders.find("common/FunctionTracer");
        error = found == context.mShaders.end() || found->second == nullptr ? juce::String("no program")
                                                                            : found->second->getLastError();
        // Cleared inside the callback because the programs must be released while their OpenGL
        // context is still current. The error text is copied out before this.
        context.mShaders.clear();
    });
    // The context is a local of this test while the editor belongs to the fixture and lives
    // longer, so the pointer has to be withdrawn.
    editor.SetScaleContext(nullptr);
    EXPECT_TRUE(error.isEmpty()) << error;
    for (const int x : {30, 150, 300, 370})
    {
        const auto expected = redRow(software, x);
        const auto drawn = redRow(frame, x);
        ASSERT_TRUE(expected.has_value() && drawn.has_value()) << "column " << x;
        EXPECT_NEAR(*drawn, *expected, 2.0f) << "column " << x;
    }
}

// With a transparent curve and hidden handles only the grid is left, so green in the middle row
// means the bipolar line was drawn.
TEST_F(FunctionEditorTest, TheBipolarLineFollowsItsParameter)
{
    ASSERT_TRUE(BuildEditor(R"(grid-color="FF00FF00" curve-color="00000000")", kThree, {{"bipolar", 0.0f}})) << Error();
    for (auto& record : Get().GetModel().mPoints)
    {
        record.mPoint->setVisible(false);
        record.mSegment->setVisible(false);
    }
    const auto middleGreen = [&] {
        const juce::Image image = gui::PaintComponent(Get());
        // Level 0.5 is at row 10 + 90 = 100, on the border of two pixel rows, so either may carry
        // the line. Column 70 lies between the vertical grid lines at 57.5 and 81.25, which would
        // otherwise give green at any setting.
        return image.getPixelAt(70, 100).getGreen() > 200 || image.getPixelAt(70, 101).getGreen() > 200;
    };
    EXPECT_FALSE(middleGreen());
    Set("bipolar", 1.0f);
    EXPECT_TRUE(Get().IsBipolar());
    EXPECT_TRUE(middleGreen());
}

// ---- the drawn shapes of the model ----

namespace
{
// Callbacks that do nothing, so that FunctionPoints can be tested without an editor. Only the
// maximum tension returns a usable value.
class Owners : public DraggablePoint::Owner, public JuceVelmoraLib::BendableSegment::Owner
{
public:
    void PointDragged(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) override {}
    int GetPointY(int) override { return 0; }
    void CurveChanged(int) override {}
    void CurveReset(int) override {}
    void LayoutSegment(int) override {}
    void SegmentReset(int, bool) override {}
    float GetMaxCurve() override { return 1000.0f; }
    void SegmentDragged(JuceVelmoraLib::BendableSegment&, int, juce::Point<int>, const juce::MouseEvent&) override {}
};

// Keeps the model's order and its duplicates, because two points at the same x are how a vertical
// step is expressed.
std::vector<std::pair<float, float>> Positions(const FunctionPoints& model)
{
    std::vector<std::pair<float, float>> positions;
    for (const auto& record : model.mPoints)
        positions.emplace_back(record.mX, record.mY);
    return positions;
}
} // namespace

// Hands the editor "f" a preset path through its slot.
static void SetPresetPath(gui::WidgetFromXml& gui, const std::string& text)
{
    // A failed ASSERT returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
    auto* editor = gui.Find<FunctionEditor>("f");
    ASSERT_NE(editor, nullptr);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    // Goes through the slot because that is how a connected browser delivers a path. The signature
    // in the next call must match the one the slot was registered with.
    ASSERT_TRUE(editor->GetSlot("SetCurrentPresetRelativeToPresetRootFolder", slot));
    (*slot.GetSlotCallable<void(const std::string&)>())(text);
}

// The attribute is-sample-path decides which root goes in front of the relative path, and
// preset-folder has no influence on it. Without a samples folder the path stays relative. A slash
// is added after /res but not doubled after /samples/.
TEST_F(FunctionEditorTest, PresetPathsStartFromTheSamplesOrTheResourcesFolder)
{
    struct Case
    {
        const char* attributes;
        const char* samplesFolder;
        std::string expected;
    };
    const Case cases[] = {
        {"", "/samples/", "/res/kit.fn"},
        {R"(preset-folder="Shapes")", "/samples/", "/res/kit.fn"},
        {R"(is-sample-path="1")", "/samples/", "/samples/kit.fn"},
        {R"(is-sample-path="1" preset-folder="Shapes")", "/samples/", "/samples/kit.fn"},
        {R"(is-sample-path="1")", "", "kit.fn"},
    };
    for (const Case& c : cases)
    {
        gui::WidgetFromXml fresh;
        // The folders are set before the build, so they are in place whenever the editor looks
        // them up.
        auto& context = fresh.mGui.mBuilder.GetContext();
        context.mResourcesFolder = "/res";
        context.mSamplesFolder = c.samplesFolder;
        fresh.AddParameter("P current-preset-path", 30).dataSize = 256;
        ASSERT_TRUE(fresh.Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200" )" +
                                std::string(c.attributes) +
                                R"(><multiple_params param="P current-preset-path" title="current-preset-path"/>)"
                                "</paramdata-functioneditor>"))
            << fresh.Error();
        ASSERT_NO_FATAL_FAILURE(SetPresetPath(fresh, "kit.fn"));
        // Reading through c_str stops at the first zero, so padding up to the parameter's size
        // does not disturb the comparison.
        EXPECT_EQ(std::string(fresh.Parameter(30).data.c_str()), c.expected)
            << c.attributes << " samples " << c.samplesFolder;
    }
}

// A path is judged by where it ends up, not by how it begins: Bass/../../x.xml goes one folder
// down and two up and so leaves the root. Absolute paths and names with a line break are refused
// as well, and a refusal leaves the parameter as it was.
TEST_F(FunctionEditorTest, PresetPathsThatLeaveTheRootAreRefused)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Bass/Deep.xml", "/res/Bass/Deep.xml"},
        {"../../etc", "kept"},
        {"Bass/../../x.xml", "kept"},
        {"/etc/passwd", "kept"},
        {"Bass/../..", "kept"},
        {std::string("a\nb.xml"), "kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        testkit::LogCapture log("gui warning\n");
        gui::WidgetFromXml fresh;
        fresh.mGui.mBuilder.GetContext().mResourcesFolder = "/res";
        gui::FakeParameter& path = fresh.AddParameter("P current-preset-path", 30);
        path.dataSize = 256;
        // A recognisable old value tells a refused path apart from one that was written as empty.
        path.data = "kept";
        ASSERT_TRUE(fresh.Build(R"(<paramdata-functioneditor title="f" x="0" y="0" w="400" h="200">)"
                                R"(<multiple_params param="P current-preset-path" title="current-preset-path"/>)"
                                "</paramdata-functioneditor>"))
            << fresh.Error();
        ASSERT_NO_FATAL_FAILURE(SetPresetPath(fresh, c.text));
        EXPECT_EQ(std::string(fresh.Parameter(30).data.c_str()), c.expected);
        // The warning must appear exactly when the path is refused, so a false alarm on the
        // accepted path fails as well.
        EXPECT_EQ(log.Contains("a preset path that leaves the preset root is refused"), c.expected == "kept");
    }
}

// A drawn cell is four points: the function's level at the left edge, the shape's two ends, and
// the function's level at the right edge. The outer pair keeps the rest of the function unchanged.
// Positions are compared exactly, so the model must store them without a detour through pixels.
TEST(FunctionShapes, DrawShapeStepsFromAndBackToTheFunction)
{
    Owners owners;
    using P = std::vector<std::pair<float, float>>;
    {
        // Drawing into an empty model: with no function to step from, the outer points are at
        // level 0.
        FunctionPoints model;
        model.SetScreenProperties(420.0f, 220.0f, 10.0f);
        model.DrawShape(0.25f, 0.5f, 0.7f, 1, &owners, &owners);
        EXPECT_EQ(Positions(model), (P {{0.25f, 0.0f}, {0.25f, 0.0f}, {0.5f, 0.7f}, {0.5f, 0.0f}}));
    }
    struct Case
    {
        int shape;
        P expected;
    };
    // Shape 0 holds the level, shape 1 rises to it from 0, and shape 2 falls from it to 0. Only
    // the third and fourth points differ between the rows.
    const Case cases[] = {
        {0, {{0.0f, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.6f}, {0.5f, 0.6f}, {0.5f, 0.2f}, {1.0f, 0.2f}}},
        {1, {{0.0f, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.0f}, {0.5f, 0.6f}, {0.5f, 0.2f}, {1.0f, 0.2f}}},
        {2, {{0.0f, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.6f}, {0.5f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.2f}}},
    };
    for (const Case& c : cases)
    {
        FunctionPoints model;
        model.SetScreenProperties(420.0f, 220.0f, 10.0f);
        // Turned off before the two ends are inserted, so that they go in as the pinned ends of an
        // open function.
        model.mEdgeContinuity = false;
        model.InsertPoint(0.0f, 0.2f, &owners, &owners, 0.0f, true);
        model.InsertPoint(1.0f, 0.2f, &owners, &owners, 0.0f, true);
        model.DrawShape(0.25f, 0.5f, 0.6f, c.shape, &owners, &owners);
        EXPECT_EQ(Positions(model), c.expected) << "shape " << c.shape;
        // The same cell again only changes its level.
        model.SetShapeLevels(0.25f, 0.5f, 0.9f, c.shape);
        const P after = Positions(model);
        EXPECT_EQ(after.size(), c.expected.size());
        // The third point is where shape 1 starts from 0, so a new level must not be expected
        // there; for shape 2 the same holds for the fourth point.
        if (c.shape != 1)
        {
            EXPECT_FLOAT_EQ(after[2].second, 0.9f) << "shape " << c.shape;
        }
        if (c.shape != 2)
        {
            EXPECT_FLOAT_EQ(after[3].second, 0.9f) << "shape " << c.shape;
        }
    }
}
