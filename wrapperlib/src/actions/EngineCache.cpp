/*
 * Builds the engine cache settings from one XML element: a required total, a range of counts per
 * instrument, and the way to change presets. Create collects the counts first, constructs the
 * object with them, and then fills in the optional transition and waiting flags. Any unknown
 * instrument or transition name throws, so no half-read object is returned.
 */
#include "wrapperlib/src/actions/EngineCache.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <cmath>
#include <limits>

namespace WrapperLib
{
namespace
{
// Infinity and NaN become 0 and fractions are cut off, so 3.9 gives 3. The step through int64_t
// gives negative values a defined result, as a direct conversion to an unsigned type would not: -1
// wraps to 4294967295.
uint32_t ToUnsigned(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// An absent attribute reads as false; the null test comes first so that the converter is not
// called without an attribute.
bool ReadBool(const ActionNode& node, const char* name, JuceVelmoraLib::BasicShared& context)
{
    const auto* attribute = node.first_attribute(name);
    return attribute != nullptr && xml_tools::AttributeToBool(attribute, NodeName(node), context.mDoubleConstants,
                                                              context.mStringConstants, context.mDollarSyntax);
}
} // namespace

std::unique_ptr<EngineCache> EngineCache::Create(const ActionNode& node, IParamManager*,
                                                 JuceVelmoraLib::BasicShared& context)
{
    constexpr double kNoMax = std::numeric_limits<double>::max();
    const uint32_t total = ToUnsigned(XMLUtils::GetRequiredAttributeWithMax<double>(
        "max_count", &node, nullptr, context.mDoubleConstants, "engine_cache", kNoMax));
    Counts counts;
    ForEachActionElement(node, context, "instrument", [&](const ActionNode& child) {
        const std::string name = XMLUtils::GetRequiredStringAttribute(context, "name", &child, nullptr, "");
        // Tested before the lookup, so that the error names the instrument as written in the file.
        if (!ProcessorDescriptors::GetInstance()->HasDescriptor(name))
            THROW_CEXCEPTION("Instrument name '" + name + "' not linked to an audio processor.");
        const int id = ProcessorDescriptors::GetInstance()->GetDescriptorByName(name).mId;
        // A new id starts at (0, 0). A repeated instrument uses its earlier numbers as defaults:
        // after (1, 3), a second element with only max_count 5 leaves (1, 5).
        auto& entry = counts[id];
        entry.first = ToUnsigned(XMLUtils::GetOptionalAttributeWithMax<double>(
            "min_count", &child, nullptr, entry.first, context.mDoubleConstants, kNoMax));
        entry.second = ToUnsigned(XMLUtils::GetOptionalAttributeWithMax<double>(
            "max_count", &child, nullptr, entry.second, context.mDoubleConstants, kNoMax));
    });
    auto cache = std::make_unique<EngineCache>(std::move(counts), total);
    // transition_kind is read only when smooth_transition is true. Otherwise the kind stays
    // kNoTransition and even an unknown name goes unnoticed.
    if (ReadBool(node, "smooth_transition", context))
    {
        const std::string kind = XMLUtils::GetOptionalStringAttribute(context, "transition_kind", &node, nullptr,
                                                                      "auto");
        if (kind == "auto")
            cache->mTransition = kAuto;
        else if (kind == "switch_at_first_note")
            cache->mTransition = kSwitchAtFirstNote;
        else if (kind == "play_both")
            cache->mTransition = kPlayBoth;
        else
            THROW_CEXCEPTION("EngineCache: unknown preset transition kind: \"" + kind + "\"");
    }
    cache->mWaitForAsyncLoad = ReadBool(node, "wait_for_async_load", context);
    return cache;
}
} // namespace WrapperLib
