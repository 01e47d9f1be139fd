#pragma once
// The tags of the third-generation keyboard's screen descriptions.
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace WrapperLib::MX3Components
{
// The component of the tag, built and read from its element; null for a tag that is not the keyboard's.
std::unique_ptr<SysexComponent> Create(SysexShared& context, const rapidxml::xml_node<char>* element,
                                       std::string_view tag, const std::string& title);
} // namespace WrapperLib::MX3Components
