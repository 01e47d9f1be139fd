// The spectrum element: made from its description, refusing the settings that cannot work, binding its
// streams through registry keys (a key naming no live stream is no stream), and painting its traces in
// software when it has no OpenGL context.
#include "jucevelmoralib/src/widgets/displays/Spectrum.h"
#include "jucevelmoralib/tests/FakeAudioStream.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstring>
#include <memory>

using JuceVelmoraLib::Spectrum;
using JuceVelmoraLib::StreamRegistry;
using displaystest::FakeAudioStream;
namespace gui = testkit::gui;

namespace
{
// Drives a spectrum element from XML description to painted pixels, with fake streams in place of
// live audio. A stream reaches the element indirectly: Publish registers it, KeyBytes turns its
// registry key into raw bytes, and those bytes become the value of a model parameter. The element
// picks up the key on UpdateViewFromModel or when loading finishes, a timer tick drains the stream
// into the analysis, and painting shows the resulting traces. Tests call timerCallback themselves,
// so no outcome depends on real time.
std::string KeyBytes(StreamRegistry::Key key)
{
    std::string bytes(sizeof key, '\0');
    std::memcpy(bytes.data(), &key, sizeof key);
    return bytes;
}

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        // Both stream parameters start with the key reserved for no stream, so a test that
        // publishes nothing has a well-formed value that binds nothing.
        for (int id = 1; id <= 2; ++id)
        {
            auto& parameter = AddParameter("stream" + std::to_string(id), id);
            parameter.dataSize = 8;
            parameter.data = KeyBytes(StreamRegistry::kNoStream);
        }
        AddParameter("plain", 3);
        mGui.mRoot.setSize(400, 200);
    }
    // The order matters: the element leaves its parent before it is destroyed, so the root keeps
    // no pointer to it, and it is gone before its streams are unregistered.
    ~Rig()
    {
        if (mSpectrum != nullptr)
            mGui.mRoot.removeChildComponent(mSpectrum.get());
        mSpectrum.reset();
        if (mGui.mRoot.isOnDesktop())
            mGui.mRoot.removeFromDesktop();
        // The registry is shared by the whole process, so keys left behind would outlive this
        // test. A test may already have removed one of these keys itself.
        for (const auto key : mKeys)
            StreamRegistry::Get().Remove(key);
    }
    // Throws what the creator throws.
    Spectrum& Make(const std::string& attributes, const std::string& params = R"( param="stream1")")
    {
        // The text is kept in a member because rapidxml parses in place: it writes into this
        // buffer, and its nodes point into it.
        mText = R"(<spectrum title="s")" + params + " " + attributes + "/>";
        mDocument.parse<0>(mText.data());
        // If Create throws, reset is never reached and mSpectrum stays empty, a state the
        // destructor allows for.
        mSpectrum.reset(Spectrum::Create(mDocument.first_node(), "s", mGui.mBuilder.GetContext()));
        mGui.mRoot.addAndMakeVisible(mSpectrum.get());
        mSpectrum->setBounds(0, 0, 300, 100);
        return *mSpectrum;
    }
    // Changes the model only. An element that already exists does not follow the new key until
    // UpdateViewFromModel is called for this id.
    std::shared_ptr<FakeAudioStream> Publish(int id, float rate = 44100.0f)
    {
        auto stream = std::make_shared<FakeAudioStream>(rate);
        const auto key = StreamRegistry::Get().Add(stream);
        mKeys.push_back(key);
        Parameter(id).data = KeyBytes(key);
        return stream;
    }
    // Puts the root on the desktop, so that the element counts as showing. The tests that tick or
    // paint call this first.
    void Show()
    {
        mGui.mRoot.addToDesktop(0);
        mGui.mRoot.setVisible(true);
    }

    std::vector<StreamRegistry::Key> mKeys;
    // Declaration order is also lifetime order: members are destroyed in reverse, so the element
    // goes first, then the document, then the text the document points into.
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    std::unique_ptr<Spectrum> mSpectrum;
};

// Full-scale samples starting at phase 0. The phase is computed in double and narrowed only at the
// end, so long runs do not drift.
std::vector<float> Sine(std::size_t count, double frequency, double rate)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return samples;
}
} // namespace

TEST(SpectrumTests, SettingsThatCannotWorkAreRefused)
{
    // Each row breaks one rule and expects a fragment of its message. A window of 1 needs its own
    // row because 1 is a power of two and passes that check. A minimum of 30000 Hz is refused with
    // no maximum given, so the check runs against the default as well.
    const struct
    {
        std::string attributes;
        std::string params;
        std::string text;
    } cases[] = {
        {"", "", "s: Stream parameter ID is mandatory."},
        {R"(alpha-mapping-order="0")", R"( param="stream1")", "s: Exponential mapping can't have 0 order"},
        {"", R"( param="plain")", "Spectrum : plain param must be a stream data."},
        {R"(window-size-samples="1000")", R"( param="stream1")", "window-size-samples must be a power of two."},
        {R"(window-size-samples="1")", R"( param="stream1")", "window-size-samples must be at least 2."},
        {R"(frequency-axis="mel")", R"( param="stream1")",
         "s: Parameter frequency-axis has unknown value: mel. Can only be log or lin"},
        {R"(overlap-factor="2" hop-size-ms="5")", R"( param="stream1")",
         "s: hop-size and overlap-factor are exclusive."},
        {R"(overlap-factor="0.5")", R"( param="stream1")", "overlap-factor must be at least 1."},
        {R"(display-mode="bars")", R"( param="stream1")",
         "s: Parameter display-mode has unknown value: bars. Can only be curve, curve-gradient or gradient"},
        {R"(db-lines-interval="0")", R"( param="stream1")", "db-lines-interval must be at least 1"},
        {R"(pull-period-ms="0")", R"( param="stream1")", "pull-period-ms must be at least 1."},
        {R"(min-frequency="30000")", R"( param="stream1")", "min-frequency must be below max-frequency."},
    };
    for (const auto& c : cases)
    {
        // A new rig for each row keeps a refused element from affecting the next one.
        Rig rig;
        try
        {
            rig.Make(c.attributes, c.params);
            ADD_FAILURE() << "made with " << c.attributes << c.params;
        }
        catch (const std::exception& e)
        {
            // Only a fragment is compared, so text around it may change without breaking the test.
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

// Eight bytes are a key, never an address: one naming nothing (or a real address) is no stream.
TEST(SpectrumTests, BytesNamingNoLiveStreamAreNoStream)
{
    Rig rig;
    int local = 0;
    const int* address = &local;
    // The address of a live local variable has the size of a key on a 64-bit build, so only the
    // registry lookup can reject it.
    rig.Parameter(1).data.assign(reinterpret_cast<const char*>(&address), sizeof address);
    Spectrum& spectrum = rig.Make("");
    rig.Show();
    spectrum.UpdateViewFromModel(1);
    EXPECT_FALSE(spectrum.HasStream(0));
    spectrum.timerCallback();
    // A tick without a stream must be harmless and leave the analysis unconfigured, with its rate
    // still 0.
    EXPECT_EQ(spectrum.GetAnalysis().GetSampleRate(), 0.0f);
    // A stream that goes away reads as none at the next tick.
    auto stream = rig.Publish(1);
    // Binding alone passes the stream's rate to the analysis; no tick is needed for that.
    spectrum.UpdateViewFromModel(1);
    EXPECT_TRUE(spectrum.HasStream(0));
    EXPECT_EQ(spectrum.GetAnalysis().GetSampleRate(), 44100.0f);
    // The parameter still holds the old key, and the element is not told of the removal. HasStream
    // must turn false all the same, before the next tick.
    StreamRegistry::Get().Remove(rig.mKeys.back());
    stream.reset();
    EXPECT_FALSE(spectrum.HasStream(0));
    spectrum.timerCallback();
    // A value shorter than 8 bytes keeps the binding.
    auto other = rig.Publish(1);
    spectrum.UpdateViewFromModel(1);
    rig.Parameter(1).data = "abc";
    spectrum.UpdateViewFromModel(1);
    EXPECT_TRUE(spectrum.HasStream(0));
}

TEST(SpectrumTests, ATickDrawsTheTraceInSoftware)
{
    Rig rig;
    auto stream = rig.Publish(1);
    Spectrum& spectrum = rig.Make(R"(window-size-samples="1024" spectrum-color="FFFF0000" display-mode="plain-curve"
        display-vertical-lines="0" display-amplitude-labels="0" display-frequency-labels="0" min-db="-100")");
    rig.Show();
    // The stream was published before the element was made, and this call stands in for the end of
    // loading. No UpdateViewFromModel is needed here.
    spectrum.UpdateAfterChildrenLoading();
    // Eight windows' worth of samples, so the single tick below has full windows to analyse.
    stream->Push(Sine(8192, 1000.0, 44100.0));
    spectrum.timerCallback();
    // One tick takes everything that is waiting, not just one window.
    EXPECT_EQ(stream->GetAvailable(), 0u);
    ASSERT_TRUE(spectrum.GetAnalysis().GetTrace(0).mHasSignal);
    const juce::Image image = gui::PaintComponent(spectrum);
    // The fill under the curve: full height at the sine, nothing near the top far above it.
    const int sine = static_cast<int>(std::lround(spectrum.GetAnalysis().FrequencyToX(1000.0f)));
    const int far = static_cast<int>(std::lround(spectrum.GetAnalysis().FrequencyToX(15000.0f)));
    EXPECT_GT(image.getPixelAt(sine, 3).getRed(), 200);
    EXPECT_GT(image.getPixelAt(sine, 97).getRed(), 200);
    EXPECT_LT(image.getPixelAt(far, 3).getRed(), 200);
    // An empty dB range paints the grid only, and nothing that is not finite.
    spectrum.GetAnalysis().SetDbScale(-6.0f, -6.0f);
    const juce::Image flat = gui::PaintComponent(spectrum);
    EXPECT_LT(flat.getPixelAt(sine, 97).getRed(), 200);
}

TEST(SpectrumTests, SlotsAddressTracesFromOne)
{
    Rig rig;
    // Two streams need child elements, which the self-closing form in Make cannot hold. The
    // element is never added to the root, and JUCE ignores the destructor's request to remove a
    // component that is not a child.
    rig.mText =
        R"(<spectrum title="s"><multiple_params title="a" param="stream1"/><multiple_params title="b" param="stream2"/></spectrum>)";
    rig.mDocument.parse<0>(rig.mText.data());
    rig.mSpectrum.reset(Spectrum::Create(rig.mDocument.first_node(), "s", rig.mGui.mBuilder.GetContext()));
    Spectrum& spectrum = *rig.mSpectrum;
    ASSERT_EQ(spectrum.GetAnalysis().GetTraceCount(), 2u);
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(spectrum.GetSlot("SetSpectrumColorForIndex", entry));
    // The signature asked for must be the slot's own. The callable is copied out because entry is
    // filled again for the next slot.
    const auto colourFor = *entry.GetSlotCallable<void(const std::string&, std::int32_t)>();
    // Slots count traces from 1 and the accessors from 0, so 2 here is trace 1 below. Trace 0 must
    // keep its default colour.
    colourFor("FF00FF00", 2);
    EXPECT_EQ(spectrum.GetTraceColour(1), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(spectrum.GetTraceColour(0), juce::Colour(0xFFFFE4C4u));
    // With two traces, 3 and 0 would become indexes 2 and -1. These calls only have to return
    // without reaching outside the traces.
    colourFor("FF0000FF", 3);
    colourFor("FF0000FF", 0);
    ASSERT_TRUE(spectrum.GetSlot("DisplaySpectrum", entry));
    (*entry.GetSlotCallable<void(std::int32_t, std::int32_t)>())(2, 0);
    EXPECT_FALSE(spectrum.GetAnalysis().GetTrace(1).mDisplayed);
    ASSERT_TRUE(spectrum.GetSlot("SetdBScale", entry));
    (*entry.GetSlotCallable<void(std::int32_t, std::int32_t)>())(-90, 6);
    // The slot takes whole decibels, while the analysis keeps them as floats.
    EXPECT_EQ(spectrum.GetAnalysis().GetMinDb(), -90.0f);
    EXPECT_EQ(spectrum.GetAnalysis().GetMaxDb(), 6.0f);
}

TEST(SpectrumTests, GradientBarsAndTheFadingFillFollowTheLevel)
{
    struct Case
    {
        const char* attributes;
        int opaqueRow; // opaque at the sine
        int clearRow;  // nearly clear at the sine, or -1
    };
    // A gradient bar is opaque at mid-height at the sine, so it has no clear row to test. The
    // fading fill is opaque near the curve at row 3 and nearly clear at the baseline, row 97.
    // Flipping the curve swaps the two rows.
    const Case cases[] = {
        {R"(display-mode="gradient")", 50, -1},
        {R"(display-mode="plain-curve" fill-pretty-alpha="1")", 3, 97},
        {R"(display-mode="plain-curve" fill-pretty-alpha="1" flip-curve="1")", 97, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Rig rig;
        auto stream = rig.Publish(1);
        Spectrum& spectrum = rig.Make(std::string(R"(window-size-samples="1024" spectrum-color="FFFF0000" )") +
                                      R"(display-vertical-lines="0" display-amplitude-labels="0" )" +
                                      R"(display-frequency-labels="0" min-db="-100" )" + c.attributes);
        rig.Show();
        spectrum.UpdateAfterChildrenLoading();
        stream->Push(Sine(8192, 1000.0, 44100.0));
        spectrum.timerCallback();
        ASSERT_TRUE(spectrum.GetAnalysis().GetTrace(0).mHasSignal);
        const juce::Image image = gui::PaintComponent(spectrum);
        const int sine = static_cast<int>(std::lround(spectrum.GetAnalysis().FrequencyToX(1000.0f)));
        const int far = static_cast<int>(std::lround(spectrum.GetAnalysis().FrequencyToX(15000.0f)));
        // Alpha is measured here instead of red, because these modes show level through opacity.
        EXPECT_GT(image.getPixelAt(sine, c.opaqueRow).getAlpha(), 200);
        if (c.clearRow >= 0)
        {
            EXPECT_LT(image.getPixelAt(sine, c.clearRow).getAlpha(), 50);
        }
        // Far above the sine the level is below the range: no bar, no fill.
        EXPECT_LT(image.getPixelAt(far, 50).getAlpha(), 50);
    }
}
