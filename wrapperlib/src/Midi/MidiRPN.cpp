#include "wrapperlib/src/Midi/MidiRPN.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
MidiRPNMessage MidiRPN::BuildMessage()
{
    MidiRPNMessage message;
    if (mParamMsb >= 0x80 || mParamLsb >= 0x80 || mDataMsb >= 0x80 || mDataLsb >= 0x80)
        return message;
    message.mParamNumber = static_cast<uint16_t>(mParamMsb * 128 + mParamLsb);
    message.mValue = static_cast<uint16_t>(mDataMsb * 128 + mDataLsb);
    message.mIsNrpn = mIsNrpn;
    message.mChannel = mChannel;
    message.mValid = true;
    if (CLog::GetInstance()->IsEnabled("midi", LogLevel::Debug))
    {
        const char* kind = mIsNrpn ? "NPRN" : "RPN";
        CLOG("midi", LogLevel::Debug, "<== ", kind, " Param MSB : ", int(mParamMsb), " LSB : ", int(mParamLsb), " => ",
             message.mParamNumber);
        CLOG("midi", LogLevel::Debug, "<== ", kind, " Data  MSB : ", int(mDataMsb), " LSB : ", int(mDataLsb), " => ",
             message.mValue);
    }
    mParamMsb = mParamLsb = mDataMsb = mDataLsb = kUnset;
    mIsNrpn = false;
    return message;
}
} // namespace WrapperLib
