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
} // namespace testkit
