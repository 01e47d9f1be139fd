#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "basictools/CLog.h"

namespace Zorvek3
{
Zorvek3Controller::~Zorvek3Controller()
{
    CLOG("exit", LogLevel::Debug, "Zorvek3Controller:", __LINE__, " [~Zorvek3Controller] ", static_cast<void*>(this));
}

std::unique_ptr<WrapperLib::IGuiBuilder> Zorvek3Controller::CreateSlotGuiBuilder(uint32_t)
{
    // The product's GUI builder joins here once the declarative GUI is built.
    return nullptr;
}
} // namespace Zorvek3
