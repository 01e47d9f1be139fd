#pragma once

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace testkit
{
// An XML text parsed with rapidxml's default flags; its nodes live as long as the object.
class XmlDocument
{
public:
    explicit XmlDocument(std::string text) : mText(std::move(text))
    {
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
    }
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The first top-level element (of that name).
    const rapidxml::xml_node<char>* First(const char* name = nullptr) const { return mDocument.first_node(name); }

private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
};

// A snippet whose first top-level element is the element under test and whose second, if any, is its style.
class XmlSnippet
{
public:
    explicit XmlSnippet(std::string text) : mDocument(std::move(text))
    {
        mElement = mDocument.First();
        mStyle = mElement != nullptr ? mElement->next_sibling() : nullptr;
    }
    XmlSnippet(const XmlSnippet&) = delete;
    XmlSnippet& operator=(const XmlSnippet&) = delete;

    const rapidxml::xml_node<char>* Element() const { return mElement; }
    const rapidxml::xml_node<char>* Style() const { return mStyle; }

private:
    XmlDocument mDocument;
    const rapidxml::xml_node<char>* mElement = nullptr;
    const rapidxml::xml_node<char>* mStyle = nullptr;
};
} // namespace testkit
