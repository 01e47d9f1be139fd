/*
 * Feeds short XML strings to ContentLoader and hands a test either the resulting descriptor or the
 * text of the exception. ReadRoot fills mConstants, and Read resolves against the same mConstants,
 * so a test whose param refers to a list or table reads the root first. The parsed documents stay
 * in mDocs until the fixture ends. Error and RootError wrap the two readers and turn a throw into
 * a string that can be compared.
 */
#pragma once
// Reads `param` elements and root lists straight from XML text, with one processor "Zorvek" declared.
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Params/BlockContext.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace paramtest
{
// The message of an exception without the "(file:line)" that CException appends.
inline std::string MessageOf(const std::exception& e)
{
    // Cuts at the last parenthesis, so earlier ones in the message survive: "a (b)(x.cpp:3)"
    // becomes "a (b)". Other exception types have no such suffix and keep their whole text.
    std::string text = e.what();
    if (dynamic_cast<const Velmora::CException*>(&e))
    {
        const size_t open = text.rfind('(');
        if (open != std::string::npos)
            text.erase(open);
    }
    return text;
}

class ParamReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The descriptors are a process-wide singleton, so leftovers of an earlier test are
        // dropped before "Zorvek" is added.
        WrapperLib::ProcessorDescriptors::Destroy();
        WrapperLib::ProcessorDescriptors::GetInstance()->AddDescriptor("Engines\\Synth.dll", "Zorvek", true);
        mConstants.mDescriptor = &mDesc;
    }
    void TearDown() override { WrapperLib::ProcessorDescriptors::Destroy(); }

    // Root-level `item_list` and `mapping-table` elements of a "<root>...</root>" text.
    void ReadRoot(const std::string& body)
    {
        mDocs.push_back(xml_tools::LoadXmlFromString("<root>" + body + "</root>", false));
        WrapperLib::ContentLoader::ReadItemLists(*mDocs.back()->mRoot, mConstants, false);
        WrapperLib::ContentLoader::ReadMappingTables(*mDocs.back()->mRoot, mConstants);
    }

    WrapperLib::ParamDescriptor Read(const std::string& param, bool vstList = true,
                                     const WrapperLib::BlockContext* block = nullptr,
                                     const std::string& host = "TestHost")
    {
        // The vector owns documents through unique_ptr, so a later push_back moves the pointers
        // but not the parsed nodes.
        mDocs.push_back(xml_tools::LoadXmlFromString(param, false));
        WrapperLib::ParamDescriptor d;
        WrapperLib::ContentLoader::ReadParamTag(d, *mDocs.back()->mRoot, mConstants, vstList, host, block, "Zorvek",
                                                mAllowAssignableInternal, mMidiAssignableByDefault);
        return d;
    }

    // The message of the read's failure; empty when it succeeds.
    std::string Error(const std::string& param, bool vstList = true)
    {
        try
        {
            Read(param, vstList);
        }
        catch (const std::exception& e)
        {
            return MessageOf(e);
        }
        return {};
    }

    std::string RootError(const std::string& body)
    {
        try
        {
            ReadRoot(body);
        }
        catch (const std::exception& e)
        {
            return MessageOf(e);
        }
        return {};
    }

    static std::vector<uint8_t> Bytes(const WrapperLib::ParamValue& value)
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        // GetData yields a pointer into the value, so the bytes are copied into a vector that can
        // outlive it.
        value.GetData(bytes, length);
        return std::vector<uint8_t>(bytes, bytes + length);
    }

    WrapperLib::InstrumentParamDesc mDesc;
    WrapperLib::ContentLoader::Constants mConstants;
    std::vector<std::unique_ptr<xml_tools::XmlDocument>> mDocs;
    // Both switches go into each Read call, so a test sets them before reading.
    bool mAllowAssignableInternal = false;
    bool mMidiAssignableByDefault = true;
};
} // namespace paramtest
