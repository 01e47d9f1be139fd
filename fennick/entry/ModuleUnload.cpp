// The module's own singletons live until the host unloads it; they are freed then, so that loading and
// unloading the module does not leave them behind each time. A destructor function runs before the module's
// static objects go. Should an instance still live, they are left alone.
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/aax/AaxEffectParameters.h"

__attribute__((destructor)) static void ReleaseModuleSingletons()
{
    if (AAX_CEffectParameters::LiveInstances() != 0)
        return;
    CSingleton<Velmora::Resources>::DeleteAtUnload();
    CSingleton<CLog>::DeleteAtUnload();
}
