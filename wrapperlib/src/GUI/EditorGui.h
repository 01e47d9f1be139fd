#pragma once

// The editor's GUI, kept by the controller across views: the root view and the builder that built it from
// the GUI description. A missing or failing description, or resources of another version, leave the builder's
// error text, and the view then shows its error screen (over an empty root of a fallback size when the build
// failed).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
class JucedViewComp;

class EditorGui
{
public:
    static constexpr int kFallbackWidth = 800;
    static constexpr int kFallbackHeight = 450;
    // Builder options: unknown parameter names are errors. Every build is one of the editor's, which never asks
    // for the check mode (options 6 with the letter case of resource names checked), so it is not built.
    static constexpr int kBuilderOptions = 2;

    using BuilderFactory = std::function<std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>(JucedViewComp&)>;
    using RootFactory = std::function<std::unique_ptr<JucedViewComp>()>;

    EditorGui();
    ~EditorGui();
    EditorGui(const EditorGui&) = delete;
    EditorGui& operator=(const EditorGui&) = delete;

    // Builds the root from the description file once with the factory's builder (a plain one without a
    // factory); later calls do nothing. A plug-in version other than the resources version keeps the build
    // but stores the mismatch text as the builder's error.
    void Build(const std::string& descriptionFile, const BuilderFactory& factory, const std::string& pluginVersion,
               const std::string& resourcesVersion);
    // Makes the root of the build (a plain root without one, or when it makes none).
    void SetRootFactory(RootFactory factory) { mRootFactory = std::move(factory); }
    bool IsBuilt() const { return mBuilt; }
    // Built GUIs alive in the process (message thread).
    static int BuiltCount();
    bool IsLoaded() const { return mLoaded; }
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetBuilder() const { return mBuilder.get(); }
    JucedViewComp* GetRoot() const { return mRoot.get(); }

    // The size the built GUI will open at, read from the description's resolutions without building it: the
    // resolution of the stored size value when there is one; else, on a display, the current size value's
    // resolution when it fits the display's user area, or the largest that fits; else the reference (last)
    // resolution. A description without resolutions gives its components' size, else the fallback size. A
    // size value v in [0, 1] names the resolution round(v * (count - 1)).
    struct Display
    {
        int mWidth = 0;
        int mHeight = 0;
        float mScale = 1.0f;
    };
    static std::pair<int, int> PlannedSize(const std::string& descriptionFile, std::optional<float> storedSize,
                                           float currentSize, std::optional<Display> display);

    // The text stored when the plug-in and its resources differ in version.
    static std::string VersionMismatchText(const std::string& pluginVersion, const std::string& resourcesVersion);

private:
    // The builder goes first: it refers to the root.
    std::unique_ptr<JucedViewComp> mRoot;
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> mBuilder;
    RootFactory mRootFactory;
    bool mBuilt = false;
    bool mLoaded = false;
};
} // namespace WrapperLib
