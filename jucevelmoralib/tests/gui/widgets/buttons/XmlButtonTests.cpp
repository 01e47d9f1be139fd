// XML buttons built from small descriptions: press and release in each mode, the order of their signals,
// state images and tinted SVG images, colours and texts per state, slots, the icon layout, the switch, the
// alpha hit test, the disabled veil and the load errors.
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/DeclarativeUI/IComponentFX.h"

#include "testkit/gui/ImageStripWriter.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// A PNG of one colour, or with one opaque pixel on transparent when at is given.
std::string Png(int width, int height, juce::Colour colour, std::optional<juce::Point<int>> at = {})
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    if (at)
        image.setPixelAt(at->x, at->y, colour);
    else
        image.clear(image.getBounds(), colour);
    juce::PNGImageFormat png;
    const juce::MemoryBlock block = gui::EncodeImage(image, png);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

struct Widgets : gui::WidgetFromXml
{
    Button& Get(const std::string& name = "b")
    {
        auto* button = Find<Button>(name);
        EXPECT_NE(button, nullptr) << name;
        return *button;
    }

    // Records every state signal of the button, and its listeners' toggle notification.
    void Record(Button& button)
    {
        SignalSlotEntry entry;
        for (const char* name :
             {"ToggleStateChanged", "ToggleStateChangedInverted", "ToggleStatus", "ToggleStatusInverted"})
        {
            ASSERT_TRUE(button.GetSignal(name, entry));
            mConnections.push_back(GetSignalObject<void(int32_t)>(entry)->connect(
                [this, name](int32_t v) { mLines.push_back(std::string(name) + "(" + std::to_string(v) + ")"); }));
        }
        for (const char* name : {"ToggleOn", "ToggleOff"})
        {
            ASSERT_TRUE(button.GetSignal(name, entry));
            mConnections.push_back(GetSignalObject<void()>(entry)->connect([this, name] { mLines.push_back(name); }));
        }
    }

    void Slot(Button& button, const std::string& name, const std::string& text)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(button.GetSlot(name, entry));
        (*entry.GetSlotCallable<void(const std::string&)>())(text);
    }

    ~Widgets()
    {
        for (auto& connection : mConnections)
            connection.disconnect();
    }

    Lines mLines;
    std::vector<boost::signals2::connection> mConnections;
};

bool Close(juce::Colour a, juce::Colour b)
{
    return gui::NearlyEqual(a, b, 8);
}
} // namespace

TEST(XmlButtonTests, PressAndReleaseInEachMode)
{
    struct Case
    {
        const char* attributes;
        juce::ModifierKeys mods;
        bool releasedOver;
        bool afterDown;
        bool afterUp;
    };
    const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    const Case cases[] = {
        // A toggle changes on a release over it only.
        {"", {}, true, false, true},
        {"", {}, false, false, false},
        // A momentary button is on while pressed, wherever it is let go.
        {R"(monostable="1")", {}, false, true, false},
        {R"(monostable="1" istrigonmousedown="0")", {}, true, false, false},
        {R"(istrigonmousedown="1")", {}, false, true, true},
        {R"(istrigonmousedown="1" right-click-only="1")", {}, true, false, false},
        {R"(istrigonmousedown="1" right-click-only="1")", right, true, true, true},
        {R"(left-click-only="1")", right, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Widgets widgets;
        ASSERT_TRUE(widgets.Build(std::string(R"(<button title="b" x="0" y="0" w="40" h="20" bg-color="#ff000000" )") +
                                  c.attributes + "/>"))
            << widgets.Error();
        Button& button = widgets.Get();
        gui::MouseDown(button, {5, 5}, c.mods);
        EXPECT_EQ(button.GetToggleState(), c.afterDown);
        button.SetForcedHover(c.releasedOver);
        gui::MouseUp(button, {5, 5}, c.mods);
        EXPECT_EQ(button.GetToggleState(), c.afterUp);
    }
}

TEST(XmlButtonTests, AChangeEmitsInOrderAndARepeatOnlyItsStatus)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20"/>)")) << widgets.Error();
    Button& button = widgets.Get();
    widgets.Record(button);
    button.SetToggleState(true);
    EXPECT_EQ(widgets.mLines, (Lines {"ToggleStateChanged(1)", "ToggleStateChangedInverted(0)", "ToggleOn",
                                      "ToggleStatus(1)", "ToggleStatusInverted(0)"}));
    widgets.mLines.clear();
    button.SetToggleState(true);
    EXPECT_EQ(widgets.mLines, (Lines {"ToggleStatus(1)", "ToggleStatusInverted(0)"}));
}

TEST(XmlButtonTests, ASlotThatDeletesTheButtonEndsTheChange)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20" bg-color="#ff000000"/>)"))
        << widgets.Error();
    Button* button = &widgets.Get();
    widgets.Record(*button);
    SignalSlotEntry entry;
    ASSERT_TRUE(button->GetSignal("ToggleStateChanged", entry));
    widgets.mConnections.push_back(GetSignalObject<void(int32_t)>(entry)->connect(
        [&widgets, button](int32_t) { widgets.mGui.mRoot.DeleteNamedChild(button); }));
    button->SetForcedHover(true);
    gui::Click(*button, {5, 5});
    // Nothing after the deleting slot: no inverted signal, no status.
    EXPECT_EQ(widgets.mLines, (Lines {"ToggleStateChanged(1)"}));
    EXPECT_EQ(widgets.mGui.mRoot.FindChild("b", false), nullptr);
}

TEST(XmlButtonTests, PaintsTheImageOfItsStateAndHover)
{
    Widgets widgets;
    const auto& folder = widgets.mGui.mFolder;
    folder.Write("img/b_On.png", Png(8, 8, juce::Colours::red));
    folder.Write("img/b_Off.png", Png(8, 8, juce::Colours::blue));
    folder.Write("img/b_HoverOn.png", Png(8, 8, juce::Colours::yellow));
    folder.Write("img/b_HoverOff.png", Png(8, 8, juce::Colours::lime));
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20" img-path="img/b_"/>
                                 <button title="n" x="0" y="0" w="40" h="20" img-path="img/b_" no-hover-img="1"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    const auto at = [&](Button& b) { return gui::PixelAt(gui::PaintComponent(b), 20, 10); };
    EXPECT_TRUE(Close(at(button), juce::Colours::blue));
    button.SetToggleState(true);
    EXPECT_TRUE(Close(at(button), juce::Colours::red));
    button.SetForcedHover(true);
    EXPECT_TRUE(Close(at(button), juce::Colours::yellow));
    button.SetToggleState(false);
    EXPECT_TRUE(Close(at(button), juce::Colours::lime));
    Button& plain = widgets.Get("n");
    plain.SetForcedHover(true);
    EXPECT_TRUE(Close(at(plain), juce::Colours::blue));
    // Disabled: the image under the disabled colour.
    plain.setEnabled(false);
    EXPECT_FALSE(Close(at(plain), juce::Colours::blue));
}

TEST(XmlButtonTests, AnSvgImageIsTintedWithTheTextColourWithoutChangingTheSharedImage)
{
    Widgets widgets;
    widgets.mGui.mFolder.Write("img/shape.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <rect x="0" y="0" width="5" height="10" fill="#000000"/><rect x="5" y="0" width="5" height="10" fill="#ff0000"/></svg>)");
    ASSERT_TRUE(
        widgets.Build(R"(<button title="r" x="0" y="0" w="20" h="20" img-off="img/shape.svg" text-color="#ffff0000"/>
                                 <button title="g" x="0" y="0" w="20" h="20" img-off="img/shape.svg" text-color="#ff00ff00"/>)"))
        << widgets.Error();
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        const juce::Image red = gui::PaintComponent(widgets.Get("r"));
        EXPECT_TRUE(Close(gui::PixelAt(red, 4, 10), juce::Colours::red));
        EXPECT_TRUE(Close(gui::PixelAt(red, 15, 10), juce::Colours::red));
        const juce::Image green = gui::PaintComponent(widgets.Get("g"));
        EXPECT_TRUE(Close(gui::PixelAt(green, 4, 10), juce::Colour(0xff00ff00u)));
        EXPECT_TRUE(Close(gui::PixelAt(green, 15, 10), juce::Colours::red));
    }
}

TEST(XmlButtonTests, ColoursAndTextsFollowTheState)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20" text="off" text-active="on"
                                 text-color="#ff0000ff" text-color-active="#ffff0000" bg-color="#ff000000"
                                 bg-active-color="#ff00ff00" border-color="#ff111111" border-active-color="#ff222222"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    EXPECT_EQ(button.GetText(), "off");
    button.SetToggleState(true);
    EXPECT_EQ(button.GetText(), "on");
    EXPECT_EQ(button.GetTextColour(), juce::Colour(0xffff0000u));
    EXPECT_EQ(button.Background().GetColour(), juce::Colour(0xff00ff00u));
    EXPECT_EQ(button.BorderStroke().GetColour(), juce::Colour(0xff222222u));
    EXPECT_TRUE(Close(gui::PixelAt(gui::PaintComponent(button), 20, 2), juce::Colour(0xff00ff00u)));
    button.SetToggleState(false);
    EXPECT_EQ(button.GetText(), "off");
    EXPECT_EQ(button.GetTextColour(), juce::Colour(0xff0000ffu));
    EXPECT_EQ(button.Background().GetColour(), juce::Colour(0xff000000u));
}

TEST(XmlButtonTests, SlotsDriveStateAndColours)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20" hover-color="#ff123456"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    SignalSlotEntry entry;
    ASSERT_TRUE(button.GetSlot("ChangeToggleStateBasedOnMiddle", entry));
    const auto middle = entry.GetSlotCallable<void(double)>();
    (*middle)(0.5000001);
    EXPECT_TRUE(button.GetToggleState());
    (*middle)(0.5);
    EXPECT_FALSE(button.GetToggleState());
    ASSERT_TRUE(button.GetSlot("ChangeToggleStateReversed", entry));
    (*entry.GetSlotCallable<void(int32_t)>())(0);
    EXPECT_TRUE(button.GetToggleState());

    EXPECT_TRUE(button.HasHoverColour());
    // A text that is not hexadecimal clears the colour it targets.
    widgets.Slot(button, "SetBackgroundColorHover", "zz");
    EXPECT_FALSE(button.HasHoverColour());
    widgets.Slot(button, "SetBackgroundColorHover", "ff00ff00");
    EXPECT_EQ(button.GetHoverDrawable().Background().GetColour(), juce::Colour(0xff00ff00u));
    widgets.Slot(button, "SetTextInactive", "idle");
    widgets.Slot(button, "SetTextActive", "busy");
    EXPECT_EQ(button.GetText(), "busy");
    button.SetToggleState(false);
    EXPECT_EQ(button.GetText(), "idle");
}

TEST(XmlButtonTests, EffectsFollowTheirPerStateFlags)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="40" h="20" fx1="drop-shadow" fx2="drop-shadow"
                                 fx3="drop-shadow" fx2-on-state-off="0" fx3-on-state-on="0"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    using States = Button::EffectStates;
    EXPECT_EQ(button.GetEffectStates(), (States {{true, true}, {false, false}, {true, false}}));
    ASSERT_NE(button.mEffects, nullptr);
    const auto& effects = button.mEffects->GetEffects();
    button.SetToggleState(true);
    EXPECT_TRUE(effects[0]->IsEnabled());
    EXPECT_FALSE(effects[1]->IsEnabled());
    EXPECT_FALSE(effects[2]->IsEnabled());
    button.SetToggleState(false);
    EXPECT_FALSE(effects[1]->IsEnabled());
    EXPECT_TRUE(effects[2]->IsEnabled());
}

TEST(XmlButtonTests, TheIconIsPlacedBesideTheLabel)
{
    const std::string font = R"(icon-font="DejaVu Sans" icon-fontsize="20" icon-text="W")";
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<icon-button title="only" x="0" y="0" w="100" h="40" text-color="#ffffffff" )" + font +
                              R"(/>
                                 <icon-button title="side" x="0" y="0" w="200" h="40" text="Label" )" +
                              font + R"(/>
                                 <icon-button title="up" x="0" y="0" w="200" h="40" text="Label" vertical-icon="1" )" +
                              font + "/>"))
        << widgets.Error();
    Button& only = widgets.Get("only");
    const auto& icon = only.GetIcon();
    ASSERT_TRUE(icon.mActive);
    EXPECT_NEAR(icon.mFont.getHeight(), 20.0f, 0.01f);
    const float glyphs = std::ceil(icon.mFont.getStringWidthFloat("W"));
    EXPECT_NEAR(icon.mW, glyphs / 100.0f, 1e-5f);
    EXPECT_NEAR(icon.mX, (1.0f - glyphs / 100.0f) / 2.0f, 1e-5f);

    Button& side = widgets.Get("side");
    const float t = glyphs / 200.0f;
    EXPECT_NEAR(side.GetIcon().mW, std::min((1.0f - t) / 2.0f, 0.04f) + t, 1e-5f);
    EXPECT_NEAR(side.TextElement().GetBounds().getX(), (side.GetIcon().mW + 0.04f) * 200.0f, 1e-3f);

    Button& up = widgets.Get("up");
    EXPECT_NEAR(up.GetIcon().mY, 0.1f, 1e-6f);
    EXPECT_NEAR(up.GetIcon().mH, 0.5f, 1e-6f);
    EXPECT_NEAR(up.TextElement().GetBounds().getY(), 18.0f, 1e-3f);
    // The glyph is painted in the label's colour.
    const juce::Image image = gui::PaintComponent(only);
    bool painted = false;
    for (int y = 0; y < 40 && !painted; ++y)
        for (int x = 0; x < 100 && !painted; ++x)
            painted = image.getPixelAt(x, y).getBrightness() > 0.5f;
    EXPECT_TRUE(painted);
}

TEST(XmlButtonTests, AnExplicitIconBoxIsTruncatedToWholePixels)
{
    const auto button = [](const char* x) {
        return std::string(R"(<icon-button title=")") + x +
               R"(" x="0" y="0" w="100" h="40" text-color="#ffffffff" icon-font="DejaVu Sans" icon-fontsize="20"
                  icon-text="W" icon-x=")" +
               x + R"(" icon-y="0" icon-w="20" icon-h="40"/>)";
    };
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(button("10") + button("10.6") + button("11"))) << widgets.Error();
    const auto same = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    const juce::Image atTen = gui::PaintComponent(widgets.Get("10"));
    // 10.6 pixels from the left is drawn from pixel 10, not 11.
    EXPECT_TRUE(same(gui::PaintComponent(widgets.Get("10.6")), atTen));
    EXPECT_FALSE(same(gui::PaintComponent(widgets.Get("11")), atTen));
}

TEST(XmlButtonTests, AnIconTextSwapsWhenOnlyTheActiveTextIsGiven)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(R"(<icon-button title="b" x="0" y="0" w="100" h="40" text="Label" icon-font="DejaVu Sans"
                                 icon-text="A" text-active="B"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    button.SetToggleState(true);
    EXPECT_EQ(button.GetIcon().mText, "B");
    EXPECT_EQ(button.GetText(), "Label");
    button.SetToggleState(false);
    EXPECT_EQ(button.GetIcon().mText, "A");
}

TEST(XmlButtonTests, TheSwitchSlidesFromOneSideToTheOther)
{
    Widgets widgets;
    ASSERT_TRUE(
        widgets.Build(R"(<button title="b" x="0" y="0" w="60" h="20" bg-color="#ff000000" switch="1" switch-w="20"
                                 switch-h="10" switch-color="#ffff0000"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    juce::Image image = gui::PaintComponent(button);
    EXPECT_TRUE(Close(gui::PixelAt(image, 6, 6), juce::Colours::red));
    EXPECT_TRUE(Close(gui::PixelAt(image, 24, 14), juce::Colours::red));
    EXPECT_TRUE(Close(gui::PixelAt(image, 40, 10), juce::Colours::black));
    button.SetToggleState(true);
    image = gui::PaintComponent(button);
    EXPECT_TRUE(Close(gui::PixelAt(image, 36, 6), juce::Colours::red));
    EXPECT_TRUE(Close(gui::PixelAt(image, 10, 10), juce::Colours::black));
}

TEST(XmlButtonTests, AlphaHitTestSamplesTheScaledImage)
{
    Widgets widgets;
    widgets.mGui.mFolder.Write("img/dot.png", Png(100, 50, juce::Colours::red, juce::Point<int> {99, 49}));
    ASSERT_TRUE(widgets.Build(R"(<button title="b" x="0" y="0" w="200" h="100" img-off="img/dot.png"/>
                                 <button title="clear" x="0" y="0" w="20" h="20"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    EXPECT_TRUE(button.hitTest(199, 99));
    EXPECT_FALSE(button.hitTest(197, 97));
    EXPECT_FALSE(button.hitTest(200, 50));
    // No image and a transparent background: not clickable.
    EXPECT_FALSE(widgets.Get("clear").hitTest(5, 5));
}

TEST(XmlButtonTests, ADisabledButtonWithoutImagesGetsAVeil)
{
    Widgets widgets;
    ASSERT_TRUE(widgets.Build(
        R"(<button title="b" x="0" y="0" w="40" h="20" bg-color="#ff0000ff" disable-color="#80ffffff"/>)"))
        << widgets.Error();
    Button& button = widgets.Get();
    EXPECT_TRUE(Close(gui::PixelAt(gui::PaintComponent(button), 20, 10), juce::Colours::blue));
    button.setEnabled(false);
    EXPECT_EQ(button.Foreground().GetColour(), juce::Colour(0x80ffffffu));
    EXPECT_FALSE(Close(gui::PixelAt(gui::PaintComponent(button), 20, 10), juce::Colours::blue));
    button.setEnabled(true);
    EXPECT_TRUE(Close(gui::PixelAt(gui::PaintComponent(button), 20, 10), juce::Colours::blue));
    // Ignored while disabled.
    button.setEnabled(false);
    button.SetForcedHover(true);
    gui::Click(button, {5, 5});
    EXPECT_FALSE(button.GetToggleState());
}

TEST(XmlButtonTests, BadButtonsFailWithTheirMessages)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {R"(<button title="b" x="0" y="0" w="4" h="4" img-on="missing.png"/>)", "Can't find image for button b"},
        {R"(<button title="b" x="0" y="0" w="4" h="4" text-color-active="#00ffffff"/>)",
         "Cannot use transparentwhite colour for attribute text-color-active on component buttonas it is the default value"},
        {R"(<button title="b" x="0" y="0" w="4" h="4" left-click-only="1" right-click-only="1"/>)",
         "Does not support both left-click-only and right-click-only used together."},
        {R"(<icon-button title="b" x="0" y="0" w="4" h="4" icon-font="DejaVu Sans" icon-margin="2" icon-margin-after="1"/>)",
         "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set."},
        {R"(<icon-button title="b" x="0" y="0" w="4" h="4" icon-font="DejaVu Sans" icon-x="2" vertical-icon="1"/>)",
         "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon."},
        {R"(<icon-button title="b" x="0" y="0" w="4" h="4" icon-font="DejaVu Sans" icon-rotation="361"/>)",
         "icon-rotation"},
        {R"(<button title="b" x="0" y="0" w="4" h="4" switch="1" switch-position="xyz"/>)", "button"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        Widgets widgets;
        EXPECT_FALSE(widgets.Build(c.element));
        EXPECT_NE(widgets.Error().find(c.message), std::string::npos) << widgets.Error();
    }
}
