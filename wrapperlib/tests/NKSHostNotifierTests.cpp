/*
 * Tests the exchange of NKS messages between plug-in and host in both directions. Incoming
 * messages carry a tag and a code in one number and are answered through a pointer whose size
 * depends on the code. Outgoing ones travel through a VST3 host interface if one is set, otherwise
 * through the VST2 callback, provided that the host declares support and the effect has an editor.
 * The two fake hosts record what they receive so the tests can check numbers, sizes and bytes.
 */
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using WrapperLib::NKSHostNotifier;

namespace
{
// Puts the tag in the upper 16 bits and the code in the lower. The shift is done unsigned so that
// a tag with its top bit set cannot overflow a signed integer.
int32_t Msg(int32_t tag, int32_t code)
{
    return static_cast<int32_t>((uint32_t(tag) << 16) | uint32_t(code));
}

// A VST2 host callback that counts vendor calls and answers the NKS canHostDo as configured.
struct Vst2Host
{
    // Static state, because the VST2 callback is a plain function pointer and this fake gets no
    // object of its own through it.
    static inline bool sNks = false;
    static inline int sVendorCalls = 0;
    static inline int sCanDoCalls = 0;
    static inline int32_t sLastIndex = 0;
    static inline std::vector<uint8_t> sLastData;

    static Vst2Abi::VstIntPtr Callback(Vst2Abi::AEffect*, Vst2Abi::VstInt32 opcode, Vst2Abi::VstInt32 index,
                                       Vst2Abi::VstIntPtr value, void* ptr, float)
    {
        if (opcode == Vst2Abi::audioMasterCanDo)
        {
            ++sCanDoCalls;
            // The question arrives as text in ptr; any other capability is denied even when sNks
            // is set.
            return sNks && std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0 ? 1 : 0;
        }
        if (opcode == Vst2Abi::audioMasterVendorSpecific)
        {
            ++sVendorCalls;
            sLastIndex = index;
            const auto* bytes = static_cast<const uint8_t*>(ptr);
            // For vendor calls value holds the byte count. The bytes are copied, since the
            // sender's buffer may be gone once the call returns.
            sLastData.assign(bytes, bytes + value);
            return 1;
        }
        return 0;
    }
    static void Reset()
    {
        sNks = false;
        sVendorCalls = sCanDoCalls = 0;
        sLastData.clear();
    }
};

class FakeNksHost : public Steinberg::INKSHostInterface
{
public:
    Steinberg::int32 PLUGIN_API message(Steinberg::int32 number, Steinberg::int32 size, void* data,
                                        Steinberg::int32 option) override
    {
        mNumber = number;
        mSize = size;
        mOption = option;
        // Reads the data only when there is some, as a message of size 0 may come with a null
        // pointer.
        mFirst = size > 0 ? *static_cast<uint8_t*>(data) : 0;
        return mAnswer;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, INKSHostInterface::iid))
        {
            // By COM rules the caller receives a reference of its own, which it must release.
            addRef();
            *obj = static_cast<INKSHostInterface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    // Never deletes: the object lives on the test's stack and the count serves to check the
    // balance.
    Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }

    int32_t mNumber = 0;
    int32_t mSize = 0;
    // Starts at a value the notifier does not send, so the 0 checked later must have been written
    // by the call.
    int32_t mOption = -1;
    uint8_t mFirst = 0;
    int32_t mAnswer = 1;
    // Starts at 1 for the test's own reference, the count expected again once the notifier is
    // gone.
    Steinberg::uint32 mRefs = 1;
};

// A host context without the NKS interface.
class PlainContext : public Steinberg::FUnknown
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

TEST(NKSHostNotifierTest, QueriesAreAnsweredPerTable)
{
    NKSHostNotifier notifier;
    struct Case
    {
        int32_t code;
        int64_t expected;
        size_t bytes;
    };
    // Each row gives the code, the expected value and the number of bytes the answer occupies.
    const Case queries[] = {{12, 3, 4}, {13, 0, 4}, {28, 1, 1}, {32, 2, 8}};
    for (const Case& c : queries)
    {
        // All bits start set, so an answer that was not written would show. Just the stated bytes
        // are copied into a zeroed integer: code 28 writes one byte, which reads back as 1
        // whatever the other seven hold.
        int64_t value = -1;
        ASSERT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kQueryTag, c.code), 0, &value), 1) << c.code;
        int64_t written = 0;
        std::memcpy(&written, &value, c.bytes);
        EXPECT_EQ(written, c.expected) << c.code;
        // A query without a place for its answer is refused.
        EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kQueryTag, c.code), 0, nullptr), 0);
    }
    int64_t value = 0;
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kQueryTag, 99), 0, &value), 0);

    struct InfoCase
    {
        int32_t code;
        int32_t size;
        bool flag;
    };
    const InfoCase infos[] = {{12, 4, false}, {13, 4, true}, {22, 1, false}, {28, 1, false}, {32, 8, true}};
    for (const InfoCase& c : infos)
    {
        // Starts with the opposite flag and an impossible size, so both checks fail unless the
        // call fills the structure.
        NKSHostNotifier::MessageInfo info {-1, !c.flag};
        EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kInfoTag, c.code), 0, &info), 1);
        EXPECT_EQ(info.size, c.size) << c.code;
        EXPECT_EQ(info.flag, c.flag) << c.code;
        // Unlike a query, an info request for a known code succeeds without a destination; the
        // answer itself says that the code is supported.
        EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kInfoTag, c.code), 0, nullptr), 1);
    }
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kInfoTag, 14), 0, nullptr), 0);
    EXPECT_EQ(notifier.HandleHostMessage(Msg(0x1234, 12), 0, &value), 0);
}

TEST(NKSHostNotifierTest, ViewModeAndHostVersionNotifications)
{
    NKSHostNotifier notifier;
    int32_t mode = 7; // unknown: "not embedded"
    // The size must match the type: 3 bytes are refused, and the view mode does not count as
    // received.
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 13), 3, &mode), 0);
    EXPECT_FALSE(notifier.ViewModeReceived());
    testing::internal::CaptureStdout();
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 13), 4, &mode), 1);
    mode = 2;
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 13), 4, &mode), 1);
    // Too large for 32 bits, so a truncated read would print another number.
    int64_t version = 1234567890123;
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 32), 8, &version), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(notifier.ViewModeReceived());
    EXPECT_NE(out.find("Set the plugin to not embedded view"), std::string::npos);
    EXPECT_NE(out.find("Set the plugin to compact view"), std::string::npos);
    EXPECT_NE(out.find("Current host version is: 1234567890123"), std::string::npos);
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 32), 4, &version), 0);
    EXPECT_EQ(notifier.HandleHostMessage(Msg(NKSHostNotifier::kNotifyTag, 13), 4, nullptr), 0);
}

TEST(NKSHostNotifierTest, WithoutAnNksHostSendsAnswerFalseWithoutCallingTheHost)
{
    Vst2Host::Reset();
    NKSHostNotifier notifier;
    EXPECT_FALSE(notifier.IsNksHost());
    // With no channel set, a send fails quietly instead of calling through a null pointer.
    EXPECT_FALSE(notifier.SendHostMessage(20, nullptr, 0));

    // A VST2 host that does not know the vendor callbacks.
    Vst2Abi::AEffect effect {};
    effect.flags = Vst2Abi::effFlagsHasEditor;
    notifier.SetVst2Channel(&effect, &Vst2Host::Callback);
    EXPECT_FALSE(notifier.IsNksHost());
    notifier.NotifyHost22(3);
    EXPECT_EQ(Vst2Host::sVendorCalls, 0);

    // An NKS host, but the effect has no editor: the host is not even asked.
    Vst2Host::sNks = true;
    effect.flags = 0;
    // Remembers the count so that the check below shows the missing editor was noticed before any
    // call to the host.
    const int asked = Vst2Host::sCanDoCalls;
    EXPECT_FALSE(notifier.IsNksHost());
    EXPECT_EQ(Vst2Host::sCanDoCalls, asked);

    // A VST3 host context without the interface.
    PlainContext context;
    EXPECT_EQ(NKSHostNotifier::QueryHostInterface(&context), nullptr);
    EXPECT_EQ(NKSHostNotifier::QueryHostInterface(nullptr), nullptr);
}

TEST(NKSHostNotifierTest, Vst2ChannelSendsVendorCalls)
{
    Vst2Host::Reset();
    Vst2Host::sNks = true;
    NKSHostNotifier notifier;
    Vst2Abi::AEffect effect {};
    effect.flags = Vst2Abi::effFlagsHasEditor;
    notifier.SetVst2Channel(&effect, &Vst2Host::Callback);
    EXPECT_TRUE(notifier.IsNksHost());
    notifier.NotifyHostPair19(4, 200);
    // The upper half is the tag and the lower half the code: 0x13 is 19, and 0x16 further down is
    // 22.
    EXPECT_EQ(static_cast<uint32_t>(Vst2Host::sLastIndex), 0x4B490013u);
    EXPECT_EQ(Vst2Host::sLastData, std::vector<uint8_t>({4, 200}));
    notifier.NotifyHost22(9);
    EXPECT_EQ(static_cast<uint32_t>(Vst2Host::sLastIndex), 0x4B490016u);
    EXPECT_EQ(Vst2Host::sLastData, std::vector<uint8_t>({9}));
    EXPECT_EQ(Vst2Host::sVendorCalls, 2);

    // Clearing the channel puts the notifier back to having no host to send to.
    notifier.SetVst2Channel(nullptr, nullptr);
    EXPECT_FALSE(notifier.SendHostMessage(20, nullptr, 0));
}

TEST(NKSHostNotifierTest, Vst3InterfaceWinsOverVst2)
{
    Vst2Host::Reset();
    FakeNksHost host;
    {
        NKSHostNotifier notifier;
        Vst2Abi::AEffect effect {};
        // This effect has no editor and the VST2 fake denies support, so the positive answer below
        // can come only from the VST3 interface.
        notifier.SetVst2Channel(&effect, &Vst2Host::Callback);
        auto found = NKSHostNotifier::QueryHostInterface(&host);
        ASSERT_NE(found, nullptr);
        notifier.SetVst3HostInterface(found);
        EXPECT_TRUE(notifier.IsNksHost());
        notifier.NotifyHostPair20(7, 1);
        EXPECT_EQ(static_cast<uint32_t>(host.mNumber), 0x4B490014u);
        EXPECT_EQ(host.mSize, 2);
        EXPECT_EQ(host.mFirst, 7);
        EXPECT_EQ(host.mOption, 0);
        host.mAnswer = 0;
        uint8_t byte = 1;
        // The host's 0 becomes false, and the message is not tried again over VST2.
        EXPECT_FALSE(notifier.SendHostMessage(22, &byte, 1));
        EXPECT_EQ(Vst2Host::sVendorCalls, 0);
    }
    // Checked after the inner scope, when the notifier and the local pointer have given back their
    // references.
    EXPECT_EQ(host.mRefs, 1u);
}
} // namespace
