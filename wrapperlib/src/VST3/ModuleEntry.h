#pragma once

#include <string>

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

// After an instance's set-up step (which may have made static objects of ours): at the process's exit, while
// instances still live (a host that never released them), the threads of ours that run our code stop before
// any static object made until now goes. Each call adds one small exit entry.
void ArmExitStop();

int ModuleLoadCount();
void* ModuleLibraryHandle();

// The module file name without its folder and without a leading "lib".
std::string ModuleNameFromPath(const std::string& path);
} // namespace WrapperLib
