#pragma once
// The editor of a VST3 bundle without a window or a display: the bundle's module loaded by its own entry
// points, an instance of its instrument with its controller, and the editor view pictured to a PNG file.
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Steinberg
{
class IPlugView;
class IPluginFactory;
namespace Vst
{
class IComponent;
class IEditController;
class HostApplication;
} // namespace Vst
} // namespace Steinberg

namespace vst3host
{
class BundleModule
{
public:
    // Null with error set when the bundle has no usable module.
    static std::unique_ptr<BundleModule> Load(const std::string& bundlePath, std::string& error);
    ~BundleModule();
    Steinberg::IPluginFactory* Factory() const { return mFactory; }
    const std::string& BundlePath() const { return mBundlePath; }

private:
    std::string mBundlePath;
    BundleModule() = default;
    platform::SharedLibrary mLibrary;
    bool (*mExit)() = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
};

// The bundle's first instrument with its controller, both initialised.
class EditorInstance
{
public:
    static std::unique_ptr<EditorInstance> Create(BundleModule& module, std::string& error);
    ~EditorInstance();
    // A new editor view (the caller releases it); null when the controller gives none.
    Steinberg::IPlugView* CreateView();
    // A parameter moved as a host moves it (normalised value).
    void SetParameter(std::uint32_t id, double value);
    // Every parameter's host id by its title.
    std::map<std::string, std::uint32_t> ParameterIds() const;
    // The component's and the controller's states as a host saves them; false when either fails.
    bool GetState(std::string& component, std::string& controller);
    // Both states set as a host restores a project: the component's, the same to the controller, then the
    // controller's own; false when a call fails.
    bool SetState(const std::string& component, const std::string& controller);

private:
    EditorInstance();
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
};

// 0: written; 1: written, but the GUI failed to build (the picture shows its error screen); 2: nothing
// written (a bad page or scale, no editor), with error set; 3: the file could not be written, with error set.
int WriteViewPng(Steinberg::IPlugView& view, const std::string& pngPath, float scale, const std::string& page,
                 std::string& error);
int WriteEditorPng(const std::string& bundlePath, const std::string& pngPath, float scale, const std::string& page,
                   std::string& error);
} // namespace vst3host
