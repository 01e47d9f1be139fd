// The filter widgets of the preset browser: the item button's middle cut and in-place editing, the filled
// list's slots, signals, paging, layout and keyboard moves, the views bound to a filter list, the debounced
// search bar and the active filter chips.
#include "jucevelmoralib/src/DeclarativeUI/AccessibilityLayer.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/PresetBrowser/ActiveFiltersComponent.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserFilters.h"
#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/graphics/DrawableLine.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/Resources.h"

#include "FilledListItems.h"
#include "MessagePopupFixture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::ActiveFiltersComponent;
using JuceVelmoraLib::EditableButton;
using JuceVelmoraLib::SimpleFilledComponent;
using JuceVelmoraLib::SmartFilledComponent;
using JuceVelmoraLib::SmartSearchBar;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Records every emission of the named signals of one component.
struct Recorder
{
    // Finds the signal by name, resolves it with the given signature and keeps the connection for
    // the destructor. A failed ASSERT returns from this helper but not from the calling test,
    // which then goes on without that listener.
    template <class Signature, class Function>
    void Listen(SmartComponent& component, const std::string& name, Function function)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSignal(name, entry)) << name;
        auto* signal = GetSignalObject<Signature>(entry);
        ASSERT_NE(signal, nullptr) << name;
        connections.push_back(signal->connect(function));
    }
    // Emissions are stored as text such as IsEmpty(1), so a test can compare names, values and
    // order in one vector.
    void Ints(SmartComponent& c, const std::string& name)
    {
        Listen<void(int32_t)>(c, name,
                              [this, name](int32_t v) { events.push_back(name + "(" + std::to_string(v) + ")"); });
    }
    void Texts(SmartComponent& c, const std::string& name)
    {
        Listen<void(const std::string&)>(
            c, name, [this, name](const std::string& v) { events.push_back(name + "(" + v + ")"); });
    }
    void Voids(SmartComponent& c, const std::string& name)
    {
        Listen<void()>(c, name, [this, name] { events.push_back(name); });
    }
    // The listeners hold a pointer to this recorder. Disconnecting here keeps a component that
    // outlives it from writing into a destroyed object.
    ~Recorder()
    {
        for (auto& c : connections)
            c.disconnect();
    }
    // Shared by all listeners of the recorder, so the order of emissions across different signals
    // is kept.
    std::vector<std::string> events;
    std::vector<boost::signals2::connection> connections;
};

// Calls a slot through its registered name, as a connection would, and not through the C++ method.
// A missing slot fails the assertion and skips the call, but the calling test continues.
void CallSlot(SmartComponent& component, const std::string& name, const std::string& text)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void(const std::string&)>())(text);
}

void CallSlot(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void()>())();
}

// Names count from zero, so the number in a name equals its index in the list.
std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Item" + std::to_string(i));
    return names;
}

// One list of the given tag and attributes inside a GUI with the shared popups.
struct ListFixture
{
    // Builds the message popups and one list element titled L, 300 wide, which is the width behind
    // the grid numbers in the tests. The extra attributes go in as raw XML. After a failed build
    // list must not be used, so tests assert built before touching it.
    explicit ListFixture(const std::string& attributes, const std::string& tag = "simplefilledcomponent")
    {
        built = gui.Build(testfixtures::MessagePopupElement() + "<" + tag +
                          R"( title="L" x="0" y="0" w="300" h="20" )" + attributes + "/>");
        list = gui.Find<SimpleFilledComponent>("L");
    }
    testkit::gui::WidgetFromXml gui {400, 600};
    bool built = false;
    // Points into the GUI above, which owns the component.
    SimpleFilledComponent* list = nullptr;
};

// A filter list with no database: its names come from the add element.
struct FakeHost : JuceVelmoraLib::IFilterListHost
{
    JuceVelmoraLib::Database* GetFilterDatabase() override { return nullptr; }
    // Counted so that a test can tell one filter change from several.
    void OnFilterChanged() override { ++filterChanges; }
    void RefreshFilterViews() override {}
    JuceVelmoraLib::IPresetBrowserView* GetBrowserView() override { return nullptr; }
    void RecordFilterEvent(const std::string&, const std::string&) override {}
    // Clicks in these tests therefore act without the Ctrl key.
    bool IsCtrlDown() override { return false; }
    JuceVelmoraLib::FilterTypesController& GetTypesList() override { return types; }
    JuceVelmoraLib::FilterSubtypesController& GetSubtypesList() override { return subtypes; }
    int filterChanges = 0;
    JuceVelmoraLib::FilterTypesController types;
    JuceVelmoraLib::FilterSubtypesController subtypes;
};
} // namespace

TEST(EditableButton, CutsLongTextsInTheMiddleAtCharacterBoundaries)
{
    // The limit counts bytes and covers the kept text without the dots. Four bytes are kept at the
    // end and the rest at the front: limit 10 gives 6 + 4. In the accented text, 6 bytes end
    // inside the é and the last 4 begin inside the ä, so both halves drop the broken character and
    // leave "Filtr" and "mon". Limit 3 leaves no front at all but still 4 at the end, and limit 0
    // means no cut.
    struct Case
    {
        std::string text;
        int limit;
        std::string shown;
    } const cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", 10, "ABCDEF...QRST"},
        {"ABCDEFGHIJ", 10, "ABCDEFGHIJ"},
        {"Filtr\xc3\xa9 Bass D\xc3\xa4mon", 10, "Filtr...mon"},
        {"ABCDEFGH", 3, "...EFGH"},
        {"Anything", 0, "Anything"},
    };
    for (const auto& c : cases)
    {
        const std::string shown = EditableButton::ShortenText(c.text, c.limit);
        EXPECT_EQ(shown, c.shown) << c.text;
        // A cut through a multi-byte character would leave a stray byte, which this check rejects.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(shown.c_str(), static_cast<int>(shown.size()))) << c.text;
    }
    EditableButton button("b", false);
    button.SetMaxVisibleChars(10);
    button.SetText("Filtr\xc3\xa9 Bass D\xc3\xa4mon");
    // Shortening concerns the shown text; the stored text stays whole.
    EXPECT_EQ(button.GetText(), "Filtr\xc3\xa9 Bass D\xc3\xa4mon");
    EXPECT_EQ(button.GetDisplayedText(), "Filtr...mon");
    // The in-place compare answers as GetText does.
    EXPECT_TRUE(button.HasText("Filtr\xc3\xa9 Bass D\xc3\xa4mon"));
    EXPECT_FALSE(button.HasText("Filtr...mon"));
}

TEST(EditableButton, EditingTakesTheTypedTextOnReturnOrFocusLossAndKeepsItOnEscape)
{
    EditableButton button("b", true);
    button.setBounds(0, 0, 120, 40);
    button.SetText("Old");
    // Starts an edit as a user would leave it just before ending it: toggled on, editor open, new
    // text typed. The false argument keeps the text editor from announcing the change, so nothing
    // is committed yet.
    const auto edit = [&](const std::string& typed) {
        button.SetToggleState(true);
        button.StartEditing();
        ASSERT_NE(button.GetEditorBox(), nullptr);
        EXPECT_TRUE(button.IsEditing());
        EXPECT_EQ(button.GetEditorBox()->getName(), "b_textEditor");
        button.GetEditorBox()->GetEditor().setText(typed, false);
    };
    edit("Escaped");
    // The handlers are called directly with the editor, so no key press or message loop is needed.
    // Escape also toggles the button off.
    button.textEditorEscapeKeyPressed(button.GetEditorBox()->GetEditor());
    EXPECT_EQ(button.GetText(), "Old");
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_FALSE(button.IsEditing());

    edit("Typed");
    button.textEditorReturnKeyPressed(button.GetEditorBox()->GetEditor());
    EXPECT_EQ(button.GetText(), "Typed");
    EXPECT_FALSE(button.GetToggleState());
    // The text box's own Return handling ran first: it committed the typed text.
    EXPECT_EQ(button.GetEditorBox()->GetText(), "Typed");

    edit("Left");
    // Losing the focus commits the text just as Return does.
    button.textEditorFocusLost(button.GetEditorBox()->GetEditor());
    EXPECT_EQ(button.GetText(), "Left");
    EXPECT_FALSE(button.IsEditing());

    edit("Dropped");
    // Taking away editability during an edit closes the editor and discards what was typed, so the
    // last committed text remains.
    button.SetEditable(false);
    EXPECT_FALSE(button.IsEditing());
    EXPECT_EQ(button.GetText(), "Left");
}

TEST(EditableButton, TheEditorEditsInTheOffStateTextColour)
{
    EditableButton button("b", true);
    button.setBounds(0, 0, 120, 40);
    button.SetTextColour(juce::Colours::orange);
    // Started without toggling the button on, so its ordinary text colour is the one in force, and
    // the editor's border takes it.
    button.StartEditing();
    ASSERT_NE(button.GetEditorBox(), nullptr);
    EXPECT_EQ(button.GetEditorBox()->BorderStroke().GetColour(), juce::Colours::orange);
}

TEST(EditableButton, HasOneDeleteGlyphPlacedOnItsRight)
{
    // The resources folder is shared by the whole process, so it is remembered here and put back
    // at the end for the tests that follow.
    const std::string previous = Velmora::Resources::GetInstance()->GetResourcesFolder();
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR "/");
    EditableButton button("chip", false);
    button.setBounds(0, 0, 200, 40);
    button.AddDeleteButton(EditableButton::kDeleteGlyph);
    JuceVelmoraLib::Button* glyph = button.GetDeleteButton();
    ASSERT_NE(glyph, nullptr);
    // A second call must reuse the existing glyph; a second child would lie on top of the first.
    button.AddDeleteButton(EditableButton::kDeleteGlyph);
    EXPECT_EQ(button.GetDeleteButton(), glyph);
    EXPECT_EQ(glyph->getName(), "chip delete");
    bool clicks = true;
    bool childClicks = true;
    glyph->getInterceptsMouseClicks(clicks, childClicks);
    // The glyph lets clicks pass through, so a press on it reaches the button, which has to handle
    // it. Both flags start as true so that a getter that writes nothing would fail.
    EXPECT_FALSE(clicks || childClicks || glyph->IsToggle());
    // Placed from the right edge: on a button 200 wide, x is 200 - 36 - 5 = 159.
    EXPECT_EQ(glyph->getBounds(), juce::Rectangle<int>(200 - 36 - 5, 6, 30, 30));
    Velmora::Resources::GetInstance()->SetResourcesFolder(previous);
}

TEST(SimpleFilledComponent, SlotsFillAndSelectWithoutCountingTheExtraElements)
{
    ListFixture f(R"(item-h="20" last-element="1" last-element-name="More")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    Recorder r;
    r.Texts(*f.list, "SelectedNames");
    r.Voids(*f.list, "LastAdditionalElementClicked");
    r.Voids(*f.list, "ElementClicked");
    r.Texts(*f.list, "ElementClickedString");

    // The names come comma separated and keep their order on screen, with the extra element added
    // last. Filling through this slot also selects the names. The getters answer in sorted order
    // and leave out "More".
    CallSlot(*f.list, "FillWithNames", "b,a");
    EXPECT_EQ(testfixtures::ItemTexts(*f.list), (std::vector<std::string> {"b", "a", "More"}));
    EXPECT_EQ(f.list->GetSelectedItems(), (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(f.list->GetVisibleItemNames(), (std::set<std::string> {"a", "b"}));

    // SelectedNames is the name of both a slot and a signal. Here the slot gets an empty text,
    // which clears the selection.
    CallSlot(*f.list, "SelectedNames", "");
    EXPECT_TRUE(f.list->GetSelectedItems().empty());

    // No real pointer is over the item, so the hover state is forced before the synthetic click.
    f.list->GetItemButton(2)->SetForcedHover(true);
    testkit::gui::Click(*f.list->GetItemButton(2), {3.0f, 3.0f});
    // The extra element has a signal of its own, and a click on it must not be reported as a click
    // on a name.
    EXPECT_EQ(r.events, (std::vector<std::string> {"LastAdditionalElementClicked"}));
    r.events.clear();
    f.list->GetItemButton(0)->SetForcedHover(true);
    testkit::gui::Click(*f.list->GetItemButton(0), {3.0f, 3.0f});
    // Clicking emits the new selection first and then the two click signals; listeners that read
    // the selection on ElementClicked depend on this order.
    EXPECT_EQ(r.events, (std::vector<std::string> {"SelectedNames(b)", "ElementClicked", "ElementClickedString(b)"}));

    // Neither the add element's text nor an empty name is an item to select, so no further signal
    // may follow and the count stays at three.
    f.list->SetItemState(true, " + ", false, true);
    f.list->SetItemState(true, "", false, true);
    EXPECT_EQ(r.events.size(), 3u);
    // Three buttons exist, "More" included, so index 3 is the first one out of range.
    EXPECT_THROW(f.list->SetItemText(3, "x"), std::out_of_range);
}

TEST(SimpleFilledComponent, EmptyListsSayItAndShrinkToOnePixel)
{
    ListFixture f(R"(item-h="20" elem-by-row="3")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    Recorder r;
    r.Ints(*f.list, "IsEmpty");
    r.Ints(*f.list, "DisableNext");
    r.Ints(*f.list, "HideSeeAll");
    // An empty fill reports itself in all three signals, so connected widgets can hide or disable,
    // and the height ends at 1 and not at 0.
    f.list->FillNames({}, false, true);
    EXPECT_EQ(r.events, (std::vector<std::string> {"IsEmpty(1)", "DisableNext(1)", "HideSeeAll(1)"}));
    EXPECT_EQ(f.list->GetRowCount(), 0u);
    EXPECT_EQ(f.list->getHeight(), 1);
}

TEST(SimpleFilledComponent, PagesThroughRowsOfTheGrid)
{
    ListFixture f(R"(item-h="20" elem-by-row="3" max-rows="2")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    Recorder r;
    r.Ints(*f.list, "DisablePrevious");
    r.Ints(*f.list, "DisableNext");
    // Ten names in rows of three with two rows shown give a page of six.
    f.list->FillNames(Names(10), false, true);
    int shown = 0;
    for (size_t i = 0; i < f.list->GetItemCount(); ++i)
        shown += f.list->GetItemButton(i)->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 6);
    r.events.clear();
    CallSlot(*f.list, "ScrollNext");
    // A step is one less than the items in a row, here 2, so the first shown index goes 0, 2, 4,
    // 6.
    EXPECT_EQ(f.list->GetFirstShownIndex(), 2);
    EXPECT_EQ(r.events, (std::vector<std::string> {"DisablePrevious(0)", "DisableNext(0)"}));
    CallSlot(*f.list, "ScrollNext");
    CallSlot(*f.list, "ScrollNext");
    EXPECT_EQ(f.list->GetFirstShownIndex(), 6);
    r.events.clear();
    CallSlot(*f.list, "ScrollNext");
    // From 6 a full step would give 8, but the first index stops at the item count less one row,
    // 10 - 3 = 7. Items 7 to 9 remain, and DisableNext turns to 1.
    EXPECT_EQ(f.list->GetFirstShownIndex(), 7);
    EXPECT_EQ(r.events, (std::vector<std::string> {"DisablePrevious(0)", "DisableNext(1)"}));
    EXPECT_TRUE(f.list->GetItemButton(9)->isVisible());
    EXPECT_FALSE(f.list->GetItemButton(6)->isVisible());
}

// With one item a row a page still moves: by one item each way, up to the last item and back to the first.
TEST(SimpleFilledComponent, PagesThroughAOneColumnListAnItemAtATime)
{
    ListFixture f(R"(item-h="20" elem-by-row="1" max-rows="3")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    Recorder r;
    r.Ints(*f.list, "DisablePrevious");
    r.Ints(*f.list, "DisableNext");
    f.list->FillNames(Names(5), false, true);
    // Collects the indices of the visible buttons, so a page is compared as a whole and a stray
    // visible item is noticed.
    const auto shown = [&] {
        std::vector<size_t> items;
        for (size_t i = 0; i < f.list->GetItemCount(); ++i)
            if (f.list->GetItemButton(i)->isVisible())
                items.push_back(i);
        return items;
    };
    EXPECT_EQ(shown(), (std::vector<size_t> {0, 1, 2}));
    // Filling emits these signals too, so the record is emptied before the step under test.
    r.events.clear();
    CallSlot(*f.list, "ScrollNext");
    EXPECT_EQ(f.list->GetFirstShownIndex(), 1);
    EXPECT_EQ(shown(), (std::vector<size_t> {1, 2, 3}));
    EXPECT_EQ(r.events, (std::vector<std::string> {"DisablePrevious(0)", "DisableNext(0)"}));
    // From 1, five steps would lead to 6; the list stops at 5 - 1 = 4, with the last item alone on
    // the page.
    for (int i = 0; i < 5; ++i)
        CallSlot(*f.list, "ScrollNext");
    EXPECT_EQ(f.list->GetFirstShownIndex(), 4);
    EXPECT_EQ(r.events.back(), "DisableNext(1)");
    CallSlot(*f.list, "ScrollPrevious");
    EXPECT_EQ(f.list->GetFirstShownIndex(), 3);
    // Two steps more than needed from 3, to show that the index stays at 0.
    for (int i = 0; i < 5; ++i)
        CallSlot(*f.list, "ScrollPrevious");
    EXPECT_EQ(f.list->GetFirstShownIndex(), 0);
    EXPECT_EQ(shown(), (std::vector<size_t> {0, 1, 2}));
    // Each scroll emits DisablePrevious and then DisableNext, so the entry before the last is the
    // one about the previous page.
    EXPECT_EQ(r.events[r.events.size() - 2], "DisablePrevious(1)");
}

TEST(SimpleFilledComponent, GridCellsAndHeightFollowThePadding)
{
    for (const bool bottom : {false, true})
    {
        ListFixture f(std::string(R"(item-h="20" elem-by-row="3" padding="10" bottom-padding=")") +
                      (bottom ? "1" : "0") + "\"");
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.list->FillNames(Names(5), false, true);
        // Two gaps of 10 leave 280 for three columns, 93.33 each. Column 1 starts at 103.33 and
        // column 2 at 206.67, rounded to 103 and 207. Item 4 is in the second row, which starts at
        // 20 + 10 = 30.
        EXPECT_EQ(f.list->GetItemButton(4)->getBounds(), juce::Rectangle<int>(103, 30, 93, 20));
        EXPECT_EQ(f.list->GetItemButton(2)->getX(), 207);
        // Bottom padding changes the list's height, here by 40, while the item positions stay the
        // same.
        EXPECT_EQ(f.list->getHeight(), bottom ? 112 : 72);
    }
}

TEST(SimpleFilledComponent, DeclaredDrawablesDecorateEveryItemAtTheSamePlaceOfItsCell)
{
    // A grid of two 100-pixel cells: a red box at 10..30 and a line from 20 to 60 in the first cell's place.
    testkit::gui::WidgetFromXml gui {400, 600};
    ASSERT_TRUE(gui.Build(testfixtures::MessagePopupElement() +
                          R"(<simplefilledcomponent title="L" x="0" y="0" w="200" h="20" item-h="20" elem-by-row="2">)"
                          R"(<graphics><drawable x="10" y="5" w="20" h="10" bg-color="FFFF0000"/>)"
                          R"(<line x1="20" y1="15" x2="60" y2="15"/></graphics></simplefilledcomponent>)"))
        << gui.Error();
    auto* list = gui.Find<SimpleFilledComponent>("L");
    ASSERT_NE(list, nullptr);
    // The declared drawables are kept as templates for the items, so the list itself does not
    // paint them.
    EXPECT_TRUE(list->GetExtraDrawables().empty());
    ASSERT_EQ(list->GetDecorationTemplates().size(), 2u);

    CallSlot(*list, "FillWithNames", "a,b,c");
    const juce::Image image = testkit::gui::PaintComponent(*list);
    for (size_t i = 0; i < 3; ++i)
    {
        EditableButton& item = *list->GetItemButton(i);
        ASSERT_EQ(item.GetExtraDrawables().size(), 2u) << i;
        // Horizontal values follow the item's width, 10 and 20 of a 100-pixel cell being 0.1 and
        // 0.2, while the vertical ones are compared in pixels.
        const juce::Rectangle<float> box = item.GetExtraDrawables()[0]->GetBounds();
        const float w = static_cast<float>(item.getWidth());
        EXPECT_NEAR(box.getX(), 0.1f * w, 0.01f) << i;
        EXPECT_NEAR(box.getWidth(), 0.2f * w, 0.01f) << i;
        EXPECT_NEAR(box.getY(), 5.0f, 0.01f) << i;
        EXPECT_NEAR(box.getHeight(), 10.0f, 0.01f) << i;
        const auto* line = dynamic_cast<const JuceVelmoraLib::DrawableLine*>(item.GetExtraDrawables()[1].get());
        ASSERT_NE(line, nullptr) << i;
        // Line points are fractions of the cell: 20 / 100, 60 / 100 and, vertically, 15 / 20 =
        // 0.75.
        EXPECT_NEAR(line->GetPoints().x1, 0.2f, 1e-4f) << i;
        EXPECT_NEAR(line->GetPoints().x2, 0.6f, 1e-4f) << i;
        EXPECT_NEAR(line->GetPoints().y1, 0.75f, 1e-4f) << i;
        const float x = static_cast<float>(item.getX());
        const float y = static_cast<float>(item.getY());
        // (15, 10) lies inside the box of 10..30 by 5..15, while (50, 8) lies right of the box and
        // above the line. The item's position is added because the whole list was painted.
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, x + 15.0f, y + 10.0f), juce::Colours::red))
            << i;
        EXPECT_FALSE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, x + 50.0f, y + 8.0f), juce::Colours::red))
            << i;
    }
    // The copies are the items' own: changing one leaves the template and the other items as they are.
    list->GetItemButton(0)->GetExtraDrawables()[0]->SetBounds({0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_NEAR(list->GetItemButton(1)->GetExtraDrawables()[0]->GetBounds().getY(), 5.0f, 0.01f);
}

TEST(SimpleFilledComponent, AListTheKeyboardSkipsPutsItsItemsIntoItsLayerRightAfterItself)
{
    ListFixture f(R"(item-h="20")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::AccessibilityLayer layer("Filters", nullptr, false, 0, "", {});
    SmartComponent before("before");
    SmartComponent after("after");
    ASSERT_TRUE(layer.AddComponent(&before, 0));
    ASSERT_TRUE(layer.AddComponent(f.list, 1));
    ASSERT_TRUE(layer.AddComponent(&after, 2));
    // Set before the fill, because filling is when the items go into the layer. The list keeps its
    // own place there.
    f.list->SetAccessible(false);
    f.list->FillNames(Names(2), false, true);
    const std::vector<SmartComponent*> expected {&before, f.list, f.list->GetItemButton(0), f.list->GetItemButton(1),
                                                 &after};
    EXPECT_EQ(layer.GetComponents(), expected);
    // Filled again, or with one more name, each item is there once and in order.
    f.list->FillNames(Names(3), false, true);
    // Three outer components and three items. Entries of the first fill must not remain beside the
    // new ones, and "after" has to stay behind the last item.
    ASSERT_EQ(layer.GetComponents().size(), 6u);
    EXPECT_EQ(layer.GetComponents()[4], f.list->GetItemButton(2));
    EXPECT_EQ(layer.GetComponents()[5], &after);
}

TEST(SimpleFilledComponent, ItemsTakeTheDeclaredBorderThickness)
{
    // Without elem-by-row the items flow one after another, so both layout kinds are checked.
    for (const char* layout : {R"(elem-by-row="2")", ""})
    {
        ListFixture f(std::string(R"(item-h="20" item-border-thickness="3" )") + layout);
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.list->FillNames(Names(3), false, true);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(f.list->GetItemButton(i)->BorderStroke().GetThickness(), 3.0f) << layout << " " << i;
    }
}

TEST(SimpleFilledComponent, ItemTextsFollowTheZoomOfTheGui)
{
    JuceVelmoraLib::ScaleContext context;
    ListFixture f(R"(item-h="20" text-fontsize="20")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.list->SetScaleContext(&context);
    f.list->FillNames(Names(2), false, true);
    const float full = f.list->GetItemButton(1)->TextElement().GetFontSize();
    EXPECT_GT(full, 0.0f);
    // The GUI shown at half its description's size: the items' texts too.
    context.mScaleFactor = 0.5f;
    // No refill or layout call comes between, so the size has to be worked out from the context
    // when it is asked for.
    EXPECT_FLOAT_EQ(f.list->GetItemButton(1)->TextElement().GetFontSize(), 0.5f * full);
}

TEST(SimpleFilledComponent, TitleJustificationIsAJustificationText)
{
    // Numbers are juce::Justification flags: left 1, right 2, horizontally centred 4, top 8,
    // vertically centred 32. The default 36 is 4 + 32, "l" is 1 + 32 and "tr" is 8 + 2. A plain
    // number such as 12 is taken as it stands.
    const std::vector<std::pair<std::string, int>> cases {{"", 36},
                                                          {R"(title-justification="12")", 12},
                                                          {R"(title-justification="l")", 33},
                                                          {R"(title-justification="tr")", 10}};
    for (const auto& [attribute, expected] : cases)
    {
        ListFixture f(R"(item-h="20" display-title-out-of-element="1" title-bounds="0,20,60,10" )" + attribute);
        ASSERT_TRUE(f.built) << attribute << ": " << f.gui.Error();
        EXPECT_EQ(f.list->GetAttributes().mTitleJustification, expected) << attribute;
    }
    // An unknown letter fails the build; it does not fall back to the default.
    ListFixture bad(R"(item-h="20" title-justification="q")");
    EXPECT_FALSE(bad.built);
}

// The highlight alpha is a float: any finite float is taken, a value past the largest float is the reader's error.
TEST(SimpleFilledComponent, HighlightAlphaTakesAnyFiniteFloat)
{
    // The attribute accepts arithmetic, so five factors of a million give 1e30, which a float can
    // still hold.
    const std::vector<std::pair<std::string, float>> cases {
        {"", 0.6f},
        {R"(highlight-alpha="0.25")", 0.25f},
        {R"(highlight-alpha="1000000 * 1000000 * 1000000 * 1000000 * 1000000")", 1e30f}};
    for (const auto& [attribute, expected] : cases)
    {
        ListFixture f(R"(item-h="20" )" + attribute);
        ASSERT_TRUE(f.built) << attribute << ": " << f.gui.Error();
        EXPECT_FLOAT_EQ(f.list->GetAttributes().mHighlightAlpha, expected) << attribute;
    }
    // Six factors of a million and one of a thousand give 1e39, above the largest float of about
    // 3.4e38.
    ListFixture bad(
        R"(item-h="20" highlight-alpha="1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000")");
    EXPECT_FALSE(bad.built);
    EXPECT_NE(bad.gui.Error().find("attribute highlight-alpha too big"), std::string::npos) << bad.gui.Error();
}

// The items take the list's toggle images; a hover image left out is the image of the same state, and a list
// that declares only hover images gives its items those.
TEST(SimpleFilledComponent, ItemsTakeTheListsToggleImages)
{
    struct Case
    {
        std::string attributes;
        const char* role;
        const char* file;
    } const cases[] = {
        {R"(item-bg-img-off="img/off.png")", "img-hover-off", "off.png"},
        {R"(item-bg-img-on="img/on.png")", "img-hover-on", "on.png"},
        {R"(item-bg-img-off="img/off.png" item-bg-img-off-hover="img/hover.png")", "img-hover-off", "hover.png"},
        {R"(item-bg-img-off-hover="img/hover.png")", "img-hover-off", "hover.png"},
        {R"(item-bg-img-on-hover="img/hover.png")", "img-hover-on", "hover.png"},
    };
    for (const auto& c : cases)
    {
        ListFixture f(R"(item-h="20" )" + c.attributes);
        ASSERT_TRUE(f.built) << c.attributes << ": " << f.gui.Error();
        // The three pictures are written in every case, so the chosen file depends on the
        // attributes and not on which files exist. They have to be there before FillNames creates
        // the items.
        for (const char* name : {"img/off.png", "img/on.png", "img/hover.png"})
        {
            juce::Image image(juce::Image::ARGB, 4, 4, true);
            juce::PNGImageFormat png;
            juce::MemoryOutputStream out;
            png.writeImageToStream(image, out);
            f.gui.mGui.mFolder.Write(name, std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
        }
        f.list->FillNames({"a"}, false, true);
        // Asks for the hover role even where no hover image is declared, which exercises the
        // fallback to the plain image of that state.
        const std::string path = f.list->GetItemButton(0)->GetImagePath(c.role);
        EXPECT_NE(path.find(c.file), std::string::npos) << c.attributes << ": " << path;
    }
}

TEST(SimpleFilledComponent, ItemBordersTakeTheListsColourAndFollowTheActiveTextColour)
{
    ListFixture f(R"(item-h="20" elem-by-row="2" border="1" border-thickness="1" border-color="#FF445566" )"
                  R"(highlight-alpha="0.5")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.list->FillNames({"a", "b"}, false, true);
    EditableButton& item = *f.list->GetItemButton(0);
    EXPECT_EQ(item.BorderStroke().GetColour().getARGB(), 0xFF445566u);
    // One slot call updates the active text, the active border and the hover border of items that
    // already exist.
    CallSlot(*f.list, "SetTextColorActive", "FF112233");
    EXPECT_EQ(item.mActiveTextColour.getARGB(), 0xFF112233u);
    EXPECT_EQ(item.mActiveBorderColour.getARGB(), 0xFF112233u);
    // The hover border is the active colour at highlight-alpha: 0.5 of 255 is 127.5, rounded to
    // 0x80.
    EXPECT_EQ(item.mHoverBorderColour.getARGB(), 0x80112233u);
}

// Items get a border only from a list border that is drawn: a zero thickness leaves them without one, a
// hairline is raised to 0.1 and counts.
TEST(SimpleFilledComponent, ItemsGetABorderOnlyFromAListBorderOfPositiveThickness)
{
    struct Case
    {
        const char* thickness;
        bool itemBorder;
    };
    for (const Case& c : {Case {"0", false}, Case {"0.05", true}, Case {"2", true}})
    {
        ListFixture f(std::string(R"(item-h="20" elem-by-row="2" border="1" text-color-active="#FF405060" )") +
                      R"(border-thickness=")" + c.thickness + R"(")");
        ASSERT_TRUE(f.built) << c.thickness << ": " << f.gui.Error();
        f.list->FillNames({"a", "b"}, false, true);
        const EditableButton& item = *f.list->GetItemButton(0);
        EXPECT_EQ(item.GetBorder(), c.itemBorder) << c.thickness;
        // The active text colour reaches the active border only when the item has a border, so the
        // comparison itself must equal the expected flag.
        EXPECT_EQ(item.mActiveBorderColour.getARGB() == 0xFF405060u, c.itemBorder) << c.thickness;
    }
}

// Hovered items draw their text in the hovered text colour the list declares; without one they keep their own
// text colour, toggled or not.
TEST(SimpleFilledComponent, HoveredItemsTakeTheListsHoveredTextColour)
{
    struct Case
    {
        std::string attributes;
        std::optional<juce::uint32> hovered;
    };
    // The second case declares no hover colour, so the expected value falls back to the item's own
    // colour.
    for (const Case& c : {Case {R"(hover-text-color="#FF0A0B0C")", 0xFF0A0B0Cu}, Case {"", std::nullopt}})
    {
        ListFixture f(R"(item-h="20" elem-by-row="2" text-color="#FF102030" text-color-active="#FF405060" )" +
                      c.attributes);
        ASSERT_TRUE(f.built) << c.attributes << ": " << f.gui.Error();
        f.list->FillNames({"a", "b"}, false, true);
        // Item 1 is toggled on, so its own colour is the active one, while item 0 shows the normal
        // colour.
        f.list->GetItemButton(1)->SetToggleState(true);
        for (const auto& [index, own] : {std::pair {size_t(0), 0xFF102030u}, std::pair {size_t(1), 0xFF405060u}})
        {
            EditableButton& item = *f.list->GetItemButton(index);
            EXPECT_EQ(item.GetCurrentDrawable().TextElement().GetTextColour().getARGB(), own) << c.attributes;
            item.SetForcedHover(true);
            EXPECT_EQ(item.GetCurrentDrawable().TextElement().GetTextColour().getARGB(), c.hovered.value_or(own))
                << c.attributes << " item " << index;
            // Takes the hover away again so the item is left in its normal state.
            item.SetForcedHover(false);
        }
    }
}

TEST(SimpleFilledComponent, DisabledItemsTakeTheDeclaredDisabledColoursElseKeepTheirOwnLook)
{
    const std::string common = R"(item-h="20" elem-by-row="2" border="1" border-thickness="2" )"
                               R"(border-color="#FF445566" item-bg-color="#FF204060" )";
    struct Case
    {
        std::string attributes;
        // An empty value stands for "not declared", which differs from a declared veil that is
        // fully transparent.
        std::optional<juce::uint32> veil; // none: the button's own
        juce::uint32 background;
        juce::uint32 border;
    };
    const std::vector<Case> cases {
        {R"(item-disable-color="#00000000" item-bg-disable-color="#FF803010" )"
         R"(item-border-disable-color="#FF10C020")",
         0x00000000u, 0xFF803010u, 0xFF10C020u},
        // Only a veil: the disabled item keeps its background and border.
        {R"(item-disable-color="#40000000")", 0x40000000u, 0xFF204060u, 0xFF445566u},
        // Nothing declared: the button's own veil over the enabled look.
        {"", std::nullopt, 0xFF204060u, 0xFF445566u},
    };
    for (const Case& c : cases)
    {
        ListFixture f(common + c.attributes);
        ASSERT_TRUE(f.built) << c.attributes << ": " << f.gui.Error();
        f.list->FillNames({"a", "b"}, false, true);
        EditableButton& item = *f.list->GetItemButton(1);
        item.setEnabled(false);
        // An untouched button supplies the default veil, so the test does not repeat that colour
        // as a number.
        const EditableButton plain("plain", false);
        EXPECT_EQ(item.mDisableColour.getARGB(), c.veil.value_or(plain.mDisableColour.getARGB())) << c.attributes;
        EXPECT_EQ(item.GetCurrentDrawable().Background().GetColour().getARGB(), c.background) << c.attributes;
        EXPECT_EQ(item.GetCurrentDrawable().BorderStroke().GetColour().getARGB(), c.border) << c.attributes;
        // The enabled item beside it is untouched.
        const EditableButton& enabled = *f.list->GetItemButton(0);
        EXPECT_EQ(enabled.GetCurrentDrawable().Background().GetColour().getARGB(), 0xFF204060u) << c.attributes;
        // Without a veil the declared disabled background is what the item shows.
        if (c.veil == 0x00000000u)
        {
            // An empty optional does not equal a value, so only the case with the transparent veil
            // gets here; with any other veil the painted colour would be a mix.
            const juce::Image picture = testkit::gui::PaintComponent(item);
            const juce::Colour centre = testkit::gui::PixelAt(picture, item.getWidth() / 2.0f, item.getHeight() / 2.0f);
            EXPECT_TRUE(testkit::gui::NearlyEqual(centre, juce::Colour(c.background)))
                << c.attributes << ": " << centre.toDisplayString(true);
        }
    }
}

TEST(SimpleFilledComponent, FlowItemsMakeRoomForTheirSecondaryText)
{
    ListFixture f(R"(item-h="20")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.list->FillNames({"Sub Bass Line"}, false, true);
    EditableButton& item = *f.list->GetItemButton(0);
    // Measured before the icon text is set, so the comparison shows just the extra room.
    const int plain = item.getWidth();
    item.SetIconText("ab");
    // The width is read after a new layout pass, since it was worked out when the item had no icon
    // text.
    f.list->UpdateLayout();
    const auto& icon = item.GetIcon();
    // The extra room is the text's width in the icon font, rounded up so that it is not clipped,
    // plus 18.
    EXPECT_EQ(item.getWidth() - plain,
              static_cast<int>(std::ceil(icon.mFont.getStringWidthFloat(juce::String::fromUTF8(icon.mText.c_str())))) +
                  18);
}

TEST(SimpleFilledComponent, ElementItemsShowTheirOwnPicturesRoundAndWithTheListsBorder)
{
    testkit::TempDir images;
    std::filesystem::create_directories(images.Path() / "hover");
    // The files hold just a few letters and are no real pictures; the test compares the chosen
    // paths and decodes nothing.
    for (const char* file : {"Bass.png", "default.png", "hover/Bass.png", "hover/default.png"})
        std::ofstream(images.Path() / file) << "png";
    ListFixture f(R"(item-h="20" elem-by-row="2" element-resize="1" element-bounds="0,0,20,20" border="1" )"
                  R"(border-thickness="3" border-offset="2" image-path=")" +
                  images.Path().string() + R"(/")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.list->FillNames({"Bass", "Lead"}, false, true);
    // Pictures are looked up by item name. Bass has its own file, while Lead has none and takes
    // default.png.
    EXPECT_EQ(f.list->GetItemButton(0)->GetImagePath("bg-image"), (images.Path() / "Bass.png").string());
    EXPECT_EQ(f.list->GetItemButton(1)->GetImagePath("bg-image"), (images.Path() / "default.png").string());
    // Element items are round and take the list's border.
    for (size_t i = 0; i < 2; ++i)
    {
        const EditableButton& item = *f.list->GetItemButton(i);
        // The corner size of 200 is far larger than the 20 by 20 element, which makes it round.
        EXPECT_FLOAT_EQ(item.GetRoundedCornersSize(), 200.0f) << i;
        EXPECT_FLOAT_EQ(item.BorderStroke().GetThickness(), 3.0f) << i;
        EXPECT_FLOAT_EQ(item.GetBorderOffset(), 2.0f) << i;
    }
}

TEST(SmartFilledWithImage, ItemNamesGoUnderThePicture)
{
    ListFixture f(R"(item-h="40" elem-by-row="2")", "smartfilledwithimage");
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.list->FillNames({"Bank A", "Bank B"}, false, true);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(f.list->GetItemButton(i)->TextElement().GetBounds().getY(), 15.0f, 0.01f) << i;
}

// A bound list puts the picture its filter list names into each item; the picture's corners follow the GUI's zoom.
TEST(SmartFilledWithImage, PicturesSitInTheirItemsAndFollowTheZoom)
{
    struct Pictures : JuceVelmoraLib::SmartFilledController
    {
        // The path depends on the item's name, so each name can have a picture of its own.
        std::string GetItemImagePath(const std::string& name) override { return "img/" + name + ".png"; }
    };
    JuceVelmoraLib::ScaleContext context;
    ListFixture f(R"(item-h="40" elem-by-row="3" image-corner="8")", "smartfilledwithimage");
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* view = dynamic_cast<SmartFilledComponent*>(f.list);
    ASSERT_NE(view, nullptr);
    view->SetScaleContext(&context);
    FakeHost host;
    Pictures controller;
    controller.Init({"Banks", "key_id", "Banks", "b"}, &host);
    // Bound before the fill, because the items ask the filter list for their pictures as they are
    // created.
    view->SetController(&controller);
    view->FillNames({"A"}, false, true);
    EditableButton& item = *view->GetItemButton(0);
    // The picture is a child of its item, named from the list's title, the word image and the
    // item's name.
    SmartComponent* picture = item.FindChild("L image A", false);
    ASSERT_NE(picture, nullptr);
    // Inset by 15 on each side and square: its height comes from the item's width less 30, not
    // from the item-h of 40.
    EXPECT_EQ(picture->getBounds(),
              juce::Rectangle<int>(item.getX() + 15, item.getY() + 15, item.getWidth() - 30, item.getWidth() - 30));
    EXPECT_FLOAT_EQ(picture->GetRoundedCornersSize(), 8.0f);
    context.mScaleFactor = 2.0f;
    // The corner is 8 times the zoom of 2, read without a new fill.
    EXPECT_FLOAT_EQ(picture->GetRoundedCornersSize(), 16.0f);
}

TEST(SimpleFilledComponent, RequiresAnItemHeight)
{
    ListFixture f("");
    EXPECT_FALSE(f.built);
    // The missing attribute is reported through the build's error text, which names it.
    EXPECT_NE(f.gui.Error().find("Attribute (item-h) required not defined"), std::string::npos) << f.gui.Error();
}

TEST(SimpleFilledComponent, ArrowKeysSkipHiddenAndDisabledItemsAndStopAtTheEnds)
{
    ListFixture f(R"(item-h="20" elem-by-row="4")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    // hasKeyboardFocus can only be true for a component that is really showing, so the GUI is put
    // into a window first.
    testkit::gui::FocusWindow focusWindow(f.gui.mGui.mRoot);
    f.list->FillNames(Names(5), false, true);
    f.list->GetItemButton(1)->setVisible(false);
    f.list->GetItemButton(2)->setEnabled(false);
    // Sends the key to the focused component and, if that does not consume it, to the list, much
    // as JUCE passes unused keys up to the parent. The result says whether either of them took it.
    const auto press = [&](int key) {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        return testkit::gui::PressKey(focused != nullptr ? *focused : *f.list, testkit::gui::MakeKey(key)) ||
               testkit::gui::PressKey(*f.list, testkit::gui::MakeKey(key));
    };
    // Focusing the list does not pick an item yet: the first right arrow lands on item 0 and not
    // on item 1.
    f.list->GrabListFocus();
    EXPECT_TRUE(press(juce::KeyPress::rightKey));
    EXPECT_EQ(f.list->GetFocusedIndex(), 0u);
    EXPECT_TRUE(f.list->GetItemButton(0)->hasKeyboardFocus(false));
    press(juce::KeyPress::rightKey);
    // Item 1 is hidden and item 2 disabled, so one press goes from 0 to 3.
    EXPECT_EQ(f.list->GetFocusedIndex(), 3u);
    EXPECT_TRUE(f.list->GetItemButton(3)->hasKeyboardFocus(false));
    // The first press reaches item 4, in the second row, and the second stays there, since the
    // list does not wrap around.
    press(juce::KeyPress::rightKey);
    press(juce::KeyPress::rightKey);
    EXPECT_EQ(f.list->GetFocusedIndex(), 4u);
    // Back over the same gap: 4 to 3, then 3 to 0.
    press(juce::KeyPress::leftKey);
    press(juce::KeyPress::leftKey);
    EXPECT_EQ(f.list->GetFocusedIndex(), 0u);
    press(juce::KeyPress::endKey);
    EXPECT_EQ(f.list->GetFocusedIndex(), 4u);
    press(juce::KeyPress::homeKey);
    EXPECT_TRUE(f.list->GetItemButton(0)->hasKeyboardFocus(false));

    // A disabled item that takes clicks cannot take the focus either: the arrows pass it too.
    f.list->GetItemButton(2)->mReactToMouseWhenDisabled = true;
    press(juce::KeyPress::rightKey);
    EXPECT_EQ(f.list->GetFocusedIndex(), 3u);
    EXPECT_TRUE(f.list->GetItemButton(3)->hasKeyboardFocus(false));
}

TEST(SmartFilledComponent, BoundListsAskTheirFilterListAndTypedNamesJoinIt)
{
    ListFixture f(R"(item-h="20" edit-width="90")", "editablesmartfilledcomponent");
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* view = dynamic_cast<SmartFilledComponent*>(f.list);
    ASSERT_NE(view, nullptr);
    // Without a filter list the view has nothing to ask and treats the name as available; once
    // bound, the answer comes from the controller, which is still empty.
    EXPECT_TRUE(view->IsItemAvailable("anything"));
    FakeHost host;
    JuceVelmoraLib::SmartFilledController controller;
    controller.Init({"Artists", "key_id", "Artists", "a"}, &host);
    view->SetController(&controller);
    // SetController gives the view its filter list, and registering the view lets the controller
    // refill it when the names change.
    controller.RegisterView(view);
    EXPECT_FALSE(view->IsItemAvailable("anything"));

    view->FillNames({" + "}, false, true);
    EditableButton& add = *view->GetItemButton(0);
    // Toggling the add element on starts the edit and widens the item to edit-width.
    add.SetToggleState(true);
    EXPECT_EQ(add.getWidth(), 90);
    add.SetText("Dub");
    // Toggling off commits the text: the name joins the filter list, gets selected, and the view
    // is filled again, now showing Dub in place of the add element.
    add.SetToggleState(false);
    EXPECT_EQ(controller.GetItems(), (std::vector<std::string> {"Dub"}));
    EXPECT_TRUE(controller.IsItemAvailable("Dub"));
    EXPECT_EQ(controller.GetSelectedItems(), (std::vector<std::string> {"Dub"}));
    EXPECT_EQ(testfixtures::ItemTexts(*view), (std::vector<std::string> {"Dub"}));

    // Neither the add element's text nor an empty name may enter the selection.
    view->SetItemState(true, " + ", false, true);
    view->SetItemState(true, "", false, true);
    EXPECT_EQ(controller.GetSelectedItems(), (std::vector<std::string> {"Dub"}));
    view->GetItemButton(0)->SetForcedHover(true);
    testkit::gui::Click(*view->GetItemButton(0), {3.0f, 3.0f});
    EXPECT_TRUE(controller.GetSelectedItems().empty());
    // The click that deselected Dub is the single change the host was told of; adding the name did
    // not count as one.
    EXPECT_EQ(host.filterChanges, 1);
    // The controller holds a pointer to the view, which it lets go of here before the objects are
    // destroyed.
    controller.ForgetViews();
}

TEST(SmartSearchBar, ReportsOneSearchAfterTheQuietTimeAndRefusesUnsafeText)
{
    testkit::gui::WidgetFromXml gui;
    // The delay of five seconds is long enough for the timer not to run out during the test, which
    // calls the callback itself.
    ASSERT_TRUE(
        gui.Build(R"(<smartsearchbar title="S" x="0" y="0" w="200" h="24" editable="1" refresh-delay="5000"/>)"))
        << gui.Error();
    auto* bar = gui.Find<SmartSearchBar>("S");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRefreshDelay(), 5000);
    Recorder r;
    r.Ints(*bar, "IsEmpty");
    r.Voids(*bar, "SearchChanged");
    r.Texts(*bar, "SearchChangedString");
    juce::TextEditor& editor = bar->GetEditor();
    for (const char* typed : {"B", "a", "s"})
        editor.insertTextAtCaret(typed);
    // The editor tells its listeners through the message loop.
    testkit::gui::PumpUntil([&] { return r.events.size() >= 3; });
    // Each insertion reports that the bar is not empty, but no search is emitted while typing goes
    // on.
    EXPECT_EQ(r.events, (std::vector<std::string> {"IsEmpty(0)", "IsEmpty(0)", "IsEmpty(0)"}));
    EXPECT_TRUE(bar->isTimerRunning(SmartSearchBar::kSearchTimer));
    // Stands for the end of the quiet time: the callback stops its timer, and the three letters
    // lead to one search for "Bas".
    bar->timerCallback(SmartSearchBar::kSearchTimer);
    EXPECT_FALSE(bar->isTimerRunning(SmartSearchBar::kSearchTimer));
    EXPECT_EQ(r.events.back(), "SearchChangedString(Bas)");

    // Neither character is accepted, so the text stays as it was.
    editor.insertTextAtCaret("/%");
    EXPECT_EQ(editor.getText(), "Bas");
    // Too long an insertion is cut at the maximum length, counting the three letters already
    // there, and not refused as a whole.
    editor.insertTextAtCaret(std::string(40, 'x'));
    EXPECT_EQ(editor.getText().length(), SmartSearchBar::kMaxLength);

    // The text is emptied without a notification. Pumping then delivers what the earlier
    // insertions still had queued, so that the record can be cleared before the next step.
    editor.setText("", false);
    testkit::gui::PumpMessagesFor(20);
    r.events.clear();
    // Clearing reports the empty state once and starts the search timer again, even though the
    // editor was already empty.
    bar->ClearSearchBar();
    EXPECT_EQ(r.events, (std::vector<std::string> {"IsEmpty(1)"}));
    EXPECT_EQ(bar->getTimerInterval(SmartSearchBar::kSearchTimer), 5000);
    bar->timerCallback(SmartSearchBar::kSearchTimer);
    EXPECT_EQ(r.events.back(), "SearchChangedString()");

    bar->textEditorReturnKeyPressed(editor);
    // Return runs on a timer of its own, set 5 ms beyond the refresh delay.
    EXPECT_EQ(bar->getTimerInterval(SmartSearchBar::kReturnTimer), 5005);
}

TEST(ActiveFiltersComponent, AClickRemovesTheChipAtItsPlaceAndTheLastElementOnlySignals)
{
    ListFixture f(R"(item-h="20" last-element="1" last-element-name="Clear all" cross="1")", "activefilterscomponent");
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* chips = dynamic_cast<ActiveFiltersComponent*>(f.list);
    ASSERT_NE(chips, nullptr);
    chips->SetItems({}, 0, true);
    // Without filters the list still holds its last element at index 0, but there is nothing to
    // clear, so it is hidden.
    EXPECT_FALSE(chips->GetItemButton(0)->isVisible());

    JuceVelmoraLib::PresetBrowserFilters filters;
    std::vector<std::string> removed;
    // Two filters share the name Dark and differ in category. The callback records name and
    // category together, so the test can tell which one was removed.
    for (auto category : {JuceVelmoraLib::FilterCategories::Type, JuceVelmoraLib::FilterCategories::Bank})
        filters.AddFilter({category, "Dark", [&removed, category](const std::string& name, auto*) {
                               removed.push_back(name + std::to_string(category));
                           }});
    chips->SetFilterSet(&filters);
    // The chips have equal texts, so only their place connects them with an entry of the filter
    // set, in the order in which the filters were added.
    chips->SetItems({"Dark", "Dark"}, 0, true);
    ASSERT_EQ(chips->GetItemCount(), 3u);
    EXPECT_NE(chips->GetItemButton(0)->getPosition(), chips->GetItemButton(1)->getPosition());
    EXPECT_NE(chips->GetItemButton(0)->GetDeleteButton(), nullptr);
    EXPECT_EQ(chips->GetItemButton(2)->GetDeleteButton(), nullptr);

    Recorder r;
    r.Voids(*chips, "LastAdditionalElementClicked");
    chips->onSmartComponentClicked(chips->GetItemButton(1), SmartComponent::MakeSyntheticMouseEvent());
    // The second chip belongs to the Bank filter, whose category number 4 follows the name. A
    // look-up by name would have removed the Type filter, which comes first.
    EXPECT_EQ(removed, (std::vector<std::string> {"Dark4"}));
    ASSERT_EQ(filters.GetEntries().size(), 1u);
    EXPECT_EQ(filters.GetEntries()[0].category, JuceVelmoraLib::FilterCategories::Type);
    // The click did not refill the list, so index 2 is still the last element. It signals and
    // leaves the filters to whoever listens.
    chips->onSmartComponentClicked(chips->GetItemButton(2), SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_EQ(r.events, (std::vector<std::string> {"LastAdditionalElementClicked"}));
    EXPECT_EQ(removed.size(), 1u);

    // Unlinked, Tab and the arrows are the list's own keys.
    EXPECT_TRUE(testkit::gui::PressKey(*chips, testkit::gui::MakeKey(juce::KeyPress::tabKey)));
}

TEST(ActiveFiltersComponent, ChipsMakeRoomForTheirCrossAndTheLastElementHasNone)
{
    // Ends inside the open quote of cross, so the two lists below differ in that one value.
    const std::string attributes = R"(item-h="20" last-element="1" last-element-name="Clear all" cross=")";
    JuceVelmoraLib::ScaleContext context;
    context.mScaleFactor = 2.0f;
    ListFixture crossed(attributes + "1\"", "activefilterscomponent");
    ListFixture plain(attributes + "0\"", "activefilterscomponent");
    ASSERT_TRUE(crossed.built && plain.built) << crossed.gui.Error() << plain.gui.Error();
    auto* chips = dynamic_cast<ActiveFiltersComponent*>(crossed.list);
    auto* bare = dynamic_cast<ActiveFiltersComponent*>(plain.list);
    ASSERT_TRUE(chips != nullptr && bare != nullptr);
    for (auto* list : {chips, bare})
    {
        // Wide enough for the chips, so a lack of room does not affect their widths.
        list->setSize(2000, 40);
        list->SetScaleContext(&context);
        list->SetItems({"Dark", "Warm"}, 0, true);
    }
    ASSERT_EQ(chips->GetItemCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const bool chip = i < 2;
        // The same texts in a list without crosses serve as the measure, so the difference of 60
        // at zoom 2 is the room for the cross alone. The last element has to be equally wide in
        // both.
        EXPECT_EQ(chips->GetItemButton(i)->getWidth() - bare->GetItemButton(i)->getWidth(), chip ? 60 : 0) << i;
        // The text is moved left to make way for the cross on the right, by 48 at this zoom.
        EXPECT_NEAR(chips->GetItemButton(i)->TextElement().GetBounds().getX(), chip ? -48.0f : 0.0f, 0.01f) << i;
    }
    // With one chip fewer, the button that held "Warm" is the last element: its cross and shift go.
    chips->SetItems({"Dark"}, 0, true);
    // Buttons are reused from one fill to the next, so what a chip added to its button has to be
    // undone when the button becomes the last element.
    ASSERT_EQ(chips->GetItemButton(1)->GetText(), "Clear all");
    EXPECT_EQ(chips->GetItemButton(1)->GetDeleteButton(), nullptr);
    EXPECT_NEAR(chips->GetItemButton(1)->TextElement().GetBounds().getX(), 0.0f, 0.01f);
    EXPECT_NE(chips->GetItemButton(0)->GetDeleteButton(), nullptr);
}
