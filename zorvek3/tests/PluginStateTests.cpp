// The plug-in's state through the built bundle: what getState writes, setState restores.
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

namespace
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
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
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
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPos : int64(mBytes.size());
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
    Vst::IComponent* mComponent = nullptr;
};

class PluginStateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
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
        ASSERT_EQ(mComponent->queryInterface(Vst::IEditController::iid, &controller), kResultOk);
        mController = static_cast<Vst::IEditController*>(controller);
        // The default preset is applied on the plug-in's own message thread.
        Settle();
    }

    void TearDown() override
    {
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
        std::vector<double> values;
        for (const Vst::ParamID id : Ids())
            values.push_back(mController->getParamNormalized(id));
        return values;
    }

    // Until the values stop changing (the plug-in applies states on its own message thread).
    std::vector<double> Settle()
    {
        std::vector<double> last = Values();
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
            double value = std::fmod(offset + 0.137 * i, 1.0);
            if (info.stepCount > 0)
                value = std::round(value * info.stepCount) / info.stepCount;
            mController->setParamNormalized(info.id, value);
        }
    }

    std::string State()
    {
        BytesStream stream;
        EXPECT_EQ(mComponent->getState(&stream), kResultOk);
        return stream.mBytes;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> sJuce;
    juce::VST3PluginFormat mFormat;
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
};
} // namespace

TEST_F(PluginStateTest, ARestoredStateGivesBackEveryParameter)
{
    Scramble(0.3);
    const std::vector<double> saved = Settle();
    const std::string state = State();
    ASSERT_FALSE(state.empty());

    Scramble(0.7);
    const std::vector<double> scrambled = Settle();
    ASSERT_NE(scrambled, saved);
    BytesStream stream(state);
    ASSERT_EQ(mComponent->setState(&stream), kResultOk);
    const std::vector<double> restored = Settle();
    const std::vector<Vst::ParamID> ids = Ids();
    ASSERT_EQ(restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR(restored[i], saved[i], 1e-6) << "parameter " << ids[i];
}

TEST_F(PluginStateTest, EmptyAndTruncatedStatesChangeNothing)
{
    Scramble(0.3);
    const std::string state = State();
    Scramble(0.6);
    const std::vector<double> before = Settle();

    EXPECT_EQ(mComponent->getState(nullptr), kResultFalse);
    EXPECT_EQ(mComponent->setState(nullptr), kResultOk); // "Empty state": nothing to apply
    BytesStream empty;
    EXPECT_EQ(mComponent->setState(&empty), kResultOk);
    BytesStream truncated(state.substr(0, state.size() / 2));
    EXPECT_EQ(mComponent->setState(&truncated), kResultFalse);
    EXPECT_EQ(Settle(), before);
}

TEST_F(PluginStateTest, HostThreadsReadAndSetUpWhileTheMessageThreadApplies)
{
    // A host reads values and states on one thread and edits and sets up on another, while the plug-in's
    // own message thread applies the edits and swaps engines.
    std::atomic<bool> stop {false};
    std::vector<std::string> states;
    const std::vector<Vst::ParamID> ids = Ids();
    std::thread reader([&] {
        while (!stop.load())
        {
            states.push_back(State());
            for (const Vst::ParamID id : ids)
                (void)mController->getParamNormalized(id);
        }
    });
    for (int round = 0; round < 4; ++round)
    {
        Scramble(0.2 + 0.15 * round);
        mPlugin->prepareToPlay(round % 2 == 0 ? 48000.0 : 44100.0, 512);
    }
    Scramble(0.9);
    const std::vector<double> concurrent = Settle();
    stop.store(true);
    reader.join();

    // The same edits made quietly end in the same values.
    Scramble(0.1);
    Settle();
    Scramble(0.9);
    EXPECT_EQ(Settle(), concurrent);

    // Every state read meanwhile is whole.
    ASSERT_FALSE(states.empty());
    for (const std::string& state : {states.front(), states[states.size() / 2], states.back()})
    {
        BytesStream stream(state);
        EXPECT_EQ(mComponent->setState(&stream), kResultOk);
    }
}
