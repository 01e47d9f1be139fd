// The editor view's key shortcuts as a table: zoom in and out through the builder's resolutions, Escape
// announced by the root, and keys that are no shortcut left unhandled.
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilder.h"
#include "testkit/gui/GuiFromXml.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <gtest/gtest.h>

using WrapperLib::JucedBaseView;
using WrapperLib::JucedViewComp;

namespace
{
constexpr const char* kSizes = R"(<gui><resolutions><r name="50%" w="400" h="200"/><r name="75%" w="600" h="300"/>
    <r name="100%" w="800" h="400"/></resolutions><components/></gui>)";
} // namespace

TEST(EditorKeys, ZoomEscapeAndOtherKeys)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, kSizes)) << builder.GetLastError();
    builder.SetResolution("75%");
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    int escapes = 0;
    root.mKeyPressedEchap.connect([&] { ++escapes; });

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        int code;
        int modifiers;
        bool handled;
        const char* resolution;
        int escapes;
    };
    const Case cases[] = {
        {'+', ctrl, true, "100%", 0},
        {'+', ctrl, true, "100%", 0}, // at the last entry nothing changes, still handled
        {'-', ctrl, true, "75%", 0},
        {juce::KeyPress::numberPadSubtract, ctrl, true, "50%", 0},
        {0xAD, ctrl, true, "50%", 0},
        {juce::KeyPress::numberPadAdd, ctrl, true, "75%", 0},
        {'=', ctrl | shift, true, "100%", 0},
        {'-', ctrl | alt, false, "100%", 0},
        {'+', 0, false, "100%", 0},
        {juce::KeyPress::escapeKey, 0, true, "100%", 1},
        {juce::KeyPress::escapeKey, shift, false, "100%", 1},
        {'Q', ctrl, false, "100%", 1},
    };
    for (const Case& c : cases)
    {
        const juce::KeyPress key(c.code, juce::ModifierKeys(c.modifiers), 0);
        EXPECT_EQ(view->keyPressed(key), c.handled) << c.code << " " << c.modifiers;
        EXPECT_EQ(builder.GetContext().mCurrentResolution, c.resolution) << c.code << " " << c.modifiers;
        EXPECT_EQ(escapes, c.escapes) << c.code;
    }
    EXPECT_EQ(root.getWidth(), 800);
    root.SetBaseView(nullptr);
}
