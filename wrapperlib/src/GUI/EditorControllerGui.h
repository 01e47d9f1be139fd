#pragma once

// The editor's answers to the controller's GUI requests, on the GUIs the controller built: messages in the
// shared popup, tooltips hidden, standalone-host notices through the view, delayed calls and the part GUIs
// closed. The controller owns one for its whole life and points its requests at it while a view is open.

#include "wrapperlib/src/GUI/IControllerGui.h"

#include <memory>

namespace JuceVelmoraLib
{
class IMidiAssignmentManager;
class StandaloneHostNotifier;
namespace DeclarativeUI
{
class UIBuilder;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class JucedViewComp;

// What those answers read of the controller: its GUIs, and its own answers to the sample-rate popup.
class IEditorGuiHost
{
public:
    virtual ~IEditorGuiHost() = default;
    // The editor's root view; null before the first view.
    virtual JucedViewComp* GetEditorRoot() const = 0;
    // Slot 0's editor GUI builder, or a part slot's while its GUI exists; null otherwise.
    virtual JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t slot) const = 0;
    // Unloads the GUIs of slots 1 and 2 and deletes their builders.
    virtual void ClearSlotEditors() = 0;
    // The "Ok" action of the "Unsupported Sample Rate" popup.
    virtual bool OnUnsupportedSampleRateOk() = 0;
    // The standalone host attached its listener to the view's notifier: the set-up messages follow.
    virtual void OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& /*link*/) {}
    // Where the view ends a MIDI learn; null without one.
    virtual JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentHost() { return nullptr; }
};

class EditorControllerGui : public IControllerGui
{
public:
    explicit EditorControllerGui(IEditorGuiHost& controller);
    ~EditorControllerGui() override;
    EditorControllerGui(const EditorControllerGui&) = delete;
    EditorControllerGui& operator=(const EditorControllerGui&) = delete;

    // An error popup with the title, the text and an "Ok" button that runs the controller's answer.
    void ShowUnsupportedSampleRate(const std::string& title, const std::string& text) override;
    void HideUnsupportedSampleRate(const std::string& title) override;
    // The on-screen keyboard and the hardware display answer these with their own GUI parts.
    void SetNoteKeyState(int /*note*/, bool /*pressed*/) override {}
    void ShowParameterEditOnDisplay(ParamId /*id*/, float /*value*/) override {}
    void ClearSlotEditors() override;

    bool HasSlotGuiRoot(uint32_t slot) const override;
    void HideSlotTooltips() override;
    bool ShowMessagePopup(const MessagePopupRequest& request) override;
    bool SendStandaloneNotification(int32_t notification) override;
    void SendStandaloneSampleRateRange(int64_t minimum, int64_t maximum) override;
    // A call still waiting when this object goes is dropped.
    void CallAfterDelay(int milliseconds, std::function<void()> callback) override;

private:
    IEditorGuiHost& mController;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace WrapperLib
