/*
 * Loads the plug-in module through the VST2 backend, carries a state from one instance to another,
 * and checks the answers given when no module can be loaded. The model's callback returns null,
 * and each test creates its own backend with an explicit module path. State is read in two calls,
 * first with a null buffer for the size and then with a buffer of that size, after the size has
 * stopped changing.
 */
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst2/CFakeHostVST2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";

// A fresh instance loads its default preset on its own thread, so its state changes once shortly after it
// starts: the state is read once its size has held over a few reads.
void WaitForASettledState(CFakeHostVST2& host)
{
    // No real size equals -1, so the first read never counts as steady. Five repeats in a row end
    // the wait, and any change starts the count again. The limit is 400 reads 25 ms apart, about
    // ten seconds, after which the function simply returns.
    int32_t last = -1;
    int steady = 0;
    for (int i = 0; i < 400 && steady < 5; ++i)
    {
        int32_t size = 0;
        host.GetState(&size, nullptr);
        steady = size == last ? steady + 1 : 0;
        last = size;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

std::vector<unsigned char> TakeState(CFakeHostVST2& host)
{
    WaitForASettledState(host);
    int32_t size = 0;
    EXPECT_TRUE(host.GetState(&size, nullptr));
    std::vector<unsigned char> data(static_cast<size_t>(size) + 8, 0xA5);
    // The capacity goes in and the written size comes back through the same variable.
    int32_t capacity = size;
    EXPECT_TRUE(host.GetState(&capacity, data.data()));
    EXPECT_EQ(capacity, size);
    // Too small a chunk is refused and nothing is written.
    std::vector<unsigned char> small(8, 0xA5);
    int32_t tooSmall = 8;
    EXPECT_FALSE(host.GetState(&tooSmall, small.data()));
    EXPECT_EQ(small, std::vector<unsigned char>(8, 0xA5));
    data.resize(static_cast<size_t>(size));
    return data;
}
} // namespace

TEST(FennickVst2Backend, LoadsTheSameModuleAndRoundTripsItsBankChunk)
{
    Fennick_Parameters model([](Fennick_Parameters*) { return nullptr; });
    CFakeHostVST2 first(&model, kModule);
    ASSERT_GT(first.GetParameterCount(), 0);
    EXPECT_EQ(first.GetVendorName(), "Velmora");
    first.Init();
    first.Setup();
    const auto state = TakeState(first);
    ASSERT_GT(state.size(), 60u);

    CFakeHostVST2 second(&model, kModule);
    second.Init();
    second.Setup();
    // The state is known to be longer than 60 bytes, so 59 cuts it short. The refusal must not
    // keep the full state from being accepted next.
    EXPECT_FALSE(second.SetState(59, state.data()));
    ASSERT_TRUE(second.SetState(static_cast<int32_t>(state.size()), state.data()));
    EXPECT_EQ(TakeState(second).size(), state.size());
    second.Quit();
    first.Quit();
}

TEST(FennickVst2Backend, WithoutAModuleEveryAnswerIsNeutral)
{
    Fennick_Parameters model([](Fennick_Parameters*) { return nullptr; });
    CFakeHostVST2 host(&model, "relative/zorvek3_vst3.so");
    EXPECT_EQ(host.GetParameterCount(), -1);
    EXPECT_EQ(host.GetUniqueID(), -1);
    EXPECT_EQ(host.GetVendorName(), "");
    std::string name;
    float value = 0.0f;
    bool automatable = false;
    EXPECT_FALSE(host.GetParameterInfo(0, name, value, automatable));
    // Starts at a value other than zero to prove that the call writes the size.
    int32_t size = 5;
    EXPECT_TRUE(host.GetState(&size, nullptr));
    EXPECT_EQ(size, 0);
    host.Init();
    host.Quit();
}
