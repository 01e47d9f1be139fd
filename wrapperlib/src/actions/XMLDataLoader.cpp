/*
 * Loads a routing table from an XML file when a discrete parameter changes, and writes it as a bit
 * matrix to a second parameter. Create resolves both parameters and demands as many files as the
 * source has items, so that an item's index picks its file. ParamChangedNotification turns the
 * value into that index, and LoadFile parses the file and sends the matrix. A file that can't be
 * parsed leaves the previous matrix in place.
 */
#include "wrapperlib/src/actions/XMLDataLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <filesystem>

namespace WrapperLib
{
namespace
{
constexpr int kProgrammaticSource = 2;
// In the files sources count from 1 to 6 and destinations from 0 to 7, which makes 8 x 6 = 48
// bits.
constexpr int kSources = 6;
constexpr int kDestinations = 8;
} // namespace

std::unique_ptr<XMLDataLoader> XMLDataLoader::Create(const ActionNode& node, const std::string&,
                                                     ParamIdResolver resolve, IParamManager* manager,
                                                     JuceVelmoraLib::BasicShared& context)
{
    const ParamId source = resolve(XMLUtils::GetRequiredStringAttribute(context, "src", &node, nullptr, ""));
    const ParamId destination = resolve(XMLUtils::GetRequiredStringAttribute(context, "dest", &node, nullptr, ""));
    const ParamDescriptor& descriptor = manager->GetParamDescriptor(source);
    // The value serves as a choice from an item list, so a continuous parameter couldn't select a
    // file.
    if (!descriptor.mIsDiscrete)
        THROW_CEXCEPTION("[XMLDataLoader] SrcParam must be discrete: " + descriptor.mName);
    std::vector<std::string> files;
    ForEachActionElement(node, context, "", [&](const ActionNode& child) {
        const std::string name = NodeName(child);
        if (name != "child")
            THROW_CEXCEPTION("[XMLDataLoader] Unknown node " + name);
        const std::string path = xml_tools::GetRequiredAttribute(&child, "path");
        std::string folder;
        // A file that isn't found adds no entry, so with one child for each item the count check
        // below throws.
        if (Velmora::Resources::GetInstance()->FindFile(path, folder, true))
            files.push_back(folder.empty() ? path : (std::filesystem::path(folder) / path).generic_string());
    });
    const size_t items = descriptor.GetItemList().Size();
    // Files and items are matched by position alone, so the order of the children must follow the
    // order of the source's items.
    if (files.size() != items)
        THROW_CEXCEPTION("[XMLDataLoader] Number of child:  " + std::to_string(files.size()) +
                         " != Numbers of param values: " + std::to_string(items));
    return std::make_unique<XMLDataLoader>(source, destination, std::move(files), manager);
}

XMLDataLoader::XMLDataLoader(ParamId source, ParamId destination, std::vector<std::string> files,
                             IParamManager* manager)
    : mSource(source), mDestination(destination), mFiles(std::move(files)), mManager(manager)
{
    // Nothing is loaded at construction; the first file is read when a notification for the source
    // arrives.
    mManager->RegisterController(mSource, this);
}

void XMLDataLoader::ParamChangedNotification(ParamId id, const ParamValue& value, int)
{
    if (id != mSource)
        return;
    if (value.IsFloat() && value.GetFloat() == mLastValue)
        return;
    // The value is remembered before loading, so a file that failed isn't tried again until a
    // different value has come in.
    mLastValue = value.GetFloat();
    // A source without items passes the count check in Create with 0 files, and indexing the empty
    // list below would be undefined.
    if (mFiles.empty())
    {
        CLOG_AT("description", LogLevel::Error, "[XMLDataLoader] source has no items, nothing to load");
        return;
    }
    const int index = DiscreteItemIndex(static_cast<int>(mFiles.size()), mLastValue);
    LoadFile(mFiles[static_cast<size_t>(index)]);
}

void XMLDataLoader::LoadFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
    {
        CLOG_AT("description", LogLevel::Error, "[XML] Error on parse algorithm file ", path);
        return;
    }
    // std::stoi throws for an id that doesn't start with a number or is too large for an int. The
    // handlers below log this, so a bad file doesn't throw into the code that sent the
    // notification.
    try
    {
        xml_tools::Document document;
        std::string buffer;
        const xml_tools::Node* root = xml_tools::LoadRootNode(path, document, buffer);
        if (root == nullptr)
        {
            CLOG_AT("midi", LogLevel::Error, " Error on opening XML file : algorithm = ", path);
            return;
        }
        // The matrix is built in a local vector that starts at zero, so pairs not listed are off
        // and mMatrix stays as it was if parsing stops halfway.
        std::vector<uint8_t> matrix(kMatrixBytes, 0);
        bool outOfRange = false;
        for (const auto* dest = root->first_node("dest"); dest != nullptr; dest = dest->next_sibling("dest"))
        {
            const auto* destId = dest->first_attribute("id");
            if (destId == nullptr)
                return;
            const int d = std::stoi(destId->value());
            for (const auto* src = dest->first_node("src"); src != nullptr; src = src->next_sibling("src"))
            {
                const auto* srcId = src->first_attribute("id");
                if (srcId == nullptr)
                    return;
                const int s = std::stoi(srcId->value());
                // A pair outside the matrix is skipped and the rest of the file still counts; the
                // flag yields one log line for the file instead of one for each pair.
                if (d < 0 || d >= kDestinations || s < 1 || s > kSources)
                {
                    outOfRange = true;
                    continue;
                }
                // Each destination takes six consecutive bits. For d = 2 and s = 3 the bit is 2 *
                // 6 + 3 - 1 = 14, which is bit 6 of byte 1. The highest pair, d = 7 and s = 6,
                // gives 47, bit 7 of byte 5.
                const int bit = d * kSources + s - 1;
                matrix[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
            }
        }
        if (outOfRange)
            CLOG_AT("description", LogLevel::Error, "[XML] Routing pairs outside the 8 x 6 matrix ignored in ", path);
        // The move comes first because the value below is built from mMatrix, which outlives this
        // call; the local vector no longer holds the bytes.
        mMatrix = std::move(matrix);
        mManager->SetParamValue(kProgrammaticSource, mDestination, ParamValue(mMatrix.data(), mMatrix.size()));
    }
    catch (const std::exception& e)
    {
        CLOG_AT("description", LogLevel::Error, "[XML] Error on parse XML data file ", path, " : ", e.what());
    }
    catch (...)
    {
        CLOG_AT("description", LogLevel::Error, "[XML] Error on parse XML data file ", path);
    }
}
} // namespace WrapperLib
