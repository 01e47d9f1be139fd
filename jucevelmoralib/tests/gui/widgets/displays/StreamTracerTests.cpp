// The stream tracers: every stream read by the same whole number of columns, the traces scrolled by the
// columns read and only those recomputed, the band and line positions of each value type, the tracer's
// slots, creation errors, a key that names no stream, and the envelope follower's threshold line.
#include "jucevelmoralib/src/widgets/displays/StreamFeedbackTracer.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/tests/FakeAudioStream.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::EnvFollowerVisualizer;
using JuceVelmoraLib::StreamFeedbackTracer;
using JuceVelmoraLib::StreamRegistry;
using JuceVelmoraLib::StreamTraces;
using displaystest::FakeAudioStream;
namespace gui = testkit::gui;

namespace
{
// Sample i is amplitude * sin(2 pi i / period), so the signal starts at 0. The period is counted
// in samples and need not be a whole number.
std::vector<float> Sine(std::size_t count, double period, double amplitude = 0.8)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * static_cast<double>(i) / period));
    return samples;
}

// The usable height is 90% of the height, the share the tracer itself reports in a later test, so
// with a height of 100 the value 1 sits at y 90.
StreamTraces::Frame MakeFrame(int width, float height, bool bipolar = false)
{
    StreamTraces::Frame frame;
    frame.mWidth = width;
    frame.mHeight = height;
    frame.mUsableHeight = height * 0.9f;
    frame.mBipolar = bipolar;
    return frame;
}

// The raw bytes of the key in the machine's own order. The length is passed explicitly because a
// key may contain zero bytes, at which a plain C string would end.
std::string Bytes(StreamRegistry::Key key)
{
    return std::string(reinterpret_cast<const char*>(&key), sizeof key);
}

// Parameters 1 to 3 carry stream keys, 4 a threshold and 5 no stream data. Make builds a tracer on
// them and Publish registers a fake stream and writes its key into a parameter. The destructor
// removes the keys again, because the registry is shared and would otherwise carry one test's
// streams into the next.
struct Rig : gui::WidgetFromXml
{
    Rig() : gui::WidgetFromXml(500, 300)
    {
        for (std::int32_t id : {1, 2, 3})
        {
            auto& stream = AddParameter("s" + std::to_string(id), id);
            stream.dataSize = 8;
            // Starts on the key that names no stream, so a widget can be built before a stream is
            // published.
            stream.data = Bytes(StreamRegistry::kNoStream);
        }
        auto& threshold = AddParameter("threshold", 4);
        // Maps 0 to 1 onto -60 to 0 dB, for example 0.9 to -60 + 0.9 * 60 = -6 dB.
        threshold.mapper = MappingTools::PotardMapper(-60.0f, 0.0f);
        AddParameter("plain", 5);
    }
    ~Rig()
    {
        if (mGui.mRoot.isOnDesktop())
            mGui.mRoot.removeFromDesktop();
        for (const auto key : mKeys)
            StreamRegistry::Get().Remove(key);
    }
    // The size fixes the numbers used in the tests: 441 columns for 3 s at 44.1 kHz give 300
    // samples a column. The result is a reference, so a missing tracer has to throw; GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value.
    template <class T = StreamFeedbackTracer>
    T& Make(const std::string& tag, const std::string& attributes, const std::string& params)
    {
        const bool built = Build("<" + tag + R"( title="t" x="0" y="0" w="441" h="100" )" + attributes + ">" + params +
                                 "</" + tag + ">");
        EXPECT_TRUE(built) << Error();
        T* tracer = Find<T>("t");
        if (tracer == nullptr)
            throw std::runtime_error("no tracer: " + Error());
        return *tracer;
    }
    // Writes the key straight into the parameter's data, which tells no widget; the tests follow
    // it with UpdateViewFromModel(id). Keys are kept in the order of publication, so a test can
    // pick one by index.
    std::shared_ptr<FakeAudioStream> Publish(std::int32_t id, float rate = 44100.0f)
    {
        auto stream = std::make_shared<FakeAudioStream>(rate);
        const auto key = StreamRegistry::Get().Add(stream);
        mKeys.push_back(key);
        Parameter(id).data = Bytes(key);
        return stream;
    }
    void Show()
    {
        mGui.mRoot.addToDesktop(0);
        mGui.mRoot.setVisible(true);
    }
    std::vector<StreamRegistry::Key> mKeys;
};

// The title picks the stream of the tracer and param the parameter holding its key. Audio streams
// come before value streams in the traces, so s1 feeds stream 0 and s2 feeds stream 1.
const char* kTwoStreams =
    R"(<multiple_params title="AudioStream0" param="s1"/><multiple_params title="ValStream0" param="s2"/>)";
} // namespace

TEST(StreamTracerTests, StreamsAdvanceTogetherByWholeColumns)
{
    // 3 s at 44.1 kHz over 441 columns: 300 samples a column.
    StreamTraces traces(1, 1, 3.0f);
    traces.SetSampleRate(44100.0f);
    traces.Resize(441);
    ASSERT_EQ(traces.GetStream(0).mHistory.size(), 132300u);
    EXPECT_EQ(traces.SamplesPerColumn(441), 300u);
    // Building first uses up the columns still to be computed, so the 2 pending columns counted
    // below come from the read alone.
    traces.BuildAll(MakeFrame(441, 100.0f));
    FakeAudioStream audio;
    FakeAudioStream value;
    // The fills differ on purpose: 882 samples hold 2 whole columns and 1000 hold 3. The shorter
    // stream decides, so 600 samples leave each queue, and 282 and 400 remain.
    audio.Push(std::vector<float>(882, 0.5f));
    value.Push(std::vector<float>(1000, 0.25f));
    std::vector<JuceVelmoraLib::IAudioStream*> streams {&audio, &value};
    // 20 ms of audio scroll by 2 columns; the rest waits for the next tick.
    EXPECT_EQ(traces.ReadStreams(streams, 441), 600u);
    EXPECT_EQ(traces.GetPendingColumns(), 2u);
    EXPECT_EQ(audio.GetAvailable(), 282u);
    EXPECT_EQ(value.GetAvailable(), 400u);
    EXPECT_FLOAT_EQ(traces.GetStream(0).mHistory.back(), 0.5f);
    EXPECT_FLOAT_EQ(traces.GetStream(1).mHistory.back(), 0.25f);
    // The last sample before the 600 new ones still has its initial 0, so no more than 600 were
    // appended.
    EXPECT_FLOAT_EQ(traces.GetStream(1).mHistory[132300 - 601], 0.0f);
    // A flush drops what is queued before reading.
    traces.RequestFlush();
    // The 282 samples left would not fill a column even without the flush, so the return value
    // alone does not show the drop; the empty queue checked next does.
    EXPECT_EQ(traces.ReadStreams(streams, 441), 0u);
    EXPECT_EQ(audio.GetAvailable(), 0u);
    // Below one pixel nothing is read.
    audio.Push(std::vector<float>(900, 0.5f));
    value.Push(std::vector<float>(900, 0.5f));
    EXPECT_EQ(traces.ReadStreams(streams, 0), 0u);
    EXPECT_EQ(audio.GetAvailable(), 900u);
}

// The signal is drawn tick by tick, where a build computes the pending columns, and then once more
// in full from the history. The points are compared for exact equality, so a column must not
// depend on the tick that computed it.
TEST(StreamTracerTests, ScrollingRecomputesOnlyNewColumnsAndMatchesAFullBuild)
{
    for (const bool bipolar : {false, true})
    {
        StreamTraces traces(1, 1, 3.0f);
        traces.SetSampleRate(44100.0f);
        traces.Resize(441);
        traces.GetStream(1).mValueType = StreamTraces::kMaximum;
        const auto frame = MakeFrame(441, 100.0f, bipolar);
        traces.BuildAll(frame);
        FakeAudioStream audio;
        FakeAudioStream value;
        std::vector<JuceVelmoraLib::IAudioStream*> streams {&audio, &value};
        const auto signal = Sine(20000, 1234.5);
        // A block of 2500 samples is 8 columns and 100 samples over, so a remainder carries from
        // tick to tick: 8 columns, 8, then 9. In the end 66 columns, 19800 samples, are read and
        // 200 samples stay queued.
        for (std::size_t done = 0; done < signal.size(); done += 2500)
        {
            const std::vector<float> block(signal.begin() + static_cast<long>(done),
                                           signal.begin() + static_cast<long>(std::min(done + 2500, signal.size())));
            audio.Push(block);
            value.Push(block);
            traces.ReadStreams(streams, 441);
            traces.BuildAll(frame);
        }
        // Copies, because the full build below writes into the same vectors.
        const auto audioPoints = traces.GetStream(0).mPoints;
        const auto valuePoints = traces.GetStream(1).mPoints;
        // Marks the whole width as pending, which makes the next build recompute every column.
        traces.SetPendingColumns(441);
        traces.BuildAll(frame);
        // Two points a column, one for the upper and one for the lower edge of the band.
        ASSERT_EQ(audioPoints.size(), 882u);
        for (std::size_t i = 0; i < audioPoints.size(); ++i)
            ASSERT_EQ(audioPoints[i], traces.GetStream(0).mPoints[i]) << bipolar << " " << i;
        for (std::size_t i = 0; i < valuePoints.size(); ++i)
            ASSERT_EQ(valuePoints[i], traces.GetStream(1).mPoints[i]) << bipolar << " " << i;
        // The newest column holds the peak of its 300 samples; the last 200 wait for a whole column.
        const float peak = *std::max_element(signal.begin() + 19500, signal.begin() + 19800);
        // Bipolar values swing by half the usable height, 45, around the middle at 50; otherwise 0
        // to 1 covers 0 to 90. The peak here is about 0.19, which gives about 58.5 and 17.
        const float expected = bipolar ? peak * 45.0f + 50.0f : 90.0f * std::clamp(peak, 0.0f, 1.0f);
        EXPECT_NEAR(valuePoints[440].y, expected, 1e-3f) << bipolar;
    }
}

TEST(StreamTracerTests, BandsAndLinesSitWhereTheirValuesSay)
{
    // Not bipolar, usable height 90 of 100, line thickness 2.
    const struct
    {
        bool bipolar;
        std::vector<float> samples;
        int valueType;
        // The expected positions belong to the newest column and are counted upwards from the
        // bottom of the frame.
        float top;
        float bottom;
        float line;
    } cases[] = {
        // Silence: a band of the line thickness just below the bottom, or just below the middle.
        {false, std::vector<float>(300, 0.0f), StreamTraces::kMiddle, 0.0f, -2.0f, 0.0f},
        {true, std::vector<float>(300, 0.0f), StreamTraces::kMiddle, 50.0f, 48.0f, 50.0f},
        // 0.2 and 0.6 in one column: the band spans both, the line takes the type's value.
        {false, {0.2f, 0.6f}, StreamTraces::kMiddle, 54.0f, 0.0f, 36.0f},
        {false, {0.2f, 0.6f}, StreamTraces::kMinimum, 54.0f, 0.0f, 18.0f},
        {false, {0.2f, 0.6f}, StreamTraces::kMaximum, 54.0f, 0.0f, 54.0f},
        {true, {-0.5f, 0.6f}, StreamTraces::kMiddle, 77.0f, 27.5f, 52.25f},
        // Beyond the range: limited.
        {false, {3.0f}, StreamTraces::kMaximum, 90.0f, 0.0f, 90.0f},
    };
    for (const auto& c : cases)
    {
        StreamTraces traces(1, 1, 1.0f);
        // 30000 samples over 100 columns are 300 a column, so one block fills exactly the newest
        // column and the others keep their initial silence.
        traces.SetSampleRate(300.0f * 100.0f);
        traces.Resize(100);
        traces.GetStream(1).mValueType = c.valueType;
        FakeAudioStream audio;
        FakeAudioStream value;
        auto samples = c.samples;
        // Repeats the last value to fill the column, so {0.2, 0.6} becomes one 0.2 and 299 times
        // 0.6. The expected middle, 90 * (0.2 + 0.6) / 2 = 36, is halfway between the extremes; an
        // average of the samples would land near 54.
        samples.resize(300, samples.back());
        audio.Push(samples);
        value.Push(samples);
        std::vector<JuceVelmoraLib::IAudioStream*> streams {&audio, &value};
        traces.ReadStreams(streams, 100);
        traces.BuildAll(MakeFrame(100, 100.0f, c.bipolar));
        const auto& band = traces.GetStream(0).mPoints;
        // The outline runs along the top to the right and comes back along the bottom, so with 100
        // columns point 99 is the newest column's top and point 100 its bottom. For -0.5 and 0.6
        // bipolar these are 0.6 * 45 + 50 = 77 and -0.5 * 45 + 50 = 27.5.
        EXPECT_NEAR(band[99].y, c.top, 1e-4f) << c.samples[0] << " " << c.bipolar;
        EXPECT_NEAR(band[100].y, c.bottom, 1e-4f) << c.samples[0] << " " << c.bipolar;
        EXPECT_NEAR(traces.GetStream(1).mPoints[99].y, c.line, 1e-4f) << c.samples[0] << " " << c.valueType;
    }
}

TEST(StreamTracerTests, FewerSamplesThanColumnsAreInterpolated)
{
    // 50 samples over 100 columns: a ramp stays a ramp between its samples.
    StreamTraces traces(0, 1, 1.0f);
    // 50 samples fill the 1 s window, so a column advances by half a sample.
    traces.SetSampleRate(50.0f);
    traces.Resize(100);
    FakeAudioStream value;
    std::vector<float> ramp(50);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 50.0f;
    value.Push(ramp);
    std::vector<JuceVelmoraLib::IAudioStream*> streams {&value};
    EXPECT_EQ(traces.ReadStreams(streams, 100), 50u);
    traces.BuildAll(MakeFrame(100, 100.0f));
    const auto& points = traces.GetStream(0).mPoints;
    // Column 40 falls on sample 20, value 0.4, y 36. Column 41 falls halfway to sample 21, value
    // 0.41, y 36.9.
    EXPECT_NEAR(points[40].y, 90.0f * 20.0f / 50.0f, 1e-3f);
    EXPECT_NEAR(points[41].y, 90.0f * 20.5f / 50.0f, 1e-3f);
    EXPECT_FALSE(traces.GetStream(0).mFill.empty());
}

TEST(StreamTracerTests, TheTracerReadsInvertsClearsAndHidesItsStreams)
{
    Rig rig;
    auto& tracer = rig.Make("streamfeedbacktracer",
                            R"(nb-audio-streams="1" nb-val-streams="1" ValStream0-default="0.5" ValStream0-invert="1")",
                            kTwoStreams);
    // A key that names no stream: nothing is read and the tracer keeps waiting.
    rig.Show();
    tracer.UpdateAfterChildrenLoading();
    EXPECT_FALSE(tracer.HasAllStreams());
    // Calling the timer callback directly puts the reads at known points of the test instead of
    // leaving them to the message loop.
    tracer.timerCallback();
    // The tracer looks again every 100 ms while a stream is missing and ticks every 20 ms once it
    // reads.
    EXPECT_EQ(tracer.getTimerInterval(), 100);
    auto audio = rig.Publish(1);
    auto value = rig.Publish(2);
    tracer.UpdateViewFromModel(1);
    tracer.UpdateViewFromModel(2);
    ASSERT_TRUE(tracer.HasAllStreams());
    // 3 s at the 44100 Hz of the published stream.
    EXPECT_EQ(tracer.GetTraces().GetStream(1).mHistory.size(), 132300u);
    // The first read drops what piled up before the tracer was shown.
    audio->Push(std::vector<float>(900, 0.9f));
    value->Push(std::vector<float>(900, 0.9f));
    tracer.timerCallback();
    EXPECT_EQ(value->GetAvailable(), 0u);
    // Had the 0.9 been read, the inverted value would be 0.1; the default is still in place.
    EXPECT_FLOAT_EQ(tracer.GetTraces().GetStream(1).mHistory.back(), 0.5f);
    audio->Push(std::vector<float>(900, 0.5f));
    value->Push(std::vector<float>(900, 0.25f));
    tracer.timerCallback();
    EXPECT_EQ(tracer.getTimerInterval(), 20);
    // The inverted stream stores 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(tracer.GetTraces().GetStream(1).mHistory.back(), 0.75f);
    EXPECT_EQ(value->GetAvailable(), 0u);

    // Cleared: the value stream's default, 0.5, is a flat line at half the usable height.
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(tracer.GetSlot("ClearDisplayBuffers", entry));
    (*entry.GetSlotCallable<void()>())();
    // Built directly so that the points are current without waiting for a paint. The value 0.5 is
    // its own inverse, so this check does not tell whether a default is inverted.
    tracer.GetTraces().BuildAll(MakeFrame(441, 100.0f));
    for (const int column : {0, 220, 440})
        EXPECT_NEAR(tracer.GetTraces().GetStream(1).mPoints[static_cast<std::size_t>(column)].y, 45.0f, 1e-4f);
    EXPECT_NEAR(tracer.GetUsableHeight(), 90.0f, 1e-4f);

    // Hidden, the second stream is still read.
    ASSERT_TRUE(tracer.GetSlot("ShowStream", entry));
    (*entry.GetSlotCallable<void(int, int)>())(1, 0);
    (*entry.GetSlotCallable<void(int, int)>())(7, 0);
    // Index 1 is the value stream, which follows the single audio stream. Index 7 names no stream,
    // and that call must leave the others as they are.
    EXPECT_FALSE(tracer.GetTraces().GetStream(1).mShown);
    EXPECT_TRUE(tracer.GetTraces().GetStream(0).mShown);
    // Both streams get a full column of 300, since a read takes the same number of columns from
    // each and an empty one would hold the other back.
    audio->Push(std::vector<float>(300, 0.5f));
    value->Push(std::vector<float>(300, 1.0f));
    tracer.timerCallback();
    EXPECT_FLOAT_EQ(tracer.GetTraces().GetStream(1).mHistory.back(), 0.0f);

    // The stream going away counts as no stream again.
    StreamRegistry::Get().Remove(rig.mKeys[1]);
    // The test's own reference has to go as well, or it would keep the stream alive after its
    // removal from the registry.
    value.reset();
    tracer.timerCallback();
    EXPECT_EQ(tracer.getTimerInterval(), 100);
}

TEST(StreamTracerTests, APaintWithoutContextDrawsTheTraceAndTheGrid)
{
    Rig rig;
    // Grid positions are a list of arithmetic expressions in seconds: 3 - 1.5 * 2 follows the
    // usual precedence and gives 0.
    auto& tracer = rig.Make("streamfeedbacktracer",
                            R"(nb-val-streams="1" ValStream0-default="0.5" ValStream0-color="FFFF0000"
                               grid-lines-color="FF00FF00" x-grid-lines="1.5, 3 - 1.5 * 2" y-grid-lines="1")",
                            R"(<multiple_params title="ValStream0" param="s2"/>)");
    // No samples are pushed, so the painted trace is the default value 0.5 across the whole width.
    rig.Publish(2);
    tracer.UpdateViewFromModel(2);
    ASSERT_EQ(tracer.GetXGridLines(), (std::vector<float> {1.5f, 0.0f}));
    const juce::Image image = gui::PaintComponent(tracer);
    // The line at half the usable height: y 45 from the bottom, row 55.
    const auto red = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getRed() > 200 && c.getGreen() < 80;
    };
    EXPECT_TRUE(red(100, 55));
    // Three rows above and below the line must stay free of red, which keeps the trace a thin line
    // and not a filled area.
    EXPECT_FALSE(red(100, 52));
    EXPECT_FALSE(red(100, 58));
    // Grid: a column at half the window (x 220) and a row at the top of the usable height (y 5).
    EXPECT_GT(image.getPixelAt(220, 20).getGreen(), 200);
    EXPECT_GT(image.getPixelAt(300, 5).getGreen(), 200);
    // The second grid position, 0, falls on the left edge.
    EXPECT_GT(image.getPixelAt(0, 20).getGreen(), 200);
}

TEST(StreamTracerTests, BadDescriptionsAreRefused)
{
    const struct
    {
        const char* attributes;
        const char* params;
        // Part of the expected error text. With two value streams announced and one described, it
        // is the title of the absent one.
        const char* message;
    } cases[] = {
        {"", "", ": You must specify at least one stream"},
        {R"(nb-val-streams="1")", R"(<multiple_params title="ValStream0" param="plain"/>)",
         "StreamFeedbackTracer : plain param must be a stream data."},
        {R"(nb-val-streams="2")", R"(<multiple_params title="ValStream0" param="s1"/>)", "ValStream1"},
        {R"(nb-val-streams="1" y-relative-padding="0.5")", R"(<multiple_params title="ValStream0" param="s1"/>)",
         "y-relative-padding attribute's value must be 0 <= x < 0.5, but is 0.500000"},
        {R"(nb-val-streams="1" ValStream0-value-computing-type="Max")",
         R"(<multiple_params title="ValStream0" param="s1"/>)",
         "StreamFeedbackTracer: Attribute ValStream0-value-computing-type - value 'Max' not expected."},
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so an error text left by one description cannot satisfy the
        // next.
        Rig rig;
        EXPECT_FALSE(rig.Build(std::string(R"(<streamfeedbacktracer title="t" w="100" h="50" )") + c.attributes + ">" +
                               c.params + "</streamfeedbacktracer>"))
            << c.attributes;
        EXPECT_NE(rig.Error().find(c.message), std::string::npos) << rig.Error();
    }
}

TEST(StreamTracerTests, TheEnvelopeFollowerDrawsItsThreshold)
{
    Rig rig;
    auto& follower = rig.Make<EnvFollowerVisualizer>(
        "env-follower-visualizer", R"(threshold-color="FF0000FF")",
        R"(<multiple_params title="audio-in" param="s1"/><multiple_params title="env-follower-out" param="s2"/>
           <multiple_params title="threshold" param="threshold"/>)");
    // The envelope follower shows 4 s, unlike the 3 s of the plain tracer above.
    EXPECT_FLOAT_EQ(follower.GetTraces().GetSecondsShown(), 4.0f);
    ASSERT_EQ(follower.GetTraces().GetStreamCount(), 2u);
    EXPECT_TRUE(follower.GetTraces().GetStream(0).mAudio);
    // -6 dB on the -60 to 0 dB mapping.
    rig.Parameter(4).value = 0.9f;
    follower.UpdateViewFromModel(4);
    // The threshold is kept as a linear gain: 10^(-6 / 20) = 0.501.
    EXPECT_NEAR(follower.GetThreshold(), 0.501f, 0.001f);
    const juce::Image image = gui::PaintComponent(follower);
    // y = (100 - 2) x 0.501 from the bottom, 2 pixels high: rows 49 and 50.
    EXPECT_GT(image.getPixelAt(200, 49).getBlue(), 200);
    EXPECT_LT(image.getPixelAt(200, 46).getBlue(), 100);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(follower.GetSlot("DisplayEnvFollowerThreshold", entry));
    (*entry.GetSlotCallable<void(int)>())(0);
    EXPECT_FALSE(follower.IsThresholdDisplayed());
    // The pixel that was blue with the threshold shown is checked again, so the slot must affect
    // the painting and not just the flag.
    EXPECT_LT(gui::PaintComponent(follower).getPixelAt(200, 49).getBlue(), 100);
}

// The same band drawn by the OpenGL back end on the test display's context agrees with the software picture.
TEST(StreamTracerTests, ABandThroughOpenGLAgreesWithTheSoftwarePicture)
{
    Rig rig;
    auto& tracer = rig.Make("streamfeedbacktracer",
                            R"(nb-audio-streams="1" AudioStream0-color="FFFF0000" AudioStream0-plain="1"
                               AudioStream0-mirror="1" bipolar="1")",
                            R"(<multiple_params title="AudioStream0" param="s1"/>)");
    auto audio = rig.Publish(1);
    tracer.UpdateViewFromModel(1);
    // A swelling tone over the whole window: 3 s at 44.1 kHz.
    std::vector<float> tone(132300);
    // The amplitude grows from 0 to 0.8, so the three columns compared below have bands of
    // different heights. At 0.05 radians a sample a period is about 126 samples, so a 300-sample
    // column always contains both peaks.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.8 * static_cast<double>(i) / 132300.0 * std::sin(0.05 * static_cast<double>(i)));
    audio->Push(tone);
    std::vector<JuceVelmoraLib::IAudioStream*> streams {audio.get()};
    // Reading straight into the traces fills all 441 columns at once. Going through the timer
    // would not do, as its first read drops what is queued.
    ASSERT_EQ(tracer.GetTraces().ReadStreams(streams, 441), 132300u);
    const juce::Image software = gui::PaintComponent(tracer);
    // The software paint has used up the pending columns; marking them again makes the OpenGL pass
    // recompute the whole width.
    tracer.GetTraces().SetPendingColumns(441);
    JuceVelmoraLib::ScaleContext context;
    gui::GLRenderProbe probe(441, 100);
    const juce::Image frame = probe.RenderOrFail([&] {
        JuceVelmoraLib::OpenGLCanvas canvas(context);
        tracer.DrawTraces(canvas);
    });
    // Gives the first and last red row of one pixel column, or -1 and -1 if there is none. Gaps
    // between the two are not noticed.
    const auto redRows = [](const juce::Image& image, int x) {
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return std::pair<int, int>(first, last);
    };
    for (const int column : {60, 220, 430})
    {
        const auto expected = redRows(software, column);
        const auto drawn = redRows(frame, column);
        // Without these two checks a column with no red in either picture would pass, as -1 equals
        // -1.
        ASSERT_GE(expected.first, 0) << column;
        ASSERT_GE(drawn.first, 0) << column;
        // Two rows of tolerance allow for the different edge rasterisation of the two back ends.
        EXPECT_NEAR(drawn.first, expected.first, 2) << column;
        EXPECT_NEAR(drawn.second, expected.second, 2) << column;
    }
}
