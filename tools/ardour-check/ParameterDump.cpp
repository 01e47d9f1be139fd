// Writes the parameters a VST3 instrument shows its host as a C++ initializer list of Vst::ParameterInfo, one
// parameter a line, in the instrument's order: the baseline module of the Ardour check offers exactly these.
// Usage: zorvek_parameter_dump MODULE.so OUTPUT
#include "platform/SharedLibrary.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace Steinberg;

// A text of the SDK as the hexadecimal UTF-16 units of an array initializer, up to its terminator.
std::string Units(const Vst::String128& text)
{
    std::string out = "{";
    char unit[16];
    for (int i = 0; i < 128 && text[i] != 0; ++i)
    {
        std::snprintf(unit, sizeof unit, "0x%x,", static_cast<unsigned>(text[i]));
        out += unit;
    }
    return out + "0}";
}

int Dump(IPluginFactory& factory, Vst::HostApplication& host, std::FILE* out)
{
    Vst::IComponent* component = nullptr;
    PClassInfo info {};
    for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
        if (factory.getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory.createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    if (component == nullptr || component->initialize(&host) != kResultOk)
    {
        std::fprintf(stderr, "the module gives no instrument that starts\n");
        return 1;
    }
    Vst::IEditController* controller = nullptr;
    TUID controllerId {};
    if (component->getControllerClassId(controllerId) == kResultOk)
        factory.createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    else
        component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    int status = 0;
    if (controller == nullptr || controller->initialize(&host) != kResultOk)
    {
        std::fprintf(stderr, "the instrument has no controller that starts\n");
        status = 1;
    }
    else
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo parameter {};
            if (controller->getParameterInfo(i, parameter) != kResultOk)
            {
                std::fprintf(stderr, "the controller gives no parameter at index %d\n", static_cast<int>(i));
                status = 1;
                break;
            }
            std::fprintf(out, "{%uu, %s, %s, %s, %d, %a, %d, %d},\n", static_cast<unsigned>(parameter.id),
                         Units(parameter.title).c_str(), Units(parameter.shortTitle).c_str(),
                         Units(parameter.units).c_str(), static_cast<int>(parameter.stepCount),
                         parameter.defaultNormalizedValue, static_cast<int>(parameter.unitId),
                         static_cast<int>(parameter.flags));
        }
        controller->terminate();
    }
    if (controller != nullptr)
        controller->release();
    component->terminate();
    component->release();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zorvek_parameter_dump MODULE.so OUTPUT\n");
        return 2;
    }
    // The toolkit inside the instrument takes the default display when there is one; no server holds this one.
    setenv("DISPLAY", ":65535", 1);
    platform::SharedLibrary library;
    if (!library.Open(argv[1]))
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library.ErrorText().c_str());
        return 1;
    }
    using EntryFn = bool (*)(void*);
    using FactoryFn = IPluginFactory* (*)();
    const auto entry = reinterpret_cast<EntryFn>(library.FindSymbol("ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*)()>(library.FindSymbol("ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFn>(library.FindSymbol("GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || !entry(library.NativeHandle()))
    {
        std::fprintf(stderr, "%s has no usable entry points\n", argv[1]);
        return 1;
    }
    int status = 1;
    if (IPluginFactory* factory = getFactory())
    {
        // Written beside the output and moved over it, so that a failed dump leaves no partial list behind.
        const std::string partial = std::string(argv[2]) + ".partial";
        if (std::FILE* out = std::fopen(partial.c_str(), "w"))
        {
            Vst::HostApplication host;
            status = Dump(*factory, host, out);
            if (std::fclose(out) != 0)
                status = 1;
            if (status == 0 && std::rename(partial.c_str(), argv[2]) != 0)
                status = 1;
            if (status != 0)
                std::remove(partial.c_str());
        }
        else
            std::fprintf(stderr, "cannot write %s\n", partial.c_str());
        factory->release();
    }
    exit();
    return status;
}
