#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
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
Zorvek3Controller::MakeUIBuilder(uint32_t, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    // The preset manager gives the GUI its preset browser.
    auto* presets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(GetPluginPresetManager());
    auto builder = std::make_unique<Zorvek3UIBuilder>(&GetParamManager(), GetParamMappingMgr(), presets,
                                                      GetMidiConfigManager(), &root,
                                                      [this] { return GetSlotInstrumentId(0); });
    builder->SetUndoSystem(&GetUndoRecorder().GetHistory());
    return builder;
}
} // namespace Zorvek3
