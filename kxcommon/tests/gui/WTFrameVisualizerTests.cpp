// The wavetable frame visualiser: frames read from a sample memory (their count bounded by the data), the frame
// a position shows with and without morphing, the fill and its attributes (also set by name at run time), the
// vertical drag, a memory that goes first, and the picture through OpenGL.
#include "kxcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

using JuceVelmoraLib::MultiSampleMemory;
using JuceVelmoraLib::KxCommon::WTFrameVisualizer;
using kxtest::Binding;
namespace gui = testkit::gui;

namespace
{
// A memory whose slot 0 holds the frames given, each a constant level, with the rate field given.
class FrameMemory : public MultiSampleMemory
{
public:
    FrameMemory(JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t index)
        : MultiSampleMemory(generator, {900, 901}, {901}, "frames", index, kDefaultMaxDurationMs, nullptr)
    {
    }
    // Slot 0 answers even before any frames are set, then with an empty sample. The pointer leads
    // to the member itself, which SetFrames changes in place.
    const SampleData* GetSample(std::uint64_t slot) const override { return slot == 0 ? &mSample : nullptr; }
    // Replaces the whole content: three levels become 3 * kFrameSize samples on one channel. The
    // rate is passed separately because the visualiser takes its frame count from it, bounded by
    // the data: 44100 with three frames counts 3, and 2 with four frames counts 2.
    void SetFrames(const std::vector<float>& levels, float rate)
    {
        mSample.mChannelCount = 1;
        mSample.mSampleRate = rate;
        mSample.mData[0].clear();
        for (const float level : levels)
            mSample.mData[0].insert(mSample.mData[0].end(), WTFrameVisualizer::kFrameSize, level);
        // Counts samples, not wavetable frames, and is taken from the data so that the two agree.
        mSample.mFrameCount = mSample.mData[0].size();
        // Comes last, so that a listener reading the sample on this call finds all its fields
        // updated. The tests check the new frame count straight afterwards, with no reload of
        // their own.
        NotifySampleChanged(0);
    }

private:
    SampleData mSample;
};

// A rig with one memory of index 3, matching the memory-index that Make writes. In RowOf, 48.5 is
// half of the height less the thickness, (100 - 3) / 2, so level 1 lies at 98.5 and level -1 at
// 1.5, counted from the bottom.
struct VisualiserRig : kxtest::ScreenRig
{
    VisualiserRig()
    {
        // Set before the memory is constructed with this id, so that its constructor already finds
        // the value.
        Parameter(901).dataSize = 256;
        // std::function needs a copyable callable, which a lambda holding a unique_ptr is not; the
        // shared_ptr around it makes the capture copyable.
        auto owned = std::make_shared<std::unique_ptr<MultiSampleMemory>>(
            std::make_unique<FrameMemory>(&mParameters, 3));
        // A plain pointer that owns nothing. It stays valid when ownership moves to the context,
        // but dangles once the context's memories are cleared.
        memory = static_cast<FrameMemory*>(owned->get());
        // The build starts with no memories: this one joins the context as the elements are made.
        mBuilder.mBeforeCreate = [this, owned] {
            // The hook runs before each custom element; after the first run the pointer is null,
            // so the memory is added only once.
            if (*owned != nullptr)
                mBuilder.GetContext().mSampleMemories.push_back(std::move(*owned));
        };
    }
    // Hides the base template, and puts the test's attributes after the fixed ones. A test needing
    // another listen-slot must call ScreenRig::Make itself, since an XML element cannot carry the
    // same attribute twice.
    WTFrameVisualizer& Make(const std::vector<Binding>& bindings, const std::string& attributes = "")
    {
        return ScreenRig::Make<WTFrameVisualizer>("wt-frame-visualizer", bindings,
                                                  R"(memory-index="3" listen-slot="0" curve-color="FFFF0000" )" +
                                                      attributes);
    }
    // The drawn height of a frame level on the 300 x 100 visualiser with the default thickness 3.
    static float RowOf(float level) { return 48.5f * level + 50.0f; }
    FrameMemory* memory = nullptr;
};

// The polygon is a flat list of x and y, so element 1 is the height of its first point. One point
// is enough because each test frame is a constant level. With an empty polygon, at() throws
// instead of reading past the end.
float ShownLevel(WTFrameVisualizer& visualiser)
{
    // Nothing is painted here, so the geometry has to be built by hand after a change of position.
    visualiser.BuildGeometry();
    return visualiser.GetFillPolygon().at(1);
}
} // namespace

TEST(WTFrameVisualizerTests, ThreeFramesWithARateOf44100DrawThreeFrames)
{
    VisualiserRig rig;
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}});
    // The memory is attached but still empty, which must count as no frames.
    EXPECT_EQ(visualiser.GetFrameCount(), 0u);
    rig.memory->SetFrames({0.0f, 0.5f, -0.5f}, 44100.0f);
    EXPECT_EQ(visualiser.GetFrameCount(), 3u);
    // 297 is the width of 300 less the default thickness of 3.
    EXPECT_EQ(visualiser.GetPointCount(), 297u);
    ASSERT_EQ(visualiser.GetFrames().size(), 3u);
    EXPECT_NEAR(visualiser.GetFrames()[1][150], 0.5f, 1e-6f);
    // Without morph the positions pick frames 0, 2 and 2.
    for (const auto& [position, level] :
         {std::pair<float, float>(0.0f, 0.0f), {0.3f, 0.5f}, {0.5f, -0.5f}, {1.0f, -0.5f}})
    {
        // The levels agree with position times frame count, rounded and held to the last frame:
        // 0.3 * 3 = 0.9 gives frame 1, 0.5 * 3 = 1.5 gives frame 2, and 1.0 * 3 = 3 is held at 2.
        rig.Set(visualiser, "wt-pos", position);
        EXPECT_NEAR(ShownLevel(visualiser), VisualiserRig::RowOf(level), 1e-3f) << position;
    }
    // A rate below the data's frames counts.
    rig.memory->SetFrames({0.0f, 0.5f, -0.5f, 0.25f}, 2.0f);
    EXPECT_EQ(visualiser.GetFrameCount(), 2u);
}

TEST(WTFrameVisualizerTests, ASlotBeyondTheMemoryIsReportedOnceAndShowsNothing)
{
    // The memory has one slot: 0 is it, "all" listens to every slot, 1 and 9 are none.
    for (const auto& [slot, warned] :
         {std::pair<const char*, bool>("0", false), {"all", false}, {"1", true}, {"9", true}})
    {
        SCOPED_TRACE(slot);
        // Opened before the rig, because the report is expected while the element is being built.
        testkit::LogCapture log("gui debug\n");
        VisualiserRig rig;
        auto& visualiser = rig.ScreenRig::Make<WTFrameVisualizer>(
            "wt-frame-visualizer", {{"wt-pos", 0.0f}}, std::string(R"(memory-index="3" listen-slot=")") + slot + "\"");
        EXPECT_EQ(log.Containing("is not a slot of its memory").size(), warned ? 1u : 0u);
        if (warned)
        {
            // Fills slot 0, which a visualiser given slot 1 or 9 must not fall back to.
            rig.memory->SetFrames({0.5f}, 1.0f);
            EXPECT_EQ(visualiser.GetFrameCount(), 0u);
        }
    }
}

TEST(WTFrameVisualizerTests, PositionsPickFramesWithAndWithoutMorph)
{
    VisualiserRig rig;
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}, {"morph", 0.0f}});
    rig.memory->SetFrames({0.0f, 0.5f, -0.5f, 0.25f}, 4.0f);
    // With four frames 0.8 * 4 = 3.2 still gives frame 3, and 1.0 * 4 = 4 is held there.
    const std::pair<float, float> plain[] = {{0.0f, 0.0f},   {0.25f, 0.5f}, {0.5f, -0.5f},
                                             {0.75f, 0.25f}, {0.8f, 0.25f}, {1.0f, 0.25f}};
    for (const auto& [position, level] : plain)
    {
        rig.Set(visualiser, "wt-pos", position);
        EXPECT_NEAR(ShownLevel(visualiser), VisualiserRig::RowOf(level), 1e-3f) << position;
    }
    rig.Set(visualiser, "morph", 1.0f);
    EXPECT_TRUE(visualiser.IsMorphing());
    rig.memory->SetFrames({0.0f, 0.5f, -0.5f}, 3.0f);
    // Morphing spreads the range over the gaps between frames, position * (3 - 1): 0.25 gives 0.5,
    // halfway from 0 to 0.5, and 0.75 gives 1.5, halfway from 0.5 to -0.5. Position 0.5 therefore
    // shows frame 1, where without morph it picks frame 2.
    const std::pair<float, float> morphed[] = {{0.5f, 0.5f}, {0.25f, 0.25f}, {1.0f, -0.5f}, {0.75f, 0.0f}};
    for (const auto& [position, level] : morphed)
    {
        rig.Set(visualiser, "wt-pos", position);
        EXPECT_NEAR(ShownLevel(visualiser), VisualiserRig::RowOf(level), 1e-3f) << position;
    }
}

TEST(WTFrameVisualizerTests, FillAttributes)
{
    {
        VisualiserRig rig;
        auto& visualiser = rig.Make({{"wt-pos", 0.0f}}, R"(unipolar-fill="1" fill-mode="plain")");
        // No fill-color is given, so the fill takes the curve's red with alpha 76, about 0.3 of
        // 255.
        EXPECT_EQ(visualiser.GetFillColour().mNormal, juce::Colour(0xFFFF0000u).withAlpha(juce::uint8(76)));
        EXPECT_EQ(visualiser.GetFillMode(), WTFrameVisualizer::kFillPlain);
        rig.memory->SetFrames({0.5f}, 1.0f);
        visualiser.BuildGeometry();
        // Unipolar: the polygon closes along the bottom edge.
        const auto& polygon = visualiser.GetFillPolygon();
        // The indices below count back from an unsigned size and would wrap around on a shorter
        // list.
        ASSERT_GE(polygon.size(), 6u);
        // The heights of the second and third points from the end. Heights count upwards, so 0 is
        // the bottom edge.
        EXPECT_FLOAT_EQ(polygon[polygon.size() - 3], 0.0f);
        EXPECT_FLOAT_EQ(polygon[polygon.size() - 5], 0.0f);
    }
    // TryBuild is used for the failing cases because Make reports a failed build as a test failure
    // and throws. It also skips the rig's fixed attributes, so they are written out here.
    VisualiserRig bad;
    EXPECT_FALSE(
        bad.TryBuild("wt-frame-visualizer", {{"wt-pos"}}, R"(memory-index="3" listen-slot="0" fill-mode="wavy")"));
    EXPECT_NE(bad.Error().find("WTFrameVisualizer : invalid fill-mode wavy"), std::string::npos) << bad.Error();
    VisualiserRig noIndex;
    EXPECT_FALSE(noIndex.TryBuild("wt-frame-visualizer", {{"wt-pos"}}, R"(listen-slot="0")"));
    EXPECT_NE(noIndex.Error().find("memory-index"), std::string::npos) << noIndex.Error();
}

TEST(WTFrameVisualizerTests, AVerticalDragOfSixHundredPixelsCrossesTheRange)
{
    VisualiserRig rig;
    // Ids are handed out from 1 in the order of the bindings, which makes the control p2 in the
    // journal.
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}, {"wt-pos-cont", 0.0f}});
    // Drops anything the build may have logged, so that the first entry belongs to the drag.
    rig.mParameters.mJournal.clear();
    visualiser.BeginDrag(10, 700);
    // 300 of 600 pixels upwards give 0.5; the 390 pixels sideways must not count.
    visualiser.DragTo(400, 400);
    EXPECT_NEAR(rig.Value("wt-pos-cont"), 0.5f, 1e-5f);
    // Now 600 pixels above the press, which reaches exactly the top of the range.
    visualiser.DragTo(400, 100);
    EXPECT_FLOAT_EQ(rig.Value("wt-pos-cont"), 1.0f);
    visualiser.EndDrag();
    EXPECT_EQ(rig.mParameters.mJournal.front(), "begin p2");
    EXPECT_EQ(rig.mParameters.mJournal.back(), "end p2");
    // Without the control nothing moves.
    VisualiserRig unbound;
    auto& still = unbound.Make({{"wt-pos", 0.0f}});
    unbound.mParameters.mJournal.clear();
    still.BeginDrag(0, 600);
    still.DragTo(0, 0);
    still.EndDrag();
    // Not even an edit may be opened: a begin or end entry would fail this as well as a change of
    // value.
    EXPECT_TRUE(unbound.mParameters.mJournal.empty());
}

TEST(WTFrameVisualizerTests, AMemoryDestroyedFirstIsForgotten)
{
    VisualiserRig rig;
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}});
    rig.memory->SetFrames({0.5f, 0.25f}, 2.0f);
    // The context owns the memory, so this destroys it while the visualiser is still alive. From
    // here on rig.memory must not be used.
    rig.mBuilder.GetContext().mSampleMemories.clear();
    EXPECT_EQ(visualiser.GetMemory(), nullptr);
    // The new size calls for other geometry at a time when there is no memory to read from.
    visualiser.setSize(200, 80);
    visualiser.ReloadFrames();
    // A reload without a memory keeps the frames read earlier instead of dropping them.
    EXPECT_EQ(visualiser.GetFrameCount(), 2u);
    // Has no expectation of its own: it only has to get through with the kept frames at the new
    // size.
    visualiser.BuildGeometry();
}

TEST(WTFrameVisualizerTests, TheFrameRendersThroughOpenGLAsInSoftware)
{
    VisualiserRig rig;
    // Without a fill the curve is the only red in the picture, which the check at row 60 relies
    // on.
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}}, R"(fill-mode="none")");
    rig.memory->SetFrames({0.5f}, 1.0f);
    const juce::Image software = gui::PaintComponent(visualiser);
    // The level 0.5 lies at 74.25 from the bottom, 25.75 from the top.
    EXPECT_EQ(software.getPixelAt(150, 26).getRed(), 255) << software.getPixelAt(150, 26).toString();
    JuceVelmoraLib::ScaleContext context;
    // Set only after the software picture is taken, and taken back before the local context goes
    // out of scope.
    visualiser.SetScaleContext(&context);
    gui::GLRenderProbe probe(300, 100);
    const juce::Image frame = probe.RenderOrFail([&] { visualiser.PaintOpenGL(); });
    visualiser.SetScaleContext(nullptr);
    // Looser than the software check for 255, as edge coverage may differ between the two ways of
    // drawing.
    EXPECT_GT(frame.getPixelAt(150, 26).getRed(), 200) << frame.getPixelAt(150, 26).toString();
    EXPECT_EQ(frame.getPixelAt(150, 60).getRed(), 0);
}

// The curve's and the fill's look changed by name at run time; unknown fill modes are ignored, and the
// colour names address the disabled variants.
TEST(WTFrameVisualizerTests, TheAttributeTableChangesTheLookByName)
{
    VisualiserRig rig;
    auto& visualiser = rig.Make({{"wt-pos", 0.0f}});
    rig.memory->SetFrames({0.5f}, 1.0f);
    // A picture leaves the geometry clean.
    const auto draw = [&] { (void)testkit::gui::PaintComponent(visualiser); };
    // Clears the dirty flag left by the new frames, so that a later change of the flag can be put
    // down to the attribute just set.
    draw();
    const JuceVelmoraLib::AttributeTable& table = visualiser.GetAttributeTable();
    VisualiserRig other;
    EXPECT_EQ(&table, &other.Make({{"wt-pos", 0.0f}}).GetAttributeTable()) << "one table for the class";
    EXPECT_TRUE(table.Contains("bg-color")) << "the common attributes stay";
    // Both helpers go through the table's accessors, so the names are tested along with the
    // values.
    const auto get = [&](const char* name) { return table.GetAttribute(name).mGetter(visualiser); };
    const auto set = [&](const char* name, const JuceVelmoraLib::AttributeValue& value) {
        table.GetAttribute(name).mSetter(visualiser, value);
    };

    EXPECT_EQ(get("fill-mode").GetString(), "gradient");
    set("fill-mode", std::string("plain"));
    EXPECT_EQ(visualiser.GetFillMode(), WTFrameVisualizer::kFillPlain);
    set("fill-mode", std::string("wavy"));
    // At run time the unknown mode leaves the last valid one in place, whereas in a description it
    // fails the build.
    EXPECT_EQ(get("fill-mode").GetString(), "plain");

    // The change of fill mode has not touched the outline, so the geometry is still clean.
    EXPECT_FALSE(visualiser.IsGeometryDirty());
    set("curve-thickness", 5.0f);
    EXPECT_FLOAT_EQ(visualiser.GetCurveThickness(), 5.0f);
    EXPECT_FLOAT_EQ(get("curve-thickness").ToFloat(), 5.0f);
    EXPECT_TRUE(visualiser.IsGeometryDirty()) << "the outline is rebuilt at the new thickness";
    // Cleans the geometry again; otherwise the flag from the thickness would hide whether
    // unipolar-fill sets it.
    draw();
    set("unipolar-fill", true);
    EXPECT_TRUE(visualiser.IsUnipolar());
    EXPECT_TRUE(get("unipolar-fill").GetBool());
    EXPECT_TRUE(visualiser.IsGeometryDirty());

    // The plain colour answers until the disabled variant is written.
    EXPECT_EQ(get("curve-color").GetColour(), juce::Colour(0xFFFF0000u));
    set("curve-color", juce::Colour(0xFF00FF00u));
    // The write goes to the disabled variant and marks it as present, while the normal colour
    // stays red. From then on the getter answers with the disabled one.
    EXPECT_TRUE(visualiser.GetCurveColour().mHasDisabled);
    EXPECT_EQ(visualiser.GetCurveColour().mDisabled, juce::Colour(0xFF00FF00u));
    EXPECT_EQ(visualiser.GetCurveColour().mNormal, juce::Colour(0xFFFF0000u));
    EXPECT_EQ(get("curve-color").GetColour(), juce::Colour(0xFF00FF00u));
    set("fill-color", juce::Colour(0x800000FFu));
    EXPECT_EQ(visualiser.GetFillColour().mDisabled, juce::Colour(0x800000FFu));
}
