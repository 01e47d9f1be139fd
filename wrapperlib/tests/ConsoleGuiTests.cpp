// The console's GUI commands over the socket: clicks, mouse events and slots on named components of a
// registry, and the root view's repaint overlay.
#include "ControllerTestHost.h"
#include "testkit/ConsoleRig.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace consoletest;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Records the mouse handlers it gets, with the hover state each one saw.
class ClickProbe : public SmartComponent
{
public:
    // The two slots differ only in signature: "Show" takes nothing and "Select" wants an int32_t,
    // so the signal test has one slot a command without arguments can fire and one it cannot.
    explicit ClickProbe(const std::string& name) : SmartComponent(name)
    {
        RegisterSlot<void()>("Show", std::function<void()>([this] { Record("Show"); }));
        RegisterSlot<void(int32_t)>("Select", std::function<void(int32_t)>([this](int32_t) { Record("Select"); }));
    }
    // Hover is read while the handler runs. " moved" is added when the event lies off the origin;
    // the expected events below carry no such word, so a simulated press must arrive at (0, 0).
    void mouseDown(const juce::MouseEvent& e) override
    {
        Record(std::string("down") + (IsHovered() ? " hovered" : "") + (e.position.isOrigin() ? "" : " moved"));
    }
    void mouseUp(const juce::MouseEvent& e) override { Record(std::string("up") + (IsHovered() ? " hovered" : "")); }
    // Returns a copy made under the lock, since commands run on the GUI thread while the test
    // reads from its own.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }

private:
    void Record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
    }
    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

// The registry holds plain pointers to components owned elsewhere. Members are destroyed in
// reverse order, so the rig with its console goes first, then the panel, then the registry.
class ConsoleGuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        registry.mComponents["Panel"] = &panel;
        rig.host.guiRegistry = &registry;
    }
    void TearDown() override { rig.host.guiRegistry = nullptr; }

    JuceVelmoraLib::DeclarativeUI::SShared registry;
    ClickProbe panel {"Panel"};
    ConsoleRig rig;
};

TEST_F(ConsoleGuiTest, ClickAndMouseReachTheNamedComponentsHandlers)
{
    // The rows run in order and share the panel's hover state, so moving a "mouse" row changes the
    // expected events. No playlists menu is registered here, yet "12" and "x" get answers about
    // the index: the index is checked before the component is looked up.
    const std::pair<std::string, std::string> cases[] = {
        {"click Panel", "MouseClick Panel"},
        {"click Nothing", "Error: Component doesn't exists "},
        {"click Panel extra", "Error: incorrect number of arguments in command 'click'.\n"},
        {"click playlist 12", "Error, should be a number between 0-9"},
        {"click playlist x", "Error: Wrong index"},
        {"click playlist 3", "Error: Couldn't get [Playlist Titles] (playlistsmenu) component "},
        {"click playlist", "Error: incorrect number of arguments in command 'playlist'"},
        {"click smartfilled Panel 0", "Error: Component Panel doesn't exists"},
        {"click smartfilledchild Panel", "Error: incorrect number of arguments in command 'smartfilledchild'.\n"},
        {"click textbox Panel text", "Error: Component Panel doesn't exists"},
        {"mouse down Panel", "Simulated down"},
        {"mouse up ignored Panel", "Simulated up"},
        {"mouse hover true Panel", "Simulated hover"},
        {"mouse down Panel", "Simulated down"},
        {"mouse hover false Panel", "Simulated hover"},
        {"mouse hover Panel", "Error: incorrect number of arguments in command 'mouse'.\n"},
        {"mouse down", "Error: incorrect number of arguments in command 'mouse'.\n"},
        {"mouse down Nothing", "Error: Component doesn't exist Nothing"},
        {"mouse drag x Panel", "Error:  Action not found drag"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.Ask(line), AsReceived(reply)) << line;
    // "click Panel" gives the first two events, hovered, and leaves hover off again, so the plain
    // "mouse down" and "mouse up" record "down" and "up". After "hover true" the next press is
    // "down hovered". The hover commands and the refused rows record nothing.
    const std::vector<std::string> expected = {"down hovered", "up hovered", "down", "up", "down hovered"};
    EXPECT_EQ(panel.Events(), expected);
    EXPECT_FALSE(panel.IsHovered());

    // Without a registry the same lines that worked above fail, and each command has its own
    // wording for it.
    rig.host.guiRegistry = nullptr;
    EXPECT_EQ(rig.Ask("click Panel"), "Error: UIBuilder not ready yet");
    EXPECT_EQ(rig.Ask("mouse down Panel"), "Error: Component doesn't exist Panel");
    EXPECT_EQ(rig.Ask("signal Show Panel"), "Error: BaseController or UIBuilder not ready yet");
}

TEST_F(ConsoleGuiTest, ClickPlaylistFindsTheProductsPlaylistsMenuByItsName)
{
    JuceVelmoraLib::PlaylistsMenu menu(JuceVelmoraLib::PlaylistsMenu::kGuiName, nullptr, nullptr);
    // Registered under the menu's name but of another type: finding the name is not enough, and
    // the reply is the same as when nothing is registered.
    ClickProbe impostor {JuceVelmoraLib::PlaylistsMenu::kGuiName};
    registry.mComponents[JuceVelmoraLib::PlaylistsMenu::kGuiName] = &impostor;
    EXPECT_EQ(rig.Ask("click playlist 3"), "Error: Couldn't get [Playlist Titles] (playlistsmenu) component ");
    EXPECT_TRUE(impostor.Events().empty());
    // Same key, now the real menu, so the type of the component is the one thing that changed
    // between the two replies.
    registry.mComponents[JuceVelmoraLib::PlaylistsMenu::kGuiName] = &menu;
    EXPECT_EQ(rig.Ask("click playlist 3"), "Selected playlist 3");
    EXPECT_EQ(rig.Ask("click playlist -"), "Error: Wrong index");
}

TEST_F(ConsoleGuiTest, SignalFiresANamedSlotWithoutArgumentsOnce)
{
    // The reply is the slot's name followed directly by the component's. Asking twice must record
    // two events, which shows one firing per command.
    EXPECT_EQ(rig.Ask("signal Show Panel"), "ShowPanel");
    EXPECT_EQ(rig.Ask("signal Show Panel"), "ShowPanel");
    EXPECT_EQ(panel.Events(), (std::vector<std::string> {"Show", "Show"}));
    {
        testkit::LogCapture capture;
        // "Select" exists but needs an argument, "Missing" does not exist; both get the bare
        // "Error", whereas an unknown component is named in its reply.
        EXPECT_EQ(rig.Ask("signal Select Panel"), "Error");
        EXPECT_EQ(rig.Ask("signal Missing Panel"), "Error");
    }
    EXPECT_EQ(rig.Ask("signal Show Nowhere"), "Error while sending signal : Nowhere");
    EXPECT_EQ(rig.Ask("signal Show"), AsReceived("Error: incorrect number of arguments in command 'signal'.\n"));
    // Still the two events from "Show": none of the refused signals ran a slot.
    EXPECT_EQ(panel.Events().size(), 2u);
}

// GUI wiring finds the console's signal by name; making it again leaves one signal, registered and unconnected.
TEST_F(ConsoleGuiTest, TheConsolesSignalIsFoundByNameAndMadeAgainWithoutItsConnections)
{
    using namespace JuceVelmoraLib::DeclarativeUI;
    // The lambda may capture by reference because RunAndWait returns after it has run. An ASSERT
    // in it leaves the lambda alone, so the lines after this block run in either case.
    rig.gui->RunAndWait([&] {
        SignalSlotEntry entry;
        EXPECT_FALSE(rig.console->GetSignal("__Internal_PreActionint", entry));
        EXPECT_FALSE(rig.console->CreateSignal("Other"));
        ASSERT_TRUE(rig.console->GetSignal(RemoteController::kPreActionSignal, entry));
        Signal<void()>* first = GetSignalObject<void()>(entry);
        ASSERT_NE(first, nullptr);
        int fired = 0;
        first->connect([&] { ++fired; });
        EXPECT_TRUE(rig.console->CreateSignal(RemoteController::kPreActionSignal));
        // The entry is fetched again because making the signal anew replaces the object; first is
        // not used past that point.
        ASSERT_TRUE(rig.console->GetSignal(RemoteController::kPreActionSignal, entry));
        Signal<void()>* second = GetSignalObject<void()>(entry);
        ASSERT_NE(second, nullptr);
        (*second)();
        // The counter was connected to the first signal, so firing the second leaves it at 0.
        EXPECT_EQ(fired, 0);
        EXPECT_EQ(second->num_slots(), 0u);
    });
    EXPECT_EQ(rig.Ask("signal Show Panel"), "ShowPanel");
    EXPECT_EQ(panel.Events(), (std::vector<std::string> {"Show"}));
}

TEST_F(ConsoleGuiTest, DebugRepaintSetsTheRootViewsOverlay)
{
    JuceVelmoraLib::DeclarativeUI::ViewComp root("Root");
    rig.host.rootView = &root;
    EXPECT_EQ(rig.Ask("debug_repaint 1"), "");
    // The command's reply is empty, so its effect is read from the view itself, on the GUI thread.
    rig.gui->RunAndWait([&] { EXPECT_TRUE(root.GetDebugOverlay()); });
    EXPECT_EQ(rig.Ask("debug_repaint 0"), "");
    rig.gui->RunAndWait([&] { EXPECT_FALSE(root.GetDebugOverlay()); });
    EXPECT_EQ(rig.Ask("debug_repaint"), "");
    // Completion of argument 1 offers the two accepted values, one to a line.
    EXPECT_EQ(rig.Ask("debug_repaint --complete 1"), "0\n1");
    // With no root view the command still answers with an empty reply. The pointer must be cleared
    // anyway, as root is a local that dies before the rig.
    rig.host.rootView = nullptr;
    EXPECT_EQ(rig.Ask("debug_repaint 1"), "");
}
} // namespace

TEST_F(ConsoleGuiTest, ClickSmartFilledReachesAnItemOfANamedFilledList)
{
    JuceVelmoraLib::SmartFilledComponent list("Banks", JuceVelmoraLib::SimpleFilledAttributes {});
    rig.gui->RunAndWait([&] { list.FillNames({"Factory", "User"}, false, false); });
    // Fatal, because the button at index 1 is fetched below.
    ASSERT_EQ(list.GetButtonCount(), 2u);
    registry.mComponents["Banks"] = &list;
    // The click is answered with the button's own component name, so that name is taken from the
    // list and not assumed to be "User".
    const std::string second = list.GetItemButton(1)->getName().toStdString();
    // With two items the valid indices are 0 and 1, so 2 and -1 are just outside on either side.
    // Panel is registered but is no filled list, and is answered as if it did not exist.
    const std::pair<std::string, std::string> cases[] = {
        {"click smartfilled Banks 1", "MouseClick " + second},
        {"click smartfilled Banks 2", "Error: Component doesn't exists "},
        {"click smartfilled Banks -1", "Error: Component doesn't exists "},
        {"click smartfilled Banks x", "Error: Wrong indexx"},
        {"click smartfilled Nothing 0", "Error: Component Nothing doesn't exists"},
        {"click smartfilledchild Banks x", "Error: Wrong index x"},
        {"click smartfilledchild Banks 5", "Error: Component not found"},
        {"click smartfilledchild Panel 0", "Error: Component Panel doesn't exists"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(rig.Ask(line), AsReceived(reply)) << line;
    // The list is a local and dies before the registry, so its pointer is taken out first.
    registry.mComponents.erase("Banks");
}
