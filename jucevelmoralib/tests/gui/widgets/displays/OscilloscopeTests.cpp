// The oscilloscope: the window chosen from the sounding frequencies, the trigger on the crossing of the
// signal's middle, a display pass that reads what the clock says has elapsed (at most one ring after a
// stall) and draws, and a stream key that names nothing.
#include "jucevelmoralib/src/widgets/displays/Oscilloscope.h"
#include "jucevelmoralib/tests/FakeAudioStream.h"

#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstring>
#include <memory>

using JuceVelmoraLib::Oscilloscope;
using JuceVelmoraLib::StreamRegistry;
using displaystest::FakeAudioStream;
namespace gui = testkit::gui;

namespace
{
std::string Bytes(const void* data, std::size_t length)
{
    return std::string(static_cast<const char*>(data), length);
}

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        auto& stream = AddParameter("stream", 1);
        stream.dataSize = 8;
        const StreamRegistry::Key none = StreamRegistry::kNoStream;
        stream.data = Bytes(&none, sizeof none);
        auto& frequencies = AddParameter("frequencies", 2);
        frequencies.dataSize = 16;
        frequencies.data.assign(16, '\0');
        AddParameter("plain", 3);
        mGui.mRoot.setSize(400, 200);
    }
    ~Rig()
    {
        if (mScope != nullptr)
            mGui.mRoot.removeChildComponent(mScope.get());
        mScope.reset();
        if (mGui.mRoot.isOnDesktop())
            mGui.mRoot.removeFromDesktop();
        for (const auto key : mKeys)
            StreamRegistry::Get().Remove(key);
    }
    Oscilloscope&
    Make(const std::string& params =
             R"(<multiple_params title="a" param="stream"/><multiple_params title="b" param="frequencies"/>)",
         const std::string& attributes = {})
    {
        mText = R"(<oscilloscope title="o" )" + attributes + ">" + params + "</oscilloscope>";
        mDocument.parse<0>(mText.data());
        mScope.reset(Oscilloscope::Create(mDocument.first_node(), "o", mGui.mBuilder.GetContext()));
        mGui.mRoot.addAndMakeVisible(mScope.get());
        mScope->setBounds(0, 0, 200, 100);
        mScope->SetClock([this] { return mNow; });
        mScope->UpdateAfterChildrenLoading();
        return *mScope;
    }
    std::shared_ptr<FakeAudioStream> Publish(float rate, std::size_t capacity)
    {
        auto stream = std::make_shared<FakeAudioStream>(rate, capacity);
        const auto key = StreamRegistry::Get().Add(stream);
        mKeys.push_back(key);
        Parameter(1).data = Bytes(&key, sizeof key);
        return stream;
    }
    void Show()
    {
        mGui.mRoot.addToDesktop(0);
        mGui.mRoot.setVisible(true);
    }

    std::int64_t mNow = 1'000'000'000;
    std::vector<StreamRegistry::Key> mKeys;
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<Oscilloscope> mScope;
};

std::vector<float> Sine(std::size_t count, double frequency, double rate)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}
} // namespace

TEST(OscilloscopeTests, TheWindowFitsEverySoundingFrequency)
{
    const struct
    {
        std::vector<float> frequencies;
        int samples;
    } cases[] = {
        {{}, 882},
        {{0.0f, -5.0f, NAN, INFINITY}, 882},
        {{100.0f}, 441},
        {{100.0f, 200.0f}, 441},
        {{100.0f, 101.0f}, 441},
        {{100.0f, 150.0f}, 3087},
        {{10.0f}, 3528},
        {{440.0f}, 100},
    };
    for (const auto& c : cases)
    {
        const float period = Oscilloscope::ChoosePeriod(c.frequencies, 0.02f);
        EXPECT_EQ(static_cast<int>(std::floor(period * 44100.0f)), c.samples) << c.frequencies.size();
    }
}

TEST(OscilloscopeTests, TheTriggerIsTheCrossingOfTheSignalsMiddle)
{
    // Through zero: the rising crossing of 0.
    EXPECT_NEAR(Oscilloscope::FindTriggerPosition({0.5f, -0.5f, -0.25f, 0.75f, 0.5f}, 0), 2.25f, 1e-6f);
    // Above zero: the rising crossing of the middle of 1 and 3.
    EXPECT_NEAR(Oscilloscope::FindTriggerPosition({3.0f, 1.0f, 1.5f, 2.5f, 3.0f}, 0), 2.5f, 1e-6f);
    // Below zero: the falling crossing of -2.
    EXPECT_NEAR(Oscilloscope::FindTriggerPosition({-3.0f, -1.0f, -3.0f}, 0), 1.5f, 1e-6f);
    // No crossing at all, and a search start past the end.
    EXPECT_EQ(Oscilloscope::FindTriggerPosition({0.0f, 0.0f, 0.0f}, 0), 0.0f);
    EXPECT_EQ(Oscilloscope::FindTriggerPosition({-1.0f, 1.0f}, 1000), 0.5f);
}

TEST(OscilloscopeTests, FewerThanTwoParametersOrPlainFrequenciesAreRefused)
{
    {
        Rig rig;
        EXPECT_THROW(rig.Make(R"(<multiple_params title="a" param="stream"/>)"), std::exception);
    }
    Rig rig;
    try
    {
        rig.Make(R"(<multiple_params title="a" param="stream"/><multiple_params title="b" param="plain"/>)");
        ADD_FAILURE() << "made with plain frequencies";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("[Oscilloscope] Paremeter used for frequencies data is not a data."),
                  std::string::npos)
            << e.what();
    }
}

// A key naming nothing leaves the initial timer polling; once the stream exists the display timer runs.
TEST(OscilloscopeTests, NoStreamUntilTheKeyNamesOne)
{
    Rig rig;
    Oscilloscope& scope = rig.Make();
    scope.InitTick();
    EXPECT_FALSE(scope.HasStream());
    EXPECT_TRUE(scope.IsInitTimerRunning());
    EXPECT_FALSE(scope.isTimerRunning());
    scope.timerCallback();
    auto stream = rig.Publish(48000.0f, 9601);
    scope.InitTick();
    EXPECT_TRUE(scope.HasStream());
    EXPECT_TRUE(scope.isTimerRunning());
    EXPECT_EQ(scope.GetSampleRate(), 48000.0f);
    scope.InitTick();
    EXPECT_FALSE(scope.IsInitTimerRunning());
}

// After a 3 s stall the pass asks for one ring, not a wrapped count, and draws.
TEST(OscilloscopeTests, AClockJumpReadsAtMostOneRingAndDraws)
{
    Rig rig;
    auto stream = rig.Publish(44100.0f, 8821);
    Oscilloscope& scope = rig.Make();
    rig.Show();
    float hundred = 100.0f;
    std::memcpy(rig.Parameter(2).data.data(), &hundred, sizeof hundred);
    scope.UpdateViewFromModel(2);
    scope.UpdateViewFromModel(1);
    stream->Push(Sine(20000, 100.0, 44100.0));
    rig.mNow += 3'000'000'000;
    scope.timerCallback();
    EXPECT_EQ(scope.GetSamplesPerPeriod(), 441);
    EXPECT_EQ(scope.GetSamplesThisTick(), 8821);
    EXPECT_EQ(stream->GetAvailable(), 20000u - 8821u);
    EXPECT_EQ(scope.GetDrawCount(), 1);
    // The window starts on the rising zero crossing: the first column is near 0, the quarter near the top.
    const auto& points = scope.GetDisplayPoints();
    ASSERT_EQ(points.size(), 200u);
    EXPECT_NEAR(points[0], 0.0f, 0.02f);
    EXPECT_NEAR(points[50], 1.0f, 0.02f);
    const juce::Image image = gui::PaintComponent(scope);
    int green = 0;
    for (int y = 0; y < 3; ++y)
        green = std::max(green, int(image.getPixelAt(50, y).getGreen()));
    EXPECT_GT(green, 150);
}

TEST(OscilloscopeTests, SilenceIsDrawnOnce)
{
    Rig rig;
    auto stream = rig.Publish(44100.0f, 8821);
    Oscilloscope& scope = rig.Make();
    rig.Show();
    scope.UpdateViewFromModel(1);
    for (int pass = 0; pass < 4; ++pass)
    {
        stream->Push(std::vector<float>(882, 0.0f));
        rig.mNow += 20'000'000;
        scope.timerCallback();
    }
    EXPECT_EQ(scope.GetDrawCount(), 1);
}

// Many Linux hosts set a locale with a decimal comma; the zoom must still read 2.5, not 2.
TEST(OscilloscopeTests, TheZoomReadsTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    Rig rig;
    EXPECT_FLOAT_EQ(
        rig.Make(R"(<multiple_params title="a" param="stream"/><multiple_params title="b" param="frequencies"/>)",
                 R"(zoom="2.5")")
            .GetZoom(),
        2.5f);
}
