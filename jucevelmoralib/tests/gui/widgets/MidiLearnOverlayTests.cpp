// Buttons and classic sliders in MIDI learn: the overlay in the colour of the parameter's assignment with the
// selection frame, painted over the state image or the whole widget, and presses that MIDI assignment takes
// being ignored with their releases; soft sliders and combo boxes owning their learn records; no frame and no
// overlay without a MIDI configuration manager.
#include "jucevelmoralib/src/widgets/Slider.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/buttons/CircularButton.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::MidiAssignable;
using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// An expected pixel is computed by laying this colour over what was there before. Alpha 0x80 is
// about one half, so over black it gives roughly (69, 22, 113) and over white roughly (196, 149,
// 240). Tests compare against that blend, not against the bare colour.
const juce::Colour kUnassigned(0x808A2BE2u);
const juce::Colour kAssigned(0x80FF0000u);

// The parameter is added in the constructor because the markup names it with param="p", so it has
// to exist before a test calls Build. It starts at 0 with four items, which lets a press that gets
// through show up as a value above 0.
struct Widgets : gui::WidgetFromXml
{
    Widgets() { AddParameter("p", 5, 0.0f).items = {"a", "b", "c", "d"}; }
    // Every description in these tests titles its widget "w", so one lookup serves all kinds. Call
    // it after Build has succeeded.
    template <class T>
    T& Get()
    {
        auto* widget = Find<T>("w");
        EXPECT_NE(widget, nullptr);
        return *widget;
    }
    // Sets the flags straight on the record the widget hands out by reference. A test can
    // therefore keep the returned reference, change it later and see the effect at the next paint
    // without building the widget again.
    static MidiAssignable& Learn(IViewControlled& view, bool selected = false)
    {
        MidiAssignable& record = view.GetMidiAssignable(-1);
        record.mLearnModeOn = true;
        record.mSelected = selected;
        return record;
    }
};

// A description of each bound widget kind, 40 x 20 at the origin.
const std::vector<std::string> kButtons = {
    R"(<buttoncontrolled title="w" x="0" y="0" w="40" h="20" param="p"/>)",
    R"(<circularbutton title="w" x="0" y="0" w="40" h="20" param="p"/>)",
    R"(<ibutton title="w" x="0" y="0" w="40" h="20" param="p" bg-color="FF000000"/>)",
};
} // namespace

TEST(MidiLearnOverlayTests, BoundButtonsShowTheLearnColourOfTheirAssignmentAndTheSelectionFrame)
{
    for (const std::string& xml : kButtons)
    {
        SCOPED_TRACE(xml);
        Widgets widgets;
        ASSERT_TRUE(widgets.Build(xml)) << widgets.Error();
        SmartComponent& widget = widgets.Get<SmartComponent>();
        auto& view = dynamic_cast<IViewControlled&>(widget);
        // Sampled at the centre before learn mode goes on. The three button kinds look different,
        // so each is compared with its own earlier picture rather than with a fixed colour.
        const juce::Colour before = gui::PixelAt(gui::PaintComponent(widget), 20, 10);
        MidiAssignable& record = Widgets::Learn(view, true);
        juce::Image painted = gui::PaintComponent(widget);
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 20, 10), before.overlaidWith(kUnassigned)))
            << gui::PixelAt(painted, 20, 10).toString();
        // The frame one pixel inside the bounds, under the overlay.
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 1, 10), juce::Colours::black.overlaidWith(kUnassigned)))
            << gui::PixelAt(painted, 1, 10).toString();
        // The assignment alone switches the overlay from kUnassigned to kAssigned. The centre
        // pixel is used again because the selection frame, still on, does not reach it.
        record.mCC = 12;
        painted = gui::PaintComponent(widget);
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 20, 10), before.overlaidWith(kAssigned)));
        // Out of learn mode nothing is drawn over the button.
        record.mLearnModeOn = false;
        // The record still holds its CC and its selection here, so this shows that the learn flag
        // by itself decides whether the overlay is painted.
        EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(gui::PaintComponent(widget), 20, 10), before));
    }
}

TEST(MidiLearnOverlayTests, APressTakenByMidiAssignmentIsIgnoredWithItsRelease)
{
    for (const std::string& xml : kButtons)
    {
        SCOPED_TRACE(xml);
        Widgets widgets;
        widgets.Parameter(5).clickTaken = true;
        ASSERT_TRUE(widgets.Build(xml)) << widgets.Error();
        SmartComponent& widget = widgets.Get<SmartComponent>();
        // Cleared after Build so that the comparison below covers the click and nothing recorded
        // while the widget was made.
        widgets.mParameters.mJournal.clear();
        widget.SetForcedHover(true);
        gui::Click(widget, {5, 5});
        // The press does reach the parameter, once, and the parameter answers that it was taken.
        // What must not follow is a change of value, neither on the press nor on its release.
        EXPECT_EQ(widgets.Parameter(5).mousePresses, 1);
        // The whole journal is compared, so a single extra entry from the press or the release
        // fails the test.
        EXPECT_EQ(widgets.mParameters.mJournal, std::vector<std::string> {"select p"});
        EXPECT_FLOAT_EQ(widgets.Parameter(5).value, 0.0f);
        // A press assignment leaves alone acts as usual.
        widgets.Parameter(5).clickTaken = false;
        // The same widget is clicked again without a rebuild, which also shows that the ignored
        // press left no state behind to swallow the next one. The press count carries on from 1 to
        // 2.
        gui::Click(widget, {5, 5});
        EXPECT_EQ(widgets.Parameter(5).mousePresses, 2);
        EXPECT_GT(widgets.Parameter(5).value, 0.0f);
    }
}

TEST(MidiLearnOverlayTests, AClassicKnobFillsItsFrameInTheLearnColourAndIgnoresDragsAndDoubleClicksWhileAssigning)
{
    Widgets widgets;
    juce::Image frame(juce::Image::ARGB, 20, 20, true);
    frame.clear({0, 0, 20, 20}, juce::Colours::white);
    // A transparent corner stays transparent under the overlay.
    frame.clear({0, 0, 5, 5}, juce::Colours::transparentBlack);
    juce::PNGImageFormat png;
    const juce::MemoryBlock encoded = gui::EncodeImage(frame, png);
    // The strip has to be in the GUI's folder before Build, since the image attribute refers to it
    // by file name. Both frames hold the same picture, so the knob's value cannot affect the
    // sampled pixels.
    gui::WriteImageStrip(widgets.mGui.mFolder.Path() / "knob_2.astr", 20, 20, {encoded, encoded});
    ASSERT_TRUE(widgets.Build(
        R"(<knob title="w" x="0" y="0" w="40" h="40" param="p" image="knob_2.astr" unbounded-drag="0"/>)"))
        << widgets.Error();
    auto& slider = widgets.Get<JuceVelmoraLib::Slider>();
    Widgets::Learn(slider);
    const juce::Image painted = gui::PaintComponent(slider);
    // The 20 x 20 frame fills the 40 x 40 knob at twice its size: widget pixel (30, 30) comes from
    // frame pixel (15, 15), which is white, and (4, 4) from (2, 2), inside the transparent corner.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 30, 30), juce::Colours::white.overlaidWith(kUnassigned)));
    EXPECT_EQ(gui::PixelAt(painted, 4, 4).getAlpha(), 0);
    gui::Drag(slider, {20, 30}, {20, 0}, 3);
    EXPECT_FLOAT_EQ(widgets.Parameter(5).value, 0.0f);
    // The press is passed on once for the whole drag, although the three moves after it change
    // nothing.
    EXPECT_EQ(widgets.Parameter(5).mousePresses, 1);

    // A double click resets nothing and reaches no listener of the knob.
    struct DoubleClicks : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        DoubleClicks() : ISmartComponentListener("double clicks") {}
        void onMouseDoubleClick(SmartComponent*, const juce::MouseEvent&) override { ++mCount; }
        int mCount = 0;
    } listener;
    slider.AddListener(&listener);
    // Value and default differ on purpose: a reset would move 0.75 to 0.25, whereas with equal
    // numbers it would go unnoticed.
    widgets.Parameter(5).value = 0.75f;
    widgets.Parameter(5).defaultValue = 0.25f;
    gui::DoubleClick(slider, {20, 30});
    EXPECT_FLOAT_EQ(widgets.Parameter(5).value, 0.75f);
    EXPECT_EQ(listener.mCount, 0);
}

// The selection frame lies over a full bar of either direction, not under it.
TEST(MidiLearnOverlayTests, ABarShowsTheSelectionFrameOverItsFill)
{
    struct Case
    {
        const char* xml;
        int x;
        int y;
    };
    // The points lie one pixel inside the left edge at half height, where the frame runs. Both
    // bars are filled there when the value is 1.
    const Case cases[] = {
        {R"(<fader title="w" x="0" y="0" w="40" h="20" param="p" style="kHorizontalBar" fg-color="FFFFFFFF"/>)", 1, 10},
        {R"(<fader title="w" x="0" y="0" w="20" h="40" param="p" style="kVerticalBar" fg-color="FFFFFFFF"/>)", 1, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Widgets widgets;
        widgets.Parameter(5).value = 1.0f;
        ASSERT_TRUE(widgets.Build(c.xml)) << widgets.Error();
        auto& slider = widgets.Get<JuceVelmoraLib::Slider>();
        Widgets::Learn(slider, true);
        const juce::Colour at = gui::PixelAt(gui::PaintComponent(slider), c.x, c.y);
        // With the frame on top the pixel is black under the overlay, about (69, 22, 113). If the
        // white fill covered the frame it would be about (196, 149, 240), far enough apart for
        // NearlyEqual to tell them from each other.
        EXPECT_TRUE(gui::NearlyEqual(at, juce::Colours::black.overlaidWith(kUnassigned))) << at.toString();
    }
}

TEST(MidiLearnOverlayTests, AKnobOrBarPressTakenByMidiAssignmentOpensNoGesture)
{
    for (const std::string& element :
         {std::string(
              R"(<knob title="w" x="0" y="0" w="40" h="20" param="p" image="knob_2.astr" unbounded-drag="0"/>)"),
          std::string(R"(<softbar title="w" param="p" x="0" y="0" w="40" h="20"/>)")})
    {
        SCOPED_TRACE(element);
        Widgets widgets;
        juce::Image frame(juce::Image::ARGB, 20, 20, true);
        juce::PNGImageFormat png;
        const juce::MemoryBlock encoded = gui::EncodeImage(frame, png);
        // Written on the softbar's pass as well, where no attribute refers to it, so that both
        // elements share one loop. The frames are fully transparent, which does not matter because
        // this test looks at no pixels.
        gui::WriteImageStrip(widgets.mGui.mFolder.Path() / "knob_2.astr", 20, 20, {encoded, encoded});
        ASSERT_TRUE(widgets.Build(element)) << widgets.Error();
        auto& widget = widgets.Get<SmartComponent>();
        Widgets::Learn(dynamic_cast<IViewControlled&>(widget));
        widgets.mParameters.mJournal.clear();
        gui::Click(widget, {20, 10});
        gui::Click(widget, {20, 10}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
        // One entry for each click, left and right alike. A gesture opened by either button, or
        // closed by its release, would add to the list.
        EXPECT_EQ(widgets.mParameters.mJournal, (std::vector<std::string> {"select p", "select p"}));
    }
}

TEST(MidiLearnOverlayTests, SoftSlidersAndComboBoxesOwnTheirLearnRecords)
{
    for (const std::string& element : {std::string(R"(<softbar title="w" param="p" x="0" y="0" w="40" h="20"/>)"),
                                       std::string(R"(<combobox title="w" x="0" y="0" w="40" h="20" param="p"/>)")})
    {
        Widgets widgets;
        ASSERT_TRUE(widgets.Build(element)) << element << ": " << widgets.Error();
        auto& widget = widgets.Get<SmartComponent>();
        auto* view = dynamic_cast<IViewControlled*>(&widget);
        ASSERT_NE(view, nullptr) << element;
        MidiAssignable& record = Widgets::Learn(*view, true);
        EXPECT_EQ(record.mOwner, &widget) << element;
        // The builder hands combo boxes its own manager, which this fixture leaves out.
        record.mManager = &widgets.mMidiConfig;
        EXPECT_EQ(record.GetMidiLearnColour(), kUnassigned) << element;
        // The frame lies one pixel inside the widget, not inside the GUI.
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        {
            // The inner block ends the Graphics before the image is read.
            juce::Graphics g(image);
            EXPECT_TRUE(record.DrawMidiLearnFrame(g)) << element;
        }
        // The image starts transparent, so opaque black can come from the frame alone. (1, 1) and
        // (38, 18) are opposite corners one pixel inside 40 x 20, which ties the frame to the size
        // of the record's owner.
        EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::black) << element;
        EXPECT_EQ(image.getPixelAt(38, 18), juce::Colours::black) << element;
        // Disabling the widget alone takes the overlay away.
        widget.setEnabled(false);
        // The learn flag is still on. A disabled owner is enough to make the colour fully
        // transparent, which is why this check comes after the frame has been drawn.
        EXPECT_EQ(record.GetMidiLearnColour().getAlpha(), 0) << element;
    }
}

TEST(MidiLearnOverlayTests, AWidgetWithoutAManagerDrawsNoFrameButKeepsItsColour)
{
    for (const std::string& element :
         {kButtons.front(), std::string(R"(<softbar title="w" param="p" x="0" y="0" w="40" h="20"/>)"),
          std::string(R"(<combobox title="w" x="0" y="0" w="40" h="20" param="p"/>)")})
    {
        SCOPED_TRACE(element);
        Widgets widgets;
        // Set to null before Build, because the widget's record gets its manager while the widget
        // is being made. The assertion on mManager below confirms that none arrived.
        widgets.mGui.mBuilder.GetContext().mMidiConfigManager = nullptr;
        ASSERT_TRUE(widgets.Build(element)) << widgets.Error();
        auto& widget = widgets.Get<SmartComponent>();
        const juce::Image before = gui::PaintComponent(widget);
        MidiAssignable& record = Widgets::Learn(dynamic_cast<IViewControlled&>(widget), true);
        ASSERT_EQ(record.mManager, nullptr);
        // A colour is still returned without a manager, so a visible colour does not mean that
        // anything will be painted.
        EXPECT_EQ(record.GetMidiLearnColour(), kUnassigned);
        // Neither the frame nor the overlay is painted, and the caller's colour is left alone.
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::green);
            EXPECT_FALSE(record.DrawMidiLearnFrame(g));
            // fillAll without an argument uses the current colour, so a green image shows that the
            // failed call did not change it. It would also cover a frame, which is why the return
            // value is checked separately.
            g.fillAll();
        }
        EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::green);
        const juce::Image painted = gui::PaintComponent(widget);
        // The first two points lie where the frame would run and the third where only the overlay
        // would show, so both are ruled out by comparing with the picture from before learn mode.
        for (const auto& [x, y] : std::vector<std::pair<float, float>> {{1, 1}, {1, 10}, {20, 10}})
            EXPECT_EQ(gui::PixelAt(painted, x, y), gui::PixelAt(before, x, y)) << x << "," << y;
    }
}
