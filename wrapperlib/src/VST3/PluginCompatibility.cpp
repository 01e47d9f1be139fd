/*
 * Answers a host's question about which older class id this plug-in replaces, as a small
 * reference-counted COM-style object. createCompatibilityInstance makes it with one reference,
 * queryInterface hands out further ones, and the last release deletes it. getCompatibilityJSON
 * writes the text built by CompatibilityJSON into the host's stream.
 */
#include "wrapperlib/src/VST3/PluginCompatibility.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/ClassIdText.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VST3/PluginClasses.h"

#include <cstring>

namespace Steinberg
{
// Defines the interface's id, so it must stand in exactly one source file.
DEF_CLASS_IID(IPluginCompatibility)
}

namespace WrapperLib
{
using namespace Steinberg;

std::string PluginCompatibility::CompatibilityJSON()
{
    TUID oldId;
    // The old id is computed from the plug-in name and the VST2 number, so changing either
    // constant can break the match with existing projects.
    MakeVst2CompatibleClassId(kPluginName, kVst2UniqueId, oldId);
    std::string text;
    text += "[";
    text += "{";
    text += "\"New\": \"";
    text += FormatClassId(kInstrumentClassId);
    text += "\",";
    text += "\"Old\": [\"";
    text += FormatClassId(oldId);
    text += "\"],";
    text += "},";
    text += "]";
    return text;
}

tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON(IBStream* stream)
{
    try
    {
        if (!stream)
        {
            LogError("parameters", "[VST2 -> VST3] Failed to open the stream");
            return kResultFalse;
        }
        std::string text = CompatibilityJSON();
        // No byte count is requested, so success is judged by the result code alone.
        const tresult result = stream->write(text.data(), static_cast<int32>(text.size()), nullptr);
        if (result != kResultOk)
            LogError("parameters", "[VST2 -> VST3] Failed to write into the stream");
        return result;
    }
    catch (...)
    {
        // An exception must not cross into the host, so it becomes a result code.
        LogEntryPointException(__FILE__, __LINE__);
        return kResultFalse;
    }
}

tresult PLUGIN_API PluginCompatibility::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (iid &&
        (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPluginCompatibility_iid)))
    {
        // The caller receives its own reference and must release it.
        addRef();
        *obj = static_cast<IPluginCompatibility*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginCompatibility::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API PluginCompatibility::release()
{
    // The count is kept in a local because the object may be gone by the return.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

FUnknown* createCompatibilityInstance(void* /*context*/)
{
    return static_cast<IPluginCompatibility*>(new PluginCompatibility());
}
} // namespace WrapperLib
