#pragma once
// The two text exports of an instrument's parameters: the names file ("_ParamNames.xml") and the NKS outline
// ("_NKS2.txt"), with the menu that shows the same outline, and where they may be written.
#include "platform/NksMetadata.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

namespace WrapperLib
{
struct ParamDescriptor;

namespace ParamExports
{
// One "<param .../>" line per descriptor, MIDI controller helpers of the VST list left out; names as they are.
std::string FormatParamNames(const std::vector<ParamDescriptor>& vst, const std::vector<ParamDescriptor>& internal);
// The outline text; the same items, numbered from 1 across the whole outline, go into menu: "Performance",
// then one sub-menu per section, its pages as sub-menus when it has two or more.
std::string FormatNks2(const std::vector<nks::PerformanceEntry>& performance, const std::vector<nks::Section>& sections,
                       juce::PopupMenu& menu);
// Where an export goes: the desktop folder + "/" + fileName for an empty path, else the given path when it is
// absolute and has no ".." component; nothing (logged) otherwise.
std::optional<std::string> ResolveExportPath(const std::string& given, const std::string& fileName);
// Writes text over a regular file or a new one; a link, folder, device or pipe at the path is refused.
bool WriteExportFile(const std::string& path, const std::string& text);
} // namespace ParamExports
} // namespace WrapperLib
