// The controller's side of what lies around it: the consoles it makes and the forwards of its own calls to its
// peripherals part (ControllerPeripherals).
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <mutex>

namespace WrapperLib
{
namespace
{
// Makes the controller's remote consoles and forwards sample and hardware calls to mPeripherals.
// One factory, shared by all controllers in the process and guarded by one mutex, can replace the
// built-in ControllerConsole. Messages to a standalone host travel through the editor's view.
constexpr const char* kConsoleName = "Zorvek.control";

std::mutex& ConsoleFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

BaseController::RemoteControllerFactory& ConsoleFactory()
{
    // Empty until SetRemoteControllerFactory fills it. Hold ConsoleFactoryMutex for each read or
    // write.
    static BaseController::RemoteControllerFactory factory;
    return factory;
}
} // namespace

void BaseController::SetRemoteControllerFactory(RemoteControllerFactory factory)
{
    std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
    ConsoleFactory() = std::move(factory);
}

std::unique_ptr<IRemoteController> BaseController::CreateRemoteController()
{
    // The factory is copied under the lock and called after its release: one that sets a new
    // factory while running neither deadlocks on the mutex nor destroys itself.
    RemoteControllerFactory factory;
    {
        std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
        factory = ConsoleFactory();
    }
    if (!factory)
        return std::make_unique<ControllerConsole>(*this, kConsoleName);
    return factory(*this, kConsoleName);
}

void BaseController::CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files,
                                            bool flag, const SampleSettingsCallback& callback)
{
    mParts.mPeripherals.CallWithSampleSettings(record, files, flag, callback);
}

bool BaseController::ReloadActions(int32_t instrumentId, SampleSettings& outSettings)
{
    return mParts.mPeripherals.ReloadActions(instrumentId, outSettings);
}

void BaseController::PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset,
                                             std::vector<JuceVelmoraLib::FileToExport>& files, bool convert)
{
    mParts.mPeripherals.PrepareToSendToHardware(preset, files, convert);
}

JuceVelmoraLib::StandaloneHostNotifier* BaseController::GetStandaloneHostLink()
{
    // Null both when there is no view and when the view is of another type, so callers must test
    // the result.
    return dynamic_cast<JucedBaseView*>(mParts.mEditor.GetView());
}

void BaseController::NotifyStandaloneHost(int type, const std::string& bytes, bool queue)
{
    JuceVelmoraLib::StandaloneHostNotifier* link = GetStandaloneHostLink();
    // With queue false, a message that has no listener is dropped here; with queue true it goes to
    // the link even then.
    if (link == nullptr || (!queue && link->GetListener() == nullptr))
        return;
    // An empty string is sent as a null pointer with size 0.
    link->Send(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
}
} // namespace WrapperLib
