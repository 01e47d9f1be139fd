// Highlighted regions: the 8-byte region shown and edited, its switches, the Highlightable operations and the
// "HasHighlight" signal; shorter values hold no region.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithHighlightedRegion.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// Builds the 8 bytes of a region, the minimum first. The length is passed explicitly because a
// float such as 0.0 contains zero bytes, which would end a string built from the pointer alone.
std::string Region(float minimum, float maximum)
{
    const float values[2] = {minimum, maximum};
    return std::string(reinterpret_cast<const char*>(values), sizeof(values));
}

// A vertical "highlight" softbar (or other view) "r" on "Level" (id 5), the region "Reg" (id 6) and the edit
// switch "Edit" (id 7).
struct HighlightRig
{
    // The size and the bytes are separate arguments, so a test can declare a size other than 8.
    // The view name is used for both the opening and the closing tag and has to be a plain element
    // name.
    explicit HighlightRig(const std::string& attributes, float edit = 1.0f, std::size_t size = 8,
                          const std::string& region = Region(0.2f, 0.5f), const std::string& view = "softbar")
    {
        gui.AddParameter("Level", 5, 0.8f);
        auto& reg = gui.AddParameter("Reg", 6, 0.0f);
        reg.dataSize = size;
        reg.data = region;
        gui.AddParameter("Edit", 7, edit);
        built = gui.Build(
            "<" + view +
            R"( title="r" param="Level" type="highlight" x="0" y="0" w="20" h="100" bg-color="FF000000" fg-color="FF000000" )" +
            attributes +
            R"(><multiple_params param="Reg" title="highlighted-region"/><multiple_params param="Edit" title="highlight-edit"/></)" +
            view + ">");
        slider = gui.Find<ISlider>("r");
        feature = dynamic_cast<WithHighlightedRegion*>(slider);
    }
    // Reads the region straight from the parameter, so it shows what was written and not what the
    // slider displays. It copies 8 bytes and therefore needs a parameter holding at least that
    // many.
    std::pair<float, float> Stored()
    {
        float values[2] = {0.0f, 0.0f};
        std::memcpy(values, gui.Parameter(6).data.data(), sizeof(values));
        return {values[0], values[1]};
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithHighlightedRegion* feature = nullptr;
};

// Background and foreground are black, so a yellow pixel must come from the region. The limit of
// 120 lets a yellow darkened by the black below it pass.
bool HasYellow(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() > 120 && c.getGreen() > 120 && c.getBlue() < 40)
                return true;
        }
    return false;
}
} // namespace

TEST(HighlightedRegion, ShownAtScaleOneAndTwoAndFoundAsHighlightable)
{
    HighlightRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The update loads the stored region into the slider, so it has to come before the members are
    // read or the slider is painted.
    rig.slider->UpdateViewFromModel(6);
    EXPECT_FLOAT_EQ(rig.feature->mRegionMin, 0.2f);
    for (const float scale : {1.0f, 2.0f})
        EXPECT_TRUE(HasYellow(testkit::gui::PaintComponent(*rig.slider, scale))) << scale;
    // Goes through the plain component on purpose: code that holds just a component must be able
    // to discover the interface with a dynamic cast.
    auto* highlightable = dynamic_cast<Highlightable*>(static_cast<juce::Component*>(rig.slider));
    ASSERT_NE(highlightable, nullptr);
    EXPECT_EQ(highlightable->GetHighlightParamId(), 6);
    highlightable->RemoveHighlight();
    // Removing keeps the parameter at 8 bytes and stores -1 for both bounds as the mark for no
    // region.
    EXPECT_EQ(rig.Stored(), std::make_pair(-1.0f, -1.0f));
    highlightable->AddDefaultHighlight();
    EXPECT_EQ(rig.Stored(), std::make_pair(0.8f, 1.0f)) << "the default region keeps the value";
    // The journal length is taken after the default region was written, so an unchanged length
    // proves that setting the same bounds caused no further write.
    const auto before = rig.gui.mParameters.mJournal.size();
    rig.feature->SetRegion(0.8f, 1.0f);
    EXPECT_EQ(rig.gui.mParameters.mJournal.size(), before) << "the same region is not written twice";
}

TEST(HighlightedRegion, EditingKeepsTheGap)
{
    HighlightRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.slider->UpdateViewFromModel(6);
    // The upper bound dragged down through the lower one pushes it, 0.05 apart, down to [0, 0.05].
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 125.0f}, 15);
    const auto [low, high] = rig.Stored();
    // Compared with a tolerance, since the bounds result from many small drag steps. Once both are
    // pushed against the bottom, they are exactly 0 and 0.05.
    EXPECT_NEAR(high - low, 0.05f, 1e-4f);
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 250.0f}, 20);
    EXPECT_EQ(rig.Stored(), std::make_pair(0.0f, 0.05f));
    // While the region is being edited, the drag is used up by it and must not reach the main
    // parameter.
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.8f) << "the slider's own value stays";
    // A double click at 0.8 gives [0.95, 1].
    testkit::gui::DoubleClick(*rig.slider, {10.0f, 50.0f});
    EXPECT_EQ(rig.Stored(), std::make_pair(0.95f, 1.0f));
}

TEST(HighlightedRegion, ThePointerOverAnEditableRegionTargetsItsData)
{
    // A knob without a centre colour leaves the pointer's target to the slider and its features.
    struct Case
    {
        float edit;
        std::int32_t target;
    };
    // With the switch on, the pointer targets the region's id 6; with it off, the main parameter's
    // id 5.
    for (const Case c : {Case {1.0f, 6}, Case {0.0f, 5}})
    {
        HighlightRig rig("", c.edit, 8, Region(0.2f, 0.5f), "softknob");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.slider->UpdateViewFromModel(6);
        testkit::gui::MouseEnter(*rig.slider, {10.0f, 50.0f});
        testkit::gui::MouseMove(*rig.slider, {10.0f, 50.0f});
        testkit::gui::MouseMove(*rig.slider, {10.0f, 40.0f});
        EXPECT_EQ(rig.slider->mTargetParamId, c.target) << "move, edit " << c.edit;
        // Leaving at x = 30, outside the 20 wide slider, must not change the target.
        testkit::gui::MouseExit(*rig.slider, {30.0f, 50.0f});
        EXPECT_EQ(rig.slider->mTargetParamId, c.target) << "exit, edit " << c.edit;
    }
    // Entering goes through the same hook: the main parameter's target becomes the region's.
    HighlightRig rig("", 1.0f, 8, Region(0.2f, 0.5f), "softknob");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.slider->UpdateViewFromModel(6);
    // Puts the main parameter's id in place first, so that a target of 6 afterwards can only have
    // been set by entering.
    rig.slider->mTargetParamId = 5;
    testkit::gui::MouseEnter(*rig.slider, {10.0f, 50.0f});
    EXPECT_EQ(rig.slider->mTargetParamId, 6);
}

TEST(HighlightedRegion, SwitchesAndErrors)
{
    // Without an edit switch that is on, the slider drags its own value.
    HighlightRig off("", 0.0f);
    ASSERT_TRUE(off.built) << off.gui.Error();
    // Dragging 30 pixels down with the switch off lowers the main value from 0.8 and leaves the
    // region at its initial bounds.
    testkit::gui::Drag(*off.slider, {10.0f, 50.0f}, {10.0f, 80.0f});
    EXPECT_LT(off.gui.Parameter(5).value, 0.8f);
    EXPECT_EQ(off.Stored(), std::make_pair(0.2f, 0.5f));

    // A declared size of 4 is rejected at creation. The slider's title follows the message without
    // a separator, which explains the final r in the expected text.
    HighlightRig small("", 1.0f, 4, std::string(4, '\0'));
    EXPECT_FALSE(small.built);
    EXPECT_NE(small.gui.Error().find("WithHighlightedRegion: highlighted-region parameter must be a data of size 8. "
                                     "(min value & max value)r"),
              std::string::npos)
        << small.gui.Error();
}

TEST(HighlightedRegion, ShortValuesHoldNoRegion)
{
    // Created before the rig, so it also catches anything logged while the slider is built.
    testkit::LogCapture log {"gui debug\n"};
    HighlightRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // Loads the valid region first, so the -1 bounds below show that an earlier region is dropped
    // and not just missing from the start.
    rig.slider->UpdateViewFromModel(6);
    // A 4-byte value from outside: no region, no editing, nothing read past its end.
    rig.gui.Parameter(6).data = std::string(4, '\x7f');
    rig.slider->UpdateViewFromModel(6);
    EXPECT_FLOAT_EQ(rig.feature->mRegionMin, -1.0f);
    EXPECT_FLOAT_EQ(rig.feature->mRegionMax, -1.0f);
    EXPECT_FALSE(HasYellow(testkit::gui::PaintComponent(*rig.slider)));
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 80.0f});
    EXPECT_LT(rig.gui.Parameter(5).value, 0.8f) << "the slider's own value is dragged";
    // Repeats the update with the same 4 bytes; a warning given per update would be found twice.
    rig.slider->UpdateViewFromModel(6);
    EXPECT_EQ(log.Starting("(r) highlighted region of 4 bytes").size(), 1u) << "one warning per value";
}
