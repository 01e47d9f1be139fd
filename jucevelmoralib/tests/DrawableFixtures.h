#pragma once

// Fixtures of the drawable tests: a parsed XML element with its style element, and a build context.

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace drawabletest
{
using Node = rapidxml::xml_node<char>;

// The first element of the text is the element under test, the second (if any) its style.
class XmlElement
{
public:
    explicit XmlElement(std::string text) : mText(std::move(text))
    {
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
        mElement = mDocument.first_node();
        mStyle = mElement != nullptr ? mElement->next_sibling() : nullptr;
    }
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const Node* Element() const { return mElement; }
    const Node* Style() const { return mStyle; }

private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    Node* mElement = nullptr;
    Node* mStyle = nullptr;
};

struct Context : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};
} // namespace drawabletest
