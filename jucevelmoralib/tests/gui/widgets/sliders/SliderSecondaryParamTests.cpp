// The double sliders: Shift and right-button edits of the "secondary" entry, its marker, its tooltip entry
// and its drag step.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithSecondaryParam.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// A vertical "double" softbar "d": main "Level" (id 5, 0.5), secondary "Other" (id 6, 0.25).
struct DoubleRig
{
    // ASSERT macros return from the function they stand in and cannot be used in a constructor, so
    // the outcome is kept in built, which a test checks before it dereferences slider or feature.
    // Passing another secondaryTitle makes the description one that the feature refuses.
    explicit DoubleRig(const std::string& attributes, const std::string& secondaryTitle = "secondary")
    {
        gui.AddParameter("Level", 5, 0.5f);
        gui.AddParameter("Other", 6, 0.25f);
        built = gui.Build(
            R"(<softbar title="d" param="Level" type="double" x="0" y="0" w="20" h="100" sensitivity="0.01" )" +
            attributes + R"(><multiple_params param="Other" title=")" + secondaryTitle + R"("/></softbar>)");
        slider = gui.Find<ISlider>("d");
        // A cross-cast from the slider interface to the feature mixed into the same object. A null
        // slider gives a null feature, so the two pointers need no separate handling.
        feature = dynamic_cast<WithSecondaryParam*>(slider);
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithSecondaryParam* feature = nullptr;
};

// The modifiers given replace the whole set rather than adding to a default, so a caller that
// means Shift with the left button has to pass both flags.
testkit::gui::MouseOptions With(int modifiers, bool dragged = false)
{
    testkit::gui::MouseOptions options;
    options.modifiers = juce::ModifierKeys(modifiers);
    options.dragged = dragged;
    return options;
}
} // namespace

TEST(SecondaryParam, RequiresItsTitle)
{
    DoubleRig rig("", "other");
    EXPECT_FALSE(rig.built);
    EXPECT_NE(rig.gui.Error().find("(d) WithSecondaryParam requires a multiple-param with title \"secondary\" "),
              std::string::npos)
        << rig.gui.Error();
}

TEST(SecondaryParam, ShiftAndRightButtonDragTheSecondaryOnly)
{
    // A new rig is built for each modifier, because the drag changes parameter 6 and the second
    // pass has to start from 0.25 again.
    for (const int modifier : {int(juce::ModifierKeys::shiftModifier), int(juce::ModifierKeys::rightButtonModifier)})
    {
        DoubleRig rig("");
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // The pointer goes up by ten pixels, and on this vertical slider upwards raises the value.
        // The checks ask for the direction of the change on parameter 6 but for an exact 0.5 on
        // parameter 5, which must not be written at all.
        testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f}, 4, juce::ModifierKeys(modifier));
        EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.5f) << modifier;
        EXPECT_GT(rig.gui.Parameter(6).value, 0.25f) << modifier;
        EXPECT_EQ(rig.slider->mParamIdxToPaint, 0u) << "the main entry is shown again after the release";
    }
    // A plain drag moves the main parameter.
    DoubleRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f});
    EXPECT_GT(rig.gui.Parameter(5).value, 0.5f);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.25f);
}

TEST(SecondaryParam, EditShowsTheSecondaryEntryAndHandsOverTheRelease)
{
    DoubleRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The id is passed in and out: the slider offers its main parameter, 5, and the feature
    // rewrites it to the parameter that the event is really for.
    std::int32_t id = 5;
    const auto shiftPress = testkit::gui::MakeMouseEvent(
        *rig.slider, {10.0f, 50.0f}, With(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    rig.feature->HandleMouseEvent(SliderMousePress, shiftPress, id);
    EXPECT_EQ(id, 6);
    // Index 1 is the secondary entry and 0 the main one. The press alone switches the entry; no
    // drag has happened yet.
    EXPECT_EQ(rig.slider->mParamIdxToPaint, 1u);
    std::vector<DeclarativeUI::ParamDisplayInfo> infos;
    rig.feature->GetParamDisplayInfos(infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].mParamId, 6);
    EXPECT_EQ(infos[0].mDisplayName, "Other");
    EXPECT_EQ(infos[0].mReserved, 1) << "active while editing";
    // Shift let go before the button: the release goes to the main parameter.
    id = 5;
    const auto release = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f},
                                                      With(juce::ModifierKeys::leftButtonModifier));
    // The release carries no Shift, yet the painted index goes back to 0. The edit is therefore
    // ended by the state kept since the press, not by the modifiers of the release. The false
    // result and the untouched id leave the event to the main parameter.
    EXPECT_FALSE(rig.feature->HandleMouseEvent(SliderMouseRelease, release, id));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(rig.slider->mParamIdxToPaint, 0u);
    // Shift-double-click is the secondary parameter's.
    id = 5;
    const auto shiftDouble = testkit::gui::MakeMouseEvent(
        *rig.slider, {10.0f, 50.0f}, With(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    // No press comes before this double-click, so the id is rewritten from the event's own
    // modifiers.
    rig.feature->HandleMouseEvent(SliderMouseDoubleClick, shiftDouble, id);
    EXPECT_EQ(id, 6);
    // Events of another parameter are left alone.
    id = 6;
    // The same Shift press as at the start, now offered with id 6. The rewriting starts from the
    // main id only, so nothing changes and no edit begins; the flag checked below also shows that
    // the double-click left none running.
    rig.feature->HandleMouseEvent(SliderMousePress, shiftPress, id);
    EXPECT_EQ(id, 6);
    EXPECT_FALSE(rig.feature->mSecondaryEdit);
}

TEST(SecondaryParam, DragStepTooltipAndMarker)
{
    // The foreground is pure red and the background black, so that green can come from the
    // secondary colour alone when the painted pixels are searched further down.
    DoubleRig rig(
        R"(show-both-params="1" secondary-color="FF00FF00" hide-secondary-tooltip="1" marker-size="4" fg-color="FFFF0000" bg-color="FF000000")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    const auto plain = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f});
    const auto ctrl = testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, 50.0f}, With(juce::ModifierKeys::ctrlModifier));
    // The step depends on both the id and Ctrl: parameter 6 without Ctrl gets 0.01, while
    // parameter 6 with Ctrl gets the same 1000 as the main parameter.
    EXPECT_FLOAT_EQ(rig.feature->GetDragSensitivity(plain, 6), 0.01f);
    EXPECT_FLOAT_EQ(rig.feature->GetDragSensitivity(ctrl, 6), 1000.0f) << "Ctrl brings back the slider's rules";
    EXPECT_FLOAT_EQ(rig.feature->GetDragSensitivity(plain, 5), 1000.0f);
    std::vector<DeclarativeUI::ParamDisplayInfo> infos;
    rig.feature->GetParamDisplayInfos(infos);
    // While an edit ran in the previous test the feature reported one entry; here
    // hide-secondary-tooltip is set and no edit is running, so the list stays empty.
    EXPECT_TRUE(infos.empty());
    // With both shown, a marker in the secondary colour sits at 0.25 of the travel.
    for (const float scale : {1.0f, 2.0f})
    {
        const juce::Image image = testkit::gui::PaintComponent(*rig.slider, scale);
        bool green = false;
        for (int y = 0; y < image.getHeight() && !green; ++y)
            for (int x = 0; x < image.getWidth() && !green; ++x)
            {
                const juce::Colour c = image.getPixelAt(x, y);
                // Limits instead of an exact colour let a pixel blended at the marker's edge count
                // as well. Red has no green part and black has neither, so neither of them can
                // pass.
                green = c.getGreen() > 200 && c.getRed() < 60;
            }
        EXPECT_TRUE(green) << scale;
    }
    // Kept before the model changes, so that the two checks below tell a real update from a value
    // that was there already.
    const float before = rig.feature->mLastDrawnValue;
    rig.gui.Parameter(6).value = 0.75f;
    rig.slider->UpdateViewFromModel(6);
    // Nothing is painted between the update and this check, so UpdateViewFromModel itself must
    // store the new value.
    EXPECT_NE(rig.feature->mLastDrawnValue, before);
    EXPECT_FLOAT_EQ(rig.feature->mLastDrawnValue, 0.75f);
}

TEST(SecondaryParam, ShiftDoubleClickResetsTheSecondaryAndEveryGestureEndsWhereItBegan)
{
    DoubleRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The defaults are set after the build, so a reset has to read them at the double-click. All
    // four numbers in play (0.5, 0.25, 0.1, 0.9) differ, which makes a reset of the wrong
    // parameter, or to the wrong default, visible.
    rig.gui.Parameter(5).defaultValue = 0.1f;
    rig.gui.Parameter(6).defaultValue = 0.9f;
    testkit::gui::DoubleClick(*rig.slider, {10.0f, 50.0f}, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(6).value, 0.9f);
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.5f) << "the main parameter keeps its value";
    testkit::gui::DoubleClick(*rig.slider, {10.0f, 50.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.1f);

    // Shift-drags, a plain drag released with Shift and a Shift drag released without it: each begun gesture
    // is ended on its own parameter.
    rig.gui.mParameters.mJournal.clear();
    // Press and release take their modifiers separately, which a plain Drag call cannot do. The
    // move keeps those of the press, so the change of Shift falls exactly on the release.
    const auto dragReleasedWith = [&](juce::ModifierKeys press, juce::ModifierKeys release, float to) {
        testkit::gui::MouseDown(*rig.slider, {10.0f, 50.0f}, press);
        testkit::gui::MouseOptions moved;
        moved.modifiers = press.withFlags(juce::ModifierKeys::leftButtonModifier);
        moved.dragged = true;
        // The press position travels with the move, so that the event holds the whole distance
        // from the press and not just its own position.
        moved.downAt = juce::Point<float>(10.0f, 50.0f);
        rig.slider->mouseDrag(testkit::gui::MakeMouseEvent(*rig.slider, {10.0f, to}, moved));
        testkit::gui::MouseUp(*rig.slider, {10.0f, to}, release);
    };
    testkit::gui::Drag(*rig.slider, {10.0f, 50.0f}, {10.0f, 40.0f}, 2, juce::ModifierKeys::shiftModifier);
    dragReleasedWith({}, juce::ModifierKeys::shiftModifier, 35.0f);
    dragReleasedWith(juce::ModifierKeys::shiftModifier, {}, 65.0f);
    std::vector<std::string> gestures;
    // rfind with position 0 can match only at the start, so this is a prefix test. It drops the
    // other journal lines, such as any for values, and keeps the order of the gestures.
    for (const std::string& line : rig.gui.mParameters.mJournal)
        if (line.rfind("begin ", 0) == 0 || line.rfind("end ", 0) == 0)
            gestures.push_back(line);
    // The pairs follow the three drags: Shift throughout gives Other, a plain press released with
    // Shift gives Level, and a Shift press released without it gives Other. The modifiers of the
    // press decide the parameter for the whole gesture.
    const std::vector<std::string> expected {"begin Other", "end Other",   "begin Level",
                                             "end Level",   "begin Other", "end Other"};
    EXPECT_EQ(gestures, expected);
}
