// Every text the product's editor shows is readable: each label's, button's and value field's text fits its
// box on every page (shown or waiting behind a tab, a type list or a "More" button), every control names its
// parameter in words rather than by its internal id, the settings panels' labels tell their settings apart,
// and the texts that come and go (a tutorial's steps, a long preset comment, the Save As popup's styles) stay
// inside their boxes.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/src/widgets/text/AutoScrollLabel.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using JuceVelmoraLib::TextDrawable;
using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Half a pixel of slack for the rounding of glyph advances.
constexpr float kSlack = 0.5f;

// Why the component's text does not fit the box it is drawn in; empty when it fits. A single line must be as
// wide as its text (it is cut, not wrapped); a text laid out on several lines must have room for all of them.
// A text fitted by the toolkit or shrunk to its box always fits.
std::string Overflow(const SmartComponent& component)
{
    const TextDrawable& drawable = component.TextElement();
    if (drawable.HasNothingToDraw())
        return {};
    const std::string text = drawable.GetDisplayText();
    const juce::Rectangle<float> box = drawable.GetBounds();
    if (box.isEmpty())
        return {};
    const juce::Font font = drawable.GetFont();
    std::ostringstream why;
    switch (drawable.GetLayoutMode())
    {
    case TextDrawable::MultiLine:
    {
        juce::GlyphArrangement lines;
        TextDrawable::AddMultilineText(lines, text, font, box, drawable.GetJustification(), false);
        const juce::Rectangle<float> laid = lines.getBoundingBox(0, -1, false);
        if (laid.getHeight() > box.getHeight() + kSlack || laid.getRight() > box.getRight() + kSlack)
            why << "needs " << laid.getWidth() << " x " << laid.getHeight() << " on several lines, has "
                << box.getWidth() << " x " << box.getHeight();
        break;
    }
    case TextDrawable::Fitted: break;
    default:
    {
        if (drawable.GetAutoReduceFontSize())
            break;
        const float width = font.getStringWidthFloat(juce::String::fromUTF8(text.c_str()));
        if (width > box.getWidth() + kSlack)
            why << "needs " << width << " px on one line, has " << box.getWidth();
    }
    }
    return why.str();
}

// An id, not a name: an underscore, a capital inside a word ("TapeEcho", not "dB") or a module number glued
// to its word ("Osc303").
bool LooksLikeAnId(const std::string& name)
{
    static const std::regex id("_|[A-Za-z][a-z][A-Z]|[A-Za-z][0-9]{3}");
    return std::regex_search(name, id);
}

class ProductTextFit : public producttest::ProductEditorTest
{
protected:
    juce::Component* Root()
    {
        juce::Component* panel = mBuilder->FindComponent("Panel");
        return panel != nullptr ? panel->getParentComponent() : nullptr;
    }
    // Every smart component under the root, pages not showing included.
    static void Collect(juce::Component& c, std::vector<SmartComponent*>& out)
    {
        if (auto* smart = dynamic_cast<SmartComponent*>(&c))
            out.push_back(smart);
        for (auto* child : c.getChildren())
            Collect(*child, out);
    }
    std::vector<SmartComponent*> All()
    {
        std::vector<SmartComponent*> all;
        if (juce::Component* root = Root())
            Collect(*root, all);
        return all;
    }
    // The text boxes the user edits and the message bar's scrolling label are not laid out to fit.
    static bool IsFixedText(const SmartComponent& c)
    {
        // A component hidden itself (a list's item paged out) is laid out again before it shows; one on a page
        // not shown is laid out already.
        return c.isVisible() && dynamic_cast<const JuceVelmoraLib::TextBox*>(&c) == nullptr &&
               dynamic_cast<const JuceVelmoraLib::AutoScrollLabel*>(&c) == nullptr && c.getWidth() > 0 &&
               c.getHeight() > 0;
    }
    static std::string Describe(const SmartComponent& c, const std::string& why)
    {
        return "  " + c.GetNameUtf8() + " \"" + c.TextElement().GetDisplayText() + "\": " + why + "\n";
    }
    std::string Misfits(const std::vector<SmartComponent*>& components)
    {
        std::string misfits;
        for (SmartComponent* c : components)
            if (IsFixedText(*c))
                if (const std::string why = Overflow(*c); !why.empty())
                    misfits += Describe(*c, why);
        return misfits;
    }
};
} // namespace

TEST_F(ProductTextFit, EveryTextOfEveryPageFitsItsBox)
{
    ASSERT_NE(OpenEditor(), nullptr);
    ASSERT_EQ(mBuilder->GetLastError(), "");
    const std::vector<SmartComponent*> all = All();
    ASSERT_GT(all.size(), 1000u) << "the walk missed the pages";
    EXPECT_EQ(Misfits(all), "");
}

// The name the message bar shows for each control (its own tooltip name, else its parameter's display name)
// is a name in words; the labels of the settings panels, which name the setting beside them, are too, and no
// two of one panel's section read the same.
TEST_F(ProductTextFit, EveryControlAndSettingIsNamedInWords)
{
    ASSERT_NE(OpenEditor(), nullptr);
    // Every control, also those of panels not yet shown.
    mBuilder->BuildWaitingParts();
    std::set<std::string> ids;
    std::string named;
    for (SmartComponent* c : All())
    {
        auto* view = dynamic_cast<IViewControlled*>(c);
        if (view == nullptr || c->getWidth() < 4 || c->getHeight() < 4)
            continue;
        for (const auto& entry : view->GetEntries())
        {
            if (entry.mParamId < 0)
                continue;
            const std::string shown = view->GetParamTooltipName(entry.mParamId);
            if (LooksLikeAnId(shown) && ids.insert(shown).second)
                named += "  " + c->GetNameUtf8() + " shows \"" + shown + "\"\n";
        }
    }
    EXPECT_EQ(named, "") << "controls named by their ids";

    std::string labels;
    for (const char* panel : {"VoiceDetails", "DriveDetails", "FX1Details", "ModSlotsDetails"})
    {
        SmartComponent* details = mBuilder->FindComponent(panel);
        ASSERT_NE(details, nullptr) << panel;
        // One section: a smart component whose children include labels.
        std::vector<SmartComponent*> sections;
        Collect(*details, sections);
        for (SmartComponent* section : sections)
        {
            std::map<std::string, int> seen;
            for (auto* child : section->getChildren())
            {
                auto* label = dynamic_cast<SmartComponent*>(child);
                if (label == nullptr || label->GetNameUtf8().find("Label") == std::string::npos)
                    continue;
                const std::string text = label->GetText();
                if (LooksLikeAnId(text) || ++seen[text] == 2)
                    labels += "  " + label->GetNameUtf8() + " \"" + text + "\"\n";
            }
        }
    }
    EXPECT_EQ(labels, "") << "settings labels that are ids or repeat a neighbour's";
}

// The popup's style tags, however many the library holds, end above the Cancel and Save buttons.
TEST_F(ProductTextFit, TheSaveAsStylesStayAboveItsButtons)
{
    testkit::gui::ScriptedModalRunner runner;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* toolbar = dynamic_cast<JuceVelmoraLib::BrowserToolbarPreset*>(mBuilder->FindComponent("ToolbarPreset"));
    ASSERT_NE(toolbar, nullptr);
    JuceVelmoraLib::PresetSavePopup* popup = toolbar->GetSavePopup();
    ASSERT_NE(popup, nullptr);
    const size_t menus = runner.mMenus.size();
    auto* settings = toolbar->GetSettingsButton();
    settings->SetForcedHover(true);
    testkit::gui::Click(*settings, settings->getLocalBounds().getCentre().toFloat());
    settings->SetForcedHover(false);
    ASSERT_EQ(runner.mMenus.size(), menus + 1);
    int saveAs = 0;
    for (const auto& item : testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
        if (item.mText == "Save Preset As...")
            saveAs = item.mId;
    ASSERT_NE(saveAs, 0);
    runner.AnswerMenu(saveAs);
    ASSERT_TRUE(popup->isVisible());
    testkit::gui::PumpMessagesFor(100);

    SmartComponent* styles = popup->FindChild("PresetSavePopup Save Viewer Characteristics Styles", true);
    SmartComponent* cancel = popup->FindChild("PresetSavePopup Save Buttons Cancel", true);
    SmartComponent* save = popup->FindChild("PresetSavePopup Save Buttons Ok", true);
    ASSERT_TRUE(styles != nullptr && cancel != nullptr && save != nullptr);
    ASSERT_GT(styles->getNumChildComponents(), 3) << "the library's styles fill more than one row";
    for (SmartComponent* button : {cancel, save})
        EXPECT_LE(styles->getBottom(), button->getY()) << button->GetNameUtf8();
    EXPECT_LE(cancel->getBottom(), popup->getHeight());
    EXPECT_EQ(Misfits({cancel, save}), "");
    popup->Hide();
}

// Each step's texts of the product's tutorials wrap inside the tutorial's box, none cut at its right edge.
TEST_F(ProductTextFit, EveryTutorialStepsTextsWrapInsideTheBox)
{
    ASSERT_NE(OpenEditor(), nullptr);
    const auto found = mBuilder->GetContext().mActions.find("Tutorial");
    ASSERT_NE(found, mBuilder->GetContext().mActions.end());
    auto* tutorials = dynamic_cast<JuceVelmoraLib::TutorialAction*>(found->second);
    ASSERT_NE(tutorials, nullptr);
    SmartComponent* display = mBuilder->FindComponent("Tutorial_TextDisplay");
    SmartComponent* viewport = mBuilder->FindComponent("Tuto Text Viewport");
    ASSERT_TRUE(display != nullptr && viewport != nullptr);
    std::string misfits;
    int steps = 0;
    for (const std::string& name : tutorials->GetTutoNames())
    {
        tutorials->LaunchTutoFromName(name);
        if (!tutorials->HasCurrentTutorial())
            continue;
        for (int guard = 0; guard < 50; ++guard)
        {
            testkit::gui::PumpMessagesFor(20);
            ++steps;
            for (auto* child : display->getChildren())
                if (auto* block = dynamic_cast<SmartComponent*>(child))
                {
                    const std::string why = Overflow(*block);
                    // The block's right edge, in the viewport: the scroll bar does not cover it.
                    const int right = viewport->getLocalPoint(block, juce::Point<int>(block->getWidth(), 0)).x;
                    if (!why.empty() || right > viewport->getWidth())
                        misfits += name + " step " + std::to_string(tutorials->GetScreenIndex()) +
                                   Describe(*block, why.empty() ? "reaches past the box" : why);
                }
            const auto shown = tutorials->GetScreenIndex();
            tutorials->ChangeStep(1);
            if (!tutorials->HasCurrentTutorial() || tutorials->GetRunningIndex() == -1 ||
                tutorials->GetScreenIndex() <= shown)
                break;
        }
        if (tutorials->HasCurrentTutorial())
            tutorials->CloseTuto();
    }
    EXPECT_GT(steps, 5) << "the tutorials were not shown";
    EXPECT_EQ(misfits, "");
}

// A long comment is shown on several lines in the preset's details, each inside the box.
TEST_F(ProductTextFit, ALongPresetCommentWrapsInsideItsBox)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* box = dynamic_cast<JuceVelmoraLib::TextBox*>(mBuilder->FindComponent("Preset Comments Editor"));
    ASSERT_NE(box, nullptr);
    box->SetTextBoxText("A squelchy acid line for the verse, with slides on the offbeats and the accent on the "
                        "fourth step; turn the cutoff down for the breakdown.");
    EXPECT_EQ(box->TextElement().GetLayoutMode(), TextDrawable::MultiLine);
    juce::GlyphArrangement lines;
    const TextDrawable& text = box->TextElement();
    TextDrawable::AddMultilineText(lines, text.GetDisplayText(), text.GetFont(), text.GetBounds(),
                                   text.GetJustification(), false);
    const juce::Rectangle<float> laid = lines.getBoundingBox(0, -1, false);
    EXPECT_GT(laid.getHeight(), 2.0f * text.GetFont().getHeight()) << "on several lines";
    EXPECT_EQ(Overflow(*box), "");
}

// A display that is not a knob or a bar (an effect's screen) gives the message bar its parameter's value in the
// parameter's own unit, not the 0 to 1 value the host stores.
TEST_F(ProductTextFit, AnEffectsScreenShowsItsValueInItsUnit)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* screen = dynamic_cast<IViewControlled*>(mBuilder->FindComponent("FX1 TapeEcho"));
    ASSERT_NE(screen, nullptr);
    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> infos;
    screen->GetParamDisplayInfos(infos);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front().mDisplayName, "FX1 Tape Echo Delay Time");
    EXPECT_EQ(infos.front().mValueText, "380 ms") << "the default, 0.72 of the knob's travel";
}

// Every control of the effect slots' pages, screens and "More" settings and of the drive section shows its
// parameter's value with its unit or as an item's name, never as a bare number (a filter's Q is a plain number).
TEST_F(ProductTextFit, EveryEffectAndDriveControlShowsItsValueInItsUnit)
{
    ASSERT_NE(OpenEditor(), nullptr);
    static const std::regex setting("^(FX[1-4]_|Distortion_)");
    static const std::regex quality("_Q[0-9]?$");
    static const std::regex number("^[-+]?[0-9]*\\.?[0-9]+$");
    std::set<std::string> seen;
    std::string bare;
    for (SmartComponent* c : All())
    {
        auto* view = dynamic_cast<IViewControlled*>(c);
        if (view == nullptr)
            continue;
        for (const auto& entry : view->GetEntries())
        {
            if (entry.mParamId < 0 || entry.mController == nullptr)
                continue;
            const std::string name = entry.mController->GetName();
            if (!std::regex_search(name, setting) || std::regex_search(name, quality) || !seen.insert(name).second)
                continue;
            // The text the message bar and the control's own display take: the view's value with the unit.
            const std::string text = entry.mController->GetValueText();
            if (std::regex_match(text, number))
                bare += "  " + c->GetNameUtf8() + " shows " + name + " as \"" + text + "\"\n";
        }
    }
    EXPECT_GT(seen.size(), 200u) << "the walk missed the effect pages";
    EXPECT_EQ(bare, "");
}
