// Macro generation from the parts of a multi, and the repair of destinations whose range left 0..1.
#include "basictools/CLog.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cmath>

namespace WrapperLib
{
namespace
{
// Restores the working and the current slot on every exit.
struct SlotRestore
{
    // The references name the live slot members and the two values below hold what those members
    // were when the guard was built, so the destructor can put them back after a normal return or
    // a throw.
    uint32_t& mWorking;
    uint32_t& mCurrent;
    uint32_t mWorkingValue;
    uint32_t mCurrentValue;
    ~SlotRestore()
    {
        mWorking = mWorkingValue;
        mCurrent = mCurrentValue;
    }
};
} // namespace

// Matches the macro by position. The place at which slot 0's hardware family points to the macro
// is looked up in the same family of the working slot, and that source is followed through two
// mappings. The caller must set mWorkingSlot to the part beforehand. A failed step yields
// kNoParamId.
ParamId ParamMappingMgr::FindPartMacroForHardwareControl(int32_t macro)
{
    if (macro < 0 || static_cast<size_t>(macro) >= mCurrent[0].mMacros.size())
        return kNoParamId;
    const ParamId macroId = mCurrent[0].mMacros[static_cast<size_t>(macro)];
    const auto own = mCurrent[0].mFamilies.find(kHardwareFamilyName);
    if (own == mCurrent[0].mFamilies.end())
        return kNoParamId;
    size_t position = own->second.mMappingParams.size();
    for (size_t i = 0; i < own->second.mMappingParams.size(); ++i)
        if (GetMappedTarget(own->second.mMappingParams[i], 0) == macroId)
        {
            position = i;
            break;
        }
    if (position == own->second.mMappingParams.size())
        return kNoParamId;
    const auto part = Working().mFamilies.find(kHardwareFamilyName);
    if (part == Working().mFamilies.end() || position >= part->second.mSources.size())
        return kNoParamId;
    ParamId control = kNoParamId;
    ParamId result = kNoParamId;
    // GetParamMapping refuses a source with more than one mapping, so a control that drives
    // several targets ends the search here.
    if (!GetParamMapping(part->second.mSources[position], control) || !GetParamMapping(control, result))
        return kNoParamId;
    return result;
}

// With part 1 or 2 the macro is filled from that part even if it already has targets. With another
// number, macros without a target are filled from both parts and the rest stay as they are. The
// result is false for an index out of range alone; finding no target is not an error.
bool ParamMappingMgr::GenerateMacro(int32_t part, std::optional<int32_t> macro)
{
    Operation scope(*this);
    const int32_t count = static_cast<int32_t>(mCurrent[0].mMacros.size());
    if (macro && (*macro < 0 || *macro >= count))
    {
        CLOG("common", LogLevel::Error, "Trying to generate macro at ", *macro);
        return false;
    }
    SlotRestore restore {mWorkingSlot, mCurrentSlot, mWorkingSlot, mCurrentSlot};
    mWorkingSlot = 0;
    mCurrentSlot = 0;
    static const char* const kNames[] = {"Brightness", "Timbre", "Time", "Movement"};
    // One given macro makes a single pass: index 2 runs from 2 up to, but not including, 3.
    for (int32_t d = macro.value_or(0); d < (macro ? *macro + 1 : count); ++d)
    {
        SetEditedMacro(d);
        // Names count from one, so index 4 becomes "Macro 5".
        const std::string name = d < 4 ? kNames[d] : "Macro " + std::to_string(d + 1);
        bool mapped = false;
        // Decided once, before part 1 assigns anything, so an empty macro still takes its second
        // target from part 2.
        if (const MappingFamily* family = FindMacroFamily(mCurrent[0], static_cast<size_t>(d)))
            for (ParamId mapping : family->mMappingParams)
                mapped = mapped || GetMappedTarget(mapping, kAnySlot) != kNoParamId;
        if (part == 1 || !mapped)
        {
            // The part is the working slot just for the lookup; slot 0 must be back before the
            // assignment.
            mWorkingSlot = 1;
            const ParamId target = FindPartMacroForHardwareControl(d);
            mWorkingSlot = 0;
            AssignTargetToEditedMacro(target);
            if (static_cast<size_t>(d) < mCurrent[0].mMacroNames.size())
                WriteData(kWriteMapping, mCurrent[0].mMacroNames[static_cast<size_t>(d)], name.data(), name.size());
        }
        if (part == 2 || !mapped)
        {
            mWorkingSlot = 2;
            const ParamId target = FindPartMacroForHardwareControl(d);
            mWorkingSlot = 0;
            AssignTargetToEditedMacro(target);
        }
    }
    return true;
}

// Clears and reassigns the destinations whose range left 0..1, then sends the macro's value out
// again. It returns true if at least one was repaired. A slot switched to here stays current
// afterwards.
bool ParamMappingMgr::UnmapRemapMacro(uint32_t slot, int32_t macro)
{
    Operation scope(*this);
    if (slot >= kControllerSlotCount || mCurrent[slot].mInstrument == 0)
        return false;
    if (slot != mCurrentSlot)
    {
        mCurrentSlot = slot;
        mWorkingSlot = slot;
        LoadCurrentSlot(kWriteMapping, false, false, false, 0);
    }
    SetEditedMacro(macro);
    if (macro < 0)
        return false;
    const MappingFamily* family = FindMacroFamily(mCurrent[slot], static_cast<size_t>(macro));
    if (family == nullptr || family->mSources.empty())
        return false;
    const ParamId owner = family->mSources.front();
    bool repaired = false;
    for (size_t i = 0; i < family->mMappingParams.size(); ++i)
    {
        const ParamId target = GetMappedTarget(family->mMappingParams[i], family->mDestSlot);
        if (target == kNoParamId)
            continue;
        const float before = Value(target);
        const float minimum = Value(i < family->mMinimums.size() ? family->mMinimums[i] : kNoParamId);
        const float maximum = Value(i < family->mMaximums.size() ? family->mMaximums[i] : kNoParamId);
        // The negated test also catches a minimum that is not a number. A range of 0 to 1 passes,
        // while a minimum of -0.25 or a maximum of 1.5 is repaired.
        if (!(minimum >= 0.0f) || maximum > 1.0f)
        {
            CLOG("gui", LogLevel::Warning, "Unmap - remap parameter at idx ", i);
            // The destination is emptied first and then given the same target at the same index,
            // so its place in the family is kept.
            AssignMacroDestination(owner, kNoParamId, static_cast<int64_t>(i));
            AssignMacroDestination(owner, target, static_cast<int64_t>(i));
            repaired = true;
            const float after = Value(target);
            // A changed target value is reported but not rolled back.
            if (after != before)
                CLOG("gui", LogLevel::Error, "Invalid fix changing value from ", before, " to ", after);
        }
    }
    if (!repaired)
    {
        CLOG("gui", LogLevel::Warning, "No changes.");
        return false;
    }
    const float value = Value(owner);
    CLOG("gui", LogLevel::Warning, "Reset the macro value (to force update of slot 0 parameter) to ", value);
    OnSourceValueChanged(kWriteRepair, owner, value);
    return true;
}
} // namespace WrapperLib
