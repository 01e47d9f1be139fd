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

// The folders that stand in for Program Files (plug-in folders), in search order:
// ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.
std::vector<std::string> ProgramFilesFolders();

// The folders that stand in for Common Files (shared helper libraries), in search order:
// ~/.local/lib, /usr/local/lib, /usr/lib.
std::vector<std::string> CommonFilesFolders();
} // namespace platform
