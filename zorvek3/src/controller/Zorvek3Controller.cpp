#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "zorvek3/src/controller/Zorvek3UIBuilder.h"

#include "basictools/CLog.h"

namespace Zorvek3
{
Zorvek3Controller::~Zorvek3Controller()
{
    CLOG("exit", LogLevel::Debug, "Zorvek3Controller:", __LINE__, " [~Zorvek3Controller] ", static_cast<void*>(this));
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> Zorvek3Controller::CreateUIBuilder(
    uint32_t, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    auto builder = std::make_unique<Zorvek3UIBuilder>(this, GetParamMappingMgr(), nullptr, GetMidiConfigManager(), &root,
                                                      [this] { return GetSlotInstrumentId(0); });
    builder->SetUndoSystem(&GetUndoRecorder().GetHistory());
    return builder;
}
} // namespace Zorvek3
