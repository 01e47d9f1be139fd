#pragma once
// The product's controller: the plug-in controller with the product's own GUI builder.
#include "wrapperlib/src/VST3/BaseController.h"

namespace Zorvek3
{
class Zorvek3Controller : public WrapperLib::BaseController
{
public:
    Zorvek3Controller() = default;
    ~Zorvek3Controller() override;

    // The product's builder, always as slot 0's: the editor's and the one handed to callers.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override;
};
} // namespace Zorvek3
