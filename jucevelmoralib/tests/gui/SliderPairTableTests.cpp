// Every view joined with every feature set builds from its element, reports both keys and carries its set's
// key in the read-only "type" entry.
#include "jucevelmoralib/src/widgets/sliders/FeatureSetTypes.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::ImageFixtures;
using testkit::gui::WidgetFromXml;

namespace
{
// Builds each view tag with each feature-set key in a fresh host and compares what the slider
// reports with the strings that went in. The keys come from the shared include list, expanded with
// a macro that keeps the key and drops the rest, so a set added there joins the test by itself. A
// new view needs its own row in the view table, and a set that looks up a new parameter title
// needs it among the shared children. The images are written once, before the loops.
const std::vector<std::string> kSetKeys {
#define ZORVEK_SLIDER_FEATURE_SET(Set, Key, ...) std::string(Key),
#include "jucevelmoralib/src/widgets/sliders/FeatureSets.inc"
#undef ZORVEK_SLIDER_FEATURE_SET
};

// What each view needs of its element.
struct ViewFixture
{
    // Doubles as the name that GetViewName must return.
    const char* tag;
    const char* attributes;
};
const ViewFixture kViews[] = {
    {"slider", ""},
    {"softbar", ""},
    {"softknob", ""},
    {"softimageknob", R"(center-image="centre.png")"},
    {"slidingknob", ""},
    {"imageslider", R"(image="cutoff_4.astr")"},
    {"imagetextslider", R"(image="digits.astr")"},
    {"textslider", ""},
    {"curveslopeslider", ""},
};

// What the feature sets need: a box size and every extra parameter title a mixin looks up.
constexpr const char* kFeatureAttributes = R"(fader-size="10")";
// P6 to P17 refer by name to the parameters the test registers under ids 6 to 17, so the two
// ranges must change together. Each pair gets all of them, whether its set uses them or not.
constexpr const char* kFeatureChildren =
    R"(<multiple_params param="P6" title="secondary"/><multiple_params param="P7" title="feedback"/>)"
    R"(<multiple_params param="P8" title="constrain-upper"/><multiple_params param="P9" title="mouse-down-param"/>)"
    R"(<multiple_params param="P10" title="Switch"/><multiple_params param="P11" title="sum-base"/>)"
    R"(<multiple_params param="P12" title="sum-offset"/><multiple_params param="P13" title="highlighted-region"/>)"
    R"(<multiple_params param="P14" title="rand-amount"/><multiple_params param="P15" title="deviation"/>)"
    R"(<multiple_params param="P16" title="rand-lock"/><multiple_params param="P17" title="mod-amount"/>)"
    R"(<zone val="0" size="0.5"/><zone val-to="1"/>)";
} // namespace

TEST(SliderPairs, EveryViewWithEveryFeatureSet)
{
    ImageFixtures images;
    images.WritePng("centre.png", ImageFixtures::Solid(juce::Colours::red, 8, 8));
    std::vector<juce::Image> frames;
    for (int k = 0; k < 13; ++k)
        frames.push_back(ImageFixtures::Solid(juce::Colour(static_cast<juce::uint8>(10 * k), 0, 200), 8, 8));
    images.WriteStrip("digits.astr", frames);
    images.WriteStrip("cutoff_4.astr", {frames.begin(), frames.begin() + 4});
    for (const ViewFixture& view : kViews)
        for (const std::string& key : kSetKeys)
        {
            WidgetFromXml gui;
            gui.AddParameter("Main", 5, 0.5f);
            for (int id = 6; id <= 17; ++id)
                gui.AddParameter("P" + std::to_string(id), id, 0.25f);
            // The region parameter is 8 bytes of data.
            gui.Parameter(13).dataSize = 8;
            // Built by count, since a string made from a literal of NUL characters would come out
            // empty.
            gui.Parameter(13).data = std::string(8, '\0');
            // An empty key leaves the attribute out altogether, and the slider must then report an
            // empty set name.
            const std::string type = key.empty() ? std::string() : " type=\"" + key + "\"";
            const bool built =
                gui.Build(std::string("<") + view.tag + R"( title="s" param="Main" x="0" y="0" w="40" h="40" )" +
                          view.attributes + " " + kFeatureAttributes + type + ">" + kFeatureChildren + "</" +
                          view.tag + ">");
            // ASSERT ends the whole test at the first pair that does not build, because the checks
            // below need a slider; the message names the pair.
            ASSERT_TRUE(built) << view.tag << " / " << key << ": " << gui.Error();
            auto* slider = gui.Find<ISlider>("s");
            ASSERT_NE(slider, nullptr) << view.tag << " / " << key;
            EXPECT_EQ(slider->GetViewName(), view.tag);
            EXPECT_EQ(slider->GetFeatureSetName(), key);
            const AttributeDescription& entry = slider->GetAttributeTable().GetAttribute("type");
            EXPECT_TRUE(entry.IsReadOnly());
            EXPECT_EQ(entry.mGetter(*slider).ToString(), key) << view.tag;
        }
}
