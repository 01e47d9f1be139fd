#pragma once

namespace Velmora
{
// Every plug-in controller calls AcquireLogInstance when it is constructed and ReleaseLogInstance when
// it is destroyed. The first one of the process reads "log.conf" (from absolute resource folders only)
// into the logger; the last one resets the logger, so the next controller reads the file again.
// Both answer the number of live controllers after the change. beforeReset, when given, runs under the
// count's lock just before the last release resets the logger (its last chance to log).
int AcquireLogInstance();
int ReleaseLogInstance(void (*beforeReset)() = nullptr);
// The number of live controllers.
int LogInstanceCount();
} // namespace Velmora
