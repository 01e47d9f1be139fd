// The controller's side of the MIDI output: the forwards of the controller's own calls to its output part
// (ControllerOutputMidi).
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

namespace WrapperLib
{
std::unique_ptr<IMidiOutputPortFactory> BaseController::CreateMidiOutputPortFactory()
{
    return nullptr;
}

void BaseController::CreateOutputMidiManager()
{
    // A start that stops at the buses sends nothing before it is finished (StartAfterBuses starts the sender).
    mParts.mOutputMidi.CreateManager(!mStartsWithBusesOnly);
    ShareManagers();
}

void BaseController::LoadOutputMidiControllers()
{
    mParts.mOutputMidi.LoadControllers(mControllersXML);
}

void BaseController::ChooseConnectedController()
{
    mParts.mOutputMidi.ChooseConnectedController();
}

void BaseController::OnStandaloneHostMessage(int32_t kind, const std::string& text)
{
    using Incoming = JuceVelmoraLib::IStandaloneHostListener;
    if (kind == Incoming::kCreateConsole)
        return HandleStandaloneHostMessage(kind);
    if (kind == Incoming::kMidiDeviceFound || kind == Incoming::kMidiDeviceRemoved)
        mParts.mOutputMidi.FollowMidiDevice(kind == Incoming::kMidiDeviceFound, text);
}
} // namespace WrapperLib
