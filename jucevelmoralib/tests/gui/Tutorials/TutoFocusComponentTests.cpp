// The tutorial focus overlay over a small GUI: its creation errors, the badge text colour, the focus and dim
// areas of a step, clicks through the focus area only, zones following the main viewport, badges, components
// deleted while highlighted, and the OpenGL pass that leaves the geometry alone without the message lock.
#include "jucevelmoralib/src/Tutorials/TutoFocusComponent.h"

#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using JuceVelmoraLib::TutoFocusComponent;
using JuceVelmoraLib::TutoZone;
using JuceVelmoraLib::ZoomableComponent;
using Rect = juce::Rectangle<int>;

namespace
{
struct FocusRig
{
    explicit FocusRig(const std::string& overlayAttributes = R"(viewport="Main Viewport")")
    {
        built = gui.Build(
            R"(<zoomablecomponent title="Main Viewport" attached_comp="Page" x="0" y="0" w="400" h="300">)"
            R"(<smartcomponent title="Page" check-bounds="0" x="0" y="0" w="400" h="1000">)"
            R"(<smartcomponent title="Cutoff" x="20" y="40" w="60" h="60"/></smartcomponent></zoomablecomponent>)"
            R"(<smartcomponent title="Side" x="0" y="0" w="400" h="300">)"
            R"(<smartcomponent title="SidePanel Tabs Container" x="380" y="100" w="20" h="100"/></smartcomponent>)"
            R"(<smartcomponent title="Keyboard" x="0" y="280" w="400" h="20" bg-color="0xFF112233"/>)"
            R"(<toplevel title="Popup" x="250" y="20" w="100" h="50" visible="0"/>)"
            R"(<tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="400" h="300" )" +
            overlayAttributes + "/>");
        overlay = gui.Find<TutoFocusComponent>("Tutorial_Focus");
        if (overlay != nullptr)
            overlay->setVisible(true);
    }

    static TutoZone Zone(Rect bounds, const std::string& id = {})
    {
        TutoZone zone;
        zone.bounds = bounds;
        zone.id = id;
        return zone;
    }

    testkit::gui::WidgetFromXml gui;
    bool built = false;
    TutoFocusComponent* overlay = nullptr;
};

// One OpenGL frame of the overlay on a context of its own. As in the product, the texture is made, painted and
// dropped while the message thread is held: the test's message loop meanwhile runs the overlay's timers.
juce::Image RenderOverlayFrame(TutoFocusComponent& overlay)
{
    testkit::gui::GLRenderProbe probe(400, 300);
    const auto locked = [](const std::function<void()>& body) {
        return [body] {
            const juce::MessageManager::Lock lock;
            const juce::MessageManager::Lock::ScopedLockType held(lock);
            body();
        };
    };
    const juce::Image frame = probe.RenderOrFail(locked([&] {
        overlay.NewOpenGLContextCreated();
        overlay.PaintOpenGL();
    }));
    probe.RenderOrFail(locked([&] { overlay.OpenGLContextClosing(); }));
    return frame;
}

bool Covers(const std::vector<Rect>& rects, juce::Point<int> point)
{
    for (const Rect& r : rects)
        if (r.contains(point))
            return true;
    return false;
}
} // namespace

TEST(TutoFocusComponent, CreationNeedsItsViewport)
{
    FocusRig missing(R"(viewport="Nope")");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("Tutorial_Focus: viewport comp Nope not found."), std::string::npos)
        << missing.gui.Error();

    FocusRig plain(R"(viewport="Side")");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_EQ(plain.overlay->GetDefaultParent(), nullptr);

    FocusRig zoomable;
    ASSERT_TRUE(zoomable.built) << zoomable.gui.Error();
    EXPECT_EQ(zoomable.overlay->GetDefaultParent(), zoomable.gui.Find("Main Viewport"));
}

TEST(TutoFocusComponent, BadgeTextContrastsWithTheFocusColour)
{
    struct Case
    {
        const char* attributes;
        juce::uint32 badgeText;
    };
    const Case cases[] = {
        {R"(viewport="Main Viewport")", 0xFF000000},
        {R"(viewport="Main Viewport" focus-color="0xFF404040")", 0xFFFFFFFF},
        {R"(viewport="Main Viewport" focus-color="0xFFF0F0F0")", 0xFF000000},
    };
    for (const Case& c : cases)
    {
        FocusRig rig(c.attributes);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_EQ(rig.overlay->GetBadgeTextColour().getARGB(), c.badgeText) << c.attributes;
    }
}

TEST(TutoFocusComponent, AStepWithNothingDimsAllButTheSidePanel)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({});
    EXPECT_TRUE(rig.overlay->GetOutline().empty());
    EXPECT_EQ(rig.overlay->GetFocusRectangles(), (std::vector<Rect> {{380, 100, 20, 100}}));
    EXPECT_TRUE(Covers(rig.overlay->GetDimRectangles(), {10, 10}));
    EXPECT_FALSE(Covers(rig.overlay->GetDimRectangles(), {390, 150}));
    EXPECT_TRUE(rig.overlay->hitTest(10, 10));
    EXPECT_FALSE(rig.overlay->hitTest(390, 150));
}

TEST(TutoFocusComponent, AZoneStaysBrightAndLetsClicksThrough)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({FocusRig::Zone({0, 100, 400, 50})});
    // At x 0 and full width the rectangle moves in by 4 and loses 8, so the band stays inside.
    EXPECT_EQ(rig.overlay->GetFocusRectangles().front(), Rect(4, 100, 392, 50));
    ASSERT_EQ(rig.overlay->GetOutline().size(), 1u);
    EXPECT_EQ(rig.overlay->GetOutline().front().front(), rig.overlay->GetOutline().front().back());
    EXPECT_FALSE(Covers(rig.overlay->GetDimRectangles(), {200, 120}));
    EXPECT_TRUE(Covers(rig.overlay->GetDimRectangles(), {200, 50}));
    EXPECT_FALSE(rig.overlay->hitTest(200, 120));
    EXPECT_TRUE(rig.overlay->hitTest(200, 50));

    // Without an OpenGL context the overlay paints the dim area itself.
    const juce::Image picture = testkit::gui::PaintComponent(*rig.overlay);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 200, 50).getAlpha(), 0x64);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 200, 125).getAlpha(), 0);
}

TEST(TutoFocusComponent, ParentlessZonesFollowTheMainViewport)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({FocusRig::Zone({100, 200, 50, 50})});
    EXPECT_EQ(rig.overlay->GetZones().front().scaledBounds, Rect(100, 200, 50, 50));
    auto* viewport = rig.gui.Find<ZoomableComponent>("Main Viewport");
    viewport->GetViewport().setViewPosition(0, 60);
    rig.overlay->UpdateFocusGeometry();
    EXPECT_EQ(rig.overlay->GetZones().front().scaledBounds, Rect(100, 140, 50, 50));
    viewport->GetViewport().setViewPosition(0, 0);
    rig.overlay->UpdateFocusGeometry();
    EXPECT_EQ(rig.overlay->GetZones().front().scaledBounds, Rect(100, 200, 50, 50));
}

TEST(TutoFocusComponent, BadgesOnlyOnZonesTallerThanTheBadge)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({FocusRig::Zone({100, 100, 80, 60}, "1"), FocusRig::Zone({250, 100, 80, 40}, "2")});
    const juce::Image picture = testkit::gui::PaintComponent(*rig.overlay);
    // The badge's square starts 3 pixels up and left of the zone, 40 pixels wide.
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 99, 120), juce::Colour(0xFFFFFF00)));
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 135, 120), juce::Colour(0xFFFFFF00)));
    EXPECT_EQ(testkit::gui::PixelAt(picture, 150, 150).getAlpha(), 0);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 260, 110).getAlpha(), 0);
}

// Components the overlay refers to (highlighted ones, a zone's parent) may be deleted under it.
TEST(TutoFocusComponent, ComponentsMayGoAwayUnderTheOverlay)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto* cutoff = rig.gui.Find("Cutoff");
    rig.overlay->SetHighlightedComponents({cutoff}, false);
    TutoZone onCutoff = FocusRig::Zone({0, 0, 30, 20});
    onCutoff.parent = "Cutoff";
    onCutoff.offsetY = 5;
    rig.overlay->SetZones({onCutoff});
    EXPECT_TRUE(Covers(rig.overlay->GetFocusRectangles(), {50, 70}));
    EXPECT_EQ(rig.overlay->GetZones().front().parentComponent.getComponent(), cutoff);
    auto* page = rig.gui.Find("Page");
    page->DeleteNamedChild(cutoff);
    rig.gui.Find<ZoomableComponent>("Main Viewport")->GetViewport().setViewPosition(0, 30);
    rig.overlay->UpdateFocusGeometry();
    EXPECT_FALSE(Covers(rig.overlay->GetFocusRectangles(), {50, 70}));
    EXPECT_EQ(rig.overlay->GetZones().front().parentComponent.getComponent(), nullptr);
}

// With a context the dim area and the outline are drawn in the OpenGL pass.
TEST(TutoFocusComponent, TheOpenGLPassDimsAndOutlines)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({FocusRig::Zone({100, 100, 100, 60})});
    const juce::Image frame = RenderOverlayFrame(*rig.overlay);
    EXPECT_NEAR(frame.getPixelAt(20, 20).getAlpha(), 0x64, 3);
    EXPECT_EQ(frame.getPixelAt(150, 130).getAlpha(), 0);
    // The band lies outside the zone's top edge.
    const juce::Colour band = frame.getPixelAt(150, 98);
    EXPECT_GT(band.getRed(), 200);
    EXPECT_GT(band.getGreen(), 200);
    EXPECT_LT(band.getBlue(), 60);
}

// The dim area and the outline lie under the painted badges: a badge reaching past its zone stays bright.
TEST(TutoFocusComponent, TheOpenGLPassDrawsTheBadgesOverTheDimArea)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // A zone narrower than its 40-pixel badge, which then reaches from x 97 to 137.
    rig.overlay->SetZones({FocusRig::Zone({100, 100, 20, 60}, "1")});
    const juce::Image frame = RenderOverlayFrame(*rig.overlay);
    // Right of the zone and of its band, inside the badge: the badge's own colour, not dimmed.
    const juce::Colour badge = frame.getPixelAt(130, 110);
    EXPECT_GT(badge.getRed(), 240);
    EXPECT_GT(badge.getGreen(), 240);
    EXPECT_LT(badge.getBlue(), 20);
    // Below the badge the dim area is as before.
    EXPECT_NEAR(frame.getPixelAt(130, 150).getAlpha(), 0x64, 3);
}

// The OpenGL pass updates the geometry only while its thread holds the message manager.
TEST(TutoFocusComponent, TheOpenGLPassLeavesTheGeometryAloneWithoutTheLock)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->SetZones({FocusRig::Zone({10, 10, 50, 50})});
    rig.overlay->LayoutChildren();
    ASSERT_TRUE(rig.overlay->NeedsGeometryUpdate());
    std::thread render([&] {
        rig.overlay->BeforePaintOpenGL();
        rig.overlay->AfterPaintOpenGL();
    });
    render.join();
    EXPECT_TRUE(rig.overlay->NeedsGeometryUpdate());
    rig.overlay->BeforePaintOpenGL();
    EXPECT_FALSE(rig.overlay->NeedsGeometryUpdate());
}

TEST(TutoFocusComponent, HoveringAZoneShowsItsTooltips)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    JuceVelmoraLib::TutoTooltip above;
    above.id = "1";
    above.text = "Go";
    above.hasNoCoords = true;
    rig.overlay->SetTooltips({{"1", {above}}});
    rig.overlay->SetZones({FocusRig::Zone({100, 150, 100, 60}, "1"), FocusRig::Zone({250, 150, 50, 50}, "2")});

    EXPECT_FALSE(rig.overlay->hitTest(150, 180));
    EXPECT_TRUE(rig.overlay->IsTooltipShown());
    EXPECT_EQ(rig.overlay->GetHoveredZoneId(), "1");
    // Its height is the text's at a point height of 0.85 x 40, and it ends half a badge above the zone.
    const juce::Font font = JuceVelmoraLib::AFont::GetInstance()
                                ->GetFontOr("Inter-Regular.ttf", juce::Font(), "gui")
                                .withPointHeight(34.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, "Go", 100.0f, 0.0f, 100.0f, juce::Justification::centred);
    const int textHeight = static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getHeight()));
    const Rect shown = rig.overlay->GetTooltips().at("1").front().scaledBounds;
    EXPECT_EQ(shown, Rect(100, 150 - 20 - textHeight, 100, textHeight));
    // Without a position the tooltip sits above its zone, as wide as the zone, and is not dimmed.
    EXPECT_FALSE(Covers(rig.overlay->GetDimRectangles(), {150, 150 - 20 - 2}));
    EXPECT_TRUE(Covers(rig.overlay->GetDimRectangles(), {50, 128}));

    // Over a zone without tooltips, or the dim area, they go.
    EXPECT_FALSE(rig.overlay->hitTest(270, 170));
    EXPECT_FALSE(rig.overlay->IsTooltipShown());
    EXPECT_TRUE(rig.overlay->hitTest(20, 20));
    EXPECT_FALSE(rig.overlay->IsTooltipShown());
}

TEST(TutoFocusComponent, AnOpenPopupStaysBrightAndKeepsTheLastTooltips)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.overlay->CollectPopups();
    ASSERT_EQ(rig.overlay->GetPopups().size(), 1u);
    EXPECT_EQ(rig.overlay->GetPopups().front(), rig.gui.Find("Popup"));
    // The engine reaches the overlay through its view interface.
    JuceVelmoraLib::ITutoFocusView* view = rig.overlay;
    EXPECT_EQ(&view->GetFocusViewComponent(), rig.overlay);
    rig.gui.Find("Popup")->setVisible(false);
    rig.overlay->SetZones({FocusRig::Zone({100, 150, 100, 60}, "1"), FocusRig::Zone({220, 150, 100, 60}, "2")});
    EXPECT_TRUE(Covers(rig.overlay->GetDimRectangles(), {300, 40}));
    rig.gui.Find("Popup")->setVisible(true);
    rig.overlay->UpdateFocusGeometry();
    EXPECT_FALSE(Covers(rig.overlay->GetDimRectangles(), {300, 40}));
    EXPECT_FALSE(rig.overlay->hitTest(300, 40));
    EXPECT_TRUE(rig.overlay->IsTooltipShown());
    // Only the badge of the zone hovered last shows while a pop-up is open; none was.
    const juce::Image picture = testkit::gui::PaintComponent(*rig.overlay);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 130, 170).getAlpha(), 0);
}

TEST(TutoFocusComponent, TheKeyboardIsDimmedWhileTheOverlayShows)
{
    FocusRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    auto* keyboard = rig.gui.Find("Keyboard");
    rig.overlay->setVisible(false);
    EXPECT_EQ(keyboard->Background().GetColour().getARGB(), 0xFF112233u);
    rig.overlay->setVisible(true);
    EXPECT_EQ(keyboard->Background().GetColour().getARGB(), TutoFocusComponent::kDimColour);
    rig.overlay->setVisible(false);
    EXPECT_EQ(keyboard->Background().GetColour().getARGB(), 0xFF112233u);
}
