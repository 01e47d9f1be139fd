#pragma once

namespace WrapperLib
{
// Module load and unload as the host announces them. Every load counts; an unload without a matching
// load is refused (false) and leaves the count at zero.
bool InitDll();
bool ExitDll();

// What a Linux host calls after dlopen and before dlclose; shares the count with InitDll and ExitDll.
// The first entry keeps the library handle, the last exit forgets it.
bool ModuleEntry(void* sharedLibraryHandle);
bool ModuleExit();

int ModuleLoadCount();
void* ModuleLibraryHandle();
} // namespace WrapperLib
