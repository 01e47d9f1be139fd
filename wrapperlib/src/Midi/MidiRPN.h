#pragma once
// The state of an RPN or NRPN message built from its controllers (99/98 or 101/100, then 6 and 38).
#include "basictools/CLog.h"

#include <cstdint>

namespace WrapperLib
{
class MidiRPN
{
public:
    static constexpr uint8_t kUnset = 0xFF;

    struct Message
    {
        int32_t mNumber = 0;
        int32_t mData = 0;
        bool mNrpn = false;
        int32_t mChannel = -1;
        bool mComplete = false;
    };

    uint8_t mNumberMsb = 0;
    uint8_t mNumberLsb = 0;
    uint8_t mDataMsb = 0;
    uint8_t mDataLsb = 0;
    int32_t mChannel = -1;
    bool mNrpn = false;

    // The message as it stands; complete when all four bytes are below 0x80.
    Message Completed() const
    {
        Message message;
        message.mNumber = (mNumberMsb & 0x7F) * 128 + (mNumberLsb & 0x7F);
        message.mData = (mDataMsb & 0x7F) * 128 + (mDataLsb & 0x7F);
        message.mNrpn = mNrpn;
        message.mChannel = mChannel;
        message.mComplete = mNumberMsb < 0x80 && mNumberLsb < 0x80 && mDataMsb < 0x80 && mDataLsb < 0x80;
        CLOG("midi", LogLevel::Debug, mNrpn ? "NRPN" : "RPN", " number ", message.mNumber, " data ", message.mData,
             " chan ", mChannel, message.mComplete ? " complete" : " incomplete");
        return message;
    }
};
} // namespace WrapperLib
