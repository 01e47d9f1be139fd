/*
 * Supplies the GUI builder from the controller's own managers and logs the controller's
 * destruction. MakeUIBuilder settles the preset manager's type first, then constructs the builder,
 * links it to the slot and passes ownership to the caller.
 */
#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "zorvek3/src/controller/Zorvek3UIBuilder.h"

#include "basictools/CLog.h"

namespace Zorvek3
{
Zorvek3Controller::~Zorvek3Controller()
{
    CLOG("exit", LogLevel::Debug, "Zorvek3Controller:", __LINE__, " [~Zorvek3Controller] ", static_cast<void*>(this));
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
Zorvek3Controller::MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    // The preset manager gives the GUI its preset browser; one of another kind makes no builder.
    WrapperLib::IPluginPresetManager* owned = GetPluginPresetManager();
    auto* presets = dynamic_cast<WrapperLib::PresetManager*>(owned);
    // A null manager passes this test and the builder gets a null preset pointer.
    if (owned != nullptr && presets == nullptr)
    {
        CLOG("gui", LogLevel::Error, "Zorvek3Controller:", __LINE__,
             " [MakeUIBuilder] the preset manager is not a PresetManager: no GUI builder");
        return nullptr;
    }
    // The callback captures this controller, so it must not be called after the controller is
    // gone.
    auto builder = std::make_unique<Zorvek3UIBuilder>(&GetParamManager(), GetParamMappingMgr(), presets,
                                                      GetMidiConfigManager(), &root,
                                                      [this] { return GetSlotInstrumentId(0); });
    LinkUIBuilder(*builder, slot);
    return builder;
}
} // namespace Zorvek3
