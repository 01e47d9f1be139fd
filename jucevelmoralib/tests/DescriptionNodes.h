#pragma once

// A description context with a few constants, and an element with its style element parsed from attribute
// texts, for tests of attribute readers.

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace jvltest
{
// Dollar syntax; doubles GAP = 5 and ON = 1; strings PAIR = "4,6" and ONE = "7".
struct DescriptionContext : JuceVelmoraLib::BasicShared
{
    DescriptionContext()
    {
        mDollarSyntax = true;
        mSyntaxVersion = 2;
        mDoubleConstants = {{"GAP", 5.0}, {"ON", 1.0}};
        mStringConstants = {{"PAIR", "4,6"}, {"ONE", "7"}};
    }
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

// "<e ELEMENT/>" and "<style STYLE/>" under one root.
struct DescriptionNodes
{
    explicit DescriptionNodes(const std::string& element, const std::string& style = "")
        : text("<root><e " + element + "/><style " + style + "/></root>")
    {
        text.push_back('\0');
        document.parse<0>(text.data());
    }
    const rapidxml::xml_node<char>* Element() const { return document.first_node()->first_node("e"); }
    const rapidxml::xml_node<char>* Style() const { return document.first_node()->first_node("style"); }

    std::string text;
    rapidxml::xml_document<char> document;
};
} // namespace jvltest
