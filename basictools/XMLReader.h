#pragma once

#include "basictools/xml_tools.h"

#include <memory>
#include <string>

namespace Velmora
{
// Owns one parsed configuration file and its "rootnode" element. A missing file, an empty one or one without
// "rootnode" leaves the reader not loaded with a log line ("gui", error); malformed XML throws CException.
class XMLReader
{
public:
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool mLoaded = false;
    std::unique_ptr<xml_tools::Document> mDocument;
    // The file's text, parsed in place by mDocument.
    std::string mText;
    xml_tools::Node* mRoot = nullptr;
};
} // namespace Velmora
