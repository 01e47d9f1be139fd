#pragma once
// A host that keeps a VST3 module loaded and adds and removes its instrument as a DAW does when a track gets it
// and loses it again, or when a session closes and opens: component and controller made, connected, the
// controller given the component's state (or a saved session's states), every parameter and value text read,
// the program lists and MIDI mappings read, the editor view asked for and released unshown (as hosts ask whether
// there is an editor), a few blocks played, then all of it released. The host context is the SDK's, which makes
// the messages component and controller send each other.
// Header only: include it where the VST3 SDK's interfaces are on the include path.
#include "platform/SharedLibrary.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testkit
{
// Bytes the allocator hands out now (every arena, mapped blocks included): what the process's objects hold,
// whatever the allocator keeps of freed memory.
inline std::uint64_t HeapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

// The component's and the controller's chunks of a saved session.
struct Vst3SessionState
{
    std::string component;
    std::string controller;
};

class Vst3InstanceCycle
{
public:
    Vst3InstanceCycle() = default;
    Vst3InstanceCycle(const Vst3InstanceCycle&) = delete;
    Vst3InstanceCycle& operator=(const Vst3InstanceCycle&) = delete;
    ~Vst3InstanceCycle()
    {
        if (mFactory != nullptr)
            mFactory->release();
        if (mExit != nullptr)
            mExit();
        mLibrary.Close();
    }

    // Loads the module and enters it; "" or why it cannot. Without a display of the caller's, the display is set
    // to one no server holds: the toolkit would otherwise take the default one, which another program may hold
    // and end.
    std::string Open(const std::string& modulePath)
    {
        setenv("DISPLAY", ":65535", 0);
        if (!mLibrary.Open(modulePath))
            return "cannot load " + modulePath + ": " + mLibrary.ErrorText();
        using EntryFn = bool (*)(void*);
        using FactoryFn = Steinberg::IPluginFactory* (*)();
        const auto entry = reinterpret_cast<EntryFn>(mLibrary.FindSymbol("ModuleEntry"));
        mExit = reinterpret_cast<bool (*)()>(mLibrary.FindSymbol("ModuleExit"));
        const auto getFactory = reinterpret_cast<FactoryFn>(mLibrary.FindSymbol("GetPluginFactory"));
        if (entry == nullptr || mExit == nullptr || getFactory == nullptr || !entry(mLibrary.NativeHandle()))
            return "the module has no usable entry points";
        mFactory = getFactory();
        return mFactory != nullptr ? "" : "the module gives no factory";
    }

    // One instance added, used and removed; the session's states restored after its start when given, and
    // the removed instance's own states handed out in `saved` when asked for. "" or what failed.
    std::string AddAndRemove(const Vst3SessionState* restore = nullptr, Vst3SessionState* saved = nullptr)
    {
        using namespace Steinberg;
        Vst::IComponent* component = nullptr;
        PClassInfo info {};
        for (int32 i = 0; i < mFactory->countClasses() && component == nullptr; ++i)
            if (mFactory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                mFactory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        if (component == nullptr)
            return "no instrument";
        std::string failure;
        if (component->initialize(&mHost) != kResultOk)
            failure = "the component does not start";
        TUID controllerId {};
        Vst::IEditController* controller = nullptr;
        if (failure.empty())
        {
            if (component->getControllerClassId(controllerId) == kResultOk)
                mFactory->createInstance(controllerId, Vst::IEditController::iid,
                                         reinterpret_cast<void**>(&controller));
            else
                component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
            if (controller == nullptr)
                failure = "no controller";
            else if (controller->initialize(&mHost) != kResultOk)
                failure = "the controller does not start";
        }
        if (failure.empty())
            failure = Use(*component, *controller, restore, saved);
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        component->terminate();
        component->release();
        return failure;
    }

private:
    std::string Use(Steinberg::Vst::IComponent& component, Steinberg::Vst::IEditController& controller,
                    const Vst3SessionState* restore, Vst3SessionState* saved)
    {
        using namespace Steinberg;
        FUnknownPtr<Vst::IConnectionPoint> componentPoint(&component);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint(&controller);
        if (componentPoint && controllerPoint)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        std::string failure;
        if (restore != nullptr)
        {
            MemoryStream componentState(const_cast<char*>(restore->component.data()),
                                        static_cast<TSize>(restore->component.size()));
            MemoryStream controllerState(const_cast<char*>(restore->controller.data()),
                                         static_cast<TSize>(restore->controller.size()));
            if (component.setState(&componentState) != kResultOk)
                failure = "the component refused the session's state";
            componentState.seek(0, IBStream::kIBSeekSet, nullptr);
            if (failure.empty() && (controller.setComponentState(&componentState) != kResultOk ||
                                    controller.setState(&controllerState) != kResultOk))
                failure = "the controller refused the session's state";
        }
        else
        {
            MemoryStream state;
            if (component.getState(&state) == kResultOk)
            {
                state.seek(0, IBStream::kIBSeekSet, nullptr);
                controller.setComponentState(&state);
            }
        }
        if (IPlugView* view = controller.createView(Vst::ViewType::kEditor))
        {
            ViewRect size {};
            view->getSize(&size);
            view->release();
        }
        Vst::String128 text {};
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo parameter {};
            if (controller.getParameterInfo(i, parameter) == kResultOk)
                controller.getParamStringByValue(parameter.id, controller.getParamNormalized(parameter.id), text);
        }
        if (FUnknownPtr<Vst::IUnitInfo> units(&controller); units)
            for (int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Vst::ProgramListInfo programs {};
                if (units->getProgramListInfo(list, programs) == kResultOk)
                    for (int32 program = 0; program < programs.programCount; ++program)
                        units->getProgramName(programs.id, program, text);
            }
        if (FUnknownPtr<Vst::IMidiMapping> mapping(&controller); mapping)
            for (int16 channel = 0; channel < 16; ++channel)
                for (Vst::CtrlNumber cc = 0; cc < Vst::kCountCtrlNumber; ++cc)
                {
                    Vst::ParamID id = 0;
                    mapping->getMidiControllerAssignment(0, channel, cc, id);
                }
        FUnknownPtr<Vst::IAudioProcessor> processor(&component);
        if (!processor)
            failure = "no audio processor";
        if (processor && failure.empty())
        {
            Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
            if (processor->setupProcessing(setup) != kResultOk)
                failure = "the processor refuses 512 samples at 44.1 kHz";
            component.setActive(true);
            processor->setProcessing(true);
            std::vector<float> left(512), right(512);
            float* channels[2] = {left.data(), right.data()};
            for (int block = 0; block < 20; ++block)
            {
                Vst::AudioBusBuffers out {};
                out.numChannels = 2;
                out.channelBuffers32 = channels;
                Vst::ProcessData data {};
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numSamples = 512;
                data.numOutputs = 1;
                data.outputs = &out;
                processor->process(data);
            }
            processor->setProcessing(false);
            component.setActive(false);
        }
        if (failure.empty())
        {
            MemoryStream componentState;
            MemoryStream controllerState;
            if (component.getState(&componentState) == kResultOk && controller.getState(&controllerState) == kResultOk)
            {
                if (saved != nullptr)
                {
                    saved->component.assign(componentState.getData(), static_cast<size_t>(componentState.getSize()));
                    saved->controller.assign(controllerState.getData(), static_cast<size_t>(controllerState.getSize()));
                }
                componentState.seek(0, IBStream::kIBSeekSet, nullptr);
                component.setState(&componentState);
                componentState.seek(0, IBStream::kIBSeekSet, nullptr);
                controller.setComponentState(&componentState);
            }
        }
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        return failure;
    }

    platform::SharedLibrary mLibrary;
    bool (*mExit)() = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::Vst::HostApplication mHost;
};
} // namespace testkit
