#include "jucevelmoralib/src/actions/DataDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

// The overflow line, located at the operation that the walk belongs to.
#define ZORVEK_LOG_OVERFLOW(function)                                                                           \
    CLOG("parameters", LogLevel::Error, ::LogShortNameView(__FILE__, "/\\"), ':', __LINE__, " [" function "] ", \
         "Data Dispatcher : there is more target blocks than available data !")

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
constexpr int kMaxBlock = 2147483647;

std::string ElementName(const Node* element)
{
    return std::string(element->name(), element->name_size());
}

// The attribute's text read as a float whatever the locale; absent: the default. Not a number: the
// standard invalid-argument error.
float ReadFloatAttribute(const Node* element, const char* name, float defaultValue)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    if (attribute == nullptr)
        return defaultValue;
    const char* begin = attribute->value();
    const char* end = begin + attribute->value_size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    float value = 0.0f;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc())
        throw std::invalid_argument(std::string("invalid float in attribute ") + name + ": " +
                                    std::string(attribute->value(), attribute->value_size()));
    return value;
}

std::vector<std::int32_t> BindingIds(std::int32_t dataParamId, const std::vector<DataBlock>& blocks)
{
    std::vector<std::int32_t> ids {dataParamId};
    for (const DataBlock& block : blocks)
        if (block.mParamId != -1)
            ids.push_back(block.mParamId);
    return ids;
}

// The value's bytes; a float value as its 4 bytes.
std::string ValueBytes(const IParameterController& controller)
{
    std::size_t length = 0;
    const void* data = controller.GetData(length);
    if (data != nullptr)
        return std::string(static_cast<const char*>(data), length);
    const float value = controller.GetValue();
    std::string bytes(sizeof(float), '\0');
    std::memcpy(bytes.data(), &value, sizeof(float));
    return bytes;
}

class BusyScope
{
public:
    explicit BusyScope(bool& busy) : mBusy(busy) { mBusy = true; }
    ~BusyScope() { mBusy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& mBusy;
};
} // namespace

std::unique_ptr<DataDispatcher> DataDispatcher::Create(const Node* element, const std::string& title, SShared& context)
{
    const ParametersAttributes record(element, title, context);
    std::vector<DataBlock> blocks;
    std::vector<std::uint8_t> checkFlags;
    const bool blockMode = element->first_node() != nullptr;
    if (blockMode)
    {
        UIBuilderUtils::BuildArrayNode(
            element, context,
            [&](const Node* child) {
                if (ElementName(child) != "data_block")
                    THROW_CEXCEPTION("[DATA DISPATCHER] Unknown node " + ElementName(child));
                DataBlock block;
                std::uint8_t check = 1;
                int skip = 0;
                if (XMLUtils::ReadOptionalAttributeWithMax("skip", child, nullptr, skip, context.mDoubleConstants,
                                                           kMaxBlock) &&
                    skip != 0)
                {
                    if (skip < 0)
                        THROW_CEXCEPTION("[DATA DISPATCHER] " + title + ": bad block size " + std::to_string(skip));
                    block.mSize = skip;
                }
                else
                {
                    block.mParamId = GetParamAttribute(child, title, "forward_to", context).mId;
                    block.mSize = XMLUtils::GetOptionalAttributeWithMax<int>("block_size", child, nullptr, 4,
                                                                             context.mDoubleConstants, kMaxBlock);
                    if (block.mSize < 1)
                        THROW_CEXCEPTION("[DATA DISPATCHER] " + title + ": bad block size " +
                                         std::to_string(block.mSize));
                    check = XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("check_value", child, nullptr, 1,
                                                                                context.mDoubleConstants, 255);
                }
                blocks.push_back(block);
                checkFlags.push_back(check);
            },
            0);
    }
    else
        blocks.push_back({GetParamAttribute(element, title, "forward_to", context).mId, 4});

    const float ifDestEquals = ReadFloatAttribute(element, "if_dest_equals", -1.0f);
    const float destOffset = ReadFloatAttribute(element, "dest_offset", 0.0f);
    auto dispatcher = std::make_unique<DataDispatcher>(title, context.mParamControllerGenerator, record.mParamId,
                                                       blockMode, std::move(blocks), std::move(checkFlags),
                                                       ifDestEquals, destOffset, false);
    dispatcher->mBuildDataWhenChildrenChanged = XMLUtils::GetOptionalBoolAttribute("build_data_when_children_changed",
                                                                                   element, nullptr, false);
    return dispatcher;
}

DataDispatcher::DataDispatcher(const std::string& name, IParameterControllerGenerator* generator,
                               std::int32_t dataParamId, bool blockMode, std::vector<DataBlock> blocks,
                               std::vector<std::uint8_t> checkFlags, float ifDestEquals, float destOffset,
                               bool buildDataWhenChildrenChanged)
    : IViewControlled(generator, BindingIds(dataParamId, blocks), nullptr), ISmartComponentListener(name),
      mDataParamId(dataParamId), mBlockMode(blockMode), mBlocks(std::move(blocks)), mCheckFlags(std::move(checkFlags)),
      mIfDestEquals(ifDestEquals), mDestOffset(destOffset), mBuildDataWhenChildrenChanged(buildDataWhenChildrenChanged)
{
    mCheckFlags.resize(mBlocks.size(), 0);
}

void DataDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    if (mBusy)
        return;
    const BusyScope busy(mBusy);
    try
    {
        if (paramId != mDataParamId)
            UpdateViewWhenChildrenChange(paramId);
        else if (mBlockMode)
            Distribute();
        else
            Forward();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Data Dispatcher ", GetListenerName(), ": ", e.what());
    }
}

void DataDispatcher::Distribute()
{
    // Copied first: a block write may change the data parameter underneath.
    const std::string data = ValueBytes(GetParamController(mDataParamId));
    const std::int64_t length = static_cast<std::int64_t>(data.size());
    std::int64_t offset = 0;
    for (size_t i = 0; i < mBlocks.size(); ++i)
    {
        const DataBlock& block = mBlocks[i];
        if (offset + block.mSize > length)
        {
            ZORVEK_LOG_OVERFLOW("UpdateViewFromModel");
            return;
        }
        const char* at = data.data() + offset;
        offset += block.mSize;
        if (block.mParamId == -1)
            continue;
        if (block.mSize == 1)
        {
            const float value = static_cast<float>(static_cast<unsigned char>(*at)) * 0.003921569f;
            SetValueOf(block.mParamId, std::clamp(value, 0.0f, 1.0f), true);
        }
        else if (block.mSize == 4)
        {
            float value = 0.0f;
            std::memcpy(&value, at, sizeof(float));
            value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
            IParameterController& controller = GetParamController(block.mParamId);
            if (mCheckFlags[i] != 0 && value == controller.GetValue())
                continue;
            controller.SetValue(value, false);
        }
        else
            GetParamController(block.mParamId).SetData(at, static_cast<std::size_t>(block.mSize), false);
    }
}

void DataDispatcher::Forward()
{
    const std::int32_t target = mBlocks.front().mParamId;
    // An unresolved target would address the source itself.
    if (target == -1)
        return;
    IParameterController& source = GetParamController(mDataParamId);
    IParameterController& destination = GetParamController(target);
    if (destination.IsDiscrete())
    {
        const int current = destination.GetItemIndex();
        if (mIfDestEquals != -1.0f && static_cast<float>(current) != mIfDestEquals)
            return;
        const int count = destination.GetItemCount();
        int index = source.GetItemIndex() + static_cast<int>(mDestOffset);
        index = std::clamp(index, 0, std::max(count - 1, 0));
        if (index == current)
            return;
        const float value = count - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
        SetValueOf(target, value, false);
        return;
    }
    if (mIfDestEquals != -1.0f && destination.GetValue() != mIfDestEquals)
        return;
    if (source.GetValue() == destination.GetValue())
        return;
    SetValueOf(target, source.GetValue(), false);
}

void DataDispatcher::UpdateViewWhenChildrenChange(std::int32_t)
{
    if (!mBlockMode || !mBuildDataWhenChildrenChanged)
        return;
    IParameterController& dataController = GetParamController(mDataParamId);
    // Bytes no block covers keep their value.
    std::string buffer = ValueBytes(dataController);
    const std::int64_t length = static_cast<std::int64_t>(buffer.size());
    std::int64_t offset = 0;
    for (const DataBlock& block : mBlocks)
    {
        if (offset + block.mSize > length)
        {
            ZORVEK_LOG_OVERFLOW("UpdateViewWhenChildrenChange");
            break;
        }
        char* at = buffer.data() + offset;
        offset += block.mSize;
        if (block.mParamId == -1)
            continue;
        IParameterController& controller = GetParamController(block.mParamId);
        if (block.mSize == 1)
        {
            const float value = std::clamp(controller.GetValue(), 0.0f, 1.0f);
            *at = static_cast<char>(static_cast<unsigned char>(std::lround(value * 255.0f)));
        }
        else if (block.mSize == 4)
        {
            const float value = controller.GetValue();
            std::memcpy(at, &value, sizeof(float));
        }
        else
        {
            const std::string bytes = ValueBytes(controller);
            std::memcpy(at, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(block.mSize)));
        }
    }
    dataController.SetData(buffer.data(), buffer.size(), false);
}
} // namespace JuceVelmoraLib
