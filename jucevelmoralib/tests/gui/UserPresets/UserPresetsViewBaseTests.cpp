// The base of the user's preset lists: attributes, item styling, separators, the dragging line, a rebuild
// while the mouse is held on an item, the "IsEmpty" signal, and the shared confirmation and text popups.
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::IListMouseState;
using JuceVelmoraLib::IMessagePopup;
using JuceVelmoraLib::MessagePopup;
using JuceVelmoraLib::TextInputPopup;
using JuceVelmoraLib::UserPresetsViewBase;

namespace
{
// Stands in for the real mouse: the tests set whether a button is held and which component is
// under the pointer, both of which decide what ClearItems may delete.
struct ScriptedMouse : IListMouseState
{
    bool IsButtonHeld() const override { return mHeld; }
    juce::Component* ComponentUnderMouse() const override { return mUnder; }
    bool mHeld = false;
    juce::Component* mUnder = nullptr;
};

// Answers the two drag calls in the simplest way, so that the behaviour the tests see is that of
// the base class.
struct TestView : UserPresetsViewBase
{
    explicit TestView(const std::string& name = "List") : UserPresetsViewBase(name) {}
    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDropped(const SourceDetails&) override {}
};

// A GUI holding the shared popups and a "Minimum" component; the view is made by hand over its context.
struct ViewRig
{
    explicit ViewRig(const std::string& listAttributes = {}, const std::string& styles = {})
    {
        built = gui.Build("<gui><components>" + testfixtures::MessagePopupElement() +
                          testfixtures::TextInputPopupElement() +
                          R"(<smartcomponent title="Minimum" x="0" y="0" w="10" h="333"/></components></gui>)");
        // The attributes are put into a small document of their own. The text is a member because
        // the parser works inside it: nodes and values point into this string, which must neither
        // change nor go away while they are used.
        text = "<root><list " + listAttributes + "/>" + styles + "</root>";
        document.parse<0>(text.data());
        // The style under test is registered by hand: the builder keeps only its own styles.
        for (auto* style = document.first_node()->first_node("style"); style != nullptr;
             style = style->next_sibling("style"))
            Context().mPredefinedStyles[style->first_attribute("title")->value()] = style;
        view = std::make_unique<TestView>();
        // The scripted mouse is set before any item is added, so no test depends on where the real
        // pointer is.
        view->SetMouseState(mouse);
        view->setSize(200, 300);
        gui.mRoot.addAndMakeVisible(*view);
    }

    JuceVelmoraLib::DeclarativeUI::SShared& Context() { return gui.mBuilder.GetContext(); }
    // Reading the attributes is a step of its own, so a test can set a zoom first or expect the
    // reading to throw.
    void ReadAttributes() { view->SetAttributes(document.first_node()->first_node("list"), Context()); }
    // Connects the view with the popups and the component for the minimum height. Tests that open
    // a popup must call it first.
    void Init() { view->InitAfterAllGUILoaded(Context()); }

    // The view takes over the item, and the returned reference holds only until the item is
    // cleared. The bounds are set by hand, 40 high, so the tests know where each item lies.
    Button& Add(const std::string& name, int y)
    {
        auto item = std::make_unique<Button>(name, true);
        Button& ref = *item;
        view->AddItem(std::move(item));
        ref.setBounds(0, y, view->getWidth(), 40);
        return ref;
    }

    MessagePopup& Popup() { return *dynamic_cast<MessagePopup*>(gui.mBuilder.FindComponent("MessagePopup")); }
    TextInputPopup& Input() { return *dynamic_cast<TextInputPopup*>(gui.mBuilder.FindComponent("TextInputPopup")); }

    testkit::gui::GuiFromXml gui {600, 400};
    bool built = false;
    std::string text;
    rapidxml::xml_document<char> document;
    std::shared_ptr<ScriptedMouse> mouse = std::make_shared<ScriptedMouse>();
    // Declared last and so destroyed first, while the GUI, the parsed nodes and the mouse it uses
    // still exist.
    std::unique_ptr<TestView> view;
};

// Clicks the centre of one of the popup's buttons. In the confirmations below button 0 accepts and
// button 1 declines.
void PressButton(IMessagePopup& popup, int index)
{
    auto& button = *popup.mButtons[static_cast<size_t>(index)].button;
    testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
}
} // namespace

TEST(UserPresetsViewBase, DefaultsAndAttributesFromNodeAndStyle)
{
    ViewRig plain;
    ASSERT_TRUE(plain.built) << plain.gui.mBuilder.GetLastError();
    plain.ReadAttributes();
    EXPECT_EQ(plain.view->mItemHeight, 85);
    EXPECT_EQ(plain.view->mItemSpacing, 0.0f);
    EXPECT_EQ(plain.view->mCornerSize, 0.0f);
    EXPECT_EQ(plain.view->mSeparatorColour, juce::Colour(0u));
    EXPECT_TRUE(plain.view->mSeparators);
    EXPECT_EQ(plain.view->GetDraggingLine().GetNameUtf8(), "List_DraggingLine");
    EXPECT_EQ(plain.view->GetListenerName(), "List_Listener");
    EXPECT_FALSE(plain.view->GetDraggingLine().isVisible());

    // The node and the style both give a height, and the node's expression, 10 * 4.9, beats the
    // style's 99. Spacing, corners and separator colour stand only in the style and are taken from
    // there.
    ViewRig styled(R"(predefined-style="rows" item-h="10 * 4.9" text-color-grey="#FF808080")",
                   R"(<style title="rows" item-h="99" separator-color="#FF102030")"
                   R"( item-rounded-corners-size="6" item-spacing="2.5" minimum-height-component="Minimum"/>)");
    ASSERT_TRUE(styled.built) << styled.gui.mBuilder.GetLastError();
    styled.ReadAttributes();
    EXPECT_EQ(styled.view->mItemHeight, 49); // the node wins over the style, truncated
    EXPECT_EQ(styled.view->mSeparatorColour, juce::Colour(0xFF102030u));
    EXPECT_EQ(styled.view->mTextGreyColour, juce::Colour(0xFF808080u));
    EXPECT_EQ(styled.view->mCornerSize, 6.0f);
    EXPECT_EQ(styled.view->mItemSpacing, 2.5f);
    // The component for the minimum height is given by name, so it can be looked up only once the
    // whole GUI exists.
    styled.Init();
    EXPECT_EQ(styled.view->GetMinimumHeightComponent(), styled.gui.mBuilder.FindComponent("Minimum"));
    EXPECT_NE(styled.view->GetMessagePopup(), nullptr);
    EXPECT_NE(styled.view->GetTextInputPopup(), nullptr);

    // 1e39 is a number but larger than a float can hold (about 3.4e38), so reading the attribute
    // throws.
    ViewRig tooBig(R"(item-spacing="1e39")");
    EXPECT_ANY_THROW(tooBig.ReadAttributes());
    ViewRig badColour(R"(item-active-color="nonsense")");
    EXPECT_ANY_THROW(badColour.ReadAttributes());
}

TEST(UserPresetsViewBase, ItemsTakeTheListStyleAndSelection)
{
    ViewRig rig(R"(item-active-color="#FF00FF00" text-color-active="#FF0000FF" text-color-hover="#FFFF0000")"
                R"( item-rounded-corners-size="4")");
    // The attributes are read before items are added, because an item takes its colours and
    // corners when it joins the list.
    rig.ReadAttributes();
    Button& a = rig.Add("List_Item_0", 0);
    Button& b = rig.Add("List_Item_1", 40);
    EXPECT_EQ(a.mActiveTextColour, juce::Colour(0xFF0000FFu));
    EXPECT_EQ(a.mHoverTextColour, juce::Colour(0xFFFF0000u));
    EXPECT_TRUE(a.HasHoverColour()); // transparent black is a colour, not the unset one
    EXPECT_EQ(a.GetRoundedCorners(), 15);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.getWantsKeyboardFocus());
    EXPECT_EQ(rig.view->IndexOfItem(&b), 1);

    // The selection holds item indices. Changing it does nothing to the items until
    // UpdateItemsSelection passes it on to their toggle states and text colours.
    rig.view->mSelection = {1};
    rig.view->UpdateItemsSelection();
    EXPECT_FALSE(a.GetToggleState());
    EXPECT_TRUE(b.GetToggleState());
    EXPECT_EQ(b.TextElement().GetTextColour(), juce::Colour(0xFF0000FFu));
}

TEST(UserPresetsViewBase, ItemCornersFollowTheZoomFactor)
{
    for (const float zoom : {1.0f, 2.5f})
    {
        ViewRig rig(R"(item-rounded-corners-size="4")");
        JuceVelmoraLib::ScaleContext scale;
        scale.mScaleFactor = zoom;
        // The zoom has to be known before the item is added, as its corner size is worked out from
        // it: 4 at zoom 1 and 4 * 2.5 = 10 at zoom 2.5.
        rig.view->SetScaleContext(&scale);
        rig.ReadAttributes();
        Button& item = rig.Add("List_Item_0", 0);
        EXPECT_FLOAT_EQ(item.GetRoundedCornersSize(), 4.0f * zoom) << zoom;
        rig.view->ClearItems();
        // The scale is declared after the rig and so ends before it. The view has to give up its
        // pointer while the scale still exists.
        rig.view->SetScaleContext(nullptr);
    }
}

TEST(UserPresetsViewBase, SeparatorsFollowTheZoomFactor)
{
    struct Case
    {
        float zoom;
        int thickness;
    };
    // The thickness is the zoom cut down to whole pixels, so 2.6 gives 2 and not 3.
    for (const Case c : {Case {1.0f, 1}, Case {2.6f, 2}})
    {
        ViewRig rig(R"(separator-color="#FFFF0000")");
        JuceVelmoraLib::ScaleContext scale;
        scale.mScaleFactor = c.zoom;
        rig.view->SetScaleContext(&scale);
        rig.ReadAttributes();
        rig.Add("List_Item_0", 0);
        rig.Add("List_Item_1", 40).setVisible(false);
        const juce::Image image = testkit::gui::PaintComponent(*rig.view);
        const auto red = juce::Colour(0xFFFF0000u);
        // The separator fills the lowest pixel rows of the first item, which covers y 0 to 39: row
        // 39 at zoom 1, rows 39 and 38 at zoom 2.6. The row above them must stay free.
        for (int t = 1; t <= c.thickness; ++t)
            EXPECT_EQ(image.getPixelAt(100, 40 - t), red) << c.zoom << " row " << 40 - t;
        EXPECT_NE(image.getPixelAt(100, 40 - c.thickness - 1), red) << c.zoom;
        EXPECT_NE(image.getPixelAt(100, 79), red) << "a hidden item has no separator";
        rig.view->mSeparators = false;
        EXPECT_NE(testkit::gui::PaintComponent(*rig.view).getPixelAt(100, 39), red);
        rig.view->ClearItems();
        rig.view->SetScaleContext(nullptr);
    }
}

TEST(UserPresetsViewBase, DraggingLineStaysInsideTheView)
{
    ViewRig rig;
    auto& line = rig.view->GetDraggingLine();
    rig.view->ShowDraggingLine(0);
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.getBounds(), juce::Rectangle<int>(0, 0, 200, 3));
    rig.view->ShowDraggingLine(41);
    // The line is 3 high and centred on the given y, so 41 puts its top at 40. For 0 the top would
    // be above the view and is held at 0.
    EXPECT_EQ(line.getY(), 40);
    rig.view->ShowDraggingLine(5000);
    // A position far below is held at the last place where the line fits: 300 - 3 = 297.
    EXPECT_EQ(line.getY(), 297);
    rig.Add("List_Item_0", 0);
    rig.view->ShowDraggingLine(10);
    // The item was added after the line and would cover it. Showing the line moves it to the end
    // of the children, which are painted in order.
    EXPECT_EQ(rig.view->getChildren().getLast(), &line);
    rig.view->HideDraggingLine();
    EXPECT_FALSE(line.isVisible());
}

TEST(UserPresetsViewBase, RebuildWhileHeldKeepsTheItemUnderTheMouse)
{
    ViewRig rig;
    std::vector<int> empties;
    rig.view->mIsEmpty.connect([&](std::int32_t v) { empties.push_back(v); });
    Button& a = rig.Add("List_Item_0", 0);
    // This pointer turns null when the button is deleted, so the test can tell a kept item from a
    // deleted one.
    juce::Component::SafePointer<Button> held(&rig.Add("List_Item_1", 40));
    EXPECT_EQ(empties, (std::vector<int> {0, 0}));
    rig.view->mSelection = {0};
    rig.view->mFocusIndex = 1;

    rig.mouse->mHeld = true;
    rig.mouse->mUnder = held.getComponent();
    // Deleting the item under a held button would take it away in the middle of its own mouse
    // handling. It is hidden and set aside, while the list already counts as empty and its
    // selection and focus are reset.
    rig.view->ClearItems();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isVisible());
    EXPECT_EQ(rig.view->GetKeptItem(), held.getComponent());
    // The list has stopped listening to the kept item, so releasing the mouse on it sets off
    // nothing for a row that no longer exists.
    EXPECT_FALSE(rig.view->IsWatching(held.getComponent()));
    EXPECT_EQ(rig.view->GetItemCount(), 0);
    EXPECT_TRUE(rig.view->mSelection.empty());
    EXPECT_EQ(rig.view->mFocusIndex, -1);
    (void)a;

    // Still held: the kept item stays; released: it goes.
    rig.Add("List_Item_0", 0);
    rig.view->ClearItems();
    EXPECT_NE(held, nullptr);
    rig.mouse->mHeld = false;
    // With the button released, the next clearing deletes the item kept from before, so it lives
    // no longer than needed.
    rig.view->ClearItems();
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(rig.view->GetKeptItem(), nullptr);
    // One signal for each change: 0 for each of the two adds, 1 for the clearing, 0 for the new
    // item, then 1 for each of the last two clearings, though the list was already empty at the
    // last.
    EXPECT_EQ(empties, (std::vector<int> {0, 0, 1, 0, 1, 1}));
}

TEST(UserPresetsViewBase, ConfirmationRunsTheActionOnlyOnOk)
{
    ViewRig rig;
    rig.Init();
    int runs = 0;
    rig.view->ShowConfirmation(IMessagePopup::kKindDelete, "Delete it?", [&] { ++runs; });
    ASSERT_TRUE(rig.Popup().isVisible());
    // Declining closes the popup and drops the action.
    PressButton(rig.Popup(), 1);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(rig.Popup().isVisible());

    rig.view->ShowConfirmation(IMessagePopup::kKindDelete, "Delete it?", [&] { ++runs; });
    PressButton(rig.Popup(), 0);
    EXPECT_EQ(runs, 1);

    // A failing action reports its text.
    rig.view->ShowConfirmation(IMessagePopup::kKindDelete, "Delete it?", [] { throw std::runtime_error("disk gone"); });
    // The exception does not leave the click. The popup that asked the question comes back with
    // the error's text, so it has to be visible again after its button was pressed.
    PressButton(rig.Popup(), 0);
    EXPECT_TRUE(rig.Popup().isVisible());
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "disk gone");
}

TEST(UserPresetsViewBase, TextInputRestrictsNamesAndReportsFailures)
{
    ViewRig rig;
    rig.Init();
    std::string typed;
    UserPresetsViewBase::TextInputRequest request;
    request.mTitle = "Rename Song";
    request.mInitialText = "Intro";
    // The callback gets the text from the box, and its result true means that the name was
    // accepted.
    request.mConfirm = [&](const std::string& t) {
        typed = t;
        return true;
    };
    rig.view->ShowTextInput(request);
    TextInputPopup& input = rig.Input();
    ASSERT_TRUE(input.isVisible());
    EXPECT_EQ(input.mTitleElement->GetText(), "Rename Song");
    EXPECT_EQ(input.GetTextBox()->GetText(), "Intro");
    EXPECT_TRUE(input.Accept());
    EXPECT_EQ(typed, "Intro");

    // The same request is changed and shown again, so the second popup must use the new callback
    // and not the one from before.
    request.mConfirm = [](const std::string&) -> bool { throw std::runtime_error("cannot move folder"); };
    rig.view->ShowTextInput(request);
    EXPECT_TRUE(rig.Input().Accept()); // closes in every case
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "cannot move folder");

    // Without popups nothing happens.
    TestView lonely;
    // This view was never initialised and so knows no popups. Both calls return without running
    // the callback, which would throw if it were reached.
    lonely.ShowTextInput(request);
    lonely.ShowConfirmation(IMessagePopup::kKindDelete, "x", [] {});
}
