#pragma once

// The GUI builder for descriptions that no plug-in controller serves (the widget editor's own window): its
// widgets bind to the basic parameter table, and it hands the GUI the shared basic preset and MIDI
// assignment managers. Several builders may live at once; the managers go with the last of them. A builder
// deletes the components it built under its root before it lets the managers go, so that no widget outlives
// the managers it listens to. GUI thread only.

#include "jucevelmoralib/src/BasicUI/BasicServices.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The components a builder made under its root, deleted after the builder part and before the managers go,
// which is the order in which the plug-in's own editor lets its builder and its GUI go.
class BasicBuiltGui
{
public:
    BasicBuiltGui() = default;
    BasicBuiltGui(const BasicBuiltGui&) = delete;
    BasicBuiltGui& operator=(const BasicBuiltGui&) = delete;
    ~BasicBuiltGui();

protected:
    DeclarativeUI::SmartComponent* mBuiltRoot = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mBuiltChildren;
};

// The bases are made in this order and end in the reverse one: the use, the GUI's release, the builder.
class BasicUIBuilder : private BasicServicesUse, private BasicBuiltGui, public DeclarativeUI::UIBuilder
{
public:
    explicit BasicUIBuilder(DeclarativeUI::SmartComponent* root);
    ~BasicUIBuilder() override;

    // A basic controller registered on the id's entry.
    std::unique_ptr<IParameterController> CreateParamController(std::int32_t paramId,
                                                                DeclarativeUI::SmartComponent* component,
                                                                DeclarativeUI::IViewControlled* view) override;
    // Moves a basic controller's view to the new id; other controllers are left alone.
    void RebindParamController(IParameterController& controller, std::int32_t paramId,
                               DeclarativeUI::IViewControlled* view) override;
    // The table's id for the name; an unknown name throws CException "Param not found: <name>".
    std::uint32_t GetParamId(const std::string& context, const std::string& name, bool& flag) override;
    void DumpParameters() override;

    using BasicServicesUse::GetMidiAssignmentManager;
    using UIBuilder::GetPresetManager;
};
} // namespace JuceVelmoraLib
