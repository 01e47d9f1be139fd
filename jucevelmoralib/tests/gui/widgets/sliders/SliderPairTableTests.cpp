// Every view joined with every feature set builds from its element with only what its set needs, reports both
// keys, carries its set's key in the read-only "type" entry, and paints and takes the pointer without a complaint.
#include "jucevelmoralib/src/widgets/sliders/FeatureSetTypes.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::ImageFixtures;
using testkit::gui::WidgetFromXml;

namespace
{
// The macro turns every entry of the included list into one string and drops the arguments after
// the key. The list itself is the source of the keys, so a set added there is picked up by the
// tests below without a change here.
const std::vector<std::string> kSetKeys {
#define ZORVEK_SLIDER_FEATURE_SET(Set, Key, ...) std::string(Key),
#include "jucevelmoralib/src/widgets/sliders/FeatureSets.inc"
#undef ZORVEK_SLIDER_FEATURE_SET
};

// What each view needs of its element.
struct ViewFixture
{
    // Used as the element's tag and also as the name expected back from GetViewName.
    const char* tag;
    const char* attributes;
};
// The attributes are the least each view builds with. The image names must match the files that
// ViewImages writes.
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

// The things a feature set may need beyond a plain slider.
enum Need : unsigned
{
    // One bit for each need, so that a set's needs can be joined with | and a single one taken out
    // with & ~. A new need also requires a row in kNeedFixtures; without one BuildPair would add
    // nothing for it.
    kBoxSize = 1u << 0,
    kSecondary = 1u << 1,
    kModAmount = 1u << 2,
    kRegion = 1u << 3,
    kSwitchParam = 1u << 4,
    kMouseDownParam = 1u << 5,
    kConstraint = 1u << 6,
    kSumParams = 1u << 7,
    kZones = 1u << 8,
};

struct NamedParameter
{
    const char* name;
    int id;
    int dataSize; // 0 for a plain value
};
struct NeedFixture
{
    // The single bit this row serves. Attributes go into the opening tag, children between the
    // tags, and the parameters are registered before the build.
    Need need;
    const char* attributes;
    const char* children;
    std::vector<NamedParameter> parameters;
};
// The number in a parameter's name is its id. The ids differ from one another and from the 5 of
// the main parameter, so the rows can be combined in one element without a clash.
const NeedFixture kNeedFixtures[] = {
    {kBoxSize, R"(fader-size="10")", "", {}},
    {kSecondary, "", R"(<multiple_params param="P6" title="secondary"/>)", {{"P6", 6, 0}}},
    {kModAmount, "", R"(<multiple_params param="P17" title="mod-amount"/>)", {{"P17", 17, 0}}},
    // The region parameter is 8 bytes of data.
    {kRegion, "", R"(<multiple_params param="P13" title="highlighted-region"/>)", {{"P13", 13, 8}}},
    {kSwitchParam, "", R"(<multiple_params param="P10" title="Switch"/>)", {{"P10", 10, 0}}},
    {kMouseDownParam, "", R"(<multiple_params param="P9" title="mouse-down-param"/>)", {{"P9", 9, 0}}},
    {kConstraint, "", R"(<multiple_params param="P8" title="constrain-upper"/>)", {{"P8", 8, 0}}},
    {kSumParams,
     "",
     R"(<multiple_params param="P11" title="sum-base"/><multiple_params param="P12" title="sum-offset"/>)",
     {{"P11", 11, 0}, {"P12", 12, 0}}},
    {kZones, "", R"(<zone val="0" size="0.5"/><zone val-to="1"/>)", {}},
};

// What each feature set needs, by its key.
const std::map<std::string, unsigned> kSetNeeds {
    {"", 0},
    {"fader", kBoxSize},
    {"double", kSecondary},
    {"modulation", kModAmount},
    {"feedback", 0},
    {"faderfeedback", kBoxSize},
    {"ghost", 0},
    {"ghostfader", kBoxSize},
    {"magnetic", kZones},
    {"doublemagnetic", kSecondary | kZones},
    {"magneticfader", kZones | kBoxSize},
    {"magneticmodulation", kZones | kModAmount},
    {"magneticmodfader", kZones | kModAmount | kBoxSize},
    {"hiddenandvarying", 0},
    {"magnetichiddenandvarying", kZones},
    {"mapped_sensitivity", 0},
    {"doubleandmod", kModAmount | kSecondary},
    {"modfader", kModAmount | kBoxSize},
    {"doublemodfader", kModAmount | kBoxSize | kSecondary},
    {"constrained", kConstraint},
    {"customreset", 0},
    {"customresetfader", kBoxSize},
    {"switch", kSwitchParam},
    {"discretized", 0},
    {"discretizedmappedsensitivity", 0},
    {"modulationdiscretized", kModAmount},
    {"highlight", kRegion},
    {"modulationhighlight", kModAmount | kRegion},
    {"modulationhighlightdiscretized", kModAmount | kRegion},
    {"magneticmodulationhighlightdiscretized", kModAmount | kRegion | kZones},
    {"magneticmodulationhighlight", kZones | kModAmount | kRegion},
    {"mouseupnotifier", kSecondary},
    {"magneticswitch", kZones | kSwitchParam},
    {"magneticfaderswitch", kZones | kBoxSize | kSwitchParam},
    {"mousedownparam", kMouseDownParam},
    {"randomfader", kBoxSize},
    {"magneticrandomfader", kZones | kBoxSize},
    {"parametersum", kSumParams},
    {"magneticdiscretized", kZones},
    {"magneticfeedback", kZones},
    {"radomfaderandtooltip", kBoxSize},
    {"magnetichiddenandvaryingfeedback", kZones},
    {"magneticconstrainedfader", kZones | kConstraint | kBoxSize},
    {"constrainedfader", kConstraint | kBoxSize},
    {"autofade", 0},
    {"autofold", kBoxSize},
};

// The image files the views read, written once per test.
struct ViewImages
{
    // Writes the files in the constructor, so creating one object before the loop is enough for
    // the image views of a test.
    ViewImages()
    {
        images.WritePng("centre.png", ImageFixtures::Solid(juce::Colours::red, 8, 8));
        std::vector<juce::Image> frames;
        // Thirteen frames that differ only in red, from 0 to 120 in steps of 10, which stays
        // within the 8-bit channel.
        for (int k = 0; k < 13; ++k)
            frames.push_back(ImageFixtures::Solid(juce::Colour(static_cast<juce::uint8>(10 * k), 0, 200), 8, 8));
        images.WriteStrip("digits.astr", frames);
        // The four-frame strip reuses the first four digit frames; what they show does not matter
        // here, only that the file can be loaded.
        images.WriteStrip("cutoff_4.astr", {frames.begin(), frames.begin() + 4});
    }
    ImageFixtures images;
};

// Builds the view joined with the set, given exactly the needs named.
bool BuildPair(WidgetFromXml& gui, const ViewFixture& view, const std::string& key, unsigned needs)
{
    // Id 5 is the main parameter in every pair. Its 0.5 differs from the 0.25 the companions get.
    gui.AddParameter("Main", 5, 0.5f);
    std::string attributes = view.attributes;
    std::string children;
    for (const NeedFixture& fixture : kNeedFixtures)
    {
        // Skipping a row leaves out its attributes, children and parameters together.
        // EachListedNeedIsRequired relies on this to take away one need cleanly.
        if ((needs & fixture.need) == 0)
            continue;
        // The leading space keeps the attributes of two rows apart; for a row with no attributes
        // it is only extra white space in the tag.
        attributes += std::string(" ") + fixture.attributes;
        children += fixture.children;
        for (const NamedParameter& p : fixture.parameters)
        {
            gui.AddParameter(p.name, p.id, 0.25f);
            if (p.dataSize > 0)
            {
                // The data gets exactly the announced number of zero bytes. The constructor taking
                // a count is needed here, as a string made from a literal would end at the first
                // zero.
                gui.Parameter(p.id).dataSize = p.dataSize;
                gui.Parameter(p.id).data = std::string(static_cast<size_t>(p.dataSize), '\0');
            }
        }
    }
    // The empty key stands for the set that applies without a "type", so the attribute is left out
    // altogether rather than written empty.
    const std::string type = key.empty() ? std::string() : " type=\"" + key + "\"";
    return gui.Build(std::string("<") + view.tag + R"( title="s" param="Main" x="0" y="0" w="40" h="40" )" +
                     attributes + type + ">" + children + "</" + view.tag + ">");
}

unsigned NeedsOf(const std::string& key)
{
    const auto found = kSetNeeds.find(key);
    // An unknown key counts as needing nothing. The table test below is what reports a key that
    // has no row.
    return found == kSetNeeds.end() ? 0u : found->second;
}
} // namespace

TEST(SliderPairs, NeedsTableNamesEveryFeatureSet)
{
    // A copy, because the keys come in the order of the included list and the constant cannot be
    // sorted in place.
    std::vector<std::string> keys = kSetKeys;
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> listed;
    // A std::map is walked in ascending key order, so this side needs no sorting.
    for (const auto& [key, needs] : kSetNeeds)
        listed.push_back(key);
    // Comparing whole vectors catches a key missing on either side. It also catches one listed
    // twice in the include, since the map can hold it only once.
    EXPECT_EQ(keys, listed);
}

TEST(SliderPairs, EveryViewWithEveryFeatureSet)
{
    ViewImages images;
    testkit::LogCapture log("gui debug\ndescription debug\n");
    for (const ViewFixture& view : kViews)
        for (const std::string& key : kSetKeys)
        {
            // Cleared before the build, so that complaints made while building count as well and
            // lines from the previous pair do not.
            log.Clear();
            WidgetFromXml gui;
            const bool built = BuildPair(gui, view, key, NeedsOf(key));
            // ASSERT ends the test at the first pair that does not build, because the rest of the
            // loop body needs the slider.
            ASSERT_TRUE(built) << view.tag << " / " << key << ": " << gui.Error();
            auto* slider = gui.Find<ISlider>("s");
            ASSERT_NE(slider, nullptr) << view.tag << " / " << key;
            EXPECT_EQ(slider->GetViewName(), view.tag);
            EXPECT_EQ(slider->GetFeatureSetName(), key);
            const AttributeDescription& entry = slider->GetAttributeTable().GetAttribute("type");
            EXPECT_TRUE(entry.IsReadOnly());
            // The getter takes the slider as its argument, so the entry is read through the table
            // and not from the element's text. For the set without a "type" it has to give the
            // empty string.
            EXPECT_EQ(entry.mGetter(*slider).ToString(), key) << view.tag;

            // Painted and handled with only its own needs met, a set looks up nothing it was not given.
            using namespace testkit::gui;
            // Painted once before and once after the pointer events, the second time at double
            // scale, so that drawing code is also run with whatever state hovering, dragging and
            // the wheel have left behind.
            PaintComponent(*slider, 1.0f);
            MouseEnter(*slider, {20.0f, 20.0f});
            MouseMove(*slider, {20.0f, 22.0f});
            Drag(*slider, {20.0f, 20.0f}, {24.0f, 10.0f});
            Wheel(*slider, {20.0f, 20.0f}, 0.25f);
            PaintComponent(*slider, 2.0f);
            // The point (50, 50) lies outside the 40 x 40 widget, as fits a pointer that has left
            // it.
            MouseExit(*slider, {50.0f, 50.0f});
            // The test folder holds no font files: text falls back to the system font.
            for (const testkit::LoggedLine& line : log.Lines())
                EXPECT_TRUE(line.message.find("not existing on folder fonts/") != std::string::npos ||
                            (line.level != "warning" && line.level != "error" && line.level != "except"))
                    << view.tag << " / " << key << ": " << line.level << " " << line.message;
        }
}

// Each need in the table is a real one: leaving it out fails the build with the builder's reason.
TEST(SliderPairs, EachListedNeedIsRequired)
{
    for (const std::string& key : kSetKeys)
        for (const NeedFixture& fixture : kNeedFixtures)
        {
            const unsigned needs = NeedsOf(key);
            // Only needs the set really lists are taken away; removing another would change
            // nothing and the build would succeed.
            if ((needs & fixture.need) == 0)
                continue;
            WidgetFromXml gui;
            // The first view, "slider", has no attributes of its own to satisfy, so the failure
            // can only come from the need left out.
            EXPECT_FALSE(BuildPair(gui, kViews[0], key, needs & ~fixture.need)) << key << " without " << fixture.need;
            EXPECT_FALSE(gui.Error().empty()) << key;
        }
}
