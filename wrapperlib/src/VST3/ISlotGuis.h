#pragma once
// The editor's slot GUIs as the preset code drives them: the builder of a slot's GUI and the rebuild of a part
// slot's GUI once its instrument changed.
#include <cstdint>

namespace JuceVelmoraLib::DeclarativeUI
{
class UIBuilder;
}

namespace WrapperLib
{
class ISlotGuis
{
public:
    virtual ~ISlotGuis() = default;

    // The builder of the slot's GUI; null while it has none (no editor open).
    virtual JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t slot) const = 0;
    // Rebuilds the GUI of the part slot (1 or 2) when its instrument changed.
    virtual void RebuildSlotGui(uint32_t slot) = 0;
};
} // namespace WrapperLib
