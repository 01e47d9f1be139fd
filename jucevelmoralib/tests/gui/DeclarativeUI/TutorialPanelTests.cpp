// The tutorial panel and text display built from their tags and the authored text box: the category lists with
// the routing help of the host, a tutorial walked with Next, Previous and Close, and the step texts laid out by
// style with images only from the tutorials' image folder.
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/Tutorials/ITutoFocusView.h"
#include "jucevelmoralib/src/Tutorials/TutoListComponent.h"
#include "jucevelmoralib/src/Tutorials/TutoTextDisplay.h"
#include "jucevelmoralib/src/Tutorials/TutoTextStyles.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/graphics/AFont.h"

#include "basictools/Resources.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
// Takes the place of the real focus view by being both the component and the interface. Zones,
// tooltips and highlights are dropped and no popups are reported, so what a test can observe of it
// is its visibility as a component.
class StubFocus : public SmartComponent, public ITutoFocusView
{
public:
    // The title is the same key under which Build registers the object in the component map and
    // the destructor takes it out.
    StubFocus() : SmartComponent("Tutorial_Focus") {}
    juce::Component& GetFocusViewComponent() override { return *this; }
    void CollectPopups() override {}
    std::vector<juce::Component*> GetPopups() const override { return {}; }
    void SetZones(const std::vector<TutoZone>&) override {}
    void SetTooltips(const Tooltips&) override {}
    void SetHighlightedComponents(const std::set<SmartComponent*>&, bool) override {}
};

// Shared by the list and the text display. The last test depends on the numbers: the title is
// measured at size 18 and followed by a gap of 5, the body is followed by a gap of 4. There is no
// entry for images.
const char* const kStyles = R"(
    <maintitle font="Inter-Regular.ttf" fontsize="20" text-color="#FFFFFFFF" text-y="10" text-x="4"/>
    <header font="Inter-Regular.ttf" fontsize="16" text-color="#FFCCCCCC" text-y="6" text-x="2" uppercase="1"/>
    <body font="Inter-Regular.ttf" fontsize="12" text-color="#FFAAAAAA" text-y="4" text-x="8"/>
    <title font="Inter-Regular.ttf" fontsize="18" text-color="#FFFFFFFF" text-y="5" text-x="0"/>)";

std::string Tuto(const std::string& inner)
{
    return "<rootnode>" + inner + "</rootnode>";
}

// A test writes its tutorial files first and calls Build afterwards; when it changes the folder
// later, it calls ReloadTutorials on the engine. Build leaves the engine, the panel and the
// display connected through the shared context of the builder.
class TutorialPanel : public testing::Test
{
protected:
    TutorialPanel()
    {
        const fs::path res = dir.Path() / "res";
        fs::create_directories(res / "gui_xml");
        fs::create_directories(res / "fonts");
        fs::copy_file(fs::path(ZORVEK_RESOURCES_DIR) / "fonts/Inter-Regular.ttf", res / "fonts/Inter-Regular.ttf");
        // The singleton and the context of the builder both have to point at the temporary folder.
        // The context gets the path with a trailing slash, the singleton without one.
        Velmora::Resources::GetInstance()->SetResourcesFolder(res.string());
        gui.mBuilder.GetContext().mResourcesFolder = res.string() + "/";
        // Index 1 is the parameter that the action element names with param="1" and that the tests
        // pass to UpdateViewFromModel. It starts on its first item.
        gui.mBuilder.mParams.mParameters[1] = testkit::gui::Items({"Ableton Live 12", "Bitwig Studio", "Unknown Host"},
                                                                  0);
    }

    ~TutorialPanel() override
    {
        // The context maps hold plain pointers to the engine and the focus view. Both members are
        // destroyed before gui, so their entries are removed here while everything is still alive.
        gui.mBuilder.GetContext().mActions.erase("Tutorial");
        gui.mBuilder.GetContext().mComponents.erase("Tutorial_Focus");
    }

    void WriteTuto(const std::string& name, const std::string& text) const
    {
        dir.Write("res/gui_xml/tutorials/" + name + ".xml", text);
    }

    // Returns void because the fatal ASSERT macros need it. Such a failure only leaves this
    // function, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Build()
    {
        // Both the list and the display are declared 10 high; their real heights come from their
        // layout, which the tests check. The display is 200 wide, and texts and images are sized
        // against that width. The authored text box is spliced in as a further child of
        // Tutorial_Main.
        const std::string description = std::string(R"(<gui><components>
            <tuto-list title="Tuto_List" x="0" y="0" w="300" h="10">)") +
                                        kStyles + R"(</tuto-list>
            <smartcomponent title="Tutorial_Main" x="200" y="0" w="800" h="400">
              <tuto_text_display title="Tutorial_TextDisplay" x="0" y="0" w="200" h="10">)" +
                                        kStyles + R"(
              </tuto_text_display>
              )" + TextBoxPart() + R"(
            </smartcomponent>
            <smartcomponent title="Tutorial_Title" x="0" y="0" w="100" h="20"/>
            <zoomablecomponent title="Tuto Text Viewport" attached_comp="TutoText" x="0" y="0" w="200" h="100">
              <smartcomponent title="TutoText" x="0" y="0" w="200" h="300" check-bounds="0"/>
            </zoomablecomponent>
            </components></gui>)";
        // Written below the resources folder the builder reads from.
        std::ofstream(dir.Path() / "res/main_gui.xml") << description;
        // The stream above is a temporary that closes at the end of its statement, so the file is
        // complete when it is read here.
        ASSERT_TRUE(gui.mBuilder.BuildUI((dir.Path() / "res/main_gui.xml").string(), "", "", false, nullptr))
            << gui.mBuilder.GetLastError();
        DeclarativeUI::SShared& context = gui.mBuilder.GetContext();
        // addChildComponent leaves the focus view hidden, unlike addAndMakeVisible. It is
        // registered by name before the engine is created from the same context.
        gui.mRoot.addChildComponent(focus);
        context.mComponents["Tutorial_Focus"] = &focus;

        // rapidxml parses in place and its nodes point into this buffer, so the text lives in a
        // member as long as the document. The order of the members destroys the engine first, then
        // the document, then the text.
        element = std::make_unique<std::string>(R"(<tuto_action title="Tutorial" param="1"/>)");
        document = std::make_unique<rapidxml::xml_document<char>>();
        document->parse<0>(element->data());
        engine = TutorialAction::Create(document->first_node(), "Tutorial", &gui.mPresets, context);
        // The map only borrows the engine, the fixture owns it. The entry is made before the panel
        // is initialised, and the first test checks that the panel ends up with an engine.
        context.mActions["Tutorial"] = engine.get();
        panel = dynamic_cast<TutoListComponent*>(gui.mBuilder.FindComponent("Tuto_List"));
        display = dynamic_cast<TutoTextDisplay*>(gui.mBuilder.FindComponent("Tutorial_TextDisplay"));
        // A failed dynamic_cast also gives null, so this catches a missing component as well as
        // one of the wrong type.
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(display, nullptr);
        panel->InitAfterAllGUILoaded(context);
        engine->onAllGUILoaded();
    }

    // The components of the authored text box file.
    static std::string TextBoxPart()
    {
        // Read from the real resources folder and not from the temporary one, so a change to the
        // authored file reaches these tests.
        std::ifstream in(fs::path(ZORVEK_RESOURCES_DIR) / "gui_xml/gui-tuto.xml");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t begin = text.find("<components>");
        const size_t end = text.find("</components>");
        // Only EXPECT can be used here, since ASSERT does not compile in a function that returns a
        // value.
        EXPECT_NE(begin, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        // 12 is the length of the opening tag. With the tag at 100 and the closing one at 500,
        // substr(112, 388) takes characters 112 to 499, the content without either tag.
        return text.substr(begin + 12, end - begin - 12);
    }

    // Flattens the categories into one list in display order, headers in brackets, so a single
    // comparison covers grouping, order and names.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        for (const TutoListComponent::Category& category : panel->GetCategories())
        {
            out.push_back("[" + category.header->GetNameUtf8() + "]");
            for (const auto& button : category.buttons)
                out.push_back(button->GetText());
        }
        return out;
    }

    // The panel's answer to a click on its first tutorial button.
    void PickFirstTutorial()
    {
        // Needs at least one category with one button. The handler of the panel is called
        // directly, whereas Press sends a click to the component itself.
        Button& button = *panel->GetCategories()[0].buttons[0];
        panel->onSmartComponentClicked(&button, testkit::gui::MakeMouseEvent(button, {2.0f, 2.0f}));
    }

    static void Press(juce::Component& component)
    {
        testkit::gui::Click(component, component.getLocalBounds().getCentre().toFloat());
    }

    // Declared first and therefore destroyed last, so the folder outlasts everything that was
    // built from it.
    testkit::TempDir dir;
    testkit::gui::GuiFromXml gui {1000, 400};
    StubFocus focus;
    std::unique_ptr<std::string> element;
    std::unique_ptr<rapidxml::xml_document<char>> document;
    std::unique_ptr<TutorialAction> engine;
    // Both pointers are borrowed from the component tree and stay null until Build has found them.
    TutoListComponent* panel = nullptr;
    TutoTextDisplay* display = nullptr;
};
} // namespace

TEST_F(TutorialPanel, ListsCategoriesWithTheRoutingHelpOfTheHost)
{
    WriteTuto("1_Tour", Tuto(R"(<category title="Basics"/><screen cond="next" title="A"/>)"));
    // This file has no category element, so its button is expected under the category of the
    // tutorial before it, Basics.
    WriteTuto("2_Filter", Tuto(R"(<screen cond="next" title="B"/>)"));
    // The file name is shorter than the host item "Ableton Live 12", yet the two are expected to
    // match.
    WriteTuto("Ableton Live", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    WriteTuto("Unknown Host", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NE(panel->GetEngine(), nullptr);
    // Before the host is known, only the tutorial for unknown hosts is offered.
    EXPECT_EQ(Listed(), (std::vector<std::string> {"[Basics]", "Tour", "Filter", "[Routing Help]", "Unknown Host"}));
    ASSERT_NE(panel->GetMainTitle(), nullptr);
    EXPECT_EQ(panel->GetMainTitle()->GetText(), "Explore The Instrument");
    const int height = panel->getHeight();
    EXPECT_GT(height, 1);

    engine->UpdateViewFromModel(1);
    EXPECT_EQ(Listed(), (std::vector<std::string> {"[Basics]", "Tour", "Filter", "[Routing Help]", "Ableton Live"}));

    // Without a tutorial for unknown hosts and none for this one, the group goes, header included.
    fs::remove(dir.Path() / "res/gui_xml/tutorials/Unknown Host.xml");
    // The removed file stays in the catalogue until it is read again, so the reload comes before
    // the update.
    ASSERT_TRUE(engine->ReloadTutorials(gui.mBuilder.GetContext()));
    // The value is normalised: with three items, 0.5 * 2 gives index 1, Bitwig Studio, which has
    // no tutorial file.
    gui.mBuilder.mParams.mParameters[1].value = 0.5f;
    engine->UpdateViewFromModel(1);
    EXPECT_EQ(Listed(), (std::vector<std::string> {"[Basics]", "Tour", "Filter"}));
    EXPECT_LT(panel->getHeight(), height);
}

TEST_F(TutorialPanel, ATutorialIsWalkedWithNextPreviousAndClose)
{
    WriteTuto("1_Tour", Tuto(R"(
        <screen cond="next" title="First"><body style="body" text="Hello there"/></screen>
        <screen cond="next" title="Second"/>
        <screen cond="next" title="Third"/>)"));
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(panel->GetCategories().size(), 1u);
    ASSERT_EQ(panel->GetCategories()[0].buttons.size(), 1u);
    SmartComponent* label = panel->GetStepLabel();
    SmartComponent* next = panel->GetNextButton();
    SmartComponent* previous = panel->GetPreviousButton();
    SmartComponent* close = panel->GetCloseButton();
    ASSERT_TRUE(label && next && previous && close);
    EXPECT_EQ(panel->GetNextText(), "Next");

    PickFirstTutorial();
    // Running indexes count from 0, and -1 means that no tutorial is running.
    EXPECT_EQ(engine->GetRunningIndex(), 0);
    EXPECT_EQ(label->GetText(), "1/3");
    EXPECT_FALSE(previous->isVisible());
    ASSERT_EQ(display->GetNamedChildren().size(), 2u);
    // The number in the name is the position among all texts of the step, not a count for each
    // style: the title is 0 and the body after it is 1.
    EXPECT_EQ(display->GetNamedChildren()[0].mName, "TutoTextDisplay_title_0");
    EXPECT_EQ(display->GetNamedChildren()[1].mName, "TutoTextDisplay_body_1");

    Press(*next);
    EXPECT_EQ(label->GetText(), "2/3");
    EXPECT_TRUE(previous->isVisible());
    Press(*previous);
    EXPECT_EQ(label->GetText(), "1/3");
    Press(*next);
    Press(*next);
    EXPECT_EQ(label->GetText(), "3/3");
    EXPECT_EQ(next->GetText(), "Close");
    Press(*close);
    EXPECT_EQ(engine->GetRunningIndex(), -1);
    EXPECT_FALSE(focus.isVisible());

    // Next on the last screen closes too.
    PickFirstTutorial();
    // Three presses for three screens: 1 to 2, 2 to 3, and the third one ends the tutorial.
    Press(*next);
    Press(*next);
    Press(*next);
    EXPECT_EQ(engine->GetRunningIndex(), -1);
}

// The list is rebuilt from inside the click on one of its own buttons (a slot of the launch reads the
// catalogue again and the host changes): the clicked button outlives its click and goes afterwards.
TEST_F(TutorialPanel, AListRebuiltInsideItsOwnButtonsClickLetsTheClickFinish)
{
    WriteTuto("1_Tour", Tuto(R"(<category title="Basics"/><screen cond="next" title="A"/>)"));
    WriteTuto("Ableton Live", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    WriteTuto("Unknown Host", Tuto(R"(<category title="Routing Help"/><screen cond="next"/>)"));
    ASSERT_NO_FATAL_FAILURE(Build());
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(engine->GetSignal("TutoLaunchedVoid", entry));
    int rebuilds = 0;
    // The slot runs while the click that launched the tutorial is still on the stack, so both
    // calls replace the list under the clicked button. An ASSERT in here leaves only the lambda.
    auto connection = DeclarativeUI::GetSignalObject<void()>(entry)->connect([&] {
        ++rebuilds;
        ASSERT_TRUE(engine->ReloadTutorials(gui.mBuilder.GetContext()));
        engine->UpdateViewFromModel(1);
    });

    // The order matters: Ableton Live is listed only after the first launch has moved the panel
    // from the unknown host to the current one. The second Tour clicks a button that came out of a
    // rebuild.
    for (const char* name : {"Tour", "Ableton Live", "Tour"})
    {
        SCOPED_TRACE(name);
        Button* button = nullptr;
        // Looked up again on each pass, because the rebuild in the previous pass replaced the
        // buttons.
        for (const auto& category : panel->GetCategories())
            for (const auto& candidate : category.buttons)
                if (candidate->GetText() == name)
                    button = candidate.get();
        ASSERT_NE(button, nullptr);
        // A SafePointer turns null when its component is deleted, so the checks below can tell a
        // live button from a deleted one without touching freed memory.
        juce::Component::SafePointer<Button> clicked(button);
        button->SetForcedHover(true);
        testkit::gui::Click(*button, {2.0f, 2.0f});
        ASSERT_NE(clicked, nullptr) << "deleted inside its own click";
        // Already taken out of the panel, but still alive and usable, as the next call on it
        // shows.
        EXPECT_EQ(clicked->getParentComponent(), nullptr);
        clicked->SetForcedHover(false);
        EXPECT_NE(engine->GetRunningIndex(), -1);
        // The deletion is left to a later message, so the loop has to run before the button can be
        // gone.
        testkit::gui::PumpMessagesFor(10);
        EXPECT_EQ(clicked, nullptr) << "kept after the click returned";
    }
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(Listed(), (std::vector<std::string> {"[Basics]", "Tour", "[Routing Help]", "Ableton Live"}));
    // Layouts in a row replace the main title each time; none is left behind.
    for (int i = 0; i < 5; ++i)
        panel->UpdateLayout();
    testkit::gui::PumpMessagesFor(10);
    // The main title, two headers and two tutorial buttons. The messages are pumped first so that
    // replaced components have had their chance to go.
    EXPECT_EQ(panel->getNumChildComponents(), 5);
    // The slot refers to the local counter, so it is disconnected before that goes out of scope.
    connection.disconnect();
}

TEST_F(TutorialPanel, TextsStackByStyleAndImagesStayInTheirFolder)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    const fs::path images = dir.Path() / "res/bitmap/tutorials";
    fs::create_directories(images);
    juce::Image picture(juce::Image::ARGB, 100, 50, true);
    juce::PNGImageFormat png;
    {
        // The inner block closes the stream, so the picture is fully written before the display
        // loads it.
        juce::FileOutputStream out(juce::File((images / "pic.png").string()));
        ASSERT_TRUE(png.writeImageToStream(picture, out));
    }
    {
        // Two levels above the image folder, exactly where "../../secret.png" leads. The file
        // exists and is a valid picture, so the refusal below comes from its location and not from
        // a failed load.
        juce::FileOutputStream out(juce::File((dir.Path() / "res/secret.png").string()));
        ASSERT_TRUE(png.writeImageToStream(picture, out));
    }

    display->SetTexts({{kTutoStyleTitle, "Title"},
                       {kTutoStyleBody, "Some body text"},
                       {kTutoStyleImage, "pic.png"},
                       {kTutoStyleImage, "../../secret.png"}});
    // Created before the layout so that it catches the message logged during UpdateTexts.
    testkit::LogCapture log("gui debug\n");
    display->UpdateTexts();
    const auto& children = display->GetNamedChildren();
    // The refused image still gets a child, which keeps the positions in step with the texts; its
    // height of 0 is checked below.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].mName, "TutoTextDisplay_title_0");
    EXPECT_EQ(children[2].mName, "TutoTextDisplay_image_2");
    const juce::Rectangle<int> title = children[0].mChild->getBounds();
    const juce::Rectangle<int> body = children[1].mChild->getBounds();
    const juce::Rectangle<int> image = children[2].mChild->getBounds();
    EXPECT_EQ(title.getY(), 0);
    // Texts are measured with the style's size taken as a point height.
    const juce::Font font = AFont::GetInstance()->GetFont("Inter-Regular.ttf");
    EXPECT_EQ(title.getHeight(),
              static_cast<int>(MeasureTutoTextHeight("Title", font.withPointHeight(18.0f), 200.0f, 64)));
    // Guards the check above: if both ways of setting the size gave the same height, it could not
    // tell them apart.
    EXPECT_NE(title.getHeight(), static_cast<int>(MeasureTutoTextHeight("Title", font.withHeight(18.0f), 200.0f, 64)));
    // The gap below a text is the text-y of its own style, 5 for the title and 4 for the body.
    EXPECT_EQ(body.getY(), title.getBottom() + 5);
    EXPECT_EQ(image.getY(), body.getBottom() + 4);
    // The picture of 100 by 50 is scaled to the display width of 200, which doubles its height to
    // 100.
    EXPECT_EQ(image.getHeight(), 100);
    EXPECT_EQ(children[3].mChild->getHeight(), 0);
    EXPECT_TRUE(log.Contains("Tutorials - Image outside bitmap/tutorials/: ../../secret.png"));
    // The refused image adds neither height nor a gap at the end.
    EXPECT_EQ(display->getHeight(), image.getBottom());

    // A step without texts leaves nothing of the one before.
    display->SetTexts({});
    display->UpdateTexts();
    EXPECT_TRUE(display->GetNamedChildren().empty());
    EXPECT_EQ(display->getHeight(), 0);
}
