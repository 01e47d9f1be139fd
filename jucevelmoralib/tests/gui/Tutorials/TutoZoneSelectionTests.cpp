// The tutorial editor's zone overlay: hit areas, moving and resizing by dragging, drawing a zone on empty space
// under a scrolled viewport, the zone menu (ids, delete, a dismissed menu going on to the next zone) and a zone
// list replaced while the menu is open.
#include "jucevelmoralib/src/Tutorials/TutoZoneSelection.h"

#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::TutoZone;
using JuceVelmoraLib::TutoZoneSelection;
using JuceVelmoraLib::ZoomableComponent;
using Rect = juce::Rectangle<int>;
namespace input = testkit::gui;

namespace
{
const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;
const juce::ModifierKeys kRight = juce::ModifierKeys::rightButtonModifier;

struct ZoneRig
{
    explicit ZoneRig(const std::string& attributes = R"(viewport="Main Viewport")")
    {
        built = gui.Build(
            R"(<zoomablecomponent title="Main Viewport" attached_comp="Page" x="0" y="0" w="400" h="300">)"
            R"(<smartcomponent title="Page" check-bounds="0" x="0" y="0" w="400" h="1000"/></zoomablecomponent>)"
            R"(<smartcomponent title="Plain" x="0" y="0" w="10" h="10"/>)"
            R"(<tuto_zones_selection title="Zones" x="0" y="0" w="400" h="300" )" +
            attributes + "/>");
        zones = gui.Find<TutoZoneSelection>("Zones");
    }

    static TutoZone Zone(Rect scaled, const std::string& id = {})
    {
        TutoZone zone;
        zone.bounds = scaled;
        zone.scaledBounds = scaled;
        zone.id = id;
        return zone;
    }

    void Scroll(int y) { gui.Find<ZoomableComponent>("Main Viewport")->GetViewport().setViewPosition(0, y); }

    testkit::gui::WidgetFromXml gui;
    bool built = false;
    TutoZoneSelection* zones = nullptr;
};
} // namespace

TEST(TutoZoneSelection, CreationNeedsAKnownViewport)
{
    ZoneRig missing(R"(viewport="Nope")");
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.gui.Error().find("Zones: viewport comp Nope not found."), std::string::npos)
        << missing.gui.Error();
    ZoneRig plain(R"(viewport="Plain")");
    ASSERT_TRUE(plain.built) << plain.gui.Error();
    EXPECT_EQ(plain.zones->GetMainViewport(), nullptr);
    ZoneRig zoomable;
    ASSERT_TRUE(zoomable.built) << zoomable.gui.Error();
    EXPECT_NE(zoomable.zones->GetMainViewport(), nullptr);
}

TEST(TutoZoneSelection, PressingPicksTheDragByArea)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // 20 pixels high: the move area keeps 5 pixels off each end.
    rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 20})});
    EXPECT_EQ(rig.zones->GetMoveArea(rig.zones->GetZones()[0]), Rect(100, 105, 80, 10));
    struct Case
    {
        juce::Point<float> at;
        int mode;
    };
    const Case cases[] = {
        {{140, 110}, TutoZoneSelection::kDragMove},   {{140, 103}, TutoZoneSelection::kDragTop},
        {{140, 117}, TutoZoneSelection::kDragBottom}, {{182, 110}, TutoZoneSelection::kDragRight},
        {{98, 110}, TutoZoneSelection::kDragLeft},    {{101, 101}, TutoZoneSelection::kDragTop},
        {{300, 250}, TutoZoneSelection::kDragNone},
    };
    for (const Case& c : cases)
    {
        input::MouseDown(*rig.zones, c.at, kLeft);
        EXPECT_EQ(rig.zones->GetDragMode(), c.mode) << c.at.toString();
        input::MouseUp(*rig.zones, c.at);
    }
}

TEST(TutoZoneSelection, DraggingMovesAndResizes)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    struct Case
    {
        const char* name;
        juce::Point<float> from;
        juce::Point<float> to;
        Rect after;
    };
    const Case cases[] = {
        {"move", {140, 130}, {160, 110}, {120, 80, 80, 60}},
        {"right edge", {180, 130}, {200, 130}, {100, 100, 100, 60}},
        {"bottom edge", {140, 160}, {140, 170}, {100, 100, 80, 70}},
        {"left edge", {97, 130}, {87, 130}, {90, 100, 90, 60}},
        {"top edge", {140, 100}, {140, 120}, {100, 120, 80, 40}},
        // Past the bottom the height stops at 0 while y follows the mouse.
        {"top edge past the bottom", {140, 100}, {140, 200}, {100, 200, 80, 0}},
    };
    for (const Case& c : cases)
    {
        rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 60})});
        input::Drag(*rig.zones, c.from, c.to, 4, kLeft);
        EXPECT_EQ(rig.zones->GetZones()[0].scaledBounds, c.after) << c.name;
        EXPECT_EQ(rig.zones->GetDragMode(), TutoZoneSelection::kDragNone) << c.name;
    }
}

TEST(TutoZoneSelection, DrawingOnEmptySpaceAddsAZoneInContentCoordinates)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Scroll(100);
    ASSERT_EQ(rig.zones->GetScrollOffset(), 100);
    input::Drag(*rig.zones, {100, 50}, {40, 80}, 4, kLeft);
    ASSERT_EQ(rig.zones->GetZones().size(), 1u);
    EXPECT_EQ(rig.zones->GetZones()[0].scaledBounds, Rect(40, 150, 60, 30));
    EXPECT_EQ(rig.zones->GetZones()[0].bounds, Rect(40, 150, 60, 30));
    EXPECT_TRUE(rig.zones->GetZones()[0].id.empty());
    // A click without movement adds nothing.
    input::Click(*rig.zones, {300, 250}, kLeft);
    EXPECT_EQ(rig.zones->GetZones().size(), 1u);
    // Scrolled by 100, a zone at content y 150 is on screen at 50, outside the dim area.
    bool dimmed = false;
    for (const Rect& r : rig.zones->GetDimRectangles())
        dimmed = dimmed || r.contains(60, 60);
    EXPECT_FALSE(dimmed);
}

TEST(TutoZoneSelection, TheMenuSetsIdsDeletesAndGoesOnWhenDismissed)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    testkit::gui::ScriptedModalRunner runner;
    rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 60}, "1"), ZoneRig::Zone({120, 110, 80, 60})});

    input::MouseDown(*rig.zones, {150, 130}, kRight);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].mText, "Delete");
    EXPECT_EQ(items[1].mText, "Zone ID");
    EXPECT_EQ(items[2].mText, "None");
    EXPECT_EQ(items[5].mId, 5);
    EXPECT_EQ(items[5].mText, "3");
    ASSERT_TRUE(runner.AnswerMenu(5));
    EXPECT_EQ(rig.zones->GetZones()[0].id, "3");

    // Dismissed: the next zone under the point is offered.
    input::MouseDown(*rig.zones, {150, 130}, kRight);
    ASSERT_TRUE(runner.AnswerMenu(0));
    ASSERT_EQ(runner.mMenus.size(), 3u);
    ASSERT_TRUE(runner.AnswerMenu(TutoZoneSelection::kMenuDelete));
    ASSERT_EQ(rig.zones->GetZones().size(), 1u);
    EXPECT_EQ(rig.zones->GetZones()[0].id, "3");

    input::MouseDown(*rig.zones, {150, 130}, kRight);
    ASSERT_TRUE(runner.AnswerMenu(TutoZoneSelection::kMenuNoId));
    EXPECT_TRUE(rig.zones->GetZones()[0].id.empty());
}

// The zones change while the menu is open: the answer acts only on a zone that still exists.
TEST(TutoZoneSelection, AnAnswerAfterTheZonesChangedIsSafe)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    testkit::gui::ScriptedModalRunner runner;
    rig.zones->SetZones({ZoneRig::Zone({0, 0, 50, 50}), ZoneRig::Zone({100, 100, 80, 60})});
    input::MouseDown(*rig.zones, {140, 130}, kRight);
    rig.zones->SetZones({});
    EXPECT_TRUE(runner.AnswerMenu(TutoZoneSelection::kMenuDelete));
    EXPECT_TRUE(rig.zones->GetZones().empty());

    // A drag under way ends when the zones are replaced.
    rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 60})});
    input::MouseDown(*rig.zones, {140, 130}, kLeft);
    rig.zones->SetZones({});
    EXPECT_FALSE(rig.zones->GetSelectedZone().has_value());
    input::MouseUp(*rig.zones, {160, 130});

    // The zone before the dragged one deleted from the menu mid-drag: the drag ends and nothing moves.
    rig.zones->SetZones({ZoneRig::Zone({0, 0, 50, 50}), ZoneRig::Zone({100, 100, 80, 60})});
    input::MouseDown(*rig.zones, {140, 130}, kLeft);
    ASSERT_EQ(rig.zones->GetSelectedZone(), std::optional<size_t>(1));
    input::MouseDown(*rig.zones, {25, 25}, kRight);
    ASSERT_TRUE(runner.AnswerMenu(TutoZoneSelection::kMenuDelete));
    input::MouseOptions dragged;
    dragged.modifiers = kLeft;
    dragged.dragged = true;
    dragged.downAt = juce::Point<float>(140, 130);
    rig.zones->mouseDrag(input::MakeMouseEvent(*rig.zones, {170, 160}, dragged));
    ASSERT_EQ(rig.zones->GetZones().size(), 1u);
    EXPECT_EQ(rig.zones->GetZones()[0].scaledBounds, Rect(100, 100, 80, 60));
    input::MouseUp(*rig.zones, {170, 160});

    // The overlay deleted while its menu is open: the late answer reaches nobody.
    input::MouseDown(*rig.zones, {140, 130}, kRight);
    rig.gui.mGui.mRoot.TakeNamedChild("Zones", true).reset();
    rig.zones = nullptr;
    EXPECT_TRUE(runner.AnswerMenu(TutoZoneSelection::kMenuDelete));
}

TEST(TutoZoneSelection, PaintsDimOutlinesAndBadges)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 60}, "2")});
    const juce::Image picture = testkit::gui::PaintComponent(*rig.zones);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 20, 20).getAlpha(), 0x7D);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 102, 130), juce::Colour(0xFFFF0000)));
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 138, 120), juce::Colour(0xFFFF0000)));
    EXPECT_EQ(testkit::gui::PixelAt(picture, 160, 150).getAlpha(), 0);

    // The id is written at a point height of the badge's side: its ink spans as many rows as the same digit
    // drawn with that font.
    const auto inkRows = [](const juce::Image& image, Rect area) {
        int rows = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt(x, y).getBrightness() < 0.5f && image.getPixelAt(x, y).getAlpha() > 200)
                {
                    ++rows;
                    break;
                }
        return rows;
    };
    juce::Image reference(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(reference);
        g.fillAll(juce::Colour(0xFFFF0000));
        g.setColour(juce::Colour(0xFF000000));
        g.setFont(rig.zones->TextElement().GetFont().withPointHeight(40.0f));
        g.drawFittedText("2", {0, 0, 40, 40}, juce::Justification::centred, 1, 1.0f);
    }
    const int expected = inkRows(reference, {0, 0, 40, 40});
    EXPECT_GT(expected, 0);
    EXPECT_EQ(inkRows(picture, {100, 100, 40, 40}), expected);
}

// With a context the dim area and the red outlines are drawn in the OpenGL pass, only under the message lock.
TEST(TutoZoneSelection, TheOpenGLPassDimsAndOutlines)
{
    ZoneRig rig;
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.zones->SetZones({ZoneRig::Zone({100, 100, 80, 60})});
    testkit::gui::GLRenderProbe probe(400, 300);
    const juce::Image unlocked = probe.RenderOrFail([&] { rig.zones->PaintOpenGL(); });
    EXPECT_EQ(unlocked.getPixelAt(20, 20).getAlpha(), 0);
    const juce::Image frame = probe.RenderOrFail([&] {
        const juce::MessageManager::Lock lock;
        const juce::MessageManager::Lock::ScopedLockType held(lock);
        rig.zones->PaintOpenGL();
    });
    EXPECT_NEAR(frame.getPixelAt(20, 20).getAlpha(), 0x7D, 3);
    EXPECT_EQ(frame.getPixelAt(140, 130).getAlpha(), 0);
    const juce::Colour edge = frame.getPixelAt(140, 100);
    EXPECT_GT(edge.getRed(), 200);
    EXPECT_LT(edge.getGreen(), 60);
}
