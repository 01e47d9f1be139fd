#pragma once

// Fixtures of the drawable tests: a parsed XML element with its style element, and a build context.

#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "testkit/XmlDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace drawabletest
{
using Node = rapidxml::xml_node<char>;

using XmlElement = testkit::XmlSnippet;

struct Context : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};
} // namespace drawabletest
