#include "basictools/XMLReader.h"

#include "basictools/CLog.h"

#include <fstream>

namespace Velmora
{
XMLReader::XMLReader(const std::string& path)
{
    if (!std::ifstream(path, std::ios::binary).is_open())
    {
        CLOG_AT("gui", LogLevel::Error, " File not found : ", path);
        return;
    }

    mDocument = std::make_unique<xml_tools::Document>();
    mRoot = xml_tools::LoadRootNode(path, *mDocument, mText);
    if (mRoot)
        mLoaded = true;
    else
        CLOG_AT("gui", LogLevel::Error, " Error on opening XML file : ", path);
}

XMLReader::~XMLReader() = default;
} // namespace Velmora
