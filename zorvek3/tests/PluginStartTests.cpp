// An instance a host made for its component alone answers its buses before it starts whole; the first call
// that needs more completes the start, after which every answer equals that of an instance started whole.
#include "HostedPluginFixture.h"
#include "platform/SharedLibrary.h"
#include "testkit/NamedVst3Host.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using ZorvekTests::BytesStream;

// The binary inside the bundle is opened directly, so the tests themselves choose which interface
// each instance is created for.
const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";

// What a host reads of an instance.
struct Answers
{
    // One text per media type and direction with its bus count, each followed by one text per bus:
    // a single event input gives "1/0: 1" and then that bus's name, channel count, type and flags.
    std::vector<std::string> buses;
    // Id, title, flags and default of each parameter in the controller's index order, so a changed
    // order counts as a difference too.
    std::vector<std::string> parameters;
    std::vector<double> values;
    std::string state;
};

// Narrows UTF-16 to plain text that can be compared and printed. It stops at the terminator or
// after 128 units, the full size of a String128, and turns every unit from 128 up into '?', so
// names that differ only in such characters compare equal.
std::string ToText(const Vst::String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}

// Loads the module once for the suite and shares its factory and class id; each test makes its own
// instances from them with Make, reads them with Read and ends them with Release. The interface
// given to Make is what separates a reference instance (IAudioProcessor) from one made for its
// component alone (IComponent).
class PluginStartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sLibrary = new platform::SharedLibrary;
        ASSERT_TRUE(sLibrary->Open(kModule)) << sLibrary->ErrorText();
        const auto entry = reinterpret_cast<bool (*)(void*)>(sLibrary->FindSymbol("ModuleEntry"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(sLibrary->FindSymbol("GetPluginFactory"));
        ASSERT_TRUE(entry != nullptr && getFactory != nullptr);
        // On Linux a VST3 module has to be entered with its library handle before its factory is
        // asked for.
        ASSERT_TRUE(entry(sLibrary->NativeHandle()));
        sFactory = getFactory();
        ASSERT_NE(sFactory, nullptr);
        // The loop has no early exit: with several audio effect classes, the id of the last one
        // stays in sClass.
        for (int32 i = 0; i < sFactory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (sFactory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                std::memcpy(sClass, info.cid, sizeof(TUID));
        }
    }

    static void TearDownTestSuite()
    {
        // The factory's code lives in the module, so its reference goes first, then ModuleExit
        // runs, and only then is the library closed.
        if (sFactory != nullptr)
            sFactory->release();
        sFactory = nullptr;
        if (sLibrary != nullptr)
        {
            if (const auto exit = reinterpret_cast<bool (*)()>(sLibrary->FindSymbol("ModuleExit")))
                exit();
            sLibrary->Close();
        }
        delete sLibrary;
        sLibrary = nullptr;
    }

    // An initialized instance, made through the factory for the given interface.
    Vst::IComponent* Make(const TUID iid)
    {
        void* made = nullptr;
        EXPECT_EQ(sFactory->createInstance(sClass, iid, &made), kResultOk);
        // Every VST3 interface derives from FUnknown, so the untyped pointer can be used as one
        // whichever interface was asked for.
        auto* unknown = static_cast<FUnknown*>(made);
        if (unknown == nullptr)
            return nullptr;
        void* face = nullptr;
        unknown->queryInterface(Vst::IComponent::iid, &face);
        // Drops the reference from createInstance; the one from queryInterface keeps the object
        // alive and passes to the caller, who gives it back through Release.
        unknown->release();
        auto* component = static_cast<Vst::IComponent*>(face);
        if (component != nullptr)
        {
            EXPECT_EQ(component->initialize(&mHost), kResultOk);
        }
        return component;
    }

    static void Release(Vst::IComponent* component)
    {
        if (component == nullptr)
            return;
        component->terminate();
        component->release();
    }

    // Calls nothing but getBusCount and getBusInfo, because the first test runs it on instances
    // that have not completed their start. Any further call added here could complete it and hide
    // what the case is meant to trigger.
    static std::vector<std::string> Buses(Vst::IComponent& component)
    {
        std::vector<std::string> buses;
        for (const Vst::MediaType type : {Vst::kAudio, Vst::kEvent})
            for (const Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
            {
                const int32 count = component.getBusCount(type, dir);
                buses.push_back(std::to_string(type) + "/" + std::to_string(dir) + ": " + std::to_string(count));
                for (int32 i = 0; i < count; ++i)
                {
                    Vst::BusInfo info {};
                    EXPECT_EQ(component.getBusInfo(type, dir, i, info), kResultTrue);
                    buses.push_back(ToText(info.name) + " " + std::to_string(info.channelCount) + " " +
                                    std::to_string(info.busType) + " " + std::to_string(info.flags));
                }
            }
        return buses;
    }

    // The parameters' values, once those applied on the plug-in's message thread have settled.
    static std::vector<double> Values(Vst::IEditController& controller)
    {
        // One pass over all values in index order, the same order as Answers::parameters.
        const auto read = [&] {
            std::vector<double> out;
            for (int32 i = 0; i < controller.getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                controller.getParameterInfo(i, info);
                out.push_back(controller.getParamNormalized(info.id));
            }
            return out;
        };
        std::vector<double> values = read();
        // Settled means that two readings 20 ms apart are exactly equal. After 100 pauses, about 2
        // seconds, the last reading is returned even if values still move.
        for (int i = 0; i < 100; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::vector<double> now = read();
            if (now == values)
                break;
            values = std::move(now);
        }
        return values;
    }

    // Every answer, once the values applied on the plug-in's message thread have settled.
    static Answers Read(Vst::IComponent& component)
    {
        Answers answers;
        answers.buses = Buses(component);
        void* face = nullptr;
        EXPECT_EQ(component.queryInterface(Vst::IEditController::iid, &face), kResultOk);
        auto* controller = static_cast<Vst::IEditController*>(face);
        // Without a controller only the buses are filled in; the failed expectation above has
        // already marked the test.
        if (controller == nullptr)
            return answers;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo(i, info);
            answers.parameters.push_back(std::to_string(info.id) + " " + ToText(info.title) + " " +
                                         std::to_string(info.flags) + " " +
                                         std::to_string(info.defaultNormalizedValue));
        }
        // Waits for the values to settle before getState, so that the state is not written while
        // they still change.
        answers.values = Values(*controller);
        BytesStream stream;
        EXPECT_EQ(component.getState(&stream), kResultOk);
        answers.state = stream.mBytes;
        controller->release();
        return answers;
    }

    static void ExpectSame(const Answers& got, const Answers& whole)
    {
        EXPECT_EQ(got.buses, whole.buses);
        EXPECT_EQ(got.parameters, whole.parameters);
        // Compared without a tolerance: both instances must give the very same doubles.
        EXPECT_EQ(got.values, whole.values);
        EXPECT_EQ(got.state.size(), whole.state.size());
        // Compared as a bool so that a mismatch does not print the binary state into the log.
        EXPECT_TRUE(got.state == whole.state) << "the states differ";
    }

    static inline platform::SharedLibrary* sLibrary = nullptr;
    static inline IPluginFactory* sFactory = nullptr;
    static inline TUID sClass {};
    // Handed to initialize by address and destroyed with the test's fixture, so instances have to
    // be released before the test body ends.
    testkit::NamedVst3Host mHost {"start test"};
};

// Makes the query for its effect on the instance alone. The result is not checked here; a start
// that went wrong shows in the comparison that follows. The reference is returned at once so that
// none is left over.
void QueryAndRelease(Vst::IComponent& component, const TUID iid)
{
    void* face = nullptr;
    if (component.queryInterface(iid, &face) == kResultOk && face != nullptr)
        static_cast<FUnknown*>(face)->release();
}

TEST_F(PluginStartTest, EachCallBeyondTheBusesCompletesTheStartWithTheAnswersOfAWholeStart)
{
    Vst::IComponent* whole = Make(Vst::IAudioProcessor::iid);
    ASSERT_NE(whole, nullptr);
    const Answers expected = Read(*whole);
    // Empty answers on both sides would compare equal and prove nothing.
    ASSERT_FALSE(expected.parameters.empty());
    ASSERT_FALSE(expected.state.empty());

    struct Case
    {
        const char* name;
        std::function<void(Vst::IComponent&)> call;
    };
    const std::vector<Case> cases = {
        {"queryInterface for the controller",
         [](Vst::IComponent& c) { QueryAndRelease(c, Vst::IEditController::iid); }},
        {"queryInterface for the processor", [](Vst::IComponent& c) { QueryAndRelease(c, Vst::IAudioProcessor::iid); }},
        {"queryInterface for the connection",
         [](Vst::IComponent& c) { QueryAndRelease(c, Vst::IConnectionPoint::iid); }},
        {"queryInterface for the MIDI mapping", [](Vst::IComponent& c) { QueryAndRelease(c, Vst::IMidiMapping::iid); }},
        {"setState",
         [&](Vst::IComponent& c) {
             // The reference's own state is fed in, so the values are expected to end where they
             // are without this call.
             BytesStream stream(expected.state);
             EXPECT_EQ(c.setState(&stream), kResultOk);
         }},
        {"getState",
         [](Vst::IComponent& c) {
             BytesStream stream;
             EXPECT_EQ(c.getState(&stream), kResultOk);
         }},
        {"setActive",
         [](Vst::IComponent& c) {
             // Switched off again so that the instance is inactive when it is read and terminated.
             EXPECT_EQ(c.setActive(true), kResultOk);
             EXPECT_EQ(c.setActive(false), kResultOk);
         }},
        {"activateBus", [](Vst::IComponent& c) { c.activateBus(Vst::kEvent, Vst::kInput, 0, true); }},
        {"setIoMode", [](Vst::IComponent& c) { c.setIoMode(Vst::kSimple); }},
        {"getRoutingInfo",
         [](Vst::IComponent& c) {
             Vst::RoutingInfo in {};
             Vst::RoutingInfo out {};
             c.getRoutingInfo(in, out);
         }},
        {"getControllerClassId",
         [](Vst::IComponent& c) {
             TUID id {};
             c.getControllerClassId(id);
         }},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        // A fresh instance for each case, since a start completed by one call would leave nothing
        // for the next call to complete.
        Vst::IComponent* component = Make(Vst::IComponent::iid);
        ASSERT_NE(component, nullptr);
        // The buses are answered before anything else, as a host's scan reads them.
        EXPECT_EQ(Buses(*component), expected.buses);
        item.call(*component);
        ExpectSame(Read(*component), expected);
        Release(component);
    }
    Release(whole);
}

TEST_F(PluginStartTest, TwoThreadsAskingAtOnceCompleteOneStart)
{
    Vst::IComponent* whole = Make(Vst::IAudioProcessor::iid);
    ASSERT_NE(whole, nullptr);
    const Answers expected = Read(*whole);

    Vst::IComponent* component = Make(Vst::IComponent::iid);
    ASSERT_NE(component, nullptr);
    std::atomic<int> ready {0};
    std::vector<std::thread> threads;
    std::atomic<int> answered {0};
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds each thread until both have counted themselves in, so that the two queries
            // fall as close together as possible.
            while (ready.load() < 2)
                std::this_thread::yield();
            void* face = nullptr;
            // The threads ask for different interfaces, so two different queries compete to
            // complete the start.
            const auto& iid = t == 0 ? Vst::IEditController::iid : Vst::IAudioProcessor::iid;
            if (component->queryInterface(iid, &face) == kResultOk && face != nullptr)
            {
                // The threads only count; the expectation is checked on the test's own thread
                // after both have been joined.
                answered.fetch_add(1);
                static_cast<FUnknown*>(face)->release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 2);
    ExpectSame(Read(*component), expected);
    Release(component);
    Release(whole);
}

} // namespace
