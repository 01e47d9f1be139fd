/*
 * Loads the built plug-in for each test and gives the test direct access to its VST3 interfaces.
 * SetUp creates the instance through JUCE, takes the component from it by way of ComponentFinder,
 * asks that component for the controller and waits until the parameters are steady. Tests then
 * change parameters with Scramble, take the state with State, which collects it in a BytesStream,
 * and call Settle before comparing values. TearDown gives the controller back before the plug-in
 * goes.
 */
#pragma once
// The built bundle behind the toolkit's VST3 host, with its component and controller at hand.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ZorvekTests
{
using namespace Steinberg;

// An in-memory stream for the plug-in's state.
class BytesStream : public IBStream
{
public:
    BytesStream() = default;
    explicit BytesStream(std::string bytes) : mBytes(std::move(bytes)) {}

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        // No other interface is offered, and the out pointer is nulled as COM-style callers
        // expect.
        return kNoInterface;
    }
    // The count is fixed: the stream belongs to whoever declared it, such as the local in State,
    // and release does not delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Clamped to what is left: with 10 bytes, position 8 and a request for 5, n is 2. At the
        // end, or for a negative request, it is 0 and the call still succeeds, so the caller must
        // look at numBytesRead.
        const int64 n = std::max<int64>(0, std::min<int64>(numBytes, int64(mBytes.size()) - mPos));
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mPos, size_t(n));
        mPos += n;
        if (numBytesRead != nullptr)
            *numBytesRead = int32(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const int64 n = std::max<int32>(0, numBytes);
        // Grows only when the write passes the end: 5 bytes at position 8 of 10 make 13. Within
        // the old size, bytes are overwritten and the length stays.
        if (mPos + n > int64(mBytes.size()))
            mBytes.resize(size_t(mPos + n));
        std::memcpy(mBytes.data() + mPos, buffer, size_t(n));
        mPos += n;
        if (numBytesWritten != nullptr)
            *numBytesWritten = int32(n);
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // A mode other than set or current counts from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPos : int64(mBytes.size());
        // Keeping the position within 0 and the size means read never sees a negative remainder
        // and write leaves no gap.
        mPos = std::clamp<int64>(base + pos, 0, int64(mBytes.size()));
        if (result != nullptr)
            *result = mPos;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos != nullptr)
            *pos = mPos;
        return kResultOk;
    }

    std::string mBytes;
    int64 mPos = 0;
};

// The plug-in's component and controller behind the toolkit's host.
struct ComponentFinder : juce::ExtensionsVisitor
{
    void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
    // Borrowed, not released in TearDown; it stays null if the instance is not a VST3 one.
    Vst::IComponent* mComponent = nullptr;
};

class HostedPluginTest : public ::testing::Test
{
protected:
    // One initialiser serves the whole suite and outlives each test's plug-in.
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
        // A failed ASSERT leaves SetUp at once, but TearDown still runs, hence its null checks.
        ASSERT_EQ(types.size(), 1);
        juce::String error;
        mPlugin = mFormat.createInstanceFromDescription(*types[0], 44100.0, 512, error);
        ASSERT_NE(mPlugin, nullptr) << error;
        mPlugin->prepareToPlay(44100.0, 512);
        ComponentFinder finder;
        mPlugin->getExtensions(finder);
        mComponent = finder.mComponent;
        ASSERT_NE(mComponent, nullptr);
        void* controller = nullptr;
        // Succeeds only if the component's own object also provides the controller. The reference
        // gained here is released in TearDown.
        ASSERT_EQ(mComponent->queryInterface(Vst::IEditController::iid, &controller), kResultOk);
        mController = static_cast<Vst::IEditController*>(controller);
        // The default preset is applied on the plug-in's own message thread.
        Settle();
    }

    void TearDown() override
    {
        // Released while the plug-in is still loaded, as its code carries out the call.
        if (mController != nullptr)
            mController->release();
        if (mPlugin != nullptr)
            mPlugin->releaseResources();
        mPlugin.reset();
    }

    std::vector<Vst::ParamID> Ids()
    {
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            mController->getParameterInfo(i, info);
            ids.push_back(info.id);
        }
        return ids;
    }

    std::vector<double> Values()
    {
        // Same order as Ids, so two results can be compared element by element.
        std::vector<double> values;
        for (const Vst::ParamID id : Ids())
            values.push_back(mController->getParamNormalized(id));
        return values;
    }

    // Until the values stop changing (the plug-in applies states on its own message thread). Reading the
    // state first applies every host edit still waiting for that thread, so no edit is read half-way.
    std::vector<double> Settle()
    {
        (void)State();
        std::vector<double> last = Values();
        // Two equal readings 20 ms apart end the wait. After 100 rounds, about 2 seconds, the last
        // reading is returned without failing the test.
        for (int i = 0; i < 100; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::vector<double> now = Values();
            if (now == last)
                return now;
            last = std::move(now);
        }
        return last;
    }

    // A spread of the automatable parameters, each set to a value of its own.
    void Scramble(double offset)
    {
        for (int32 i = 0; i < mController->getParameterCount(); i += 37)
        {
            Vst::ParameterInfo info {};
            mController->getParameterInfo(i, info);
            if (!(info.flags & Vst::ParameterInfo::kCanAutomate) || (info.flags & Vst::ParameterInfo::kIsReadOnly))
                continue;
            // With offset 0.25, index 37 gives 5.319 and so 0.319. The offset must not be
            // negative, or fmod could leave the range 0 to 1.
            double value = std::fmod(offset + 0.137 * i, 1.0);
            if (info.stepCount > 0)
                value = std::round(value * info.stepCount) / info.stepCount;
            mController->setParamNormalized(info.id, value);
        }
    }

    std::string State()
    {
        BytesStream stream;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(mComponent->getState(&stream), kResultOk);
        return stream.mBytes;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> sJuce;
    juce::VST3PluginFormat mFormat;
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
};
} // namespace ZorvekTests
