// The builder's own small components: the CPU meter's percentage text, the about box's build texts and its
// click-to-close content, and the developer colour selector's list, keys and colour file.
#include "jucevelmoralib/src/widgets/windows/AboutPanel.h"
#include "jucevelmoralib/src/DeclarativeUI/ColorSelector.h"
#include "jucevelmoralib/src/DeclarativeUI/CpuMeter.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include "generated/ProductInfo.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using JuceVelmoraLib::ColorSelector;
using JuceVelmoraLib::DeclarativeUI::AboutPanel;
using JuceVelmoraLib::DeclarativeUI::CpuMeter;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using testkit::gui::WidgetFromXml;

namespace
{
// Connects a counter to the component's text signal and returns 0, or -1 if the component has no
// signal of that name. The connection lasts as long as its entry in keep. The counter is captured
// by reference, so it must still exist whenever the signal fires.
int CountTextChanges(SmartComponent& component, std::vector<boost::signals2::scoped_connection>& keep, int& count)
{
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    if (!component.GetSignal("TextChangedVoid", entry))
        return -1;
    keep.emplace_back(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([&count] { ++count; }));
    return 0;
}

} // namespace

TEST(CpuMeter, ShowsAWholePercentageAndChangesOnlyWhenTheNumberDoes)
{
    WidgetFromXml gui;
    // 0.374 is 37.4 percent, shown below as 37%.
    gui.AddParameter("Cpu", 3, 0.374f);
    ASSERT_TRUE(gui.Build(R"(<cpumeter title="cpu" param="Cpu" x="0" y="0" w="60" h="20" bg-color="FF203040"/>)"))
        << gui.Error();
    auto* meter = gui.Find<CpuMeter>("cpu");
    ASSERT_NE(meter, nullptr);
    meter->UpdateViewFromModel(3);
    EXPECT_EQ(meter->GetText(), "37%");

    std::vector<boost::signals2::scoped_connection> connections;
    int changes = 0;
    // Counting starts after the first text is set, so that 37% is not included in the totals.
    ASSERT_EQ(CountTextChanges(*meter, connections, changes), 0);
    struct Case
    {
        float value;
        const char* text;
        // Running total since the connection was made, not the change of one row, so the rows
        // depend on their order. For example, 4.0 is limited to 100% and counts as the fourth
        // change because the text before it was 0%.
        int changes;
    };
    const Case cases[] = {
        {0.3749f, "37%", 0}, // same number: nothing set, nothing repainted
        {0.38f, "38%", 1},   {1.0f, "100%", 2},
        {0.0f, "0%", 3},     {std::numeric_limits<float>::quiet_NaN(), "0%", 3}, // a broken value reads as no load
        {4.0f, "100%", 4},
    };
    for (const auto& c : cases)
    {
        gui.Parameter(3).value = c.value;
        // Writing the parameter's value does not touch the meter; the text follows when the view
        // is updated for that parameter index.
        meter->UpdateViewFromModel(3);
        EXPECT_EQ(meter->GetText(), c.text) << c.value;
        EXPECT_EQ(changes, c.changes) << c.value;
    }

    // The fill is the background colour over the whole widget.
    const juce::Image picture = testkit::gui::PaintComponent(*meter);
    // The expected colour is the bg-color attribute of the description, sampled near the corner,
    // away from centred text.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 1, 1), juce::Colour(0xFF203040u)));
}

TEST(AboutPanel, FillsOnlyEmptyBuildTextsAndClosesOnAClickOnItsContent)
{
    testkit::gui::GuiFromXml gui(400, 300);
    // The panel starts hidden. The version component brings its own text while the name,
    // architecture and time components have none, so the checks can tell filled texts from kept
    // ones.
    ASSERT_TRUE(gui.Build(R"(<gui><components><aboutpanel title="AboutPanel" x="0" y="0" w="200" h="100"
        visible="0"><smartcomponent title="AboutPanel_Content" x="0" y="0" w="200" h="100"><smartcomponent
        title="AboutPanel_Version" x="0" y="0" w="50" h="10" text="kept"/><smartcomponent title="AboutPanel_Name"
        x="0" y="10" w="50" h="10"/><smartcomponent title="AboutPanel_BuildArch" x="0" y="20" w="50" h="10"/>
        <smartcomponent title="AboutPanel_BuildTime" x="0" y="30" w="50" h="10"/></smartcomponent>
        </aboutpanel></components></gui>)"))
        << gui.mBuilder.GetLastError();
    auto* about = dynamic_cast<AboutPanel*>(gui.mBuilder.FindComponent("AboutPanel"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetFlags(), 27);
    EXPECT_EQ(gui.mBuilder.FindComponent("AboutPanel_Version")->GetText(), "kept");
    EXPECT_EQ(gui.mBuilder.FindComponent("AboutPanel_Name")->GetText(), ProductInfo::kProductName);
    EXPECT_EQ(gui.mBuilder.FindComponent("AboutPanel_BuildArch")->GetText(), AboutPanel::BuildArchText());
    const std::string buildTime = gui.mBuilder.FindComponent("AboutPanel_BuildTime")->GetText();
    // "Mmm dd yyyy-hh:mm:ss_<build>"
    const std::string build = std::to_string(ProductInfo::kVersionBuild);
    // The date takes 11 characters, the dash 1, the time 8 and the underscore 1, so 21 come before
    // the build number. The date and time vary from build to build, so just the length and the
    // separators are compared. This must be an ASSERT, since substr throws on a text that is too
    // short.
    ASSERT_EQ(buildTime.size(), std::string("Oct  9 2025-09:18:14_").size() + build.size()) << buildTime;
    EXPECT_EQ(buildTime.substr(11, 1), "-");
    EXPECT_EQ(buildTime.substr(20), "_" + build);
    const std::string version = AboutPanel::VersionText();
    EXPECT_EQ(version, ProductInfo::kVersion);
    // Three dots mean a version of four parts.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);

    about->Show();
    ASSERT_TRUE(about->isVisible());
    // A click on the editor behind it is not a click on the content.
    testkit::gui::Click(gui.mRoot, {390.0f, 290.0f});
    auto* content = gui.mBuilder.FindComponent("AboutPanel_Content");
    // The point is relative to the content and lies within its 200 by 100 area, so this click
    // closes the panel.
    testkit::gui::Click(*content, {20.0f, 20.0f});
    EXPECT_FALSE(about->isVisible());

    // The content going first leaves nothing dangling behind.
    about->DeleteNamedChild(content);
    about->Show();
    // This point is outside the panel's 200 by 100 but within the 400 by 300 interface. A click on
    // the transparent panel closes the box too, with no content left to click.
    testkit::gui::Click(about->GetTransparentPanel(), {390.0f, 290.0f});
    EXPECT_FALSE(about->isVisible());
}

TEST(ColorSelector, KeysWrapThroughTheListAndChangesAreStoredOpaqueAndWritten)
{
    // Declared before the selector, so the directory outlives the object that writes its file
    // there.
    testkit::TempDir dir;
    const auto file = dir.Path() / "color.txt";
    ColorSelector selector(file.string());
    selector.AddColour(0xFFFF0000u, "MyColor");
    selector.AddColour(0xFF00FF00u, "Green");
    selector.AddColour(0xFF0000FFu, "Blue");
    selector.SetCurrentIndex(0);
    selector.Open();
    EXPECT_EQ(selector.getName(), "Color Selector : MyColor");
    EXPECT_EQ(selector.getWidth(), 400);

    // Backspace steps back and space steps forward, both wrapping in the list of three: from 0
    // back to 2, then from 2 on to 0. The window title and the chooser's colour follow the index.
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(selector.GetCurrentIndex(), 2);
    EXPECT_EQ(selector.getName(), "Color Selector : Blue");
    EXPECT_EQ(selector.GetChooser().getCurrentColour().getARGB(), 0xFF0000FFu);
    EXPECT_TRUE(selector.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(selector.GetCurrentIndex(), 0);
    // The key is reported as handled, yet the selection stays where it was.
    EXPECT_TRUE(selector.keyPressed(testkit::gui::MakeKey('a', {}, 'a')));
    EXPECT_EQ(selector.GetCurrentIndex(), 0);

    int changed = 0;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(selector.GetSignal("ColorChanged", entry));
    boost::signals2::scoped_connection connection =
        JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([&] { ++changed; });
    // As the chooser's own controls do: the colour changes, then the chooser tells its listeners.
    selector.GetChooser().setCurrentColour(juce::Colour(0x80123456u), juce::dontSendNotification);
    selector.GetChooser().sendSynchronousChangeMessage();
    EXPECT_EQ(changed, 1);
    // The alpha of 80 is replaced by FF while the red, green and blue parts stay as chosen.
    EXPECT_EQ(selector.GetColours()[0].mArgb, 0xFF123456u);
    // The whole list is written, not just the changed entry: one line per colour in list order, as
    // a name and eight lower-case hex digits with alpha first.
    EXPECT_EQ(testkit::ReadFile(file), "MyColor : ff123456\nGreen : ff00ff00\nBlue : ff0000ff\n");
}

TEST(ColorSelector, TheSharedElementOpensTheSelectorWithItsFirstColour)
{
    testkit::gui::GuiFromXml gui(200, 100);
    // The shared element names no colours and the component list is empty, so whatever the
    // selector holds comes from the builder.
    const std::string description = R"(<gui><sharedcomponents><color_selector/></sharedcomponents><components/></gui>)";
    ASSERT_TRUE(gui.Build(description)) << gui.mBuilder.GetLastError();
    ColorSelector* first = gui.mBuilder.GetColorSelector();
    ASSERT_NE(first, nullptr);
    // The selector is a desktop window of its own, opened by the build without a call to Open
    // here.
    EXPECT_TRUE(first->isOnDesktop());
    // One colour is present from the start and already selected, so the selector has a valid
    // index. The size is asserted first because the next line reads entry 0.
    ASSERT_EQ(first->GetColours().size(), 1u);
    EXPECT_EQ(first->GetColours()[0].mName, "MyColor");
    EXPECT_EQ(first->GetCurrentIndex(), 0);
}
