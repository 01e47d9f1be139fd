#pragma once
// The managers the controller's parts share, each null while it does not exist. The controller hands the
// whole set to the composition root whenever one comes or goes (ShareManagers), before a manager that goes is
// destroyed; the root hands a set that differs from the last one to every part that uses one of them, and the
// parts keep plain pointers, each written only when its manager changed.

namespace JuceVelmoraLib
{
class IMidiConfigManager;
namespace Performance
{
class IPerformanceManager;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class BaseControllerMessageListener;
class IControllerGui;
class IKeyboardPresets;
class IMessageTimers;
class IOutputHWManager;
class IOutputMidiManager;
class IParamMappingMgr;
class IPluginPresetManager;
class IPresetManagerLink;
class IStateServices;
class ParameterNotifier;

struct ControllerManagers
{
    // The preset link (wired in from outside or the preset manager made at initialize), that preset manager,
    // and the state's services.
    IPresetManagerLink* mPresets = nullptr;
    IPluginPresetManager* mOwnedPresets = nullptr;
    // That preset manager as the keyboard reaches it.
    IKeyboardPresets* mKeyboardPresets = nullptr;
    IStateServices* mStateServices = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    // The GUI half: the open editor's, or one set from outside.
    IControllerGui* mGui = nullptr;
    BaseControllerMessageListener* mListener = nullptr;
    // That listener's timers.
    IMessageTimers* mTimers = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    ParameterNotifier* mNotifier = nullptr;
    // The output MIDI manager in use (made at initialize or set from outside) and the parameter mappings.
    IOutputMidiManager* mOutputMidi = nullptr;
    IParamMappingMgr* mMapping = nullptr;
    // The hardware output manager in use (made at initialize or set from outside).
    IOutputHWManager* mHardwareOutput = nullptr;

    bool operator==(const ControllerManagers&) const = default;
};

// Takes a manager from a new record. A record comes whenever one manager changes (an editor closing on the host's
// thread among them) while the message thread reads the managers that stay: a member is written only when its
// manager changed.
template <class Manager>
void TakeManager(Manager*& member, Manager* manager)
{
    if (member != manager)
        member = manager;
}
} // namespace WrapperLib
