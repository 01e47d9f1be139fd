#pragma once
// The log lines of the preset database, all in the category "database".
#include "basictools/CLog.h"

namespace JuceVelmoraLib::DatabaseLog
{
template <typename... Args>
void Log(int level, const Args&... args)
{
    CLog::GetInstance()->Log("database", level, args...);
}
} // namespace JuceVelmoraLib::DatabaseLog
