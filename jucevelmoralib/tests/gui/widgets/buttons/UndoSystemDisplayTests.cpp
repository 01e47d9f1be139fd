// The undo history display: its buttons undo and redo through a fake history and name the step in their
// tooltips, shortened at a character boundary; the history list selects the current state, moves the history
// on a click, scrolls the current state to the third row and fades older states.
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/lists/UndoSystemDisplay.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::UndoSystemDisplay;
using JuceVelmoraLib::UndoSystemDisplayList;

namespace
{
// A history of named steps that moves and tells its listeners, as the controller's does.
class History : public testkit::gui::NullUndoSystem
{
public:
    void Push(const std::string& name)
    {
        mNames.resize(static_cast<size_t>(mCurrent));
        mNames.push_back(name);
        mCurrent = static_cast<std::int32_t>(mNames.size());
        NotifyListeners();
    }
    std::int32_t GetCurrentIndex() const override { return mCurrent; }
    size_t GetSize() const override { return mNames.size(); }
    std::string GetDescription(size_t index) const override
    {
        return index == 0 ? "Initial State" : mNames.at(index - 1);
    }
    bool CanUndo() const override { return mCurrent > 0; }
    bool CanRedo() const override { return mCurrent < static_cast<std::int32_t>(mNames.size()); }
    void Undo() override
    {
        if (CanUndo())
            GoTo(static_cast<std::uint32_t>(mCurrent - 1));
    }
    void Redo() override
    {
        if (CanRedo())
            GoTo(static_cast<std::uint32_t>(mCurrent + 1));
    }
    void GoTo(std::uint32_t index) override
    {
        ++goTos;
        if (index > mNames.size())
            return;
        mCurrent = static_cast<std::int32_t>(index);
        NotifyListeners();
    }
    size_t ListenerCount() const { return mListeners.size(); }

    int goTos = 0;

private:
    std::vector<std::string> mNames;
    std::int32_t mCurrent = 0;
};

constexpr const char* kButtons = R"(<button title="Undo" x="0" y="0" w="20" h="10"/>)"
                                 R"(<button title="Redo" x="20" y="0" w="20" h="10"/>)"
                                 R"(<button title="ShowHistory" x="40" y="0" w="20" h="10"/>)";

constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" )"
    R"(font="" fontsize-title="12" fontsize="12" scrollbar-width="5" row-height="20" )"
    R"(bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" )"
    R"(text-active-color="0xFFFFFF00" text-color-grey="0xFF808080")";

struct DisplayFixture
{
    explicit DisplayFixture(const std::string& attributes = {})
    {
        gui.mParameters.mUndoSystem = &history;
        built = gui.Build(R"(<undosystemdisplay title="u" x="0" y="0" w="60" h="10" )" + attributes + ">" + kButtons +
                          "</undosystemdisplay>");
        display = gui.Find<UndoSystemDisplay>("u");
    }
    Button& Undo() { return *display->GetUndoButton(); }
    Button& Redo() { return *display->GetRedoButton(); }
    void Press(Button& button)
    {
        button.SetForcedHover(true);
        testkit::gui::Click(button, {5.0f, 5.0f});
    }

    History history;
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    UndoSystemDisplay* display = nullptr;
};
} // namespace

TEST(UndoSystemDisplay, ButtonsUndoAndRedoAndNameTheStep)
{
    DisplayFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.display, nullptr);
    ASSERT_NE(f.display->GetUndoButton(), nullptr);
    EXPECT_FALSE(f.Undo().isEnabled());
    EXPECT_FALSE(f.Redo().isEnabled());
    EXPECT_EQ(f.Undo().mTooltipText, "Undo");
    EXPECT_EQ(f.Redo().mTooltipText, "Redo");

    f.history.Push("Cutoff");
    EXPECT_TRUE(f.Undo().isEnabled());
    EXPECT_EQ(f.Undo().mTooltipText, "Undo \"Cutoff\"");
    EXPECT_FALSE(f.Redo().isEnabled());

    f.Undo().SetToggleState(true);
    f.Press(f.Undo());
    EXPECT_EQ(f.history.GetCurrentIndex(), 0);
    EXPECT_FALSE(f.Undo().GetToggleState());
    EXPECT_FALSE(f.Undo().isEnabled());
    EXPECT_EQ(f.Undo().mTooltipText, "Undo");
    EXPECT_EQ(f.Redo().mTooltipText, "Redo \"Cutoff\"");

    f.Press(f.Redo());
    EXPECT_EQ(f.history.GetCurrentIndex(), 1);

    // Showing only parameter names keeps the plain text.
    f.Undo().mTooltipOnlyParamName = true;
    f.display->OnUndoHistoryChanged();
    EXPECT_EQ(f.Undo().mTooltipText, "Undo");

    // Leaving the GUI unregisters the display.
    const size_t listeners = f.history.ListenerCount();
    f.gui.mGui.mRoot.ClearNamedChildren();
    EXPECT_EQ(f.history.ListenerCount(), listeners - 1);
}

// A child that is missing, or is no button, is skipped with a warning; the others keep working.
TEST(UndoSystemDisplay, AMissingButtonIsSkippedWithAWarning)
{
    testkit::LogCapture log("gui debug\n");
    History history;
    testkit::gui::WidgetFromXml gui;
    gui.mParameters.mUndoSystem = &history;
    ASSERT_TRUE(gui.Build(R"(<undosystemdisplay title="u" x="0" y="0" w="60" h="10">)"
                          R"(<button title="Undo" x="0" y="0" w="20" h="10"/>)"
                          R"(<smartcomponent title="Redo" x="20" y="0" w="20" h="10"/></undosystemdisplay>)"))
        << gui.Error();
    auto* display = gui.Find<UndoSystemDisplay>("u");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(log.Starting("undosystemdisplay u: no button child named Redo").size(), 1u);
    EXPECT_EQ(log.Starting("undosystemdisplay u: no button child named ShowHistory").size(), 1u);
    EXPECT_TRUE(log.Starting("undosystemdisplay u: no button child named Undo").empty());
    history.Push("A");
    ASSERT_NE(display->GetUndoButton(), nullptr);
    EXPECT_TRUE(display->GetUndoButton()->isEnabled());
}

TEST(UndoSystemDisplay, TooltipsAreCutAtCharacterBoundaries)
{
    DisplayFixture f(R"(tooltip-max-length="10")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    EXPECT_EQ(f.display->GetCutLength(), 7u);
    f.history.Push("Cutoff");
    EXPECT_EQ(f.Undo().mTooltipText, "Undo \"C...");

    struct Case
    {
        std::uint64_t max;
        std::string text;
        std::string shown;
    };
    const std::string umlauts = "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";
    const Case cases[] = {
        {10, "abcdefghi", "abcdefghi"},
        {10, "abcdefghij", "abcdefg..."},
        {150, std::string(149, 'x'), std::string(149, 'x')},
        {150, std::string(150, 'x'), std::string(147, 'x') + "..."},
        {5, "abcdef", "abc..."},
        {6, "abcdef", "abc..."},
        {10, umlauts, "\xC3\xA4\xC3\xA4\xC3\xA4..."},
        {8, umlauts, "\xC3\xA4\xC3\xA4..."},
    };
    for (const Case& c : cases)
    {
        f.display->SetMaxLength(c.max);
        const std::string shown = f.display->Shorten(c.text);
        EXPECT_EQ(shown, c.shown) << c.max << " " << c.text;
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(shown.c_str(), static_cast<int>(shown.size())));
    }

    DisplayFixture negative(R"(tooltip-max-length="-4")");
    ASSERT_TRUE(negative.built) << negative.gui.Error();
    EXPECT_EQ(negative.display->GetMaxLength(), 0u);
    DisplayFixture huge(R"(tooltip-max-length="3000000000")");
    EXPECT_FALSE(huge.built);
}

TEST(UndoSystemDisplayList, FollowsTheHistoryAndMovesIt)
{
    History history;
    testkit::gui::WidgetFromXml gui(200, 100);
    gui.mParameters.mUndoSystem = &history;
    ASSERT_TRUE(gui.Build(R"(<zoomablecomponent title="z" x="0" y="0" w="200" h="100" attached_comp="l">)"
                          R"(<undosystemdisplaylist title="l" x="0" y="0" w="200" h="100" )" +
                          std::string(kListStyle) + "/></zoomablecomponent>"))
        << gui.Error();
    auto* list = gui.Find<UndoSystemDisplayList>("l");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetText(0, 0), "Initial State");
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<std::int32_t> {0}));
    EXPECT_TRUE(list->mTextGradient);
    EXPECT_EQ(list->GetScrollContainer(), gui.Find<JuceVelmoraLib::ZoomableComponent>("z"));
    // A single row keeps full brightness.
    juce::Colour text(0xFF808080u);
    juce::Colour secondary;
    list->CustomizeRowColours(text, secondary, 0);
    EXPECT_FLOAT_EQ(text.getBrightness(), 1.0f);

    for (const char* name : {"A", "B", "C"})
        history.Push(name);
    EXPECT_EQ(list->GetRowCount(), 4);
    EXPECT_EQ(list->GetText(3, 0), "C");
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<std::int32_t> {3}));
    EXPECT_EQ(list->getHeight(), 4 * 20);
    text = juce::Colour(0xFF808080u);
    list->CustomizeRowColours(text, secondary, 0);
    EXPECT_NEAR(text.getBrightness(), 0.6f * juce::Colour(0xFF808080u).getBrightness(), 0.01f);
    // Only the brightness changes: a translucent text colour stays as translucent.
    text = juce::Colour(0x80808080u);
    list->CustomizeRowColours(text, secondary, 3);
    EXPECT_EQ(text.getAlpha(), 0x80);

    // The view reaches below the list's rows: every row is still painted.
    list->SetBgColour(juce::Colour(0xFF000000u));
    const juce::Image painted = testkit::gui::PaintComponent(*list);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(painted, 190, 65), juce::Colour(0xFF0000FFu)));

    // A click moves the history; a Ctrl-click on a second row moves nothing.
    testkit::gui::Click(*list, {10.0f, 25.0f});
    EXPECT_EQ(history.GetCurrentIndex(), 1);
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<std::int32_t> {1}));
    const int goTos = history.goTos;
    testkit::gui::Click(*list, {10.0f, 65.0f},
                        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<std::int32_t> {1, 3}));
    EXPECT_EQ(history.goTos, goTos);
    EXPECT_EQ(history.GetCurrentIndex(), 1);
}

TEST(UndoSystemDisplayList, ScrollsTheCurrentStateToTheThirdRow)
{
    History history;
    testkit::gui::WidgetFromXml gui(200, 100);
    gui.mParameters.mUndoSystem = &history;
    ASSERT_TRUE(gui.Build(R"(<zoomablecomponent title="z" x="0" y="0" w="200" h="100" attached_comp="l">)"
                          R"(<undosystemdisplaylist title="l" x="0" y="0" w="200" h="100" )" +
                          std::string(kListStyle) + "/></zoomablecomponent>"))
        << gui.Error();
    auto* zoomable = gui.Find<JuceVelmoraLib::ZoomableComponent>("z");
    for (int i = 0; i < 20; ++i)
        history.Push("step " + std::to_string(i));
    struct Case
    {
        std::uint32_t current;
        int top;
    };
    auto* list = gui.Find<UndoSystemDisplayList>("l");
    // The view never shows space beyond the list.
    const int bottom = list->getHeight() - zoomable->GetViewport().getViewHeight();
    ASSERT_GT(bottom, 8 * 20);
    for (const Case c : {Case {10, 8 * 20}, Case {2, 0}, Case {1, 0}, Case {0, 0}, Case {20, bottom}})
    {
        history.GoTo(c.current);
        EXPECT_EQ(zoomable->GetViewport().getViewPosition().y, c.top) << c.current;
    }
}
