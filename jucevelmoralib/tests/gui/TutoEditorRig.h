/*
 * Builds a small GUI and puts a tutorial engine and an editor controller on it, so that tests can
 * drive the editor without its real surroundings. A test constructs EditorRig, writes its
 * tutorials with WriteTuto and then calls Make, which creates the engine over those files and the
 * controller over the engine. The GUI's context is the state they share: the constructor registers
 * the engine's views there by name, Make registers the engine, and the destructor takes both out
 * again. Small doubles for the presets, the spell checker and the views record what they are given
 * or return fixed answers.
 */
#pragma once
// A built GUI for the tutorial editor's tests: a toolbar container, a scrolled main viewport holding a knob and
// two buttons, the bottom toolbar and the zone overlay; the tutorial engine over tutorial files written into
// the resources; the editor's controller made on them with its own presets root and a stand-in spell checker.

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorController.h"
#include "jucevelmoralib/src/Tutorials/ITutoFocusView.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/Utils/SpellChecker.h"

#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tutoeditortest
{
namespace fs = std::filesystem;
using JuceVelmoraLib::TutorialAction;
using JuceVelmoraLib::TutoZoneSelection;
using JuceVelmoraLib::TutoEditor::TutoEditorController;

// Saves "the current sound" as a small file in its own folder.
class StepPresetManager : public testkit::gui::FakePresetManager
{
public:
    // The counter goes into both the file name and the content, so the first save gives
    // sound1.preset and the second sound2.preset, and two saves can be told apart.
    bool SaveCurrentToTempFile(std::string& outPath) override
    {
        ++mSaves;
        outPath = (mDir.Path() / ("sound" + std::to_string(mSaves) + ".preset")).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the caller gets its path.
        std::ofstream(outPath) << "sound " << mSaves;
        return true;
    }
    testkit::TempDir mDir;
    int mSaves = 0;
};

// Rejects the words it was given and suggests their upper-case forms.
class WordListChecker : public JuceVelmoraLib::ISpellChecker
{
public:
    // Words are compared exactly, case included: with "knobb" rejected, "Knobb" still passes.
    explicit WordListChecker(std::set<std::string> rejected) : mRejected(std::move(rejected)) {}
    bool IsCorrect(const std::string& word) override
    {
        mAsked.push_back(word);
        return mRejected.count(word) == 0;
    }
    // Gives two suggestions whether or not the word is rejected: "knobb" yields "KNOBB" and
    // "knobbs".
    std::vector<std::string> Suggest(const std::string& word) override
    {
        return {juce::String(word).toUpperCase().toStdString(), word + "s"};
    }
    std::set<std::string> mRejected;
    // Holds the words in the order they were asked, accepted ones and repeats included.
    std::vector<std::string> mAsked;
};

// The engine's views, as plain components that only record.
class FocusView : public JuceVelmoraLib::DeclarativeUI::SmartComponent, public JuceVelmoraLib::ITutoFocusView
{
public:
    // This name becomes the view's key in the context, and EditorRig's destructor erases the same
    // name as a literal, so the two must change together.
    FocusView() : SmartComponent("Tutorial_Focus") {}
    juce::Component& GetFocusViewComponent() override { return *this; }
    void CollectPopups() override {}
    std::vector<juce::Component*> GetPopups() const override { return {}; }
    // Keeps the latest zones; an earlier list is replaced, not extended.
    void SetZones(const std::vector<JuceVelmoraLib::TutoZone>& zones) override { mZones = zones; }
    void SetTooltips(const Tooltips&) override {}
    void SetHighlightedComponents(const std::set<SmartComponent*>&, bool) override {}
    std::vector<JuceVelmoraLib::TutoZone> mZones;
};

// The getters hand out addresses of the panel's own members, so those pointers are good for as
// long as the panel lives.
class PanelView : public JuceVelmoraLib::DeclarativeUI::SmartComponent, public JuceVelmoraLib::ITutoPanelView
{
public:
    PanelView() : SmartComponent("Tuto_List") {}
    void SetCategory(const std::string&, const std::vector<std::string>&) override {}
    void UpdateLayout() override {}
    SmartComponent* GetTextBox() override { return &mTextBox; }
    SmartComponent* GetNextButton() override { return &mNext; }
    SmartComponent* GetPreviousButton() override { return &mPrevious; }
    SmartComponent* GetCloseButton() override { return &mClose; }
    SmartComponent* GetStepLabel() override { return &mLabel; }
    std::string GetNextText() const override { return "Next"; }
    SmartComponent mTextBox {"tuto_TextBox"};
    SmartComponent mNext {"tuto_TextBox_Next"};
    SmartComponent mPrevious {"tuto_TextBox_Prev"};
    SmartComponent mClose {"tuto_TextBox_Close"};
    SmartComponent mLabel {"tuto_TextBox_Steps"};
};

class TextView : public JuceVelmoraLib::DeclarativeUI::SmartComponent, public JuceVelmoraLib::ITutoTextView
{
public:
    TextView() : SmartComponent("Tutorial_TextDisplay") {}
    void SetTexts(const std::vector<JuceVelmoraLib::TutoTextBlock>&) override {}
    void UpdateTexts() override {}
};

inline std::string Tuto(const std::string& screens)
{
    return "<rootnode>" + screens + "</rootnode>";
}

struct EditorRig
{
    EditorRig()
    {
        // The three bands fill the 600 x 400 GUI: 40 + 340 + 20 = 400. The page is 1000 high in a
        // viewport of 340, so there is something to scroll, and the zone overlay covers the full
        // area.
        built = gui.Build(R"(<gui><components>
            <smartcomponent title="Toolbar_Container" x="0" y="0" w="600" h="40"/>
            <zoomablecomponent title="Main Viewport" attached_comp="Page" x="0" y="40" w="600" h="340">
              <smartcomponent title="Page" check-bounds="0" x="0" y="0" w="600" h="1000">
                <smartcomponent title="Knob" x="10" y="10" w="40" h="40"/>
                <button title="Switch" x="60" y="10" w="40" h="20"/>
                <button title="Other" x="110" y="10" w="40" h="20"/>
              </smartcomponent>
            </zoomablecomponent>
            <smartcomponent title="Toolbar_bottom_BG" x="0" y="380" w="600" h="20"/>
            <tuto_zones_selection title="Zones" x="0" y="0" w="600" h="400" viewport="Main Viewport"/>
            <smartcomponent title="Tutorial_Main" x="0" y="0" w="10" h="10"/>
            <smartcomponent title="Tutorial_Title" x="0" y="0" w="10" h="10"/>
            <zoomablecomponent title="Tuto Text Viewport" attached_comp="TutoText" x="0" y="0" w="20" h="10">
              <smartcomponent title="TutoText" x="0" y="0" w="20" h="30" check-bounds="0"/>
            </zoomablecomponent>
            </components></gui>)");
        // ASSERT_TRUE cannot be used in a constructor, so a failed build is reported here and the
        // construction goes on.
        EXPECT_TRUE(built) << gui.mBuilder.GetLastError();
        zones = dynamic_cast<TutoZoneSelection*>(gui.mRoot.FindChild("Zones", true));
        for (JuceVelmoraLib::DeclarativeUI::SmartComponent* view :
             std::initializer_list<JuceVelmoraLib::DeclarativeUI::SmartComponent*> {&focus, &panel, &text})
        {
            // Added without being made visible. The registry gets a raw pointer, while the rig
            // keeps owning the view as a member.
            gui.mRoot.addChildComponent(view);
            Context().mComponents[view->getName().toStdString()] = view;
        }
    }

    ~EditorRig()
    {
        // The controller was given raw pointers to the engine, the overlay, the presets and the
        // context, so it goes while they still exist. The registry entries follow before the
        // members they point to are destroyed.
        controller.reset();
        if (engine != nullptr)
            Context().mActions.erase("Tutorial");
        for (const char* name : {"Tutorial_Focus", "Tuto_List", "Tutorial_TextDisplay"})
            Context().mComponents.erase(name);
    }

    JuceVelmoraLib::DeclarativeUI::SShared& Context() { return gui.mBuilder.GetContext(); }
    fs::path TutorialsFolder() const { return gui.mFolder.Path() / "gui_xml" / "tutorials"; }
    fs::path WriteTuto(const std::string& name, const std::string& text) const
    {
        // The returned path and the relative path given to Write must name the same folder, or
        // callers would look for a file that is elsewhere.
        const fs::path path = TutorialsFolder() / (name + ".xml");
        gui.mFolder.Write("gui_xml/tutorials/" + name + ".xml", text);
        return path;
    }
    JuceVelmoraLib::DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return gui.mRoot.FindChild(name, true);
    }

    // The engine over the tutorial files written so far, and the controller on it.
    TutoEditorController& Make(bool debug = false)
    {
        // With no tutorial written yet the folder would be missing, so it is made here.
        fs::create_directories(TutorialsFolder());
        // rapidxml parses in place and its nodes point into this text, so both the text and the
        // document are kept as members beside the engine made from them.
        element = std::make_unique<std::string>(R"(<tuto_action title="Tutorial"/>)");
        document = std::make_unique<rapidxml::xml_document<char>>();
        document->parse<0>(element->data());
        engine = TutorialAction::Create(document->first_node(), "Tutorial", &gui.mPresets, Context());
        // Reports success for whatever preset a tutorial asks for, without loading a sound.
        engine->mPresetLoader = [](const std::string&) { return true; };
        Context().mActions["Tutorial"] = engine.get();
        engine->onAllGUILoaded();
        controller = std::make_unique<TutoEditorController>(&presets, engine.get(), zones, &Context(), debug);
        controller->SetPresetsRoot((presetsRoot.Path()).string());
        // A fixed time makes results that depend on the clock repeatable.
        controller->SetClock([] { return std::time_t(1700000000); });
        controller->SetSpellChecker(std::make_unique<WordListChecker>(std::set<std::string> {"knobb", "Zorvek"}));
        controller->InitAfterAllGUILoaded(Context());
        return *controller;
    }

    // Declared first and so destroyed last: the views, the engine and the controller all go before
    // the GUI they refer to.
    testkit::gui::GuiFromXml gui {600, 400};
    FocusView focus;
    PanelView panel;
    TextView text;
    bool built = false;
    TutoZoneSelection* zones = nullptr;
    StepPresetManager presets;
    testkit::TempDir presetsRoot;
    std::unique_ptr<std::string> element;
    std::unique_ptr<rapidxml::xml_document<char>> document;
    std::unique_ptr<TutorialAction> engine;
    std::unique_ptr<TutoEditorController> controller;
};
} // namespace tutoeditortest
