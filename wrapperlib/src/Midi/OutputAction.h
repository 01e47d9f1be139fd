#pragma once
// One controller as its description declares it, and the actions that answer its events.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace WrapperLib
{
enum class OutputActionType : uint64_t
{
    SetValue = 0,
    SetLed = 1,
    SetLedColor = 2,
    Lcd = 3,
    SendCurrentValues = 4,
    Rpn = 5,
    Nrpn = 6,
    SetValueWide = 7,
    SetLedColorString = 8,
    Connect = 9,
    SetProperty = 10,
    SoftConnect = 11,
};

// The "type" text of a type ("" outside the table).
const char* OutputActionTypeText(OutputActionType type);

struct OutputAction
{
    OutputActionType mType = OutputActionType::SetValue;
    int32_t mVersion = 1;
    int32_t mParamId = -1;
    int32_t mControl = -1;
    int32_t mSubCommandId = -1;
    int32_t mItemId = -1;
    std::vector<uint32_t> mItems;
    std::vector<std::string> mValues;
    int32_t mOnValue = -1;
    int32_t mDiscreteValueCount = 0;
    bool mTransmitFromCc = false;
    bool mTransmitFromRpn = false;
    bool mTransmitFromOther = true;
    int64_t mLastChangeTime = 0;
    bool mOnlyIfChanged = false;
    bool mAsync = false;
    uint8_t mIndex = 0;
    bool mMultipleItems = false;
};

struct ControllerDescription
{
    std::string mName;
    std::vector<std::string> mOutputPortNames;
    std::vector<std::string> mInputPortNames;
    // Ordered, so that the first control action of a parameter is the lowest control number.
    std::map<ParamId, OutputAction> mParamActions;
    std::map<int32_t, OutputAction> mControlActions;
    std::vector<OutputAction> mInitActions;
    std::vector<OutputAction> mCloseActions;
    bool mOpenOutput = true;
    bool mSynth = false;
    int32_t mMidiForward = 0;
    bool mSubstringMatch = false;
    int32_t mPatchIdSetValues = 0;
    int32_t mPatchIdGlobal = 0;
    uint32_t mFlags = 0;
    bool mSleepBetweenMessages = true;
};
} // namespace WrapperLib
