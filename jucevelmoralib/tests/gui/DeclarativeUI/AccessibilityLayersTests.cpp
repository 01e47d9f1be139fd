// Keyboard-navigation layers from small descriptions: which layers exist and where they hang, shortcuts and
// their texts, the boundary components, Tab through layers and back out, keep-focus, focus by mouse, and the
// errors of a malformed declaration.
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayersManager.h"

#include "jucevelmoralib/src/DeclarativeUI/IKeyboardNavigableList.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/FocusWindow.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <optional>
#include <string>

using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;

namespace
{
// Fixture with six visible components, a to f, known to the context by name. A test normally calls
// Read first and then BuildLayers on the same context. Member order matters because destruction
// runs in reverse: the documents go before the texts they point into, and the manager and context
// go before the components they refer to.
class Layers : public testing::Test
{
protected:
    void SetUp() override
    {
        window.setBounds(0, 0, 400, 100);
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
        {
            auto& component = components.emplace_back(std::make_unique<SmartComponent>(name));
            window.addAndMakeVisible(*component);
            // The size is read after the insertion, so a sits at x 20 and f at x 120. With a width
            // of 16 they don't overlap, and all six fit inside the 400 by 100 window.
            component->setBounds(int(components.size()) * 20, 10, 16, 16);
            // The context gets a raw pointer; ownership stays in the components vector.
            context.mComponents[name] = component.get();
        }
    }

    // Index 0 is a and index 5 is f, which is how the expectations below map to the names in the
    // XML.
    SmartComponent& C(size_t index) { return *components[index]; }

    // Reads every "accessibilitylayer" of the text as the builder does among its actions.
    void Read(const std::string& xml)
    {
        // rapidxml parses in place: it writes terminators into the buffer, and its nodes point
        // into it. The string therefore needs a fixed heap address that survives growth of the
        // vector, and has to live as long as its document.
        texts.push_back(std::make_unique<std::string>(xml));
        documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
        documents.back()->parse<0>(texts.back()->data());
        // The children of the root are all passed on as layers whatever their tag, so the text
        // needs a root element, and each child of it needs a title attribute.
        for (auto* node = documents.back()->first_node()->first_node(); node != nullptr; node = node->next_sibling())
            manager.ReadLayer(node, node->first_attribute("title")->value(), context, "", 0);
    }

    juce::Component window;
    std::vector<std::unique_ptr<SmartComponent>> components;
    DeclarativeUI::SShared context;
    AccessibilityLayersManager manager;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
};

// A layer nested in Main Layer is just a reference by title; its content stands in a separate
// declaration further down. Filter holds C(1) and C(2), Drive holds C(3), and Effects holds C(4)
// and C(5). No other layer names Orphan.
const char* const kTree = R"(<actions>
  <accessibilitylayer title="Main Layer">
    <smartcomponent title="a"/>
    <accessibilitylayer title="Filter"/>
    <accessibilitylayer title="Drive"/>
    <accessibilitylayer title="Effects"/>
  </accessibilitylayer>
  <accessibilitylayer title="Filter"><smartcomponent title="b"/><smartcomponent title="c"/></accessibilitylayer>
  <accessibilitylayer title="Drive" keep-focus="1"><smartcomponent title="d"/></accessibilitylayer>
  <accessibilitylayer title="Effects"><smartcomponent title="e" shortcut="Alt+X" help="Opens the menu"/><smartcomponent title="f"/></accessibilitylayer>
  <accessibilitylayer title="Orphan"><smartcomponent title="a"/></accessibilitylayer>
</actions>)";
} // namespace

TEST_F(Layers, NestedDeclarationsPlaceLayersAndParentlessOnesAreDropped)
{
    Read(kTree);
    // Reading collects the declarations, and building links them into a tree, so the lookups below
    // hold from here on.
    manager.BuildLayers(context);
    AccessibilityLayer* main = manager.GetLayer("Main Layer");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(manager.GetCurrentLayer(), main);
    // Orphan was declared, but no parent refers to it, so the build leaves it out of the lookup.
    EXPECT_EQ(manager.GetLayer("Orphan"), nullptr);
    ASSERT_EQ(main->GetChildLayers().size(), 3u);
    // Children keep the order of the references inside Main Layer, which is also the order Tab
    // follows.
    EXPECT_EQ(main->GetChildLayers()[0]->GetListenerName(), "Filter");
    EXPECT_EQ(main->GetChildLayers()[2]->GetListenerName(), "Effects");
    EXPECT_EQ(main->GetChildLayers()[0]->GetComponents().size(), 2u);
    EXPECT_TRUE(manager.GetLayer("Drive")->mKeepFocus);
    EXPECT_EQ(C(1).mAccessibilityLayer, manager.GetLayer("Filter"));
    EXPECT_TRUE(C(1).getWantsKeyboardFocus());
    // A built layer is also entered in the action map under its title, as the same object the
    // manager returns.
    EXPECT_EQ(context.mActions["Filter"], manager.GetLayer("Filter"));
    // The help text is put together from both attributes: the shortcut as it was written, then the
    // help sentence.
    EXPECT_EQ(C(4).getHelpText(), juce::String("Shortcut: Alt+X . Opens the menu"));
}

TEST_F(Layers, TabWalksIntoChildLayersAndBackOut)
{
    // JUCE gives keyboard focus to components that are showing, so the hasKeyboardFocus checks
    // further down need the window on show first.
    testkit::gui::FocusWindow focusWindow(window);
    Read(kTree);
    manager.BuildLayers(context);
    AccessibilityLayer* filter = manager.GetLayer("Filter");
    AccessibilityLayer* drive = manager.GetLayer("Drive");
    AccessibilityLayer* effects = manager.GetLayer("Effects");
    // From c, the last of Filter: into Drive at its first.
    filter->onFocusGained(&C(2));
    // Calling onFocusGained directly sets the layer's position without moving the real focus. c is
    // the second of two in Filter (child 0), so going forward leaves for Drive (child 1).
    EXPECT_EQ(filter->GetNextComponent(true), &C(3));
    // Shift+Tab from e, the first of Effects: into Drive at its last.
    effects->onFocusGained(&C(4));
    // Main Layer counts its children from 0 as Filter, Drive, Effects, so 2 stands for Effects.
    EXPECT_EQ(manager.GetLayer("Main Layer")->mCurrentChildLayer, 2); // focus by mouse reached the main layer
    EXPECT_EQ(effects->GetNextComponent(false), &C(3));
    // Drive keeps the focus while its component shows, and lets it go once none does.
    drive->onFocusGained(&C(3));
    // d is the sole component of Drive, so with keep-focus the next one wraps round to d itself.
    EXPECT_EQ(drive->GetNextComponent(true), &C(3));
    C(3).setVisible(false);
    // With d hidden, Drive has nothing left to offer and the walk goes on to e, the first of
    // Effects.
    EXPECT_EQ(drive->GetNextComponent(true), &C(4));

    // Tab pressed on a component gives the focus to the next one that can take it (d is hidden now).
    filter->onFocusGained(&C(2));
    // A true result means the key was consumed. The walk from c skips Drive, whose d is still
    // hidden, and ends at e.
    EXPECT_TRUE(C(2).keyPressed(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_TRUE(C(4).hasKeyboardFocus(false));
    // The shortcut of e from anywhere in the layers.
    C(0).grabKeyboardFocus();
    // a belongs to Main Layer and e to Effects, so the shortcut has to be found across layers. The
    // declared Alt+X matches a key press that carries a lower-case x.
    EXPECT_TRUE(C(0).keyPressed(juce::KeyPress('x', juce::ModifierKeys::altModifier, 0)));
    EXPECT_TRUE(C(4).hasKeyboardFocus(false));
}

TEST_F(Layers, ShortcutsTheirKeyTextsAndTheirErrors)
{
    // The modifiers are JUCE flag bits: shift 1, ctrl 2 and alt 4 add up to 7. Key code 65 is A,
    // which is written in lower case.
    EXPECT_EQ(MakeShortcutString(7, 65), "Ctrl+Shift+Alt+a");
    {
        // The capture has to exist before the calls whose messages it checks, hence the inner
        // block.
        testkit::LogCapture log("common debug\n");
        EXPECT_EQ(MakeShortcutString(2, 0), "");
        EXPECT_TRUE(log.Contains("0 : Invalid key code, cannot create a shortcut string"));
        AccessibilityShortcut bad;
        bad.mText = "Ctrl+Foo+S";
        bad.Parse();
        // One unknown token voids the whole text: the valid Ctrl in front of Foo leaves no
        // modifier behind.
        EXPECT_EQ(bad.mModifiers, 0);
        EXPECT_TRUE(log.Contains("Foo : invalid token while parsing Ctrl+Foo+S as a shorcut string"));
    }
    AccessibilityShortcut shifted;
    shifted.mText = "Shift+Ctrl+S";
    shifted.Parse();
    // Shift 1 plus ctrl 2 gives 3, whatever order the tokens come in.
    EXPECT_EQ(shifted.mModifiers, 3);
    EXPECT_EQ(shifted.mKey, 's');
    // Accepted, but a key press writes its modifiers in the order Ctrl, Shift, Alt.
    EXPECT_NE(NormaliseShortcutKey(shifted.mText), MakeShortcutString(3, 'S'));

    // The two shortcuts differ just in the case of the letter and still collide. The clash is
    // raised while reading, before any build, and the message quotes the second spelling.
    const std::string twice =
        R"(<actions><accessibilitylayer title="Main Layer">)"
        R"(<smartcomponent title="a" shortcut="Ctrl+S"/><smartcomponent title="b" shortcut="Ctrl+s"/>)"
        R"(</accessibilitylayer></actions>)";
    EXPECT_EQ(testkit::MessageOf([&] { Read(twice); }),
              "[AccessibilityLayersManager] The shortcut Ctrl+s is already used ");
}

TEST_F(Layers, ListsTakeTheirArrowKeyNavigationAndTitleEndOnlyWhenDeclared)
{
    struct List : SmartComponent, DeclarativeUI::IKeyboardNavigableList
    {
        List(const char* name) : SmartComponent(name) {}
        void SetArrowKeysNavigation(bool on) override { mArrows = on; }
        void SetAccessibilityTitleEnd(const std::string& text) override { mTitleEnd = text; }
        std::optional<bool> mArrows;
        std::optional<std::string> mTitleEnd;
    };
    List declared("declared");
    List plain("plain");
    // The reader finds components by name in the context, so both lists must be registered before
    // Read.
    context.mComponents["declared"] = &declared;
    context.mComponents["plain"] = &plain;
    Read(R"(<actions><accessibilitylayer title="Main Layer">)"
         R"(<smartcomponent title="declared" simplefilled-arrow-keys-navigation="0")"
         R"( simplefilled-accessibility-title-end=", a list."/>)"
         R"(<smartcomponent title="plain"/></accessibilitylayer></actions>)");
    // An empty optional does not equal false, so this also proves that the setter was called.
    // Reading alone applies these attributes; no build is needed.
    EXPECT_EQ(declared.mArrows, false);
    EXPECT_EQ(declared.mTitleEnd, ", a list.");
    EXPECT_FALSE(plain.mArrows.has_value());
    EXPECT_FALSE(plain.mTitleEnd.has_value());
    // The lists are locals and the context outlives them, so their raw pointers are taken out
    // before they dangle.
    context.mComponents.erase("declared");
    context.mComponents.erase("plain");
}

TEST_F(Layers, BoundaryComponentsDescendIntoTheFirstOrLastChildLayer)
{
    Read(
        R"(<actions><accessibilitylayer title="Main Layer"><accessibilitylayer title="One"/><accessibilitylayer title="Two"/></accessibilitylayer>)"
        R"(<accessibilitylayer title="One"><smartcomponent title="a"/></accessibilitylayer>)"
        R"(<accessibilitylayer title="Two"><smartcomponent title="e"/><smartcomponent title="f"/></accessibilitylayer></actions>)");
    manager.BuildLayers(context);
    // Main Layer has no components of its own, so the search goes down: forward to the first of
    // One, which is a, and backward to the last of Two, which is f.
    EXPECT_EQ(manager.GetBoundaryComponent(true), &C(0));
    EXPECT_EQ(manager.GetBoundaryComponent(false), &C(5));
}

TEST_F(Layers, MalformedDeclarationsThrowTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
        // Tells at which stage the error appears. A wrong tag or a missing title throws while
        // reading, whereas an unknown component name shows up when the layers are built.
        bool build;
    };
    const Case cases[] = {
        {R"(<actions><accessibilitylayer title="Main Layer"><button title="a"/></accessibilitylayer></actions>)",
         "[AccessibilityLayersManager] Unknown node button ", false},
        {R"(<actions><accessibilitylayer title="Main Layer"><smartcomponent/></accessibilitylayer></actions>)",
         "Attribute (title) required not defined", false},
        {R"(<actions><accessibilitylayer title="Main Layer"><smartcomponent title="ghost"/></accessibilitylayer></actions>)",
         "[AccessibilityLayer] The component ghost, child of the accessibility layer Main Layer has not been found.",
         true},
    };
    for (const auto& c : cases)
    {
        // The cases share one layer title, so each gets its own manager and starts without the
        // half-read layer of the case before.
        AccessibilityLayersManager fresh;
        const auto message = testkit::MessageOf([&] {
            texts.push_back(std::make_unique<std::string>(c.xml));
            documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
            documents.back()->parse<0>(texts.back()->data());
            const auto* layer = documents.back()->first_node()->first_node();
            fresh.ReadLayer(layer, "Main Layer", context, "", 0);
            if (c.build)
                fresh.BuildLayers(context);
        });
        EXPECT_EQ(message, c.message) << c.xml;
        // The context is shared by the cases and outlives this manager, so the layers are released
        // while both still exist.
        fresh.ReleaseLayers(context);
    }
}

TEST_F(Layers, InsertingAtTheFocusedIndexKeepsTheFocusOnTheSameComponent)
{
    AccessibilityLayer layer("Solo", &manager, false, 0, "", {});
    EXPECT_TRUE(layer.AddComponent(&C(0), 0));
    EXPECT_TRUE(layer.AddComponent(&C(1), 1));
    layer.onFocusGained(&C(1));
    // The order goes from a, b to a, c, b. The position has to move from 1 to 2 to stay on b.
    EXPECT_TRUE(layer.AddComponent(&C(2), 1));
    EXPECT_EQ(layer.GetComponents()[size_t(layer.mCurrentComponent)], &C(1));
    // A null component or an index past the end is refused with false, while adding a member a
    // second time throws.
    EXPECT_FALSE(layer.AddComponent(nullptr, 0));
    EXPECT_FALSE(layer.AddComponent(&C(3), 9));
    EXPECT_EQ(testkit::MessageOf([&] { layer.AddComponent(&C(0), 0); }),
              "[AccessibilityLayer] The component a is already a child of Solo");
}

TEST_F(Layers, RemovalsKeepThePositionOnAMember)
{
    AccessibilityLayer layer("Solo", &manager, false, 0, "", {});
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(layer.AddComponent(&C(i), static_cast<int>(i)));
    layer.onFocusGained(&C(2));
    // Destroying a component takes it out of the layer. The position was on the last entry, so it
    // steps back from 2 to 1, which is b.
    components[2].reset();
    EXPECT_EQ(layer.mCurrentComponent, 1);
    EXPECT_EQ(layer.GetNextComponent(false), &C(0));
    components[1].reset();
    components[0].reset();
    // With no members left the position rests at 0, which is then not a valid index into the list.
    EXPECT_EQ(layer.mCurrentComponent, 0);
    EXPECT_TRUE(layer.GetComponents().empty());
    // Neither result is checked; the point is that both directions return on an empty layer.
    layer.GetNextComponent(false);
    layer.GetNextComponent(true);
}
