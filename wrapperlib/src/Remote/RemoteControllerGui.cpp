// "click", "mouse", "signal" and "debug_repaint": simulated mouse actions on named components, a named slot
// fired, and the repaint overlay of the root view.
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/RemoteController.h"

#include <cstdint>
#include <iostream>
#include <optional>

namespace WrapperLib
{
namespace
{
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

juce::MouseEvent FakeEvent()
{
    return JuceVelmoraLib::MakeFakeMouseEvent(JuceVelmoraLib::FakeMouseEventSpec {});
}

void RepaintIfVisible(juce::Component& component)
{
    if (component.isVisible())
        component.repaint();
}

} // namespace

bool RemoteController::CreateSignal(const std::string& name)
{
    return name == kPreActionSignal && MakeSignal<void()>(name, mPreActionSignal);
}

SmartComponent* RemoteController::FindComponent(const std::string& name)
{
    JuceVelmoraLib::DeclarativeUI::SShared* registry = mHost->GetGuiRegistry();
    if (registry == nullptr)
        return nullptr;
    // Through the builder, which builds a part still waiting to be shown that holds the name.
    if (registry->mParamControllerGenerator != nullptr)
        if (JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = registry->mParamControllerGenerator->GetUIBuilder())
            return builder->FindComponent(name);
    const auto found = registry->mComponents.find(name);
    return found != registry->mComponents.end() ? found->second : nullptr;
}

std::string RemoteController::SimulateClick(SmartComponent* component)
{
    if (component == nullptr)
        return "Error: Component doesn't exists ";
    component->SetForcedHover(true);
    RepaintIfVisible(*component);
    try
    {
        component->mouseDown(FakeEvent());
        component->mouseUp(FakeEvent());
    }
    catch (...)
    {
        component->SetForcedHover(false);
        throw;
    }
    component->SetForcedHover(false);
    RepaintIfVisible(*component);
    return "MouseClick " + component->getName().toStdString();
}

namespace
{
// The item button at a position of a filled list, or none.
SmartComponent* FilledItem(JuceVelmoraLib::SmartFilledComponent& list, long long index)
{
    if (index < 0 || static_cast<unsigned long long>(index) >= list.GetButtonCount())
        return nullptr;
    return list.GetItemButton(static_cast<size_t>(index));
}
} // namespace

std::string RemoteController::ClickSmartFilledItem(const std::string& name, const std::string& indexWord)
{
    auto* list = dynamic_cast<JuceVelmoraLib::SmartFilledComponent*>(FindComponent(name));
    if (list == nullptr)
        return "Error: Component " + name + " doesn't exists";
    const std::optional<long long> index = ConsoleNumbers::ParseInteger(indexWord);
    if (!index)
        return "Error: Wrong index" + indexWord;
    return SimulateClick(FilledItem(*list, *index));
}

std::string RemoteController::ClickSmartFilledChild(const std::string& name, const std::string& indexWord)
{
    auto* list = dynamic_cast<JuceVelmoraLib::SmartFilledComponent*>(FindComponent(name));
    if (list == nullptr)
        return "Error: Component " + name + " doesn't exists";
    const std::optional<long long> index = ConsoleNumbers::ParseInteger(indexWord);
    if (!index)
        return "Error: Wrong index " + indexWord;
    SmartComponent* item = FilledItem(*list, *index);
    if (item == nullptr)
        return "Error: Component not found";
    auto* child = item->getNumChildComponents() > 0 ? dynamic_cast<SmartComponent*>(item->getChildComponent(0))
                                                    : nullptr;
    return SimulateClick(child);
}

std::string RemoteController::RunClick(const Tokens& words)
{
    if (mHost->GetGuiRegistry() == nullptr)
        return "Error: UIBuilder not ready yet";
    const std::string& form = words.Get(1);
    if (form == "playlist")
    {
        if (words.size() != 3)
            return "Error: incorrect number of arguments in command 'playlist'";
        if (words[2].size() > 1)
            return "Error, should be a number between 0-9";
        const std::optional<long long> index = ConsoleNumbers::ParseInteger(words[2]);
        if (!index)
            return "Error: Wrong index";
        auto* menu = dynamic_cast<JuceVelmoraLib::PlaylistsMenu*>(
            FindComponent(JuceVelmoraLib::PlaylistsMenu::kGuiName));
        if (menu == nullptr)
            return std::string("Error: Couldn't get [") + JuceVelmoraLib::PlaylistsMenu::kGuiName +
                   "] (playlistsmenu) component ";
        menu->SelectPlaylist(static_cast<std::int32_t>(*index));
        return "Selected playlist " + std::to_string(*index);
    }
    if (form == "smartfilled" || form == "smartfilledchild")
    {
        if (words.size() != 4)
            return "Error: incorrect number of arguments in command '" + form + "'.\n";
        return form == "smartfilled" ? ClickSmartFilledItem(words[2], words[3])
                                     : ClickSmartFilledChild(words[2], words[3]);
    }
    if (form == "textbox")
    {
        if (words.size() != 4)
            return "Error: incorrect number of arguments in command 'textbox'.\n";
        auto* box = dynamic_cast<JuceVelmoraLib::TextBox*>(FindComponent(words[2]));
        if (box == nullptr)
            return "Error: Component " + words[2] + " doesn't exists";
        box->SetTextBoxText(words[3]);
        return words[2];
    }
    if (words.size() != 2)
        return "Error: incorrect number of arguments in command 'click'.\n";
    return SimulateClick(FindComponent(form));
}

std::string RemoteController::RunMouse(const Tokens& words)
{
    // The component is the last word: "up" and "down" take three words (or four, word 2 unread), "hover"
    // four, its value in word 2.
    const std::string& action = words.Get(1);
    const bool hover = action == "hover";
    if (hover ? words.size() != 4 : (words.size() != 3 && words.size() != 4))
        return "Error: incorrect number of arguments in command 'mouse'.\n";
    const std::string& name = words.back();
    SmartComponent* component = FindComponent(name);
    if (component == nullptr)
        return "Error: Component doesn't exist " + name;
    if (action == "down")
        component->mouseDown(FakeEvent());
    else if (action == "up")
        component->mouseUp(FakeEvent());
    else if (hover)
    {
        component->SetForcedHover(words[2] == "true");
        RepaintIfVisible(*component);
    }
    else
        return "Error:  Action not found " + action;
    return "Simulated " + action;
}

std::string RemoteController::RunSignal(const Tokens& words)
{
    if (words.size() != 3)
        return "Error: incorrect number of arguments in command 'signal'.\n";
    return SendSignal(words[1], words[2]);
}

std::string RemoteController::SendSignal(const std::string& slotName, const std::string& componentName)
{
    const std::string failure = "Error while sending signal : " + componentName;
    JuceVelmoraLib::DeclarativeUI::SShared* registry = mHost->GetGuiRegistry();
    if (registry == nullptr)
        return "Error: BaseController or UIBuilder not ready yet";
    JuceVelmoraLib::DeclarativeUI::Slots* target = nullptr;
    try
    {
        target = registry->GetSlotsOf(componentName);
    }
    catch (const Velmora::CException& error)
    {
        std::cout << failure << " - " << error.what() << "\n";
        return failure;
    }
    if (target == nullptr)
        return failure;
    JuceVelmoraLib::DeclarativeUI::SignalConnector connector(*this, *target);
    if (!connector.Connect(kPreActionSignal, slotName))
    {
        CLOG("gui", LogLevel::Error, "RemoteController - Couldn't connect signal ", kPreActionSignal);
        CLOG("gui", LogLevel::Error, "RemoteController - Couldn't send signal to : ", componentName);
        return "Error";
    }
    // The slot runs inside the call; the connection lasts only for this request.
    struct Disconnect
    {
        JuceVelmoraLib::DeclarativeUI::SignalConnector& connector;
        const std::string& slot;
        ~Disconnect() { connector.Disconnect(kPreActionSignal, slot); }
    } disconnect {connector, slotName};
    (*mPreActionSignal)();
    return slotName + componentName;
}

std::string RemoteController::RunDebugRepaint(const Tokens& words)
{
    const bool on = words.Get(1) == "1";
    if (JuceVelmoraLib::DeclarativeUI::ViewComp* root = mHost->GetRootView())
    {
        if (root->GetDebugOverlay() && !on)
            root->repaint();
        root->SetDebugOverlay(on);
    }
    return {};
}

std::string RemoteController::CompleteDebugRepaint(const Tokens& words, size_t index)
{
    return index == 1 ? CompleteFromList(words.Get(1), {"0", "1"}, true) : std::string();
}
} // namespace WrapperLib
