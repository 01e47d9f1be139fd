#pragma once

// The editor's GUI, kept by the controller across views: the root view and the builder that built it from
// the GUI description. A missing or failing description leaves the builder's error text, and the view then
// shows its error screen over an empty root of a fallback size.

#include <memory>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
class ViewComp;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace WrapperLib
{
class JucedViewComp;

class EditorGui
{
public:
    static constexpr int kFallbackWidth = 800;
    static constexpr int kFallbackHeight = 450;

    EditorGui();
    ~EditorGui();
    EditorGui(const EditorGui&) = delete;
    EditorGui& operator=(const EditorGui&) = delete;

    // Builds the root from the description file once; later calls do nothing.
    void Build(const std::string& descriptionFile);
    bool IsBuilt() const { return mBuilt; }
    bool IsLoaded() const { return mLoaded; }
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetBuilder() const { return mBuilder.get(); }
    JucedViewComp* GetRoot() const { return mRoot.get(); }

private:
    // The builder goes first: it refers to the root.
    std::unique_ptr<JucedViewComp> mRoot;
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> mBuilder;
    bool mBuilt = false;
    bool mLoaded = false;
};
} // namespace WrapperLib
