// The envelope mixer: five points on a diamond from ten parameters, built from a description; a table of drags
// and the values they write (precision, clamping, the mixing weights, ties and misses), gestures that end on
// every release and with the component, the highlight slots, the point images and the creation errors.
#include "jucevelmoralib/src/widgets/curves/EnvelopeMixer.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

using JuceVelmoraLib::EnvelopeMixer;
namespace gui = testkit::gui;

namespace
{
// The description in Mixer spells the same 117 out as w and h, so a change here must be made there
// too, or At would aim at the wrong place.
constexpr int kSize = 117;

// Builds a mixer from a description with one named parameter for each value. Index i has the name
// "m" plus i and the id i + 1, and point p takes its X from index 2p and its Y from 2p + 1, so
// point 2 uses indices 4 and 5, which are ids 5 and 6. A failed build is kept in built rather than
// asserted, because some tests expect it.
struct Mixer
{
    // A negative count takes one parameter for each value. A larger count fills up with 0 and a
    // smaller one drops the last values: with the ten values of kPath, 14 adds m10 to m13 at 0 and
    // 9 leaves out m9.
    explicit Mixer(const std::vector<float>& values, const std::string& attributes = {}, int count = -1)
    {
        const int n = count < 0 ? int(values.size()) : count;
        std::string children;
        for (int i = 0; i < n; ++i)
        {
            const float v = size_t(i) < values.size() ? values[size_t(i)] : 0.0f;
            gui.AddParameter("m" + std::to_string(i), i + 1, v);
            // The order of these elements is what gives a parameter its index in the mixer; the
            // number in the name only follows it.
            children += R"(<multiple_params param="m)" + std::to_string(i) + R"("/>)";
        }
        built = gui.Build(R"(<envelopemixer title="mix" x="0" y="0" w="117" h="117" line-color="FF0000FF" )"
                          R"(hl-line-color="FFFF0000" )" +
                          attributes + ">" + children + "</envelopemixer>");
        mixer = gui.Find<EnvelopeMixer>("mix");
    }
    // The mouse position that maps back to the square point (X, Y).
    static juce::Point<float> At(float x, float y)
    {
        // The view square from 0 to 1 has a margin of 0.08 on each side, so the component spans
        // 1.16 view units. The point (0, 0) has the view position (0, 0.5) and lands at x = 0.08 /
        // 1.16 x 117 = 8.07 and y = 0.58 / 1.16 x 117 = 58.5.
        const juce::Point<float> view = EnvelopeMixer::ToView({x, y});
        return {(view.x + 0.08f) / 1.16f * float(kSize), (view.y + 0.08f) / 1.16f * float(kSize)};
    }
    // Counts the journal lines that start with the prefix; rfind from position 0 can match nowhere
    // else. "begin" therefore counts the X and the Y gesture of a grab separately.
    int Count(const std::string& prefix) const
    {
        const auto& journal = gui.mParameters.mJournal;
        return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // Calls the three mouse handlers directly with a single move between press and release. The
    // same options go into all three events, so the press position and the modifiers stay the same
    // through the stroke.
    void Drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
    {
        gui::MouseOptions options;
        options.modifiers = mods;
        options.downAt = from;
        mixer->mouseDown(gui::MakeMouseEvent(*mixer, from, options));
        options.dragged = true;
        mixer->mouseDrag(gui::MakeMouseEvent(*mixer, to, options));
        mixer->mouseUp(gui::MakeMouseEvent(*mixer, to, options));
    }
    // A failed ASSERT leaves this helper and not the calling test, so a wrong slot name is
    // reported and the test goes on.
    void CallSlot(const std::string& name)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(mixer->GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<void()>())();
    }

    gui::WidgetFromXml gui {200, 200};
    bool built = false;
    EnvelopeMixer* mixer = nullptr;
};

// Which of the two segment colours a pixel of a thin anti-aliased line shows.
char Hue(juce::Colour c)
{
    // An exact colour comparison would fail on partly covered pixels, so the stronger of red and
    // blue decides. Full transparency is told apart first, since it means that no line was drawn
    // there. Equal red and blue count as 'b'.
    if (c.getAlpha() == 0)
        return '-';
    return c.getRed() > c.getBlue() ? 'r' : 'b';
}

// Points 0 to 4 along the diagonal, except point 2 in the middle.
const std::vector<float> kPath {0.0f, 0.0f, 0.2f, 0.8f, 0.5f, 0.5f, 0.8f, 0.2f, 1.0f, 1.0f};
} // namespace

// The corners fix the orientation: from the left corner X grows towards the top, Y towards the
// bottom, and both together lead to the right. The other tests aim through Mixer::At, which relies
// on this mapping.
TEST(EnvelopeMixer, MapsTheSquareOntoTheDiamondAndBack)
{
    const juce::Point<float> left = EnvelopeMixer::ToView({0.0f, 0.0f});
    const juce::Point<float> top = EnvelopeMixer::ToView({1.0f, 0.0f});
    const juce::Point<float> right = EnvelopeMixer::ToView({1.0f, 1.0f});
    const juce::Point<float> bottom = EnvelopeMixer::ToView({0.0f, 1.0f});
    EXPECT_NEAR(left.x, 0.0f, 1e-4f);
    EXPECT_NEAR(left.y, 0.5f, 1e-4f);
    EXPECT_NEAR(top.x, 0.5f, 1e-4f);
    EXPECT_NEAR(top.y, 0.0f, 1e-4f);
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bottom.y, 1.0f, 1e-4f);
    // X and Y differ here so that an exchange of the two axes on the way back would show.
    const juce::Point<float> back = EnvelopeMixer::ToSquare(EnvelopeMixer::ToView({0.3f, 0.9f}));
    EXPECT_NEAR(back.x, 0.3f, 1e-4f);
    EXPECT_NEAR(back.y, 0.9f, 1e-4f);

    Mixer m(kPath);
    ASSERT_TRUE(m.built) << m.gui.Error();
    // (0, 0) is the left corner: px = round(0.08 / 1.16 x 116).
    EXPECT_EQ(m.mixer->PixelOf({0.0f, 0.0f}), juce::Point<int>(8, 58));
    // The view position is (0.5, 0), so x = 0.58 / 1.16 x 116 = 58 and y = 0.08 / 1.16 x 116 = 8.
    // Pixels scale by the size less one, while At scales mouse positions by the full size.
    EXPECT_EQ(m.mixer->PixelOf({1.0f, 0.0f}), juce::Point<int>(58, 8));
}

// Each row gets a new mixer that starts from kPath, so no row depends on what an earlier one
// wrote.
TEST(EnvelopeMixer, DragsWriteTheValuesOfTheTable)
{
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    struct Row
    {
        const char* what;
        std::string attributes;
        juce::Point<float> from, to;
        juce::ModifierKeys mods;
        // Indices that are not listed go unchecked. Without the weights the smallest key must be
        // the X index of the dragged point, because the check of the written names below starts
        // from it.
        std::map<int, float> expected; // parameter index to value
        int gestures;                  // X and Y gestures begun (and ended)
    };
    // A drag adds the pointer's travel to the point's old position, divided by the precision. With
    // Ctrl a travel of 0.5 becomes 0.1, so 0.5 goes to 0.6; with a precision of -2 a travel of 0.4
    // becomes 0.2 and gives 0.7. The grab offset is kept: pressed at 0.6 and moved to 0.7, the
    // point goes from 0.5 to 0.6 and does not jump to the pointer. The miss at (0.35, 0.35) is
    // about 0.21 from point 2, its nearest point.
    const std::vector<Row> rows {
        {"point 2 follows the pointer", "", {0.5f, 0.5f}, {0.8f, 0.3f}, left, {{4, 0.8f}, {5, 0.3f}}, 2},
        {"Ctrl is five times slower", "", {0.5f, 0.5f}, {1.0f, 0.0f}, ctrl, {{4, 0.6f}, {5, 0.4f}}, 2},
        {"the right button too", "", {0.5f, 0.5f}, {0.0f, 1.0f}, right, {{4, 0.4f}, {5, 0.6f}}, 2},
        {"a coarser precision", R"(mouse-precision="-2")", {0.5f, 0.5f}, {0.9f, 0.5f}, left, {{4, 0.7f}, {5, 0.5f}}, 2},
        {"a precision of 0 takes the default",
         R"(mouse-precision="0")",
         {0.5f, 0.5f},
         {0.7f, 0.5f},
         left,
         {{4, 0.7f}},
         2},
        {"beyond the diamond stays in the square", "", {0.5f, 0.5f}, {2.5f, -1.5f}, left, {{4, 1.0f}, {5, 0.0f}}, 2},
        {"point 0 from its corner", "", {0.0f, 0.0f}, {0.1f, 0.2f}, left, {{0, 0.1f}, {1, 0.2f}}, 2},
        {"near enough (0.1 away)", "", {0.6f, 0.5f}, {0.7f, 0.5f}, left, {{4, 0.6f}}, 2},
        {"a miss starts nothing", "", {0.35f, 0.35f}, {0.9f, 0.9f}, left, {{4, 0.5f}, {5, 0.5f}}, 0},
        {"the weights of the top corner",
         R"(compute-coeff="1")",
         {0.5f, 0.5f},
         {1.0f, 0.0f},
         left,
         {{4, 1.0f}, {5, 0.0f}, {10, 0.0f}, {11, 1.0f}, {12, 0.0f}, {13, 0.0f}},
         2},
        {"the weights inside",
         R"(compute-coeff="true")",
         {0.5f, 0.5f},
         {0.25f, 0.75f},
         left,
         {{10, 0.1875f}, {11, 0.0625f}, {12, 0.1875f}, {13, 0.5625f}},
         2},
    };
    for (const Row& row : rows)
    {
        const bool weights = row.attributes.find("compute-coeff") != std::string::npos;
        // With the weights switched on the mixer needs four more parameters, at indices 10 to 13;
        // they start at 0.
        Mixer m(kPath, row.attributes, weights ? 14 : 10);
        ASSERT_TRUE(m.built) << row.what << ": " << m.gui.Error();
        // Entries from the creation would otherwise mix with those of the drag.
        m.gui.mParameters.mJournal.clear();
        m.Drag(Mixer::At(row.from.x, row.from.y), Mixer::At(row.to.x, row.to.y), row.mods);
        for (const auto& [index, value] : row.expected)
            EXPECT_NEAR(m.gui.Parameter(index + 1).value, value, 0.01f) << row.what << ", index " << index;
        EXPECT_EQ(m.Count("begin"), row.gestures) << row.what;
        EXPECT_EQ(m.Count("end"), row.gestures) << row.what;
        // The release must drop the selection, and a miss must not leave one behind.
        EXPECT_EQ(m.mixer->GetSelected(), -1) << row.what;
        if (weights)
        {
            // The weights are products of X or 1 - X with Y or 1 - Y. At (0.25, 0.75) index 11
            // gets X(1 - Y) = 0.25 x 0.25 = 0.0625, index 13 gets (1 - X)Y = 0.75 x 0.75 = 0.5625,
            // and the other two are 0.1875 each. The sum is 1 at any position, so its tolerance
            // can be much tighter than that of the values, which depend on the mouse position.
            float sum = 0.0f;
            for (int i = 10; i < 14; ++i)
                sum += m.gui.Parameter(i + 1).value;
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << row.what;
        }
        // Without the weights only the dragged point is written.
        if (!weights && row.gestures > 0)
        {
            // The map is sorted, so its first key is the X index and the Y index follows it.
            const int x = row.expected.begin()->first;
            for (const auto& line : m.gui.mParameters.mJournal)
            {
                if (line.rfind("set ", 0) != 0)
                    continue;
                // The space after the number ends the name; without it "set m1" would match m10 as
                // well.
                EXPECT_TRUE(line.rfind("set m" + std::to_string(x) + " ", 0) == 0 ||
                            line.rfind("set m" + std::to_string(x + 1) + " ", 0) == 0)
                    << row.what << ": " << line;
            }
        }
    }
}

TEST(EnvelopeMixer, TiesGoToTheLowerPointAndGesturesAlwaysEnd)
{
    // Points 1 and 2 share a place: point 1 is taken.
    Mixer m({0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.2f, 1.0f, 1.0f});
    ASSERT_TRUE(m.built) << m.gui.Error();
    // Point 1 has ids 3 and 4, and point 2 has ids 5 and 6. Id 3 must move, while id 5 must keep
    // its 0.5.
    m.Drag(Mixer::At(0.5f, 0.5f), Mixer::At(0.6f, 0.6f), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    EXPECT_NEAR(m.gui.Parameter(3).value, 0.6f, 0.01f);
    EXPECT_NEAR(m.gui.Parameter(5).value, 0.5f, 1e-6f);

    // Disabled between the press and the release: the gestures still end, X first.
    m.gui.mParameters.mJournal.clear();
    gui::MouseDown(*m.mixer, Mixer::At(0.8f, 0.2f));
    // The selection counts from 1, so point 3 is reported as 4; -1 stands for no selection.
    EXPECT_EQ(m.mixer->GetSelected(), 4);
    m.mixer->setEnabled(false);
    gui::MouseUp(*m.mixer, Mixer::At(0.8f, 0.2f));
    // The comparison covers the whole journal, so it also shows that a press and release without a
    // move set no value.
    const std::vector<std::string> expected {"begin m6", "begin m7", "end m6", "end m7"};
    EXPECT_EQ(m.gui.mParameters.mJournal, expected);
    // Disabled, a press does nothing.
    m.gui.mParameters.mJournal.clear();
    gui::MouseDown(*m.mixer, Mixer::At(0.8f, 0.2f));
    EXPECT_TRUE(m.gui.mParameters.mJournal.empty());
    m.mixer->setEnabled(true);

    // Destroyed in the middle of a drag: the gestures end with it.
    gui::FakeParameterControllerGenerator parameters;
    // This mixer is built without a description so that the test decides when it dies. The
    // controller is declared first and outlives it, which the destructor needs in order to end the
    // open gestures.
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 1; id <= 10; ++id)
    {
        parameters.mParameters[id].name = "p" + std::to_string(id);
        parameters.mParameters[id].value = kPath[size_t(id - 1)];
        ids.push_back(id);
    }
    auto direct = std::make_unique<EnvelopeMixer>("direct", EnvelopeMixer::Attributes {}, &parameters, ids);
    // At assumes this size; with another one the press could miss point 4.
    direct->setSize(kSize, kSize);
    gui::MouseDown(*direct, Mixer::At(1.0f, 1.0f));
    ASSERT_EQ(direct->GetSelected(), 5);
    direct.reset();
    const std::vector<std::string> ended {"begin p9", "begin p10", "end p9", "end p10"};
    EXPECT_EQ(parameters.mJournal, ended);
}

// Ids 5 and 6 are X and Y of point 2. One update with the X id is enough to read both again: Y
// leaves its 0.5, and the NaN is taken as 0.
TEST(EnvelopeMixer, FollowsOutsideChangesAndStaysFiniteAtZeroSize)
{
    Mixer m(kPath);
    ASSERT_TRUE(m.built) << m.gui.Error();
    m.gui.Parameter(5).value = 0.9f;
    m.gui.Parameter(6).value = std::nanf("");
    m.mixer->UpdateViewFromModel(5);
    EXPECT_FLOAT_EQ(m.mixer->GetPoint(2).x, 0.9f);
    EXPECT_FLOAT_EQ(m.mixer->GetPoint(2).y, 0.0f);

    // A mouse position divided by a size of 0 gives NaN or infinity, which must not reach a
    // parameter. The positions are plain pixels because At works for the full size only.
    m.mixer->setSize(0, 0);
    gui::Drag(*m.mixer, {0.0f, 0.0f}, {5.0f, 5.0f});
    // At a size of 1 the pixel scale, size less one, is 0.
    m.mixer->setSize(1, 1);
    gui::Drag(*m.mixer, {0.0f, 0.0f}, {5.0f, -5.0f});
    EXPECT_TRUE(gui::PaintComponent(*m.mixer).isValid());
    for (const auto& line : m.gui.mParameters.mJournal)
    {
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    }
    // This holds whether or not the presses grabbed a point.
    EXPECT_EQ(m.Count("begin"), m.Count("end"));
}

TEST(EnvelopeMixer, SlotsHighlightTheFirstSegmentAndImagesMarkTheDraggedPoint)
{
    // The images have to be on disk before the mixer is built, since a missing one makes the
    // creation fail.
    gui::ImageFixtures images;
    for (int i = 0; i < 5; ++i)
    {
        images.WritePng("mix/pt" + std::to_string(i) + "Off.png",
                        gui::ImageFixtures::Solid(juce::Colour(0xFF00FF00u), 8, 8));
        images.WritePng("mix/pt" + std::to_string(i) + "On.png",
                        gui::ImageFixtures::Solid(juce::Colour(0xFFFFFFFFu), 8, 8));
    }
    Mixer m({0.0f, 0.0f, 0.25f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f}, R"(img-path="mix/pt")");
    ASSERT_TRUE(m.built) << m.gui.Error();
    auto& mixer = *m.mixer;
    // The 8-pixel image width is kept as a fraction of the component's width.
    EXPECT_NEAR(mixer.GetImageRatio().x, 8.0f / 117.0f, 1e-6f);

    // Segment 1 runs from the left corner to a quarter of the top edge; segment 3 from the middle to (1, 0.5).
    const juce::Point<int> s1 = (mixer.PixelOf({0.0f, 0.0f}) + mixer.PixelOf({0.25f, 0.0f})) / 2;
    // Segment n joins points n - 1 and n. The middle of a segment is used because the point images
    // cover its ends.
    const juce::Point<int> s3 = (mixer.PixelOf({0.5f, 0.5f}) + mixer.PixelOf({1.0f, 0.5f})) / 2;
    // Segment 3 is switched on first, so the expected 1 shows that the lowest number wins and not
    // the latest call.
    m.CallSlot("segment-3-hl");
    m.CallSlot("segment-1-hl");
    EXPECT_EQ(mixer.GetHighlightedSegment(), 1);
    juce::Image image = gui::PaintComponent(mixer);
    EXPECT_EQ(Hue(image.getPixelAt(s1.x, s1.y)), 'r');
    // Both flags are on, but only the first one shows.
    EXPECT_EQ(Hue(image.getPixelAt(s3.x, s3.y)), 'b');
    // Switching segment 1 off brings out segment 3, whose flag was kept while it was hidden.
    m.CallSlot("segment-1-no-hl");
    image = gui::PaintComponent(mixer);
    EXPECT_EQ(Hue(image.getPixelAt(s3.x, s3.y)), 'r');
    EXPECT_EQ(Hue(image.getPixelAt(s1.x, s1.y)), 'b');

    // Each point shows its "On" image; the pressed one its "Off" image.
    const juce::Point<int> centre = mixer.PixelOf({0.5f, 0.5f});
    EXPECT_TRUE(gui::NearlyEqual(image.getPixelAt(centre.x, centre.y), juce::Colour(0xFFFFFFFFu)));
    gui::MouseDown(mixer, Mixer::At(0.5f, 0.5f));
    image = gui::PaintComponent(mixer);
    EXPECT_TRUE(gui::NearlyEqual(image.getPixelAt(centre.x, centre.y), juce::Colour(0xFF00FF00u)));
    gui::MouseUp(mixer, Mixer::At(0.5f, 0.5f));

    // Without images the points are not drawn, the segments are.
    Mixer bare(kPath);
    ASSERT_TRUE(bare.built);
    // Segments 2 and 3 meet at point 2, so this pixel lies on a line even without an image.
    const juce::Point<int> middle = bare.mixer->PixelOf({0.5f, 0.5f});
    EXPECT_EQ(Hue(gui::PaintComponent(*bare.mixer).getPixelAt(middle.x, middle.y)), 'b');
}

TEST(EnvelopeMixer, RefusesShortListsUnboundAxesAndMissingImages)
{
    struct Row
    {
        const char* what;
        int count;
        std::string attributes;
        // Only a part of the error text, since the loader may put more around it.
        std::string message;
    };
    const std::vector<Row> rows {
        {"nine ids", 9, "", "[EnvelopeMixer] needs 10 parameters, got 9"},
        {"ten ids with the weights", 10, R"(compute-coeff="1")", "[EnvelopeMixer] needs 14 parameters, got 10"},
        {"a missing image", 10, R"(img-path="nowhere/pt")",
         "Can't find image nowhere/pt0Off.png for envelopemixer mix"},
    };
    for (const Row& row : rows)
    {
        Mixer m(kPath, row.attributes, row.count);
        EXPECT_FALSE(m.built) << row.what;
        EXPECT_NE(m.gui.Error().find(row.message), std::string::npos) << row.what << ": " << m.gui.Error();
        // A refused mixer must leave the parameters alone: no gesture begun and no value set.
        EXPECT_TRUE(m.gui.mParameters.mJournal.empty()) << row.what;
    }

    // An X parameter whose name resolves to nothing.
    gui::WidgetFromXml rig(200, 200);
    std::string children;
    for (int i = 0; i < 10; ++i)
    {
        // Index 4 is the X of point 2, hence "X2" in the message. Its name stays in the
        // description, so the list still has ten entries and gets past the length check; the
        // failure comes from looking up the parameter.
        if (i != 4)
            rig.AddParameter("m" + std::to_string(i), i + 1, 0.5f);
        children += R"(<multiple_params param="m)" + std::to_string(i) + R"("/>)";
    }
    EXPECT_FALSE(
        rig.Build(R"(<envelopemixer title="mix" x="0" y="0" w="117" h="117">)" + children + "</envelopemixer>"));
    EXPECT_NE(rig.Error().find("EnvelopeMixer::Create : unable to find parameter attached to X2"), std::string::npos)
        << rig.Error();
}
