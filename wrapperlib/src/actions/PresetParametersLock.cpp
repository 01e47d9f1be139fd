/*
 * Holds a copy of a set of float and data parameters and writes it back while a lock parameter is
 * on. The object registers as controller of these parameters, so ParamChangedNotification updates
 * the copy on single changes but ignores bulk ones. After a bulk change the copy thus still has
 * the earlier values, and RestoreLockedValues rewrites those that differ. The ids and data lengths
 * stay fixed after construction.
 */
#include "wrapperlib/src/actions/PresetParametersLock.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WrapperLib
{
namespace
{
constexpr int kRestoreSource = 4;

// Copies what the value holds into kept, zero-filling what a shorter value lacks.
void CopyInto(std::vector<uint8_t>& kept, const uint8_t* bytes, size_t length)
{
    // The size of kept never changes: with 4 kept bytes, a value of 2 fills the first two and
    // zeroes the rest, and a value of 6 loses its last two.
    const size_t n = std::min(kept.size(), length);
    // bytes may be null when length is 0, and memcpy must not get a null pointer even for zero
    // bytes.
    if (n > 0)
        std::memcpy(kept.data(), bytes, n);
    std::fill(kept.begin() + static_cast<std::ptrdiff_t>(n), kept.end(), uint8_t {0});
}

std::string ReadName(JuceVelmoraLib::BasicShared& context, const ActionNode& node, const char* attribute)
{
    return XMLUtils::ResolveConstants(context,
                                      XMLUtils::GetRequiredStringAttribute(context, attribute, &node, nullptr, ""));
}
} // namespace

std::unique_ptr<PresetParametersLock> PresetParametersLock::Create(const ActionNode& node, const std::string&,
                                                                   ParamIdResolver resolve, IParamManager* manager,
                                                                   ActionPeers* peers,
                                                                   JuceVelmoraLib::BasicShared& context)
{
    const ParamId lock = resolve(ReadName(context, node, "lock"));
    if (lock == kNoParamId)
        THROW_CEXCEPTION("[PresetParametersLock] Lock parameter not found");
    std::unordered_map<ParamId, float> floats;
    std::unordered_map<ParamId, std::vector<uint8_t>> data;
    ForEachActionElement(node, context, "param", [&](const ActionNode& child) {
        const std::string name = ReadName(context, child, "name");
        const ParamId id = resolve(name);
        if (id == kNoParamId)
            THROW_CEXCEPTION("[PresetParametersLock] Lockable parameter not found: " + name);
        const ParamDescriptor& descriptor = manager->GetParamDescriptor(id);
        // A float starts from its current value; a data parameter starts as zeros in the length of
        // its default value, which from then on is the length kept and compared.
        if (HasFloatDefault(descriptor))
            floats.emplace(id, GetParamFloatValue(*manager, id));
        else
            data.emplace(id, std::vector<uint8_t>(static_cast<size_t>(descriptor.mDefaultValue.GetLength()), 0));
    });
    return std::make_unique<PresetParametersLock>(lock, std::move(floats), std::move(data), manager, peers);
}

PresetParametersLock::PresetParametersLock(ParamId lock, std::unordered_map<ParamId, float> floats,
                                           std::unordered_map<ParamId, std::vector<uint8_t>> data,
                                           IParamManager* manager, ActionPeers* peers)
    : mLock(lock), mFloats(std::move(floats)), mData(std::move(data)), mManager(manager), mPeers(peers)
{
    for (const auto& entry : mFloats)
        mManager->RegisterController(entry.first, this);
    for (const auto& entry : mData)
        mManager->RegisterController(entry.first, this);
    mManager->RegisterController(mLock, this);
}

void PresetParametersLock::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    if (mPeers != nullptr && IsBulkChange(*mPeers, source))
        return;
    // Switching the lock either way takes a fresh copy of the current values; the new lock value
    // itself is not looked at.
    if (id == mLock)
    {
        for (auto& entry : mFloats)
            entry.second = GetParamFloatValue(*mManager, entry.first);
        for (auto& entry : mData)
        {
            const std::vector<uint8_t> current = GetParamData(*mManager, entry.first);
            CopyInto(entry.second, current.data(), current.size());
        }
        return;
    }
    if (auto it = mFloats.find(id); it != mFloats.end())
    {
        it->second = value.IsFloat() ? value.GetFloat() : 0.0f;
        return;
    }
    if (auto it = mData.find(id); it != mData.end())
    {
        // A value that is not data leaves length at 0, so CopyInto zeroes the whole copy.
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        if (value.IsData())
            value.GetData(bytes, length);
        CopyInto(it->second, bytes, static_cast<size_t>(length));
    }
}

bool PresetParametersLock::RestoreLockedValues()
{
    // Exactly 0.5 counts as off, and so does NaN, because of the negated comparison.
    if (!(GetParamFloatValue(*mManager, mLock) > 0.5f))
        return false;
    IActionPresetManager* presets = mPeers == nullptr ? nullptr : GetPresetManager(*mPeers);
    // A slot number at or above kControllerSlotCount is reported as slot 0.
    auto markEdited = [&](ParamId id) {
        if (presets != nullptr)
            presets->SetParamEdited(id, GetParamSlot(id) < kControllerSlotCount ? GetParamSlot(id) : 0,
                                    mManager->GetParamDescriptor(id).mSingleId);
    };
    bool written = false;
    for (const auto& [id, kept] : mFloats)
    {
        const float current = GetParamFloatValue(*mManager, id);
        // NaN is unequal even to itself, so without these tests it would be rewritten on each call
        // and reported as a change.
        if (current == kept || std::isnan(current) || std::isnan(kept))
            continue;
        mManager->SetParamValue(kRestoreSource, id, ParamValue(kept));
        markEdited(id);
        written = true;
    }
    for (const auto& [id, kept] : mData)
    {
        std::vector<uint8_t> current = GetParamData(*mManager, id);
        // Brings both to the same length, so a current value {1, 2} equals a copy {1, 2, 0, 0} and
        // is not written.
        current.resize(kept.size(), 0);
        if (current == kept)
            continue;
        mManager->SetParamValue(kRestoreSource, id, ParamValue(kept.data(), kept.size()));
        markEdited(id);
        written = true;
    }
    return written;
}
} // namespace WrapperLib
