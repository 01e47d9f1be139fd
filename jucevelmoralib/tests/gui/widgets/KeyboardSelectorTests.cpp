// Keyboard selectors built from small descriptions: the key checks of the description, note values, the zone
// drawn in its colours, zone edits and moves by the mouse, the real keyboard mode and the hidden full range.
// Parameter writes come back to the selector as a plug-in's parameter manager sends them.
#include "jucevelmoralib/src/widgets/KeyboardSelector.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::KeyboardSelector;
namespace gui = testkit::gui;

namespace
{
// The trailing space lets more attributes follow directly, and the line break inside the raw
// string is plain white space between XML attributes. The colours all differ, so a painted pixel
// identifies the state of its key.
constexpr const char* kColours = R"(white-inactive="FF202020" white-active="FFE0E0E0" black-inactive="FF000000"
    black-active="FF404040" white-pressed-active="FF00FF00" )";

// The selector writes through mEcho, which reports changes back, instead of the base's own
// parameters. The zone starts at notes 50 to 70, and k0 to k127 take the ids 200 to 327 for the
// key parameters.
struct Selectors : gui::WidgetFromXml
{
    Selectors() : gui::WidgetFromXml(800, 300)
    {
        // Must be set before a build, since the widgets get their parameter controllers from the
        // generator in this context.
        mGui.mBuilder.GetContext().mParamControllerGenerator = &mEcho;
        AddParameter("first", 1, 50.0f / 127.0f);
        AddParameter("last", 2, 70.0f / 127.0f);
        AddParameter("root", 3, 0.0f);
        for (int k = 0; k < 128; ++k)
            AddParameter("k" + std::to_string(k), 200 + k);
    }
    // The widgets go before the parameters they may still write.
    ~Selectors() { mGui.mRoot.ClearNamedChildren(); }
    // Hides the base's method of the same name: the name still goes into the shared id table that
    // descriptions are resolved with, but the parameter itself lives in mEcho.
    gui::FakeParameter& AddParameter(const std::string& name, std::int32_t id, float value = 0.0f)
    {
        mIds[name] = id;
        gui::FakeParameter& parameter = mEcho.mParameters[id];
        parameter.name = name;
        parameter.value = value;
        return parameter;
    }
    // Writing the value through this reference bypasses the selector. Set it before the build, or
    // call UpdateViewFromModel with the id afterwards.
    gui::FakeParameter& P(std::int32_t id) { return mEcho.mParameters[id]; }
    // 25 keys from C3 over 150 pixels: white keys 10 pixels wide.
    bool BuildSelector(const std::string& params, const std::string& attributes = {}, int width = 150,
                       int firstKey = 48, int keyCount = 25)
    {
        // The params text becomes child elements and the attributes go into the opening tag behind
        // the colours. Keys 48 to 72 include 15 white ones, hence the 10 pixels each at width 150.
        return Build(R"(<keyboardselector title="s" x="0" y="0" w=")" + std::to_string(width) +
                     R"(" h="50" first-key=")" + std::to_string(firstKey) + R"(" nb-keys=")" +
                     std::to_string(keyCount) + "\" " + kColours + attributes + ">" + params + "</keyboardselector>");
    }
    KeyboardSelector& Get()
    {
        auto* selector = Find<KeyboardSelector>("s");
        EXPECT_NE(selector, nullptr);
        return *selector;
    }
    // Down stands for the left button being held, so releases and plain moves pass false. The
    // coordinates are the selector's own, and the selector must already be built.
    juce::MouseEvent At(float x, float y, bool down, bool dragged = false)
    {
        gui::MouseOptions options;
        if (down)
            options.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        options.dragged = dragged;
        return gui::MakeMouseEvent(Get(), {x, y}, options);
    }

    // As a member of this struct it is destroyed before the base part that holds the GUI. That is
    // why the destructor above empties the widget tree first.
    gui::NotifyingParameterControllerGenerator mEcho;
};

// Supplies both ends of the zone, as one alone is refused. The string can be joined with further
// parameter elements.
constexpr const char* kZone =
    R"(<multiple_params title="FirstNote" param="first"/><multiple_params title="LastNote" param="last"/>)";

// The middle of the part of the key where no other key lies.
float X(KeyboardSelector& selector, int note)
{
    // Black keys overlap the rectangles of their white neighbours, so the centre of a white key's
    // rectangle may belong to another note. The scan asks NoteAt for each x and returns the middle
    // between the first and last hit.
    const juce::Rectangle<int> key = selector.GetKeyRectangle(note);
    int first = -1;
    int last = -1;
    for (int x = key.getX(); x <= key.getRight(); ++x)
        if (selector.NoteAt(static_cast<float>(x)) == note)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    // With no hit both positions are still -1 and the returned x means nothing, so the failure
    // names the note.
    EXPECT_GE(first, 0) << note;
    return 0.5f * static_cast<float>(first + last);
}
} // namespace

// The key range is inclusive: 36 with 25 keys ends on 60, a white C, while 26 keys end on 61, a
// black one. All 128 keys pass, as 0 and 127 are both white.
TEST(KeyboardSelectorTests, TheKeysMustStartAndEndWhiteWithinTheMidiRange)
{
    struct Case
    {
        int firstKey;
        int keyCount;
        std::string params;
        std::string attributes;
        std::string error;
    };
    const std::string first = R"(<multiple_params title="FirstNote" param="first"/>)";
    // The fading is linked to the root parameter merely to have a known name; what matters is that
    // its partner is absent.
    const std::string fading = R"(<multiple_params title="LowFading" param="root"/>)";
    // Each bad row breaks one rule so that its message is clear. Starting at 127 with 3 keys
    // begins on a white key and fails only on the range, and 200 keys are reported as too many
    // before the range is mentioned.
    const Case cases[] = {
        {36, 25, "", "", ""},
        {36, 26, "", "", "s: last key must be white"},
        {0, 128, "", "", ""},
        {126, 1, "", "", "s: first key must be white"},
        {127, 3, "", "", "s: keys must be in [0,127]"},
        {36, 0, "", "", "s: nb-keys must be at least 1"},
        {36, 200, "", "", "s: attribute nb-keys too big: 200"},
        {36, 25, first, "", "s: KeyboardSelector require both FirstNote and LastNote parameters, or none of them."},
        {36, 25, "", R"(is-real-kbd="1")", "s: Can't be real kbd if no note linked"},
        {36, 25, fading, "", "s: You need to provide both 2 fading parameters or none"},
        {36, 25, R"(<multiple_params title="NotePressed" param="k0"/>)" + std::string(kZone), "",
         "s: NotePressed must be the last parameter."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.firstKey) + "+" + std::to_string(c.keyCount) + c.params + c.attributes);
        Selectors selectors;
        const bool built = selectors.BuildSelector(c.params, c.attributes, 150, c.firstKey, c.keyCount);
        // An empty error text stands for a build that must succeed.
        EXPECT_EQ(built, c.error.empty()) << selectors.Error();
        if (!built)
        {
            EXPECT_NE(selectors.Error().find(c.error), std::string::npos) << selectors.Error();
        }
    }
}

TEST(KeyboardSelectorTests, NotesReadFromTheTopOfTheirValueAndWriteAsNoteOver127)
{
    EXPECT_EQ(KeyboardSelector::NoteOfValue(1.0f), 127);
    EXPECT_EQ(KeyboardSelector::NoteOfValue(64.0f / 127.0f), 64);
    EXPECT_EQ(KeyboardSelector::NoteOfValue(0.0f), 0);
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector(kZone)) << selectors.Error();
    KeyboardSelector& selector = selectors.Get();
    // No refresh was requested, so the build itself has read 50/127 and 70/127 from the
    // parameters.
    EXPECT_EQ(selector.GetZoneFirst(), 50);
    EXPECT_EQ(selector.GetZoneLast(), 70);
    // A press left of the zone edits its start; a drag past the end takes the end along.
    selector.mouseDown(selectors.At(X(selector, 48), 45, true));
    EXPECT_EQ(selector.GetMode(), KeyboardSelector::kZoneStart);
    // The press alone already moves the start and writes it, before any drag.
    EXPECT_FLOAT_EQ(selectors.P(1).value, 48.0f / 127.0f);
    // The start is dragged from 48 to 72, beyond the end at 70. The end follows to 72, leaving a
    // zone of one note instead of an inverted one.
    selector.mouseDrag(selectors.At(X(selector, 72), 45, true, true));
    EXPECT_EQ(selector.GetZoneFirst(), 72);
    EXPECT_EQ(selector.GetZoneLast(), 72);
    EXPECT_FLOAT_EQ(selectors.P(2).value, selectors.P(1).value);
}

// A moved zone keeps its width: both ends shift by the distance between the pressed key and the
// key under the mouse.
TEST(KeyboardSelectorTests, APressAwayFromBothEndsMovesTheWholeZoneUpToTheLastNote)
{
    {
        Selectors selectors;
        ASSERT_TRUE(selectors.BuildSelector(kZone)) << selectors.Error();
        KeyboardSelector& selector = selectors.Get();
        selector.mouseDown(selectors.At(X(selector, 60), 45, true));
        ASSERT_EQ(selector.GetMode(), KeyboardSelector::kMoveZone);
        selector.mouseDrag(selectors.At(X(selector, 63), 45, true, true));
        EXPECT_EQ(selector.GetZoneFirst(), 53);
        // Three keys to the right make 70 into 73, one note past the last drawn key, 72. The limit
        // is the MIDI range and not the visible keys.
        EXPECT_EQ(selector.GetZoneLast(), 73);
        selector.mouseUp(selectors.At(X(selector, 63), 45, false));
    }
    Selectors selectors;
    // These must be set before the build, which takes the zone from them.
    selectors.P(1).value = 110.0f / 127.0f;
    selectors.P(2).value = 125.0f / 127.0f;
    // The 128 keys include 75 white ones, so a width of 750 keeps them at 10 pixels.
    ASSERT_TRUE(selectors.BuildSelector(kZone, "", 750, 0, 128)) << selectors.Error();
    KeyboardSelector& selector = selectors.Get();
    selector.mouseDown(selectors.At(X(selector, 117), 45, true));
    ASSERT_EQ(selector.GetMode(), KeyboardSelector::kMoveZone);
    // From 117 to 122 is five keys, which would put the end at 130. The shift is cut to two,
    // giving 112 to 127 with the width of 15 kept.
    selector.mouseDrag(selectors.At(X(selector, 122), 45, true, true));
    EXPECT_EQ(selector.GetZoneFirst(), 112);
    EXPECT_EQ(selector.GetZoneLast(), 127);
}

TEST(KeyboardSelectorTests, TheZoneIsDrawnInItsColoursAndAnInvertedZoneAllInactive)
{
    {
        Selectors selectors;
        ASSERT_TRUE(
            selectors.BuildSelector(std::string(kZone) + R"(<multiple_params title="NotePressed" param="k0"/>)"))
            << selectors.Error();
        KeyboardSelector& selector = selectors.Get();
        // One NotePressed element serves all the keys: its parameter k0 belongs to the first key,
        // 48, and later keys take the following ids. Note 62 is 14 keys on, so id 214.
        selectors.P(200 + 62 - 48).value = 1.0f;
        selector.UpdateViewFromModel(200 + 62 - 48);
        EXPECT_TRUE(selector.IsPressed(62));
        const juce::Image painted = gui::PaintComponent(selector);
        // Height 45 lies below the black keys and shows the white ones, height 10 hits the black
        // ones. The notes cover inactive, active and pressed white keys, then active and inactive
        // black keys.
        EXPECT_EQ(gui::PixelAt(painted, X(selector, 48), 45), juce::Colour(0xFF202020u));
        EXPECT_EQ(gui::PixelAt(painted, X(selector, 60), 45), juce::Colour(0xFFE0E0E0u));
        EXPECT_EQ(gui::PixelAt(painted, X(selector, 62), 45), juce::Colour(0xFF00FF00u));
        EXPECT_EQ(gui::PixelAt(painted, X(selector, 61), 10), juce::Colour(0xFF404040u));
        EXPECT_EQ(gui::PixelAt(painted, X(selector, 49), 10), juce::Colour(0xFF000000u));
    }
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector("")) << selectors.Error();
    KeyboardSelector& selector = selectors.Get();
    // The start is limited to 127 but the ends are not swapped. With 127 above 10 no note lies
    // between them, so every key counts as inactive.
    selector.SetActiveZone(200, 10);
    EXPECT_EQ(selector.GetZoneFirst(), 127);
    EXPECT_EQ(selector.GetZoneLast(), 10);
    const juce::Image painted = gui::PaintComponent(selector);
    for (const int note : {48, 60, 72})
        EXPECT_EQ(gui::PixelAt(painted, X(selector, note), 45), juce::Colour(0xFF202020u)) << note;
}

TEST(KeyboardSelectorTests, FadingsRootMarkerAndBlackContoursAreDrawnOverTheKeys)
{
    // Zone 50..70 with fadings of 4 and 5 notes: the low fading ends on 54, the high one starts on 65.
    const std::string params = std::string(kZone) + R"(<multiple_params title="RootNote" param="root"/>)" +
                               R"(<multiple_params title="LowFading" param="low"/>)" +
                               R"(<multiple_params title="HighFading" param="high"/>)";
    const std::string colours = R"(fading-color="FF0000FF" fading-bar-color="FFFF0000" root-active="FFFF00FF" )"
                                R"(root-inactive="FF00FFFF" )";
    struct Case
    {
        int root;
        juce::Colour marker;
    };
    // Over keys inside the zone the marker takes the active colour, over keys outside the inactive one.
    for (const Case& c : {Case {60, juce::Colour(0xFFFF00FFu)}, Case {48, juce::Colour(0xFF00FFFFu)}})
    {
        SCOPED_TRACE(c.root);
        Selectors selectors;
        // The fadings are widths in notes, stored over 127 like the notes themselves. They must be
        // registered before the build, which resolves their names.
        selectors.AddParameter("low", 4, 4.0f / 127.0f);
        selectors.AddParameter("high", 5, 5.0f / 127.0f);
        selectors.P(3).value = static_cast<float>(c.root) / 127.0f;
        ASSERT_TRUE(selectors.BuildSelector(params, colours)) << selectors.Error();
        KeyboardSelector& selector = selectors.Get();
        // Refreshes each linked parameter, so that zone, root and both fadings are current before
        // painting.
        for (const std::int32_t id : {1, 2, 3, 4, 5})
            selector.UpdateViewFromModel(id);
        ASSERT_EQ(selector.GetRoot(), c.root);
        const juce::Image painted = gui::PaintComponent(selector);
        // The fading bar takes the top 10 pixels; the low triangle leans from the zone start, the high one
        // from the zone end.
        const float x1 = static_cast<float>(selector.GetKeyRectangle(49).getRight() + 1);
        // The outer edges x1 and x4 lie just beside the black keys 49 and 70, the inner ones x2
        // and x3 at the left of the black keys 54 and 66. At the top, these mark where the fadings
        // begin and end.
        const float x2 = static_cast<float>(selector.GetKeyRectangle(54).getX());
        const float x3 = static_cast<float>(selector.GetKeyRectangle(66).getX());
        const float x4 = static_cast<float>(selector.GetKeyRectangle(70).getRight() + 1);
        // Each triangle is wide under the bar and narrows downwards along its outer edge. Close to
        // x1 the colour therefore reaches down to 40, while near x2 it is gone at 45.
        EXPECT_EQ(gui::PixelAt(painted, x1 + 2.0f, 12.0f), juce::Colour(0xFF0000FFu));
        EXPECT_EQ(gui::PixelAt(painted, x1 + 1.0f, 40.0f), juce::Colour(0xFF0000FFu));
        EXPECT_NE(gui::PixelAt(painted, x2 - 2.0f, 45.0f), juce::Colour(0xFF0000FFu));
        EXPECT_EQ(gui::PixelAt(painted, x4 - 3.0f, 12.0f), juce::Colour(0xFF0000FFu));
        EXPECT_NE(gui::PixelAt(painted, x3 + 2.0f, 45.0f), juce::Colour(0xFF0000FFu));
        EXPECT_EQ(gui::PixelAt(painted, 0.5f * (x2 + x3), 4.0f), juce::Colour(0xFFFF0000u));
        const juce::Rectangle<int> marker = selector.GetRootMarker();
        ASSERT_FALSE(marker.isEmpty());
        EXPECT_EQ(gui::PixelAt(painted, marker.toFloat().getCentreX(), marker.toFloat().getCentreY()), c.marker);

        // Editing a fading lightens its bar.
        selector.mouseMove(selectors.At(x2 + 1.0f, 4.0f, false));
        // A move without a button is enough to enter the fading mode, so the lighter bar already
        // appears on hover.
        ASSERT_EQ(selector.GetMode(), KeyboardSelector::kLowFade);
        EXPECT_EQ(gui::PixelAt(gui::PaintComponent(selector), 0.5f * (x2 + x3), 4.0f),
                  juce::Colour(0xFFFF0000u).interpolatedWith(juce::Colours::white, 0.2f));
    }

    // A black key that starts the zone gets a contour in the zone's white on the side away from the zone.
    for (const bool contour : {true, false})
    {
        SCOPED_TRACE(contour);
        Selectors selectors;
        // Without the attribute the contour is drawn; only the value 0 turns it off here.
        ASSERT_TRUE(selectors.BuildSelector("", contour ? "" : R"(black-active-contour="0")")) << selectors.Error();
        KeyboardSelector& selector = selectors.Get();
        selector.SetActiveZone(61, 70);
        const juce::Rectangle<int> key = selector.GetKeyRectangle(61);
        const juce::Image painted = gui::PaintComponent(selector);
        // The pixel just left of key 61 belongs to key 60, outside the zone. It is inactive white
        // unless the contour covers it with the active white.
        EXPECT_EQ(gui::PixelAt(painted, static_cast<float>(key.getX() - 1), static_cast<float>(key.getCentreY())),
                  juce::Colour(contour ? 0xFFE0E0E0u : 0xFF202020u));
    }
}

TEST(KeyboardSelectorTests, TheRealKeyboardPlaysOneNoteAtATimeAcrossADrag)
{
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector(R"(<multiple_params title="NotePressed" param="k0"/>)", R"(is-real-kbd="1")"))
        << selectors.Error();
    KeyboardSelector& selector = selectors.Get();
    // Drops whatever was logged so far, so the comparison below sees the mouse's writes alone.
    selectors.mEcho.mJournal.clear();
    selector.mouseDown(selectors.At(X(selector, 48), 45, true));
    // One pixel further is still key 48 and must not play the note again, so the journal shows no
    // line for this drag.
    selector.mouseDrag(selectors.At(X(selector, 48) + 1, 45, true, true));
    // On the change of key the old note is released before the new one sounds: k0 goes to 0, then
    // k2, two keys above 48, goes to 1.
    selector.mouseDrag(selectors.At(X(selector, 50), 45, true, true));
    selector.mouseUp(selectors.At(X(selector, 50), 45, false));
    EXPECT_EQ(selectors.mEcho.mJournal, (std::vector<std::string> {"set k0 1.0000 notify", "set k0 0.0000 notify",
                                                                   "set k2 1.0000 notify", "set k2 0.0000 notify"}));
    // Past the last key nothing is held.
    selector.mouseDown(selectors.At(147.0f, 45, true));
    EXPECT_EQ(selector.GetHeldNote(), 72);
    selector.mouseDrag(selectors.At(400, 45, true, true));
    // 255 lies outside the notes 0 to 127 and means that no key is held. Leaving the keyboard must
    // also release key 72, whose parameter has id 224.
    EXPECT_EQ(selector.GetHeldNote(), 255);
    EXPECT_FLOAT_EQ(selectors.P(200 + 24).value, 0.0f);
}

TEST(KeyboardSelectorTests, TheFullRangeIsHiddenWhenAskedAndZeroSizesGiveFiniteGeometry)
{
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector("", R"(dontDisplayIfAllRangeAvailable="1")")) << selectors.Error();
    KeyboardSelector& selector = selectors.Get();
    // With no zone linked or set, the whole range is active, and the attribute then leaves the
    // widget transparent.
    EXPECT_EQ(gui::PixelAt(gui::PaintComponent(selector), X(selector, 60), 45).getAlpha(), 0);
    selector.setSize(0, 0);
    // At zero width the keys have no size to divide by, and the answer falls back to the first
    // key.
    EXPECT_EQ(selector.NoteAt(0.0f), 48);
    // Nothing is compared here; painting at zero size just has to complete.
    gui::PaintComponent(selector);
}
