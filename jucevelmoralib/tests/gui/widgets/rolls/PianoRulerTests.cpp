// The piano ruler beside a zoomable container: its note range, the hovered-note slot, and drags that scroll or
// zoom the container's content.
#include "jucevelmoralib/src/widgets/rolls/PianoRuler.h"

#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/rolls/PianoRoll.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::PianoRoll;
using JuceVelmoraLib::PianoRuler;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;

namespace
{
struct Ruler : gui::WidgetFromXml
{
    bool BuildRuler(const std::string& attributes)
    {
        return Build(R"(<zoomablecomponent title="z" attached_comp="c" x="40" y="0" w="100" h="100">
                          <smartcomponent title="c" check-bounds="0" x="0" y="0" w="100" h="400"/>
                        </zoomablecomponent>
                        <pianoruler title="r" x="0" y="0" w="40" h="100" zoomable-comp="z" )" +
                     attributes + "/>");
    }
};
} // namespace

TEST(PianoRulerTests, NoteNamesAndTheRangeShown)
{
    EXPECT_EQ(PianoRoll::NoteName(0), "C-2");
    EXPECT_EQ(PianoRoll::NoteName(60), "C3");
    EXPECT_EQ(PianoRoll::NoteName(127), "G8");
    Ruler rig;
    ASSERT_TRUE(rig.BuildRuler(R"(minimum-midi-note="36" nb-notes="25" black-keys-color="FF102030")")) << rig.Error();
    auto* ruler = rig.Find<PianoRuler>("r");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->GetMinimumNote(), 36);
    EXPECT_EQ(ruler->GetNoteCount(), 25);
    EXPECT_NE(ruler->GetZoomable(), nullptr);
    // From C3 at the top to C1 at the bottom: the second key from the top is B2, the third A#2 (black).
    const float kh = 100.0f / 25.0f;
    const juce::Image image = gui::PaintComponent(*ruler);
    EXPECT_EQ(gui::PixelAt(image, 35.0f, 1.5f * kh), juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(gui::PixelAt(image, 35.0f, 2.5f * kh), juce::Colour(0xFF102030u));
    SignalSlotEntry slot;
    ASSERT_TRUE(ruler->GetSlot("SetHoveredNote", slot));
    (*slot.GetSlotCallable<void(std::int32_t)>())(48);
    EXPECT_EQ(ruler->GetHoveredNote(), 48);
    (void)gui::PaintComponent(*ruler);
    (*slot.GetSlotCallable<void(std::int32_t)>())(-1);
    EXPECT_EQ(ruler->GetHoveredNote(), -1);
}

TEST(PianoRulerTests, DragsScrollVerticallyAndZoomHorizontally)
{
    Ruler rig;
    ASSERT_TRUE(rig.BuildRuler("")) << rig.Error();
    auto* ruler = rig.Find<PianoRuler>("r");
    auto* attached = rig.Find("c");
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(attached, nullptr);
    attached->setBounds(0, -50, 100, 400);
    gui::MouseDown(*ruler, {20.0f, 50.0f});
    gui::MouseOptions drag;
    drag.dragged = true;
    drag.downAt = juce::Point<float>(20.0f, 50.0f);
    drag.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    ruler->mouseDrag(gui::MakeMouseEvent(*ruler, {19.0f, 53.0f}, drag));
    EXPECT_EQ(attached->getY(), -47);
    EXPECT_EQ(attached->getHeight(), 400);
    ruler->mouseDrag(gui::MakeMouseEvent(*ruler, {24.0f, 54.0f}, drag));
    // A factor of 1.05, truncated by the container.
    EXPECT_NEAR(attached->getHeight(), 420, 1);
}
