// The text slider view built from descriptions: the shown text by its settings, the in-place editor driven
// through its key, focus and listener calls (no window needed), Return on continuous and item parameters with
// texts that are not numbers, the delayed press listener, focus corners, arrows and the feature primitives.
#include "jucevelmoralib/src/widgets/sliders/views/TextSlider.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using JuceVelmoraLib::TextSlider;
using testkit::gui::PixelAt;
using testkit::gui::WidgetFromXml;

namespace
{
// Drives a text slider through direct calls, with no window. Its default height of 50 matters to
// Type, which presses at y = 45.
struct TextRig
{
    // The items are put on the parameter before the build, because the tests read the slider's
    // analysis of them straight afterwards. An empty list leaves the parameter continuous.
    explicit TextRig(const std::string& attributes, float value = 0.5f, int w = 100, int h = 50,
                     std::vector<std::string> items = {})
    {
        auto& parameter = gui.AddParameter("Level", 5, value);
        parameter.items = std::move(items);
        built = gui.Build(R"(<textslider title="s" param="Level" x="0" y="0" w=")" + std::to_string(w) + R"(" h=")" +
                          std::to_string(h) + R"(" text-color="FFFFFFFF" )" + attributes + "/>");
        view = gui.Find<TextSlider>("s");
    }
    std::string Text() const { return view->GetText(); }
    // Writes the model first and then tells the view, which reads the new value from there.
    void Set(float value)
    {
        gui.Parameter(5).value = value;
        view->UpdateViewFromModel(5);
    }
    float Value() { return gui.Parameter(5).value; }

    // A press on the slider (it takes the focus), then the typed keys as the editor receives them.
    void Type(const std::string& keys)
    {
        testkit::gui::MouseDown(*view, {50.0f, 45.0f});
        testkit::gui::MouseUp(*view, {50.0f, 45.0f});
        for (const char c : keys)
        {
            // The keys go to the slider and not to the editor: the first one has to open the
            // editor, and the slider passes the character on.
            view->keyPressed(testkit::gui::MakeKey(c, {}, static_cast<juce::juce_wchar>(c)));
            // The editor tells its listeners later; the test tells at once.
            view->textEditorTextChanged(view->GetEditor());
        }
    }
    // Calls the listener method directly, so the result is there when the call returns and no
    // message loop has to run.
    void Return() { view->textEditorReturnKeyPressed(view->GetEditor()); }

    WidgetFromXml gui;
    bool built = false;
    TextSlider* view = nullptr;
};

// Posts nothing: the calls wait until the test runs them.
struct HeldPoster
{
    // AsyncPoster gives a reference to one function shared by the sliders, so the replacement
    // counts for all of them while this object lives. The old function is kept and put back by the
    // destructor, because the new one captures this object.
    HeldPoster()
    {
        previous = TextSlider::AsyncPoster();
        TextSlider::AsyncPoster() = [this](std::function<void()> call) { calls.push_back(std::move(call)); };
    }
    ~HeldPoster() { TextSlider::AsyncPoster() = previous; }
    // Runs the calls in the order they were posted and then forgets them, so a later RunAll sees
    // just those posted since.
    void RunAll()
    {
        for (auto& call : calls)
            call();
        calls.clear();
    }
    std::function<void(std::function<void()>)> previous;
    std::vector<std::function<void()>> calls;
};
} // namespace

TEST(TextSliderView, ShownTextBySettings)
{
    {
        TextRig rig(R"(text-for-value="0;Off" text-for-value="1;On")", 0.0f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_EQ(rig.view->GetViewName(), "textslider");
        EXPECT_EQ(rig.view->GetAttributeTable().GetName(), "textslider");
        EXPECT_EQ(rig.Text(), "Off");
        rig.Set(1.0f);
        EXPECT_EQ(rig.Text(), "On");
        rig.Set(0.5f);
        // No text is given for 0.5, so the number is shown instead, with three decimals by
        // default.
        EXPECT_EQ(rig.Text(), "0.500");
    }
    {
        WidgetFromXml gui;
        auto& parameter = gui.AddParameter("Level", 5, 0.314159f);
        // On a range of 0 to 10 the value 0.314159 becomes 3.14159. Two decimals make it 3.14, and
        // the prefix and the unit are then put around it.
        parameter.mapper = MappingTools::PotardMapper(0.0f, 10.0f);
        ASSERT_TRUE(gui.Build(R"(<textslider title="s" param="Level" x="0" y="0" w="100" h="20" precision-displayed="2"
            display-unit="1" unit="dB" text-prefix="Gain "/>)"))
            << gui.Error();
        EXPECT_EQ(gui.Find<TextSlider>("s")->GetText(), "Gain 3.14 dB");
    }
    {
        TextRig rig(R"(display-mapping="0")", 0.5f);
        EXPECT_EQ(rig.Text(), "0.500");
    }
    {
        TextRig rig(R"(display-tooltip="1" show-standard-tooltip="Cut @" text-prefix="X")", 0.5f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // The text must begin with the tooltip's own words, so the prefix "X" is not put in front
        // when the tooltip is displayed.
        EXPECT_EQ(rig.Text().rfind("Cut ", 0), 0u) << rig.Text();
    }
    {
        TextRig rig("", 0.9f, 100, 50, {"low", "mid", "high"});
        // Three items lie at 0, 0.5 and 1, and 0.9 is nearest to the last.
        EXPECT_EQ(rig.Text(), "high");
    }
    // An unchanged value leaves the text alone.
    TextRig rig("", 0.5f);
    // A text that the slider would never make itself shows whether the update rewrote it.
    rig.view->SetText("kept");
    rig.view->UpdateViewFromModel(5);
    EXPECT_EQ(rig.Text(), "kept");

    // A dash stands where the semicolon should separate value and text. The build must fail, not
    // just ignore the entry.
    TextRig bad(R"(text-for-value="0-Off")", 0.0f);
    EXPECT_FALSE(bad.built);
    EXPECT_NE(bad.gui.Error().find("text-for-value attribute malformed in s. Should be 'value_in_float;text'."),
              std::string::npos)
        << bad.gui.Error();
    TextRig arrows(R"(display-arrows="1")", 0.0f);
    EXPECT_FALSE(arrows.built);
    EXPECT_NE(arrows.gui.Error().find("Attribute (arrows-color) required not defined"), std::string::npos)
        << arrows.gui.Error();
}

// The slot switches the text between the mapped and the normalised value at once, the value unchanged.
TEST(TextSliderView, TheDisplayMappingSlotShowsTheTextOfTheNewSetting)
{
    // Built without TextRig, because the mapper has to be on the parameter before the slider makes
    // its first text.
    WidgetFromXml gui;
    auto& parameter = gui.AddParameter("Level", 5, 0.314159f);
    parameter.mapper = MappingTools::PotardMapper(0.0f, 10.0f);
    ASSERT_TRUE(gui.Build(R"(<textslider title="s" param="Level" x="0" y="0" w="100" h="20"/>)")) << gui.Error();
    auto* view = gui.Find<TextSlider>("s");
    EXPECT_EQ(view->GetText(), "3.142");
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(view->GetSlot("DisplayMapping", slot));
    (*slot.GetSlotCallable<void(int)>())(0);
    // No update from the model comes between the slot call and this check. As an update with an
    // unchanged value leaves the text alone, the slot has to make the new text itself.
    EXPECT_EQ(view->GetText(), "0.314");
    (*slot.GetSlotCallable<void(int)>())(1);
    EXPECT_EQ(view->GetText(), "3.142");
}

TEST(TextSliderView, EditorOnAContinuousParameter)
{
    WidgetFromXml gui;
    auto& parameter = gui.AddParameter("Level", 5, 0.2f);
    parameter.mapper = MappingTools::PotardMapper(0.0f, 10.0f);
    ASSERT_TRUE(gui.Build(R"(<textslider title="s" param="Level" x="0" y="0" w="100" h="20"/>)")) << gui.Error();
    TextSlider& view = *gui.Find<TextSlider>("s");

    testkit::gui::MouseDown(view, {50.0f, 10.0f});
    testkit::gui::MouseUp(view, {50.0f, 10.0f});
    EXPECT_TRUE(view.mHasFocus);
    // Focus alone does not open the editor; that takes a typed key.
    EXPECT_FALSE(view.mEditorShown);
    view.keyPressed(testkit::gui::MakeKey('5', {}, '5'));
    view.textEditorTextChanged(view.GetEditor());
    EXPECT_TRUE(view.mEditorShown);
    EXPECT_EQ(view.GetEditor().getText(), "5");
    EXPECT_TRUE(view.GetEditor().isVisible());
    // At most six characters of the number set.
    for (const char c : std::string("12345x7"))
        view.GetEditor().keyPressed(testkit::gui::MakeKey(c, {}, static_cast<juce::juce_wchar>(c)));
    // The 5 typed before counts towards the limit: 1 to 5 fill the remaining places, so both the x
    // and the 7 meet a full field.
    EXPECT_EQ(view.GetEditor().getText(), "512345");
    view.GetEditor().setText("5");
    view.textEditorReturnKeyPressed(view.GetEditor());
    // The number typed is in displayed units: 5 on the range of 0 to 10 is stored as 0.5.
    EXPECT_FLOAT_EQ(parameter.value, 0.5f);
    EXPECT_FALSE(view.mEditorShown);
    // An accepted Return ends the whole edit: the editor closes, the focus goes and the text is
    // cleared, so the next edit starts empty.
    EXPECT_FALSE(view.mHasFocus);
    EXPECT_TRUE(view.GetEditor().getText().isEmpty());
}

TEST(TextSliderView, TextsThatAreNotNumbersChangeNothing)
{
    testkit::LogCapture log("gui debug\n");
    // "1.2.3" and "1-2" start with a valid number, so a parser that stops at the first bad
    // character would take 1.2 or 1. The whole text has to be a number.
    for (const char* typed : {"", "-", ".", "1.2.3", "1-2", "--"})
    {
        TextRig rig("", 0.25f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Typing a digit first opens the editor; the text under test then replaces it.
        rig.Type("1");
        ASSERT_TRUE(rig.view->mEditorShown);
        rig.view->GetEditor().setText(typed);
        rig.Return();
        EXPECT_FLOAT_EQ(rig.Value(), 0.25f) << typed;
        // A refused text keeps the editor open, unlike an accepted one, so that the user can
        // correct it.
        EXPECT_TRUE(rig.view->mEditorShown) << "the editor stays open: '" << typed << "'";
    }
    // Looked for once after the loop, so it shows that at least one of the texts was reported, not
    // which.
    EXPECT_TRUE(log.Contains("is not a number"));
}

TEST(TextSliderView, ReturnPicksItems)
{
    struct Case
    {
        std::vector<std::string> items;
        std::string typed;
        // Item i of n is stored as i / (n - 1), so the third of four items is 2/3.
        float value; // -1: nothing changes, the editor stays open
    };
    // In a sorted list the first item at or past the number is picked: 3 gives "4" going up and
    // "2" going down, both at index 2, and 9 runs to the last. An unsorted list needs an exact
    // match, so 1.5 finds nothing. Items that are not numbers are picked by index, limited to the
    // list: 5 becomes 1 and -1 becomes 0. A single item gives 0, where i / (n - 1) would divide by
    // zero.
    const Case cases[] = {
        {{"1", "2", "4", "8"}, "3", 2.0f / 3.0f},
        {{"1", "2", "4", "8"}, "9", 1.0f},
        {{"8", "4", "2", "1"}, "3", 2.0f / 3.0f},
        {{"2", "1", "3"}, "1.5", -1.0f},
        {{"2", "1", "3"}, "1", 0.5f},
        {{"Off", "On"}, "1", 1.0f},
        {{"Off", "On"}, "5", 1.0f},
        {{"Off", "On"}, "-1", 0.0f},
        {{"only"}, "3", 0.0f},
    };
    for (const Case& c : cases)
    {
        // The start value of 0.4 equals none of the expected results, so a Return that did nothing
        // cannot pass for a pick.
        TextRig rig("", 0.4f, 100, 50, c.items);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        rig.Type("1");
        rig.view->GetEditor().setText(c.typed);
        rig.Return();
        // The negative mark is not a parameter value; it selects the checks for a refused text.
        if (c.value < 0.0f)
        {
            EXPECT_FLOAT_EQ(rig.Value(), 0.4f) << c.typed;
            EXPECT_TRUE(rig.view->mEditorShown) << c.typed;
        }
        else
        {
            EXPECT_FLOAT_EQ(rig.Value(), c.value) << c.items.front() << " " << c.typed;
            EXPECT_FALSE(rig.view->mEditorShown) << c.typed;
        }
    }
}

TEST(TextSliderView, ItemAnalysis)
{
    struct Case
    {
        std::vector<std::string> items;
        bool numeric;
        int order;
    };
    // The order is 1 for ascending, 2 for descending and 0 for neither. One item counts as
    // ascending. A single entry that is not wholly a number, including an empty one, makes the
    // list non-numeric, and the order is then 1 in all the cases here.
    const Case cases[] = {
        {{"1", "2", "4", "8"}, true, 1}, {{"8", "4", "2", "1"}, true, 2},
        {{"2", "1", "3"}, true, 0},      {{"-", "1"}, false, 1},
        {{"", "2"}, false, 1},           {{"1.2.3", "4"}, false, 1},
        {{"1", "x"}, false, 1},          {{"5"}, true, 1},
    };
    for (const Case& c : cases)
    {
        TextRig rig("", 0.0f, 100, 50, c.items);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_EQ(rig.view->mNumericItems, c.numeric) << c.items.front();
        EXPECT_EQ(rig.view->mItemOrder, c.order) << c.items.front();
    }
}

TEST(TextSliderView, KeysThatEndEditing)
{
    // Escape and a letter close the editor and drop the typed text; the value stays.
    TextRig rig("", 0.25f);
    rig.Type("7");
    ASSERT_TRUE(rig.view->mEditorShown);
    // The value was never written while typing, so Escape has nothing to take back and just drops
    // the text.
    rig.view->textEditorEscapeKeyPressed(rig.view->GetEditor());
    EXPECT_FALSE(rig.view->mEditorShown);
    EXPECT_TRUE(rig.view->GetEditor().getText().isEmpty());
    EXPECT_FLOAT_EQ(rig.Value(), 0.25f);

    testkit::gui::MouseDown(*rig.view, {50.0f, 45.0f});
    ASSERT_TRUE(rig.view->mHasFocus);
    // False passes the key on, so that a letter can still reach a parent component. The slider
    // gives up the focus as well, although no editor was open.
    EXPECT_FALSE(rig.view->keyPressed(testkit::gui::MakeKey('a', {}, 'a')));
    EXPECT_FALSE(rig.view->mHasFocus);
    EXPECT_FALSE(rig.view->mEditorShown);

    // "kbd-editable" off: a press gives no focus.
    TextRig fixed(R"(kbd-editable="0")", 0.25f);
    testkit::gui::MouseDown(*fixed.view, {50.0f, 45.0f});
    EXPECT_FALSE(fixed.view->mHasFocus);
    EXPECT_FALSE(fixed.view->getWantsKeyboardFocus()) << "focus handed to its page passes it by";
    EXPECT_TRUE(rig.view->getWantsKeyboardFocus());
}

TEST(TextSliderView, PressesElsewhereAreHeardOnceThePostedCallRan)
{
    // Declared before the slider so that the replacement is in place for the first press and
    // outlives the slider.
    HeldPoster poster;
    TextRig rig("", 0.25f);
    juce::Component other;
    other.setSize(10, 10);
    rig.Type("3");
    ASSERT_TRUE(rig.view->mEditorShown);
    EXPECT_FALSE(rig.view->IsListeningElsewhere()) << "registered only when the posted call runs";
    // The press, the release and the key together post a single call, so the listener is not
    // registered twice.
    ASSERT_EQ(poster.calls.size(), 1u);
    poster.RunAll();
    EXPECT_TRUE(rig.view->IsListeningElsewhere());

    // A press on the editor keeps it; one on another component closes it and stops the listening.
    rig.view->PressedElsewhere(testkit::gui::MakeMouseEvent(rig.view->GetEditor(), {1.0f, 1.0f}));
    // The editor belongs to the slider, so a press inside it is not one elsewhere.
    EXPECT_TRUE(rig.view->mEditorShown);
    rig.view->mouseDown(testkit::gui::MakeMouseEvent(other, {1.0f, 1.0f}));
    EXPECT_TRUE(rig.view->mEditorShown) << "the slider's own handler leaves other components alone";
    // The same event as above, but through the listener's path: here the foreign component is what
    // closes the editor.
    rig.view->PressedElsewhere(testkit::gui::MakeMouseEvent(other, {1.0f, 1.0f}));
    EXPECT_FALSE(rig.view->mEditorShown);
    // The listening ends with the edit; a slider without an open editor has no need to hear
    // presses on others.
    EXPECT_FALSE(rig.view->IsListeningElsewhere());

    // A slider destroyed before its posted call runs is not registered.
    {
        // The inner scope destroys the slider while the poster still holds its call. The call must
        // find out that the slider is gone before it touches it.
        TextRig gone("", 0.0f);
        testkit::gui::MouseDown(*gone.view, {50.0f, 45.0f});
    }
    EXPECT_NO_FATAL_FAILURE(poster.RunAll());
}

TEST(TextSliderView, HeldPressOpensTheEditorOnRelease)
{
    // The toolkit marks a press held past 300 ms as dragged even when the pointer stayed still.
    struct Case
    {
        int heldMs;
        bool dragged;
        float moved;
        bool opens;
    };
    // The first two cases put the limit for a hold between about 100 and 200 ms. The others show
    // that the dragged flag does not count by itself: 0 and 3 pixels still open the editor, 20
    // pixels make it a drag.
    for (const Case c : {Case {200, false, 0.0f, true}, Case {100, false, 0.0f, false}, Case {1000, true, 0.0f, true},
                         Case {1000, true, 3.0f, true}, Case {1000, true, 20.0f, false}})
    {
        TextRig rig(R"(show-text-editor-on-click="1")", 0.25f);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        testkit::gui::MouseDown(*rig.view, {50.0f, 45.0f});
        ASSERT_TRUE(rig.view->mHasFocus);
        testkit::gui::MouseOptions options;
        options.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        options.dragged = c.dragged;
        // The release point is fixed, so the distance is made by shifting the press point: 20
        // pixels of movement put it at x = 30.
        options.downAt = juce::Point<float>(50.0f - c.moved, 45.0f);
        // Made events are a millisecond apart: the release comes heldMs + 1 after this press time.
        const juce::Time now = testkit::gui::MakeMouseEvent(*rig.view, {50.0f, 45.0f}).eventTime;
        // Goes into the same options as the flag and the press point, so the release event alone
        // tells the slider how long the button was held.
        options.downTime = now - juce::RelativeTime::milliseconds(c.heldMs);
        rig.view->mouseUp(testkit::gui::MakeMouseEvent(*rig.view, {50.0f, 45.0f}, options));
        EXPECT_EQ(rig.view->mEditorShown, c.opens) << c.heldMs << " ms, moved " << c.moved;
    }
}

TEST(TextSliderView, FocusCornersArrowsAndPrimitives)
{
    TextRig rig("", 0.25f, 100, 50);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    TextSlider& view = *rig.view;
    for (const float scale : {1.0f, 2.0f})
    {
        // An empty text keeps glyphs out of the picture, so the pixel near the left edge can be
        // coloured by the focus corner alone.
        view.SetText("");
        EXPECT_EQ(PixelAt(testkit::gui::PaintComponent(view, scale), 0.2f, 2.0f, scale).getAlpha(), 0);
        // The flag is set directly, as real keyboard focus would need a window. It is taken back
        // at the end of the pass, so that the next scale again starts with the unfocused picture.
        view.mHasFocus = true;
        EXPECT_GT(PixelAt(testkit::gui::PaintComponent(view, scale), 0.2f, 2.0f, scale).getAlpha(), 100) << scale;
        view.mHasFocus = false;
    }

    // Spans along the bottom edge: (50, 39, 49, 10) for length 1, (1, 39, 49, 10) for -1.
    const juce::Colour none(0x00FFFFFFu);
    const juce::Colour red(0xFFFF0000u);
    juce::Image span = testkit::gui::PaintPicture(
        100, 50, 1.0f, [&](juce::Graphics& g) { view.DrawFill(g, 0.0f, 1.0f, red, none, false); });
    // Two points inside the span, near its left and right ends, must be filled. The next two lie
    // just left of it (x = 49) and just above it (y = 37) and must stay clear.
    EXPECT_GT(PixelAt(span, 51.0f, 44.0f).getAlpha(), 200);
    EXPECT_GT(PixelAt(span, 98.0f, 40.0f).getAlpha(), 200);
    EXPECT_EQ(PixelAt(span, 49.0f, 44.0f).getAlpha(), 0);
    EXPECT_EQ(PixelAt(span, 51.0f, 37.0f).getAlpha(), 0);
    span = testkit::gui::PaintPicture(100, 50, 1.0f,
                                      [&](juce::Graphics& g) { view.DrawFill(g, 0.0f, 1.0f, red, none, true); });
    // The mirrored span covers the left half. At y = 46 it is filled and at y = 42 it is not,
    // though the full thickness, starting at 39, would cover both.
    EXPECT_GT(PixelAt(span, 20.0f, 46.0f).getAlpha(), 200) << "the mirrored span is half as thick";
    EXPECT_EQ(PixelAt(span, 20.0f, 42.0f).getAlpha(), 0);

    // Arrows: the glyph box at the right end, the text ending half an arrows size before the edge.
    TextRig arrows(R"(display-arrows="1" arrows-color="FFFFFFFF" arrow-icon="&gt;")", 0.25f, 100, 30);
    ASSERT_TRUE(arrows.built) << arrows.gui.Error();
    // The edge is at 100 and the arrows' size is the height, 30, so half of it, 15, leaves 85.
    EXPECT_FLOAT_EQ(arrows.view->TextElement().GetBounds().getRight(), 85.0f);

    // "value-marker": the component's text keeps the upper half; the marker text goes into the lower one.
    TextRig marker(R"(value-marker="1")", 0.25f, 100, 40);
    ASSERT_TRUE(marker.built) << marker.gui.Error();
    EXPECT_FLOAT_EQ(marker.view->TextElement().GetBounds().getHeight(), 20.5f);
    // The marker is drawn by itself into a fresh picture, so the component's own text cannot add
    // to the counts.
    const juce::Image text = testkit::gui::PaintPicture(
        100, 40, 1.0f, [&](juce::Graphics& g) { marker.view->DrawMarker(g, 0.0f, red, none, 5); });
    int upper = 0;
    int lower = 0;
    // The conditional yields the counter itself, so the addition goes to the half that the row
    // belongs to. Rows 0 to 19 are the upper half of 40.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            (y < 20 ? upper : lower) += text.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ(upper, 0);
    EXPECT_GT(lower, 0);
}

TEST(TextSliderView, TextsIgnoreADecimalCommaLocale)
{
    // Comes first so that the comma locale already holds while the slider is built and makes its
    // first text.
    const testkit::ScopedDecimalComma comma;
    TextRig rig("", 0.5f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.Text(), "0.500");
    rig.Type("1");
    // The opposite direction: read by the locale's rules, the text would end at the point and give
    // 0 instead of 0.25.
    rig.view->GetEditor().setText("0.25");
    rig.Return();
    EXPECT_FLOAT_EQ(rig.Value(), 0.25f);
}

TEST(TextSliderView, FocusRoundTripInAWindow)
{
    TextRig rig("", 0.25f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The root is put on the desktop itself, because keyboard focus needs a real window.
    juce::Component& root = rig.gui.mGui.mRoot;
    root.addToDesktop(0);
    root.setVisible(true);
    // The window appears through messages, and a component that is not showing cannot take the
    // focus, so the test waits before asking for it.
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return root.isShowing(); }));
    rig.view->grabKeyboardFocus();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return rig.view->mHasFocus; }));
    // The editor takes the focus once a typed key opened it; Escape gives it back to nobody.
    rig.view->keyPressed(testkit::gui::MakeKey('4', {}, '4'));
    // The listener is not called by hand here, unlike in Type, so the message loop has to run for
    // the editor to open.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return rig.view->mEditorShown; })) << "the editor's own change message";
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return rig.view->GetEditor().hasKeyboardFocus(true); }));
    // The key goes to the editor, which holds the focus now, and the editor tells the slider
    // through its listener call.
    rig.view->GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !rig.view->mEditorShown; }));
    EXPECT_FLOAT_EQ(rig.Value(), 0.25f);
    root.removeFromDesktop();
}

TEST(TextSliderView, MidiLearnCoversTheTextWhileLearning)
{
    // A plain white face gives the blended colour a known base.
    TextRig rig(R"(bg-color="FFFFFFFF")", 0.5f, 100, 50);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    JuceVelmoraLib::MidiAssignable& learn = rig.view->GetMidiAssignable(5);
    // The builder hands sliders its own manager, which this fixture leaves out.
    learn.mManager = &rig.gui.mMidiConfig;
    // The three flags are set by hand in place of a user entering learn mode and selecting the
    // parameter.
    learn.mIsMidiAssignable = true;
    learn.mLearnModeOn = true;
    learn.mSelected = true;
    // The alpha of 0x80 is about one half, so what lies below shows through: white becomes roughly
    // (196, 149, 240) and black roughly (69, 22, 113). The tolerance of 8 leaves room for
    // rounding.
    const juce::Colour violet(0x808A2BE2u);
    const juce::Image image = testkit::gui::PaintComponent(*rig.view, 1.0f);
    // Blue-violet over the white face, and over the black frame of the selected parameter one pixel inside the
    // bounds.
    EXPECT_TRUE(testkit::gui::NearlyEqual(PixelAt(image, 4, 4), juce::Colours::white.overlaidWith(violet), 8))
        << PixelAt(image, 4, 4).toString();
    EXPECT_TRUE(testkit::gui::NearlyEqual(PixelAt(image, 1, 25), juce::Colours::black.overlaidWith(violet), 8))
        << PixelAt(image, 1, 25).toString();
    // The parameter stays assignable and selected; ending the learn mode alone must remove the
    // cover.
    learn.mLearnModeOn = false;
    EXPECT_TRUE(testkit::gui::NearlyEqual(PixelAt(testkit::gui::PaintComponent(*rig.view, 1.0f), 4, 4),
                                          juce::Colours::white, 8));
}
