// Highlight containers and their overlay: the border and label follow the region and the switches, the edit
// button sets and clears the region, hover-only activation, the overlay's holes over highlighted containers
// and LEDs, the overlay going away first, and the configuration errors.
#include "jucevelmoralib/src/widgets/highlight/HighlightContainer.h"
#include "jucevelmoralib/src/widgets/highlight/HighlightOverlay.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using JuceVelmoraLib::HighlightContainer;
using JuceVelmoraLib::HighlightOverlay;

namespace
{
// Packs a region as the parameter stores it: start then end, four raw bytes each in the machine's
// own float layout. The pair -1, -1 stands for no region, while 0, 1 is the full range.
std::string RegionBytes(float start, float end)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &start, 4);
    std::memcpy(bytes.data() + 4, &end, 4);
    return bytes;
}

// Binds each role to a parameter by name, so any gui using this text must have On, Edit, Hover and
// Region registered before it builds.
constexpr const char* kRoles = R"(<multiple_params title="highlight-on" param="On"/>)"
                               R"(<multiple_params title="highlight-edit" param="Edit"/>)"
                               R"(<multiple_params title="highlight-hover" param="Hover"/>)"
                               R"(<multiple_params title="highlighted-region" param="Region"/>)";

// Fixture with an overlay, one visible container around Cutoff, and a second container inside the
// panel Hidden. Both containers read the same region parameter. The positions matter: the pixel
// checks further down are taken from these coordinates.
struct HighlightFixture
{
    explicit HighlightFixture(const std::string& attributes = R"(highlight-method="border")",
                              const std::string& overlay = R"(leds="Lamp")", const std::string& roles = kRoles)
    {
        // The highlight starts switched on with editing on and hover off, so a test only needs to
        // set a region to see it appear.
        gui.AddParameter("On", 1, 1.0f);
        gui.AddParameter("Edit", 2, 1.0f);
        gui.AddParameter("Hover", 3, 0.0f);
        auto& region = gui.AddParameter("Region", 4);
        region.dataSize = 8;
        // Starts without a region, so the first state a test sees is the plain one.
        region.data = RegionBytes(-1.0f, -1.0f);
        // In overlay coordinates Cutoff bg covers 10 to 110 across and 10 to 90 down, Lamp 300 to
        // 320 and 10 to 30, and Res bg, through its parent at 200, 150, covers 200 to 300 and 150
        // to 230.
        built = gui.Build(
            R"(<highlight_overlay title="Highlight Overlay" x="0" y="0" w="400" h="300" bg-color="0xC0000000" )" +
            overlay + "/>" +
            R"(<smartcomponent title="Panel" x="0" y="0" w="400" h="300">)"
            R"(<highlightcontainer title="Cutoff bg" x="10" y="10" w="100" h="80" )" +
            attributes + ">" + roles +
            R"(<smartcomponent title="Cutoff" x="20" y="20" w="40" h="40"/></highlightcontainer>)"
            R"(<smartcomponent title="Cutoff Text" x="10" y="100" w="100" h="20" text-color="0xFF808080"/>)"
            R"(<smartcomponent title="Lamp" x="300" y="10" w="20" h="20"/>)"
            R"(<smartcomponent title="Hidden" x="200" y="150" w="150" h="100">)"
            R"(<highlightcontainer title="Res bg" x="0" y="0" w="100" h="80" highlight-method="none">)" +
            kRoles +
            R"(<smartcomponent title="Res" x="0" y="0" w="40" h="40"/></highlightcontainer></smartcomponent>)"
            R"(</smartcomponent>)");
        container = gui.Find<HighlightContainer>("Cutoff bg");
        overlayComponent = gui.Find<HighlightOverlay>("Highlight Overlay");
    }
    void SetRegion(float start, float end)
    {
        // The model is written first because the update takes the region from it. Only the Cutoff
        // container is notified; Res bg shares the parameter but gets no call from here.
        gui.Parameter(4).data = RegionBytes(start, end);
        container->UpdateViewFromModel(4);
    }
    // Owns the widgets that container and overlayComponent point to, so neither pointer may be
    // used after its widget is deleted.
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    HighlightContainer* container = nullptr;
    HighlightOverlay* overlayComponent = nullptr;
};
} // namespace

TEST(HighlightContainer, BorderAndLabelFollowTheRegion)
{
    HighlightFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.container, nullptr);
    // Neither name is given in the XML: the container's title "Cutoff bg" leads to "Cutoff" for
    // the component and "Cutoff Text" for the label.
    EXPECT_EQ(f.container->GetComp(), f.gui.Find("Cutoff"));
    EXPECT_EQ(f.container->GetLabel(), f.gui.Find("Cutoff Text"));
    EXPECT_EQ(f.container->GetEditButton().getBounds(), juce::Rectangle<int>(6, 6, 24, 34));
    auto* comp = f.gui.Find("Cutoff");
    EXPECT_TRUE(comp->GetBorder());
    // Alpha 0: the border is present from the start but invisible, so highlighting is a change of
    // colour and not of the border's existence.
    EXPECT_EQ(comp->BorderStroke().GetColour(), juce::Colour(0x00FFFFFFu));

    f.SetRegion(0.2f, 0.6f);
    EXPECT_TRUE(f.container->IsHighlighted());
    EXPECT_EQ(comp->BorderStroke().GetColour(), juce::Colour(0xFFFFFF00u));
    EXPECT_EQ(f.gui.Find("Cutoff Text")->GetTextColour(), juce::Colour(0xFFFFFF00u));
    // The button follows the model as well, so a region set elsewhere shows as pressed.
    EXPECT_TRUE(f.container->GetEditButton().GetToggleState());
    EXPECT_TRUE(f.container->GetEditButton().isVisible());

    f.SetRegion(-1.0f, -1.0f);
    EXPECT_EQ(comp->BorderStroke().GetColour(), juce::Colour(0x00FFFFFFu));
    // The label returns to the text-color from its XML, not to a fixed default, so that colour has
    // to survive the highlight.
    EXPECT_EQ(f.gui.Find("Cutoff Text")->GetTextColour(), juce::Colour(0xFF808080u));
    EXPECT_FALSE(f.container->GetEditButton().isVisible()) << "no region and not hovered";

    // A region value shorter than two floats holds no region.
    f.gui.Parameter(4).data = std::string(4, '\0');
    // Four zero bytes would read as a start of 0, a valid position, so the length has to be
    // checked before any value is used.
    f.container->UpdateViewFromModel(4);
    EXPECT_FALSE(f.container->IsRegionSet());
}

TEST(HighlightContainer, EditButtonSetsAndClearsTheRegion)
{
    HighlightFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::Button& edit = f.container->GetEditButton();
    // The handler takes the button's state as it is after the click, and calling it directly
    // toggles nothing, so the state is set by hand first.
    edit.SetToggleState(true);
    f.container->onSmartComponentClicked(&edit,
                                         JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    // Switching on selects the full range, 0 to 1, and switching off writes the -1, -1 pair back;
    // the raw bytes are compared exactly.
    EXPECT_EQ(f.gui.Parameter(4).data, RegionBytes(0.0f, 1.0f));
    edit.SetToggleState(false);
    f.container->onSmartComponentClicked(&edit,
                                         JuceVelmoraLib::DeclarativeUI::SmartComponent::MakeSyntheticMouseEvent());
    EXPECT_EQ(f.gui.Parameter(4).data, RegionBytes(-1.0f, -1.0f));

    // Hover only: with editing off only the hover switch activates.
    HighlightFixture hover(R"(highlight-method="border" hover-only="1")");
    ASSERT_TRUE(hover.built) << hover.gui.Error();
    // The value is changed without notifying the container, so IsActive has to read the parameters
    // at the time of the call. On stays at 1 throughout.
    hover.gui.Parameter(2).value = 0.0f;
    EXPECT_FALSE(hover.container->IsActive());
    hover.gui.Parameter(3).value = 1.0f;
    EXPECT_TRUE(hover.container->IsActive());
}

TEST(HighlightContainer, AParameterOfSeveralRolesActsAsTheFirstOfThem)
{
    // "Edit" also drives the hover role: its changes are edit-switch changes, which re-apply the highlight only
    // with hover-only.
    const std::string roles = R"(<multiple_params title="highlight-on" param="On"/>)"
                              R"(<multiple_params title="highlight-edit" param="Edit"/>)"
                              R"(<multiple_params title="highlight-hover" param="Edit"/>)"
                              R"(<multiple_params title="highlighted-region" param="Region"/>)";
    for (const bool hoverOnly : {false, true})
    {
        HighlightFixture f(hoverOnly ? R"(highlight-method="border" hover-only="1")" : R"(highlight-method="border")",
                           R"(leds="Lamp")", roles);
        ASSERT_TRUE(f.built) << f.gui.Error();
        f.SetRegion(0.2f, 0.6f);
        auto* comp = f.gui.Find("Cutoff");
        ASSERT_EQ(comp->BorderStroke().GetColour(), juce::Colour(0xFFFFFF00u));
        // On is switched off silently: no update is sent for parameter 1, so the container can
        // notice it only if handling parameter 2 makes it work out the highlight again.
        f.gui.Parameter(1).value = 0.0f;
        f.gui.Parameter(2).value = 0.0f;
        f.container->UpdateViewFromModel(2);
        // With hover-only the edit change re-applies the highlight, finds it inactive and turns
        // the border transparent. Without it nothing is re-applied and the yellow stays, which
        // shows the hover role was not the one acted on.
        EXPECT_EQ(comp->BorderStroke().GetColour(), hoverOnly ? juce::Colour(0x00FFFFFFu) : juce::Colour(0xFFFFFF00u))
            << "hover-only " << hoverOnly;
    }
}

TEST(HighlightOverlay, LeavesHolesOverHighlightedContainersAndLeds)
{
    // No component is titled Nope, so the build must fail and name it, even though the list also
    // holds an empty entry and a repeated one.
    HighlightFixture f(R"(highlight-method="border")", R"(leds="Lamp,,Nope, Lamp")");
    EXPECT_FALSE(f.built);
    EXPECT_NE(f.gui.Error().find("Mandatory component Nope not found."), std::string::npos) << f.gui.Error();

    HighlightFixture g;
    ASSERT_TRUE(g.built) << g.gui.Error();
    HighlightOverlay& overlay = *g.overlayComponent;
    // Whether a container gets a hole depends on its being visible, so the root is shown and only
    // the panel around Res bg is hidden.
    g.gui.mGui.mRoot.setVisible(true);
    g.gui.Find("Hidden")->setVisible(false);
    EXPECT_EQ(overlay.GetLedNames(), (std::vector<std::string> {"Lamp"}));
    // The hidden container is registered all the same; it is left out only when the holes are
    // drawn.
    EXPECT_EQ(overlay.GetContainers().size(), 2u);
    overlay.Show();
    EXPECT_TRUE(overlay.isAlwaysOnTop());
    // Paints afresh at each call, so an image taken earlier doesn't change when the region does.
    const auto painted = [&] { return testkit::gui::PaintComponent(overlay); };
    const juce::Colour dark(0xC0000000u);
    juce::Image image = painted();
    // With no region set, the point inside Cutoff bg still has the overlay's own bg-color, while
    // the LED is open regardless of any region.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 50, 50), dark));
    EXPECT_EQ(testkit::gui::PixelAt(image, 310, 20).getAlpha(), 0) << "the LED shows through";

    g.SetRegion(0.1f, 0.2f);
    // The hidden panel's container has the same region parameter: it stays covered.
    image = painted();
    EXPECT_EQ(testkit::gui::PixelAt(image, 50, 50).getAlpha(), 0);
    // 250, 200 lies inside Res bg and 150, 50 lies in no container, so both must keep the dark
    // colour.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 250, 200), dark));
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(image, 150, 50), dark));

    // The overlay going first leaves the containers safe.
    g.gui.mGui.mRoot.DeleteNamedChild(g.overlayComponent);
    EXPECT_EQ(g.container->GetOverlay(), nullptr);
    // Runs the container's update once more with its overlay pointer cleared, which must not reach
    // for the deleted component.
    g.SetRegion(-1.0f, -1.0f);
}

TEST(HighlightOverlay, HolesFollowTheContainersThroughTheOpenGLTexture)
{
    HighlightFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.gui.mGui.mRoot.setVisible(true);
    HighlightOverlay& overlay = *f.overlayComponent;
    f.SetRegion(0.1f, 0.2f);
    // Same size as the overlay, so pixel coordinates match those in the XML.
    testkit::gui::GLRenderProbe probe(400, 300);
    juce::Image frame = probe.RenderOrFail([&] {
        overlay.NewOpenGLContextCreated();
        overlay.PaintOpenGL();
    });
    EXPECT_EQ(frame.getPixelAt(50, 50).getAlpha(), 0);
    // The background's alpha is 0xC0, which is 192; the looser limit of 150 tells covered from
    // open without depending on exact blending.
    EXPECT_GT(frame.getPixelAt(150, 50).getAlpha(), 150);
    // Clearing the region closes the hole in the cached texture too.
    f.SetRegion(-1.0f, -1.0f);
    // The context is not announced again, so the overlay has to notice for itself that its stored
    // texture is out of date.
    frame = probe.RenderOrFail([&] { overlay.PaintOpenGL(); });
    EXPECT_GT(frame.getPixelAt(50, 50).getAlpha(), 150);
    // Run inside the probe like the painting, since releasing OpenGL resources needs their context
    // to be current.
    probe.RenderOrFail([&] { overlay.OpenGLContextClosing(); });
}

TEST(HighlightContainer, ConfigurationErrorsFailTheBuild)
{
    struct Case
    {
        // Put together from pieces at run time, so it owns its text; the message is always a
        // literal.
        std::string xml;
        const char* message;
    };
    const std::string overlay = R"(<highlight_overlay title="Highlight Overlay" x="0" y="0" w="10" h="10"/>)";
    // Left without its closing bracket so that a case can add attributes before the ">"; comp
    // later closes the whole element.
    const std::string open = R"(<highlightcontainer title="K bg" x="0" y="0" w="50" h="50" )";
    const std::string comp = R"(<smartcomponent title="K" x="0" y="0" w="5" h="5"/></highlightcontainer>)";
    // Each entry departs from a working layout in one respect. The missing-component and
    // missing-list cases set highlight-method to none, because with the default method the plain
    // component K is itself refused as not highlightable.
    const Case cases[] = {
        {R"(<highlight_overlay title="Overlay" x="0" y="0" w="10" h="10"/>)",
         "highlight_overlay: must be named Highlight Overlay"},
        {open + ">" + kRoles + comp, "highlightcontainer: can't find component \"Highlight Overlay\""},
        {overlay + open + R"(highlight-method="glow">)" + kRoles + comp, "K bg: highlight-method unknown: glow"},
        {overlay + open + R"(label-highlight-method="blink">)" + kRoles + comp,
         "K bg: highlight-method unknown: blink"},
        {overlay + open + ">" + kRoles + comp, "HighlightContainer: comp 'K' is not highlightable."},
        {overlay + open + R"(highlight-method="none" comp="Q">)" + kRoles + comp,
         "HighlightContainer: can't find component 'Q'"},
        {overlay + open + R"(highlight-method="none">)" + comp, "highlightcontainer K bg: no parameter list"},
        {R"(<smartcomponent title="Highlight Overlay" x="0" y="0" w="10" h="10"/>)" + open + ">" + kRoles + comp,
         "highlightcontainer: component \"Highlight Overlay\" doesn't have the right type."},
    };
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        // The id is one past the number already registered, so the three stay distinct.
        for (const char* name : {"On", "Edit", "Hover"})
            gui.AddParameter(name, static_cast<int>(gui.mIds.size()) + 1);
        // The id differs from the fixture's 4 without effect, as the roles refer to parameters by
        // name. Eight bytes is room for the two floats.
        gui.AddParameter("Region", 9).dataSize = 8;
        EXPECT_FALSE(gui.Build(c.xml)) << c.xml;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}
