#pragma once
// The editor's slot GUIs as the preset code and the slot lifecycle drive them: the builder of a slot's GUI, the
// rebuild and the unload of a part slot's GUI, and the samples managers of the sample-missing popup.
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
    // Unloads the part slot's GUI (1 or 2) from the open editor.
    virtual void UnloadSlotGui(uint32_t slot, bool lowerVisibility) = 0;
    // Registers the slots' samples managers with the GUI's sample-missing popup, when both exist.
    virtual void AttachSamplesManagers() = 0;
};
} // namespace WrapperLib
