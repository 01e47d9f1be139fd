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

    std::unique_ptr<WrapperLib::IGuiBuilder> CreateSlotGuiBuilder(uint32_t slot) override;
};
} // namespace Zorvek3
