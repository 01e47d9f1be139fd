#pragma once
// The parameters the plug-in adds to every instrument description (host-visible and internal ones) and the
// checks run on the declared parameters once a description has been read.
#include "wrapperlib/src/Params/ContentLoader.h"

#include <array>
#include <string>
#include <vector>

namespace WrapperLib::ReservedParameters
{
// Program changes, the named browsing and hardware parameters, MPE and, for the primary description, the
// 2080 MIDI CC helpers, appended to the VST list. A missing main processor throws CException.
bool AppendVstParameters(ContentLoader& loader, ContentLoader::ParametersParsingHelper& helper, bool primary);
// The product whose description, named after it, has the placeholders "Unused" and "Unused2" in place of
// "Previous Preset" and "Next Preset" (empty: none has). Read when the VST parameters are appended.
std::string& PlaceholderRowsProduct();
// The wrapper's internal parameters, appended to the internal list. A missing main processor throws.
bool AppendInternalParameters(ContentLoader& loader, ContentLoader::ParametersParsingHelper& helper);
// Keyboard-note, note-colour and mandatory-controller checks; logs and answers false on failure.
bool CheckMandatoryParameters(ContentLoader& loader);

// The names AppendVstParameters and AppendInternalParameters add, in the order they add them (the first five
// internal names only when the file does not declare them). A description must not declare any of them.
std::vector<std::string> AppendedVstParameterNames(bool primary);
std::vector<std::string> AppendedInternalParameterNames(bool tonariumParams);

inline constexpr size_t kHostTypeCount = 48;
// The items of "PluginHostType"; a parameter value is the host's index here.
const std::array<const char*, kHostTypeCount>& PluginHostTypeNames();
} // namespace WrapperLib::ReservedParameters
