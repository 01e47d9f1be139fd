// The feedback tracer: blocks of samples compressed into runs and trimmed to the history, the polyline and
// uniforms the shader receives, a flat history that stops asking for repaints, the grid's thinned lines, the
// slots, the refused descriptions and the software picture without a context.
#include "jucevelmoralib/src/widgets/displays/FeedbackTracer.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>

using JuceVelmoraLib::FeedbackHistory;
using JuceVelmoraLib::FeedbackTracer;
namespace gui = testkit::gui;

namespace
{
// The bytes are copied in the machine's own float layout. The length is passed explicitly because
// a float such as 0.1 or 0.0 may hold zero bytes, which would otherwise end the string early.
std::string FloatBlob(const std::vector<float>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
}

// Parameter 1, "data", carries a blob and is the one a tracer binds by default. Parameter 2,
// "plain", has no blob and serves the case of a history without a size.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        auto& data = AddParameter("data", 1);
        // The size and the bytes agree at 16, the number the last test reads back as the default
        // history size.
        data.dataSize = 16;
        data.data.assign(16, '\0');
        AddParameter("plain", 2);
    }
    // A failed build is first recorded with its message, then a missing widget throws. ASSERT_TRUE
    // would not compile here, since it returns without a value and this method has to return a
    // reference.
    FeedbackTracer& Make(const std::string& attributes, const std::string& param = "data")
    {
        const bool built = Build(R"(<feedbacktracer title="t" x="0" y="0" w="200" h="100" param=")" + param + "\" " +
                                 attributes + "/>");
        EXPECT_TRUE(built) << Error();
        auto* tracer = Find<FeedbackTracer>("t");
        if (tracer == nullptr)
            throw std::runtime_error("no tracer: " + Error());
        return *tracer;
    }
    void Send(FeedbackTracer& tracer, const std::string& blob)
    {
        // Blob and size change together before the tracer is told, so the update finds a
        // consistent parameter. The id is fixed at 1, so this helper suits tracers bound to
        // "data".
        Parameter(1).data = blob;
        Parameter(1).dataSize = blob.size();
        tracer.UpdateViewFromModel(1);
    }
};
} // namespace

TEST(FeedbackTracerTests, SamplesBecomeRunsAndTheNewestEndsAtTheRightEdge)
{
    FeedbackHistory history(8);
    const float samples[] = {0.1f, 0.2f, 0.3f, 0.4f};
    history.Append(samples, 4);
    // A run says how many samples it takes to reach its value. The first sample gives a start
    // point of length 0 and a step of length 1. The straight climb from 0.1 to 0.4 then folds into
    // a single run of length 3, so the lengths still add up to 4.
    ASSERT_EQ(history.GetRuns().size(), 3u);
    const std::pair<float, float> expected[] = {{0.0f, 0.1f}, {1.0f, 0.1f}, {3.0f, 0.4f}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(history.GetRuns()[i].mLength, expected[i].first) << i;
        EXPECT_FLOAT_EQ(history.GetRuns()[i].mValue, expected[i].second) << i;
    }
    EXPECT_EQ(history.GetTotal(), 4u);
    std::vector<float> vertices;
    // A width of 800 over a history of 8 gives 100 pixels per sample. Four samples fill the right
    // half, so x starts at 400 and advances by 0, 100 and 300 to end at 800. The y values are the
    // samples through the mapping: 0.1 gives 10.
    history.BuildVertices(
        800.0f, [](float v) { return v * 100.0f; }, vertices);
    EXPECT_EQ(vertices, (std::vector<float> {400.0f, 10.0f, 400.0f, 10.0f, 500.0f, 10.0f, 800.0f, 40.0f}));
}

TEST(FeedbackTracerTests, TrimmingKeepsTheHistoryLengthAndItsShape)
{
    // Random blocks of a wandering signal: the runs always span exactly the samples held.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    std::uniform_int_distribution<int> length(1, 40);
    FeedbackHistory history(64);
    float value = 0.5f;
    std::vector<float> all;
    for (int block = 0; block < 200; ++block)
    {
        // A block holds at most 40 samples against a history of 64, so trimming in this loop comes
        // from blocks piling up and has to cut runs that earlier blocks left.
        std::vector<float> samples(static_cast<std::size_t>(length(random)));
        for (float& s : samples)
        {
            // Five blocks out of ten wander at random, which gives short runs. The other five
            // climb by a steady 0.01 and may flatten at 1, which gives long runs that the trimming
            // must shorten rather than drop whole.
            value = std::clamp(value + (block % 10 < 5 ? step(random) : 0.01f), 0.0f, 1.0f);
            s = value;
        }
        all.insert(all.end(), samples.begin(), samples.end());
        history.Append(samples.data(), samples.size());
        // The invariant under test: the lengths of the runs add up to the number of samples held.
        // The tolerance allows for float sums and for runs cut in the middle.
        const float held = std::accumulate(
            history.GetRuns().begin(), history.GetRuns().end(), 0.0f,
            [](float sum, const FeedbackHistory::Run& run) { return sum + run.mLength; });
        ASSERT_NEAR(held, static_cast<float>(history.GetTotal()), 1e-3f) << block;
        ASSERT_LE(history.GetTotal(), 64u);
        // The last run has to end on the newest sample whatever was trimmed at the old end.
        ASSERT_FLOAT_EQ(history.GetRuns().back().mValue, all.back()) << block;
    }
    std::vector<float> vertices;
    history.BuildVertices(
        640.0f, [](float v) { return v; }, vertices);
    EXPECT_FLOAT_EQ(vertices[0], 0.0f);
    // Vertices are x, y pairs, so the second float from the end is the last x. The full history of
    // 64 covers 640 pixels from 0 to the right edge.
    EXPECT_NEAR(vertices[vertices.size() - 2], 640.0f, 1e-2f);
    // A block longer than the history keeps its newest samples.
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 100.0f;
    history.Clear();
    history.Append(ramp.data(), ramp.size());
    EXPECT_EQ(history.GetTotal(), 64u);
    // Of 100 samples the first 36 fall out, so the oldest one kept is index 36, with the value
    // 0.36.
    EXPECT_FLOAT_EQ(history.GetRuns().front().mValue, 0.36f);
}

TEST(FeedbackTracerTests, AFlatFullHistoryStopsAskingForRepaints)
{
    Rig rig;
    auto& tracer = rig.Make(R"(feedback-history-size="8")");
    // Building the widget may already have asked for repaints, so the test counts from here.
    const int before = tracer.GetRepaintRequests();
    rig.Send(tracer, FloatBlob({0.7f, 0.7f, 0.7f, 0.7f}));
    rig.Send(tracer, FloatBlob({0.7f, 0.7f, 0.7f, 0.7f}));
    EXPECT_FLOAT_EQ(tracer.GetHistory().GetFlatValue(), 0.7f);
    // Both blocks ask for a repaint: the first half fills the history and the second completes it.
    EXPECT_EQ(tracer.GetRepaintRequests(), before + 2);
    rig.Send(tracer, FloatBlob({0.7f, 0.7f}));
    rig.Send(tracer, FloatBlob({0.7f}));
    // The history is full of 0.7, so more samples of 0.7 would give the same picture and no
    // repaint is requested. One differing sample, below, starts the requests again.
    EXPECT_EQ(tracer.GetRepaintRequests(), before + 2);
    rig.Send(tracer, FloatBlob({0.2f}));
    EXPECT_EQ(tracer.GetRepaintRequests(), before + 3);
}

TEST(FeedbackTracerTests, BytesAreReadOver255)
{
    Rig rig;
    auto& tracer = rig.Make(R"(feedback-data-type="byte" feedback-history-size="8")");
    // The explicit length of 3 is needed because the first byte is zero; without it the string
    // would be empty.
    rig.Send(tracer, std::string("\x00\xFF\x80", 3));
    const auto& runs = tracer.GetHistory().GetRuns();
    ASSERT_EQ(tracer.GetHistory().GetTotal(), 3u);
    EXPECT_FLOAT_EQ(runs.front().mValue, 0.0f);
    // The byte 0x80 is 128, and 128 / 255 = 0.50196. The peak of 255 just before it has to survive
    // as the end of its own run, at exactly full scale.
    EXPECT_NEAR(runs.back().mValue, 0.50196f, 1e-5f);
    EXPECT_NEAR(runs[runs.size() - 2].mValue, 1.0f, 1e-6f);
}

TEST(FeedbackTracerTests, HidingEmptiesTheTraceAndIgnoresUpdates)
{
    Rig rig;
    auto& tracer = rig.Make(R"(feedback-history-size="8")");
    rig.Send(tracer, FloatBlob({0.1f, 0.2f}));
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(tracer.GetSlot("ShowFeedback", entry));
    // The callable is copied out because the same entry is filled again for the other slots below.
    const auto show = *entry.GetSlotCallable<void(int)>();
    show(0);
    EXPECT_TRUE(tracer.GetHistory().IsEmpty());
    rig.Send(tracer, FloatBlob({0.1f, 0.2f}));
    EXPECT_TRUE(tracer.GetHistory().IsEmpty());
    show(1);
    rig.Send(tracer, FloatBlob({0.1f, 0.2f}));
    // Two samples, not four or six: what came before hiding is gone and what came while hidden was
    // not kept for later.
    EXPECT_EQ(tracer.GetHistory().GetTotal(), 2u);
    ASSERT_TRUE(tracer.GetSlot("SetUnipolar", entry));
    (*entry.GetSlotCallable<void(int)>())(0);
    EXPECT_TRUE(tracer.IsBipolar());
    ASSERT_TRUE(tracer.GetSlot("SetFeedbackColor", entry));
    // Hexadecimal ARGB as every colour slot reads it: a "0x" prefix is welcome, and a text that does not parse
    // gives the library's default colour.
    const auto colour = *entry.GetSlotCallable<void(const std::string&)>();
    colour("FF00FF00");
    EXPECT_EQ(tracer.GetFeedbackColour(), juce::Colour(0xFF00FF00u));
    colour("0xFF0000FF");
    EXPECT_EQ(tracer.GetFeedbackColour(), juce::Colour(0xFF0000FFu));
    colour("green");
    EXPECT_EQ(tracer.GetFeedbackColour(), JuceVelmoraLib::UnsetColour);
}

TEST(FeedbackTracerTests, TheShaderGetsItsPolylineAndUniforms)
{
    Rig rig;
    // Thickness 0.01 of the 200-pixel width: 2 pixels.
    auto& tracer = rig.Make(R"(feedback-history-size="8" line-thickness="2" glow-size="10" pulse="1" pretty="0"
                               feedback-color="FF102030")");
    // The lambda holds a reference to this variable, so adding to it moves the tracer's clock. The
    // count is in nanoseconds, and the starting 5 seconds do not appear in the shader time checked
    // below.
    std::int64_t now = 5'000'000'000;
    tracer.SetClock([&now] { return now; });
    tracer.SetRandomSeed(3);
    rig.Send(tracer, FloatBlob({0.5f, 0.75f, 1.0f}));
    // The image starts out transparent, so alpha in the checks at the end comes from the trace
    // alone.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        JuceVelmoraLib::GraphicsCanvas canvas(g, {0.0f, 0.0f, 200.0f, 100.0f});
        tracer.DrawTrace(canvas);
        now += 1'500'000'999;
        tracer.DrawTrace(canvas);
    }
    // Whole microseconds: 1.5 s.
    EXPECT_NEAR(tracer.GetShaderTime(), 1.5f + tracer.GetRandomPhase(), 1e-5f);
    EXPECT_GE(tracer.GetRandomPhase(), 0.0f);
    EXPECT_LE(tracer.GetRandomPhase(), 0.99f);
    // Unipolar: 0.5 on the bottom line (y = T), 1 at the top (H - T).
    ASSERT_EQ(tracer.GetVertexCount(), 4);
    const auto& v = tracer.GetVertices();
    // Four vertices take 8 floats and the buffer holds 128 more behind them. The number of points
    // to draw therefore comes from GetVertexCount, not from the size of the buffer.
    EXPECT_EQ(v.size(), 8u + 128u);
    // At 200 / 8 = 25 pixels per sample, three samples take 75 pixels, so the trace starts at 200
    // - 75 = 125.
    EXPECT_FLOAT_EQ(v[0], 125.0f);
    EXPECT_FLOAT_EQ(v[1], 2.0f);
    EXPECT_FLOAT_EQ(v[6], 200.0f);
    EXPECT_FLOAT_EQ(v[7], 98.0f);
    JuceVelmoraLib::RecordingUniformSink sink;
    tracer.SetUniforms(sink, 0.25f);
    EXPECT_FLOAT_EQ(sink.FloatOr("time", -1.0f), 0.25f);
    // The fallbacks differ from the expected values, so a uniform that was not set fails its
    // check. Thickness and glow size arrive scaled: 2 becomes 1.6 and 10 becomes 6.
    EXPECT_FLOAT_EQ(sink.FloatOr("thickness", -1.0f), 1.6f);
    EXPECT_FLOAT_EQ(sink.FloatOr("glow_size", -1.0f), 6.0f);
    EXPECT_EQ(sink.IntOr("white_right", -1), 0);
    EXPECT_EQ(sink.IntOr("pulse", -1), 1);
    EXPECT_EQ(sink.IntOr("bipolar", -1), 0);
    EXPECT_EQ(sink.IntOr("fill_with_alpha", -1), 0);
    EXPECT_EQ(sink.IntOr("fill_gradient_opacity", -1), 0);
    EXPECT_EQ(sink.IntOr("curve_gradient_opacity", -1), 0);
    EXPECT_EQ(sink.ColourOr("color", juce::Colours::black), juce::Colour(0xFF102030u));
    // The software picture: the line from (150, 2) to (200, 98), y up, passes row 50 at column 175.
    EXPECT_GT(image.getPixelAt(175, 50).getAlpha(), 100);
    // Row 20 is height 80, which the line reaches near column 190, so column 175 is still empty
    // there.
    EXPECT_EQ(image.getPixelAt(175, 20).getAlpha(), 0);
}

TEST(FeedbackTracerTests, TheGridThinsLinesBetweenItsMainDivisions)
{
    Rig rig;
    auto& tracer = rig.Make(R"(horizontal-grid="16" grid-color="FF00FF00")");
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(tracer.GridLineColour(i).getAlpha(), i % 4 == 0 ? 255 : 89) << i;
    const juce::Image image = gui::PaintComponent(tracer);
    // Line 4 at x = 4 x 198 / 16 + 1 = 50.5, at full alpha.
    EXPECT_GT(image.getPixelAt(51, 50).getGreen(), 200);
    Rig other;
    auto& wide = other.Make(R"(horizontal-grid="32" grid-color="FF00FF00")");
    EXPECT_EQ(wide.GridLineColour(4).getAlpha(), 172);
    EXPECT_EQ(wide.GridLineColour(8).getAlpha(), 255);
}

TEST(FeedbackTracerTests, BadDescriptionsAreRefusedAndAnEmptyHistoryIgnoresData)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(feedback-data-type="double")", "t: feedback-data-type unknown: double"},
        {R"(horizontal-grid="255")", "too big"},
        {R"(vertical-grid="256")", "too big"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        // Build is called directly because Make records a failed build as a test failure. A fresh
        // Rig per case keeps one error text from being taken for another's.
        EXPECT_FALSE(
            rig.Build(std::string(R"(<feedbacktracer title="t" w="20" h="10" param="data" )") + c.attributes + "/>"));
        EXPECT_NE(rig.Error().find(c.message), std::string::npos) << rig.Error();
    }
    // Without a size the history takes the data's size in bytes; a plain parameter gives none.
    Rig sized;
    // The 16 bytes would hold four floats, yet the history is 16 long: bytes are counted, not
    // samples.
    EXPECT_EQ(sized.Make("").GetHistory().GetSize(), 16u);
    Rig empty;
    auto& tracer = empty.Make(R"(vertical-grid="0")", "plain");
    EXPECT_EQ(tracer.GetHistory().GetSize(), 0u);
    tracer.UpdateViewFromModel(2);
    EXPECT_TRUE(tracer.GetHistory().IsEmpty());
    // Painting has to get through both a history of length 0 and a grid of 0 divisions, and still
    // give a picture of the full width.
    EXPECT_EQ(gui::PaintComponent(tracer).getWidth(), 200);
}
