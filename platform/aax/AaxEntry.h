#pragma once
// The module's entry points, the only symbols an AAX plug-in module exports. The module supplies
// GetEffectDescriptions, which ACFRegisterPlugin calls.
#include "platform/aax/AaxInterfaces.h"

#define AAX_EXPORT extern "C" __attribute__((visibility("default")))

// Supplied by the plug-in module.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices);
AAX_EXPORT AAX_Result ACFShutdown();
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* hostCollection);
AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_ICollection* hostCollection);
// The factory registered under a proc pointer id (0 data model, 1 editor); null when none was registered.
AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CProcPtrID procID, void** outFactory);
// 1 when the module may be unloaded, 0 while a data model lives.
AAX_EXPORT int32_t ACFCanUnloadNow();
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion);

// The names the host looks the entry points up by, with their types.
using ACFStartupProc = AAX_Result (*)(AAX_IHostServices*);
using ACFShutdownProc = AAX_Result (*)();
using ACFRegisterPluginProc = AAX_Result (*)(AAX_ICollection*);
using ACFGetClassFactoryProc = AAX_Result (*)(AAX_CProcPtrID, void**);
using ACFCanUnloadNowProc = int32_t (*)();
using ACFGetSDKVersionProc = AAX_Result (*)(uint64_t*);

constexpr uint64_t AAX_kLayerVersion = 0x0001000000000000ull;
