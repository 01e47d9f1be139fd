// Loads the bundle's module itself, makes its controller and editor view and asks the view for its picture.
#include "tools/vst3host/EditorPng.h"
#include "tools/vst3host/HeadlessHost.h"

#include "wrapperlib/src/GUI/IEditorSnapshot.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <filesystem>

namespace WrapperLib
{
// Gives IEditorSnapshot::iid its storage, which WriteViewPng needs when it asks a view for this
// interface; a second definition in the same program would not link.
DEF_CLASS_IID(IEditorSnapshot)
}

namespace vst3host
{
using namespace Steinberg;

// The library must carry the bundle folder's name without its extension: for /a/Foo.vst3 the
// module is /a/Foo.vst3/Contents/x86_64-linux/Foo.so. On failure the result is null and error says
// why, with the bundle's missing parts when the library does not open.
std::unique_ptr<BundleModule> BundleModule::Load(const std::string& bundlePath, std::string& error)
{
    const std::filesystem::path bundle = std::filesystem::absolute(bundlePath);
    const std::filesystem::path library = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    // A plain new, because the constructor is private and std::make_unique cannot reach it.
    std::unique_ptr<BundleModule> module(new BundleModule());
    module->mBundlePath = bundle.string();
    if (!module->mLibrary.Open(library.string()))
    {
        error = "cannot load " + library.string() + ": " + module->mLibrary.ErrorText();
        if (const std::string missing = MissingBundleParts(bundle.string()); !missing.empty())
            error += " (" + missing + ")";
        return nullptr;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(module->mLibrary.FindSymbol("ModuleEntry"));
    auto factory = reinterpret_cast<IPluginFactory* (*)()>(module->mLibrary.FindSymbol("GetPluginFactory"));
    // The entry runs only when both symbols exist, and it has to succeed before the factory is
    // asked for.
    if (entry == nullptr || factory == nullptr || !entry(module->mLibrary.NativeHandle()))
    {
        error = "the bundle has no usable entry points";
        return nullptr;
    }
    // The module's toolkit may outlive its exit: it stays mapped.
    platform::KeepLoadedUntilExit(reinterpret_cast<const void*>(factory));
    // Set only once the entry has succeeded: a module whose entry failed is destroyed with mExit
    // still null, so its exit is not called.
    module->mExit = reinterpret_cast<bool (*)()>(module->mLibrary.FindSymbol("ModuleExit"));
    // A null factory is no error here; EditorInstance::Create skips its search on null and reports
    // that there is no instrument.
    module->mFactory = factory();
    return module;
}

// The body runs before mLibrary is destroyed, so the exit code is still mapped. Whatever the
// factory made must be gone by then, which WriteEditorPng ensures with an inner scope.
BundleModule::~BundleModule()
{
    if (mExit != nullptr)
        mExit();
}

// Made here and not in the header, where HostApplication is only declared.
EditorInstance::EditorInstance() : mHost(std::make_unique<Vst::HostApplication>()) {}

// The first audio effect class that can be instantiated becomes the component. Any early return
// destroys the half-built instance, and the destructor then ends whichever of the two objects
// exists.
std::unique_ptr<EditorInstance> EditorInstance::Create(BundleModule& module, std::string& error)
{
    std::unique_ptr<EditorInstance> instance(new EditorInstance());
    IPluginFactory* factory = module.Factory();
    // A class that fails to instantiate leaves mComponent null, so the search goes on with the
    // next one.
    for (int32 i = 0; factory != nullptr && i < factory->countClasses() && instance->mComponent == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&instance->mComponent));
    }
    if (instance->mComponent == nullptr || instance->mComponent->initialize(instance->mHost.get()) != kResultOk)
    {
        error = "no instrument in the bundle";
        if (const std::string missing = MissingBundleParts(module.BundlePath()); !missing.empty())
            error += ": " + missing;
        return nullptr;
    }
    TUID controllerId {};
    // A component with a separate controller names that controller's class; one that is its own
    // controller is asked for the interface instead.
    if (instance->mComponent->getControllerClassId(controllerId) == kResultOk)
        factory->createInstance(controllerId, Vst::IEditController::iid,
                                reinterpret_cast<void**>(&instance->mController));
    else
        instance->mComponent->queryInterface(Vst::IEditController::iid,
                                             reinterpret_cast<void**>(&instance->mController));
    if (instance->mController == nullptr || instance->mController->initialize(instance->mHost.get()) != kResultOk)
    {
        error = "the instrument's controller does not start";
        return nullptr;
    }
    return instance;
}

EditorInstance::~EditorInstance()
{
    // Controller first, then component, the reverse of their creation. Both end here in the body,
    // before the member mHost they were initialised with is destroyed.
    if (mController != nullptr)
    {
        mController->terminate();
        mController->release();
    }
    if (mComponent != nullptr)
    {
        mComponent->terminate();
        mComponent->release();
    }
}

IPlugView* EditorInstance::CreateView()
{
    return mController != nullptr ? mController->createView(Vst::ViewType::kEditor) : nullptr;
}

void EditorInstance::SetParameter(std::uint32_t id, double value)
{
    // Only the controller gets the value; no process call follows that would carry it to the
    // component.
    if (mController != nullptr)
        mController->setParamNormalized(id, value);
}

std::map<std::string, std::uint32_t> EditorInstance::ParameterIds() const
{
    std::map<std::string, std::uint32_t> ids;
    for (int32 i = 0; mController != nullptr && i < mController->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        std::string title;
        for (const char16 c : info.title)
        {
            // The title is a fixed array: it ends at its first zero, or at the array's end when it
            // is full.
            if (c == 0)
                break;
            title += c < 0x80 ? static_cast<char>(c) : '?';
        }
        // emplace keeps the first id when two titles are equal, also when they became equal
        // through the replacement above.
        ids.emplace(title, info.id);
    }
    return ids;
}

bool EditorInstance::GetState(std::string& component, std::string& controller)
{
    if (mComponent == nullptr || mController == nullptr)
        return false;
    MemoryStream componentStream;
    MemoryStream controllerStream;
    if (mComponent->getState(&componentStream) != kResultOk || mController->getState(&controllerStream) != kResultOk)
        return false;
    // Reached only when both calls succeeded, so a failure leaves both strings as they were. The
    // explicit sizes keep zero bytes inside the binary states.
    component.assign(componentStream.getData(), static_cast<size_t>(componentStream.getSize()));
    controller.assign(controllerStream.getData(), static_cast<size_t>(controllerStream.getSize()));
    return true;
}

bool EditorInstance::SetState(const std::string& component, const std::string& controller)
{
    if (mComponent == nullptr || mController == nullptr)
        return false;
    // The stream works on the caller's bytes without copying them and takes a mutable pointer,
    // hence the cast; both strings must outlive the calls below.
    MemoryStream componentStream(const_cast<char*>(component.data()), static_cast<TSize>(component.size()));
    MemoryStream controllerStream(const_cast<char*>(controller.data()), static_cast<TSize>(controller.size()));
    if (mComponent->setState(&componentStream) != kResultOk)
        return false;
    // The component's read moved the stream's position; without the rewind the controller would
    // start reading where the component stopped.
    componentStream.seek(0, IBStream::kIBSeekSet, nullptr);
    return mController->setComponentState(&componentStream) == kResultOk &&
           mController->setState(&controllerStream) == kResultOk;
}

int WriteViewPng(IPlugView& view, const std::string& pngPath, float scale, const std::string& page, std::string& error)
{
    WrapperLib::IEditorSnapshot* snapshot = nullptr;
    // A successful query adds a reference, which is released right after the picture is written. A
    // view without the interface leaves the pointer null.
    view.queryInterface(WrapperLib::IEditorSnapshot::iid, reinterpret_cast<void**>(&snapshot));
    if (snapshot == nullptr)
    {
        error = "the editor cannot be pictured";
        return 2;
    }
    const tresult written = snapshot->WritePng(pngPath.c_str(), scale, page.empty() ? nullptr : page.c_str());
    snapshot->release();
    if (written == kResultOk)
        return 0;
    if (written == kResultFalse)
    {
        error = "the GUI failed to build; the picture shows its error screen";
        return 1;
    }
    if (written == kInvalidArgument)
    {
        error = "no page named \"" + page + "\", or a scale outside 1 to 4";
        return 2;
    }
    error = "cannot write " + pngPath;
    return 3;
}

int WriteEditorPng(const std::string& bundlePath, const std::string& pngPath, float scale, const std::string& page,
                   std::string& error)
{
    std::unique_ptr<BundleModule> module = BundleModule::Load(bundlePath, error);
    if (module == nullptr)
        return 2;
    // Stays 2 when there is no instance or no view; Create has already set the error in the first
    // case.
    int result = 2;
    {
        // The inner scope destroys the instance before the module, whose destructor calls the
        // bundle's exit.
        std::unique_ptr<EditorInstance> instance = EditorInstance::Create(*module, error);
        IPlugView* view = instance != nullptr ? instance->CreateView() : nullptr;
        if (view != nullptr)
        {
            result = WriteViewPng(*view, pngPath, scale, page, error);
            view->release();
        }
        else if (instance != nullptr)
            error = "the bundle gave no editor";
    }
    return result;
}
} // namespace vst3host
