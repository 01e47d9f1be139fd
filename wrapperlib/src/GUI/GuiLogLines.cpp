/*
 * Writes fixed texts to the "gui" log channel; the colour error adds the exception's own message.
 */
#include "wrapperlib/src/GUI/GuiLogLines.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
void LogParameterInfosHeader()
{
    CLOG("gui", LogLevel::Notice, "Parameters Infos");
}

void LogSlotColourLoadError(const std::exception& error)
{
    CLOG("gui", LogLevel::Error, "Error when loading color on slot ui ", error.what());
}
} // namespace WrapperLib
