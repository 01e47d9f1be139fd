// The drop target of dragged presets: one dropped preset emits "SlotToLoad" with its path and slot, two are
// refused, a drag-only target only reports the drag, and the start-of-drag flash fades in eleven steps.
#include "jucevelmoralib/src/PresetBrowser/DropPresetComponent.h"

#include "FakePresetDragSource.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::DropPresetComponent;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;

namespace
{
using FakeSource = testfixtures::FakePresetDragSource;

// The description is an empty var, so what the target learns about the presets must come from the
// source component, whose paths the test sets. The point {3, 3} lies inside both 50 by 50 targets.
juce::DragAndDropTarget::SourceDetails From(FakeSource& source)
{
    return {juce::var(), &source, {3, 3}};
}
} // namespace

TEST(DropPresetComponent, ADroppedPresetAsksForItsSlot)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(
        gui.Build(R"(<droppresetcomponent title="D" x="0" y="0" w="50" h="50" slot="2" fg_drag_color="0xFF00FF00"/>)"
                  R"(<droppresetcomponent title="O" x="60" y="0" w="50" h="50" drag_only="false"/>)"))
        << gui.Error();
    auto* drop = gui.Find<DropPresetComponent>("D");
    auto* only = gui.Find<DropPresetComponent>("O");
    ASSERT_TRUE(drop != nullptr && only != nullptr);
    // The target is drag-only although the attribute reads "false", so writing that value does not
    // switch the mode off.
    EXPECT_TRUE(only->IsDragOnly());
    std::vector<std::string> loads;
    std::vector<int> entered;
    SignalSlotEntry entry;
    ASSERT_TRUE(drop->GetSignal("SlotToLoad", entry));
    auto a = GetSignalObject<void(const std::string&, int32_t)>(entry)->connect(
        [&](const std::string& path, int32_t slot) { loads.push_back(path + "@" + std::to_string(slot)); });
    ASSERT_TRUE(only->GetSignal("DragEnteredOnDragOnly", entry));
    auto b = GetSignalObject<void(int32_t)>(entry)->connect([&](int32_t v) { entered.push_back(v); });

    FakeSource source;
    source.paths = {"/lib/Bass 1", "/lib/Bass 2"};
    EXPECT_FALSE(drop->isInterestedInDragSource(From(source)));
    EXPECT_TRUE(only->isInterestedInDragSource(From(source)));
    only->itemDragEnter(From(source));
    only->itemDropped(From(source));
    // One value after both calls: the enter and the drop together report a single time.
    EXPECT_EQ(entered, std::vector<int> {1});

    source.paths = {"/lib/Bass 1"};
    drop->itemDragEnter(From(source));
    EXPECT_EQ(drop->GetHighlightColour(), juce::Colour(0xFF00FF00u));
    drop->itemDropped(From(source));
    EXPECT_EQ(loads, std::vector<std::string> {"/lib/Bass 1@2"});
    EXPECT_NE(drop->GetHighlightColour(), juce::Colour(0xFF00FF00u));
    // The slots write into loads and entered, which are destroyed before gui, so the connections
    // are cut while both still exist.
    a.disconnect();
    b.disconnect();
}

// 0x80 is an alpha of 128, and tick k, counted from 0, shows 128 * (10 - k) / 10 rounded to the
// nearest whole: tick 1 gives 115.2, so 115, tick 3 gives 89.6, so 90, and tick 10 gives 0.
TEST(DropPresetComponent, TheStartOfADragFlashesAndFadesInElevenSteps)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<droppresetcomponent title="D" x="0" y="0" w="50" h="50" fg_drag_color="0x80FF0000"/>)"))
        << gui.Error();
    auto* drop = gui.Find<DropPresetComponent>("D");
    ASSERT_NE(drop, nullptr);
    SignalSlotEntry slot;
    ASSERT_TRUE(drop->GetSlot("StartDraggingPreset", slot));
    (*slot.GetSlotCallable<void()>())();
    std::vector<int> alphas;
    // Twelve ticks, one more than the fade has steps, show that the alpha stays at 0 afterwards.
    // They are fired by hand, so the test does not wait for the timer.
    for (int i = 0; i < 12; ++i)
    {
        drop->timerCallback();
        alphas.push_back(drop->GetHighlightColour().getAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int> {128, 115, 102, 90, 77, 64, 51, 38, 26, 13, 0, 0}));
}
