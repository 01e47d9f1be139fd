/*
 * Builds small GUI descriptions from XML strings and checks what each tag becomes: the class of
 * the object made, its place in the component tree, or the error text left when the tag is
 * refused. The usual path is to make a GuiFromXml, call Build, then look widgets up by title
 * through the builder and actions by title in the builder's context. Tests that need another kind
 * of builder still run it through the GuiFromXml's folder. Parameters have to be registered before
 * Build, because controllers are made during it. Separate checks pin the numeric keys computed
 * from tag names and the way a notifier collapses a burst of changes.
 */
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"
#include "jucevelmoralib/src/DeclarativeUI/Expression.h"
#include "jucevelmoralib/src/DeclarativeUI/FilePathFormatter.h"
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/DeclarativeUI/ParamChangedNotifier.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::DropComponentMouseGroup;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::SmartComponentMouseGroup;
using JuceVelmoraLib::DeclarativeUI::SmartComponentOver;
using JuceVelmoraLib::DeclarativeUI::TagKey;
using testkit::gui::GuiFromXml;

// The key starts at 5381 and is multiplied by 33 before each byte is added: 177680 after 'k',
// 5863550 after 'n', 193497261 after 'o' and 6385409711 after 'b'. That last value no longer fits
// in 32 bits, so a narrower key type would fail here. As a static_assert it also requires TagKey
// to be usable in constant expressions.
static_assert(TagKey("knob") == 0x17C999EAFull);
// With no bytes to add, the seed itself comes back.
static_assert(TagKey("") == 5381);

// Stands in for a builder whose hooks are supplied by the application. It writes down every
// question in order, so a test can see which hook was asked first and whether the second one was
// needed.
class HookBuilder : public testkit::gui::TestUIBuilder
{
public:
    using TestUIBuilder::TestUIBuilder;
    // Returning true claims the tag and hands the widget over through out. Returning false leaves
    // out untouched and lets the builder go on to the custom hook.
    bool CreateSlider(SmartComponent*& out, const Node*, const std::string& tag, const std::string& title) override
    {
        // Recorded before the decision, so refused tags show up in the list too.
        mAsked.push_back("slider:" + tag);
        if (tag != "slider")
            return false;
        out = new SmartComponent(title);
        return true;
    }
    // Refuses whatever it is asked for: a null result makes the builder fail with its "Node not
    // existing" error.
    SmartComponent* CreateCustomComponent(const Node*, const std::string& title) override
    {
        mAsked.push_back("custom:" + title);
        return nullptr;
    }
    std::vector<std::string> mAsked;
};
} // namespace

TEST(TagKeyTests, MatchesTheDjb2ReferenceKeysWithSignedBytes)
{
    EXPECT_EQ(TagKey("knob"), 0x17C999EAFull);
    EXPECT_EQ(TagKey("button"), 0x652F4FF5D81ull);
    // Fourteen characters push the product past 64 bits, so the expected value is what remains
    // after unsigned wraparound.
    EXPECT_EQ(TagKey("MCBFileBrowser"), 0x4A306A45A808379Bull);
    // Letter case changes the bytes and therefore the key, which is why tags match only in their
    // exact spelling.
    EXPECT_NE(TagKey("MCBFileBrowser"), TagKey("mcbfilebrowser"));
    // A byte above 127 counts as negative: 5381 * 33 - 23 for the single byte 0xE9.
    EXPECT_EQ(TagKey("\xE9"), 5381ull * 33 - 23);
}

TEST(TagFactoryTests, PlainTagsMakeTheirClassesAndBuildChildren)
{
    GuiFromXml gui(200, 100);
    ASSERT_TRUE(gui.Build(R"(<gui><components><label title="l" x="0" y="0" w="5" h="5"/><smartcomponent
        title="s" x="0" y="0" w="50" h="50"><tuto_title title="t" x="0" y="0" w="5" h="5"/></smartcomponent>
        <smartcomponentover title="o" x="0" y="0" w="5" h="5"/><smartcomponentmousegroup title="m" x="0" y="0"
        w="5" h="5"/><dropcomponentmousegroup title="d" x="0" y="0" w="5" h="5"/><opengl-smartcomponent title="g"
        x="0" y="0" w="5" h="5"><label title="gl" x="0" y="0" w="2" h="2"/></opengl-smartcomponent><glanimatedimage
        title="a" x="0" y="0" w="5" h="5"/></components></gui>)"))
        << gui.mBuilder.GetLastError();
    EXPECT_NE(gui.mBuilder.FindComponent("l"), nullptr);
    ASSERT_NE(gui.mBuilder.FindComponent("t"), nullptr);
    // Nested XML elements have to become nested components, not siblings under the root.
    EXPECT_EQ(gui.mBuilder.FindComponent("t")->getParentComponent(), gui.mBuilder.FindComponent("s"));
    EXPECT_NE(dynamic_cast<SmartComponentOver*>(gui.mBuilder.FindComponent("o")), nullptr);
    EXPECT_NE(dynamic_cast<SmartComponentMouseGroup*>(gui.mBuilder.FindComponent("m")), nullptr);
    auto* drop = dynamic_cast<DropComponentMouseGroup*>(gui.mBuilder.FindComponent("d"));
    // The fatal ASSERT form leaves the test here on a failed cast, so the call on the next line
    // never goes through a null pointer.
    ASSERT_NE(drop, nullptr);
    EXPECT_FALSE(drop->IsDragOver());
    auto* rendered = dynamic_cast<JuceVelmoraLib::OpenGLRenderedSmartComponent*>(gui.mBuilder.FindComponent("g"));
    ASSERT_NE(rendered, nullptr);
    EXPECT_TRUE(rendered->IsOpenGLRendered());
    // An OpenGL-rendered container builds its XML children like a plain smartcomponent does, and
    // they are attached directly to it.
    EXPECT_EQ(gui.mBuilder.FindComponent("gl")->getParentComponent(), rendered);
    EXPECT_NE(dynamic_cast<JuceVelmoraLib::GLAnimatedImage*>(gui.mBuilder.FindComponent("a")), nullptr);
}

// Runs tags that the factory does not handle itself through HookBuilder and compares both the
// order of the questions and the outcome. The slider hook comes first, and the custom hook is
// reached only when the slider hook declines.
TEST(TagFactoryTests, TagsWithoutACaseGoToTheHooks)
{
    struct Case
    {
        const char* mElement;
        std::vector<std::string> mAsked;
        const char* mError; // empty when the build succeeds
    };
    // "Label" differs from the built-in "label" only by its capital, yet it falls through to both
    // hooks. The slider row stops after one question because the hook accepted it.
    const std::vector<Case> cases = {
        {R"(<Label title="L"/>)", {"slider:Label", "custom:L"}, "Node not existing Label title = L"},
        {R"(<mcbfilebrowser title="F"/>)", {"slider:mcbfilebrowser", "custom:F"}, "Node not existing mcbfilebrowser"},
        {R"(<slider title="S" x="0" y="0" w="5" h="5"><label title="child"/></slider>)", {"slider:slider"}, ""},
    };
    for (const Case& c : cases)
    {
        GuiFromXml gui(100, 100);
        // Uses the presets and root owned by gui, so it has to be declared after gui in order to
        // be destroyed before it.
        HookBuilder builder(&gui.mPresets, &gui.mRoot);
        const bool built = gui.mFolder.Build(builder,
                                             std::string("<gui><components>") + c.mElement + "</components></gui>");
        EXPECT_EQ(builder.mAsked, c.mAsked) << c.mElement;
        if (*c.mError == 0)
        {
            EXPECT_TRUE(built) << builder.GetLastError();
            EXPECT_NE(builder.FindComponent("S"), nullptr);
            EXPECT_EQ(builder.FindComponent("child"), nullptr) << "a slider's children are its own";
        }
        else
        {
            EXPECT_FALSE(built);
            // Searches for a fragment, so the table needs to hold only the part of the message
            // that matters, not the full text.
            EXPECT_NE(builder.GetLastError().find(c.mError), std::string::npos) << builder.GetLastError();
        }
    }
}

// A builder constructed with 1 as its last argument turns these three tags into bare placeholders:
// the title can be found, but neither the special class nor the XML children are made.
TEST(TagFactoryTests, SlotBuildersMakePlainComponentsForTheMainViewsWidgets)
{
    GuiFromXml gui(400, 300);
    testkit::gui::TestUIBuilder slot(&gui.mPresets, &gui.mRoot, 1);
    ASSERT_TRUE(gui.mFolder.Build(slot, R"(<gui><components><presetbrowser title="Browser" x="0" y="0" w="50" h="50">
        <label title="Browser child" x="0" y="0" w="5" h="5"/></presetbrowser><preset-viewer title="Info" x="0" y="0"
        w="50" h="50" editable-characteristics="0"><label title="Info child" x="0" y="0" w="5" h="5"/></preset-viewer>
        <toolbar_midiconfig title="Midi" x="0" y="0" w="50" h="50"><label title="Midi child" x="0" y="0" w="5"
        h="5"/></toolbar_midiconfig></components></gui>)"))
        << slot.GetLastError();
    for (const char* name : {"Browser", "Info", "Midi"})
    {
        SmartComponent* made = slot.FindComponent(name);
        ASSERT_NE(made, nullptr) << name;
        // typeid compares the exact dynamic type. A dynamic_cast to SmartComponent would also
        // succeed for a derived browser or viewer and prove nothing.
        EXPECT_EQ(typeid(*made), typeid(SmartComponent)) << name;
        EXPECT_EQ(made->getNumChildComponents(), 0) << name;
        EXPECT_EQ(slot.FindComponent(std::string(name) + " child"), nullptr) << name;
    }
}

TEST(TagFactoryTests, TheBuilderKeepsTheSampleMissingPopupAndTheTutorialZones)
{
    GuiFromXml gui(1400, 900);
    // Both getters answer null until the XML has supplied the widgets, so callers have to allow
    // for a GUI that has neither.
    EXPECT_EQ(gui.mBuilder.GetSampleMissingPopup(), nullptr);
    EXPECT_EQ(gui.mBuilder.GetTutorialZoneSelection(), nullptr);
    ASSERT_TRUE(gui.Build(R"(<gui><components><sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="600"
        h="200" visible="0"><smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="600" h="60"/><smartcomponent
        title="SampleMissingPopup Bottom" x="0" y="140" w="600" h="60"><ibutton title="SampleMissingPopup Ok Button"
        x="500" y="10" w="80" h="30"/></smartcomponent></sample-missing-popup><tuto_zones_selection title="Zones" x="0"
        y="0" w="400" h="300"/></components></gui>)"))
        << gui.mBuilder.GetLastError();
    EXPECT_EQ(gui.mBuilder.GetSampleMissingPopup(), gui.mBuilder.FindComponent("SampleMissingPopup"));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(gui.mBuilder.GetSampleMissingPopup(), nullptr);
    EXPECT_EQ(gui.mBuilder.GetTutorialZoneSelection(), gui.mBuilder.FindComponent("Zones"));
    EXPECT_NE(gui.mBuilder.GetTutorialZoneSelection(), nullptr);
}

TEST(ActionFactoryTests, ActionTagsMakeTheirClassesAndLayersAreBuiltAfterTheWholeGui)
{
    GuiFromXml gui(200, 100);
    ASSERT_TRUE(gui.Build(R"(<gui><components><smartcomponent title="a" x="0" y="0" w="5" h="5"/></components>
        <actions><expression title="twice" evaluate="a*2" type="double" a="3"/><file-path-formatter title="fmt"
        check-if-path-exists="0"/><accessibilitylayer title="Main Layer"><smartcomponent title="a"/>
        </accessibilitylayer></actions></gui>)"))
        << gui.mBuilder.GetLastError();
    const auto& actions = gui.mBuilder.GetContext().mActions;
    // Checked first because at() throws on a missing title, which would end the test without a
    // useful message.
    ASSERT_EQ(actions.count("twice"), 1u);
    EXPECT_NE(dynamic_cast<JuceVelmoraLib::Expression*>(actions.at("twice")), nullptr);
    ASSERT_EQ(actions.count("fmt"), 1u);
    EXPECT_NE(dynamic_cast<JuceVelmoraLib::FilePathFormatter*>(actions.at("fmt")), nullptr);
    JuceVelmoraLib::AccessibilityLayer* layer = gui.mBuilder.GetAccessibilityLayers().GetLayer("Main Layer");
    ASSERT_NE(layer, nullptr);
    // The layer's element only repeats the title "a". The boundary is the widget already built
    // under components, so the layer refers to that widget and does not create a second one.
    EXPECT_EQ(gui.mBuilder.GetAccessibilityLayers().GetBoundaryComponent(true), gui.mBuilder.FindComponent("a"));
    EXPECT_EQ(actions.count("Main Layer"), 1u);
}

TEST(ActionFactoryTests, ActionTagsAreCaseSensitiveAndUnknownOnesFail)
{
    // Each spelling is one step away from a valid tag: a capital first letter, underscores for
    // hyphens, and a capital inside the word.
    for (const char* tag : {"Expression", "file_path_formatter", "accessibilityLayer"})
    {
        GuiFromXml gui(200, 100);
        EXPECT_FALSE(gui.Build(std::string("<gui><components/><actions><") + tag + " title=\"x\"/></actions></gui>"));
        // Errors from the actions section carry the prefix "Actions - ", which separates them from
        // the otherwise similar component errors.
        EXPECT_NE(gui.mBuilder.GetLastError().find(std::string("Actions - Node not existing ") + tag + " title = x"),
                  std::string::npos)
            << gui.mBuilder.GetLastError();
    }
}

TEST(ParameterBindingTests, TheBuilderMakesTheControllersOfItsWidgets)
{
    GuiFromXml gui(200, 100);
    // Entered before Build so that the formatter's param="4" finds a parameter to bind to. The 256
    // is the size of its data block.
    gui.mBuilder.mParams.mParameters[4] = {"SamplePath", 0.0f, 0.0f, {}, "", 256, "", true};
    EXPECT_EQ(gui.mBuilder.GetContext().mParamControllerGenerator, &gui.mBuilder);
    EXPECT_EQ(gui.mBuilder.GetUIBuilder(), &gui.mBuilder);
    ASSERT_TRUE(gui.Build(R"(<gui><components/><actions><file-path-formatter title="fmt" param="4"/></actions></gui>)"))
        << gui.mBuilder.GetLastError();
    ASSERT_FALSE(gui.mBuilder.mParams.mBindings.empty());
    // The pair holds the parameter id and whether a controller was attached.
    EXPECT_EQ(gui.mBuilder.mParams.mBindings.front(), std::make_pair(4, true));

    // The library's builder makes no controller: a constant that depends on a parameter fails the build.
    testkit::gui::FakePresetManager presets;
    SmartComponent root("View Component");
    JuceVelmoraLib::DeclarativeUI::UIBuilder library(&presets, nullptr, &root, 0);
    EXPECT_EQ(library.CreateParamController(4, nullptr, nullptr), nullptr);
    // The constant takes one of two values depending on parameter 4, so it cannot be evaluated
    // without a controller, and Build reports that instead of picking a default.
    EXPECT_FALSE(gui.mFolder.Build(library, R"(<gui><constants><double name="D" param="4"><v val="1"/><v val="2"/>
        </double></constants><components/></gui>)"));
    EXPECT_NE(library.GetLastError().find("No parameter controller for param 4"), std::string::npos)
        << library.GetLastError();
}

// The first change is emitted at once and opens a quiet interval. Further changes are absorbed
// until the timer callback closes it.
TEST(ParamChangedNotifierTests, ABurstOfChangesEmitsOnceUntilTheQuietIntervalEnds)
{
    GuiFromXml gui(200, 100);
    gui.mBuilder.mParams.mParameters[4] = testkit::gui::Items({"a", "b"}, 0);
    gui.mBuilder.mParams.mParameters[5] = testkit::gui::Items({"a", "b"}, 0);
    ASSERT_TRUE(gui.Build(R"(<gui><constants><double name="T" value="700"/></constants><components/><actions>
        <param_changed_notifier title="n" param="4" timer-interval="T*2"/></actions></gui>)"))
        << gui.mBuilder.GetLastError();
    auto* notifier = dynamic_cast<JuceVelmoraLib::DeclarativeUI::ParamChangedNotifier*>(
        gui.mBuilder.GetContext().mActions.at("n"));
    ASSERT_NE(notifier, nullptr);
    // The interval attribute is an expression over constants: T is 700, so T*2 gives 1400.
    EXPECT_EQ(notifier->GetInterval(), 1400);
    int emitted = 0;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(notifier->GetSignal("oneParamChanged", entry));
    // The signature given here has to match the signal's own, void() in this case. The lambda
    // holds emitted by reference, so the counter must stay alive while changes are sent.
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([&emitted] { ++emitted; });
    for (int i = 0; i < 10; ++i)
        notifier->UpdateViewFromModel(4);
    // Ten changes give one emission: the first gets through and the other nine arrive while the
    // notifier is pending.
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(notifier->IsPending());
    // Called by hand to end the interval without waiting 1.4 seconds or running a message loop.
    notifier->timerCallback();
    EXPECT_FALSE(notifier->IsPending());
    notifier->UpdateViewFromModel(4);
    // One emission for the burst and one for the change that came after the interval.
    EXPECT_EQ(emitted, 2);
}
