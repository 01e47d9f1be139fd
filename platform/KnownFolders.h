#pragma once

#include <string>
#include <vector>

namespace platform
{
// Folders of the current user and of the system. Each returns an absolute path without a trailing
// separator, or an empty text when the folder is unknown.

// The user's home folder: $HOME, else the password database entry of the user.
std::string HomeFolder();

// The user's desktop: $XDG_DESKTOP_DIR when set, else "Desktop" in the home folder.
std::string DesktopFolder();

// The folder that stands in for the system's ProgramData: $ZORVEK_PROGRAMDATA when set, else
// $XDG_DATA_HOME, else ~/.local/share.
std::string ProgramDataFolder();

// The vendor's folder under the ProgramData stand-in ("<ProgramData>/Velmora"), where the writable files of
// an installation whose own folders are read-only go; empty when the stand-in is unknown.
std::string VendorDataFolder();

// Whether files can be created in folder: an existing folder this process may write into (the immutable flag
// and read-only mounts count, also for root), or a missing one whose nearest existing parent is such a folder.
bool CanWriteFolder(const std::string& folder);

// The folders that stand in for Program Files (plug-in folders), in search order:
// ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.
std::vector<std::string> ProgramFilesFolders();

// The folders that stand in for Common Files (shared helper libraries), in search order:
// ~/.local/lib, /usr/local/lib, /usr/lib.
std::vector<std::string> CommonFilesFolders();
} // namespace platform
