// The pedal chain: cables made at build time from generated pictures, exactly the cables joining the active
// positions shown after each change, duplicates emptied, and the parameter list checked against "nb-slots".
#include "jucevelmoralib/src/widgets/effects/EffectPedals.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::EffectPedals;
using Names = std::vector<std::string>;

namespace
{
// Four positions: the first pedal and three effect slots, each choosing among none and two views.
struct PedalsFixture
{
    // Parameter ids are 1 for the routing, 2 for the first pedal and 3 to 5 for the effect slots.
    // The pictures have to be on disk before Build, which is when the cables are made; without
    // them the build still succeeds.
    explicit PedalsFixture(bool withPictures = true)
    {
        gui.AddParameter("Routing", 1, 0.9f).items = {"direct", "regular"};
        // With three choices the value 0 selects "none", 0.5 the second item and 0.9 the third.
        // The routing has two choices, so its 0.9 selects "regular" and 0 "direct".
        gui.AddParameter("Pedal", 2, 0.0f).items = {"none", "P1", "P2"};
        for (int slot = 1; slot <= 3; ++slot)
            gui.AddParameter("Slot" + std::to_string(slot), 2 + slot, 0.0f).items = {"none", "E1", "E2"};
        if (withPictures)
        {
            const juce::Image cable = testkit::gui::ImageFixtures::Solid(juce::Colour(0xFF808080u), 12, 6);
            images.WritePng("cables/in1.png", cable);
            // Picture numbers start at 1, while the cable names the tests compare count positions
            // from 0. One input picture is enough for input cables at different positions.
            for (int i = 1; i <= 4; ++i)
            {
                images.WritePng("cables/out" + std::to_string(i) + ".png", cable);
                images.WritePng("cables/direct" + std::to_string(i) + ".png", cable);
                images.WritePng("cables/link" + std::to_string(i) + ".png", cable);
            }
            images.WritePng("cables/none.png", cable);
            images.WritePng("cables/nonedirect.png", cable);
        }
        std::string views;
        // The number in a title is the index of the choice it stands for, so "Pedal 0" belongs to
        // "none" and "Pedal 1" to P1.
        for (const char* name : {"Pedal 0", "Pedal 1", "Pedal 2", "Effect 0", "Effect 1", "Effect 2"})
            views += std::string(R"(<smartcomponent title=")") + name + R"(" x="0" y="40" w="30" h="40"/>)";
        // Four slots go with five parameters: the routing, the first pedal and three effects. The
        // slot width is an expression worth 100.
        built = gui.Build(
            R"(<effect-pedals title="p" x="0" y="0" w="400" h="100" nb-slots="4" slot-width="50*2" )"
            R"(cable-in-img-path="cables/in" cable-out-img-path="cables/out" cable-direct-out-img-path="cables/direct" )"
            R"(cable-link-img-path="cables/link" cable-nostomp-img-path="cables/none" cable-nostomp-direct-img-path="cables/nonedirect">)"
            R"(<multiple_params param="Routing"/><multiple_params param="Pedal"/><multiple_params param="Slot1"/>)"
            R"(<multiple_params param="Slot2"/><multiple_params param="Slot3"/>)" +
            views + "</effect-pedals>");
        pedals = gui.Find<EffectPedals>("p");
    }
    // Changing the value tells nobody, so the pedals are notified by hand, with the value already
    // in place when they read it.
    void Set(int id, float value)
    {
        gui.Parameter(id).value = value;
        pedals->UpdateViewFromModel(id);
    }
    testkit::gui::WidgetFromXml gui;
    testkit::gui::ImageFixtures images;
    bool built = false;
    EffectPedals* pedals = nullptr;
};
} // namespace

TEST(EffectPedals, ShowsTheCablesOfTheActivePositions)
{
    PedalsFixture f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_EQ(f.pedals->GetPedalViews().size(), 3u);
    ASSERT_EQ(f.pedals->GetEffectViews().size(), 3u);
    // The id -1 names no parameter and brings the view up to date with all of them.
    f.pedals->UpdateViewFromModel(-1);
    EXPECT_EQ(f.pedals->ShownCables(), (Names {"No Stomp Cable"}));
    f.Set(1, 0.0f);
    EXPECT_EQ(f.pedals->ShownCables(), (Names {"No Stomp Direct Cable"}));

    f.Set(1, 0.9f);
    f.Set(2, 0.5f); // the first pedal alone
    EXPECT_EQ(f.pedals->ShownCables(), (Names {"In Cable 0", "Out Cable 0"}));
    EXPECT_TRUE(f.gui.Find("Pedal 1")->isVisible());

    f.Set(2, 0.0f);
    f.Set(3, 0.5f); // slot 1 (position 1)
    // Slot 3 takes E2 because E1 is already in slot 1; the same effect twice would empty one of
    // them.
    f.Set(5, 0.9f); // slot 3 (position 3)
    EXPECT_EQ(f.pedals->GetActivePositions(), (std::vector<std::int32_t> {1, 3}));
    // The empty position 2 is skipped: one link joins positions 1 and 3.
    EXPECT_EQ(f.pedals->ShownCables(), (Names {"In Cable 1", "Link Cable 1 to 3", "Out Cable 3"}));
    f.Set(1, 0.0f);
    // Direct routing changes just the output cable; the input and the link stay.
    EXPECT_EQ(f.pedals->ShownCables(), (Names {"In Cable 1", "Link Cable 1 to 3", "direct Out Cable 3"}));
    // Effect views stand in their slots.
    EXPECT_EQ(f.gui.Find("Effect 2")->getX(), 3 * 100 + 10);

    // Slot 2 takes slot 1's effect: slot 1 is emptied without a notification.
    f.Set(4, 0.5f);
    EXPECT_FLOAT_EQ(f.gui.Parameter(3).value, 0.0f);
    // The test writes its own values past the journal, so this last entry is the write made by the
    // pedals.
    EXPECT_EQ(f.gui.mParameters.mJournal.back(), "set Slot1 0.0000");
}

TEST(EffectPedals, MissingPicturesLeaveCablesOutAndBadListsFail)
{
    {
        PedalsFixture f(false);
        ASSERT_TRUE(f.built) << f.gui.Error();
        // An active first pedal would show an input and an output cable if their pictures existed.
        f.Set(2, 0.5f);
        EXPECT_TRUE(f.pedals->ShownCables().empty());
    }
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Routing", 1).items = {"a", "b"};
    gui.AddParameter("Pedal", 2).items = {"a", "b"};
    // Two slots need three parameters, the routing, the pedal and one effect, but two are listed.
    EXPECT_FALSE(gui.Build(R"(<effect-pedals title="p" x="0" y="0" w="100" h="10" nb-slots="2" slot-width="10">)"
                           R"(<multiple_params param="Routing"/><multiple_params param="Pedal"/></effect-pedals>)"));
    EXPECT_NE(gui.Error().find("effect-pedals p: the parameter list does not match nb-slots"), std::string::npos)
        << gui.Error();
    EXPECT_FALSE(gui.Build(R"(<effect-pedals title="p" x="0" y="0" w="100" h="10" slot-width="10" param="Pedal"/>)"));
    EXPECT_NE(gui.Error().find("Attribute (nb-slots) required not defined"), std::string::npos) << gui.Error();
}
