#pragma once
// The back-end for a VST3 plug-in module: loads the module, takes its audio class and drives it through a
// CVST3Loader; the hosted state travels in the 'T303' chunk behind a 32-bit length.
#include "fennick/src/IFakeHost.h"
#include "platform/SharedLibrary.h"
#include "platform/aax/AaxHostNotifier.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <optional>

namespace fennick::vst3
{
class CVST3Loader;
class CPlugFrame;
} // namespace fennick::vst3
namespace Steinberg
{
class IPluginFactory;
class IPlugView;
} // namespace Steinberg

class CFakeHostVST3 : public IFakeHost, public IAAXHost
{
public:
    CFakeHostVST3(Fennick_Parameters* model, const std::string& path);
    ~CFakeHostVST3() override;

    void Init() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendorName() override;
    std::string GetVersionString() override;
    int32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable) override;
    void Process(Fennick_AlgorithmContext* context) override;
    void SetOfflineMode(bool offline) override;
    void AddInputChangeForProcessing(int32_t id, double value) override;
    void SetParameterNormalized(int32_t id, double value) override;
    // The plug-in's editor in the AAX view container (type 3: the container's X window).
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& outWidth, float& outHeight) override;
    // IAAXHost: a press, drag or release on one of the editor's parameter controls.
    void NotifyParameterMouseEvent(int32_t parameterId, int32_t kind) override;
    // The AAX GUI timer: MIDI controller echoes reach the controller on every tick, the processor's output
    // changes once 50 ms have passed.
    int32_t TimerWakeup() override;
    bool GetState(int32_t* ioSize, void* data) override;
    bool SetState(int32_t size, const void* data) override;
    int32_t GetChannelLayout() override;
    int32_t GetBypassParameterID() override;
    const std::string& GetBypassParameterIDText() override;
    // The instance's stems have a mono input: arrange the buses for it.
    void ArrangeMonoInput(int32_t outputStemFormat) override;
    fennick::vst3::CVST3Loader* Loader() const { return mLoader.get(); }
    fennick::vst3::CPlugFrame* Frame() const { return mFrame; }
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(Clock clock) { mClock = std::move(clock); }

private:
    // The controller lists its parameters in its own order; the wrapper addresses them by id.
    void IndexParametersById();
    int32_t ListPositionOf(int32_t id) const;

    platform::SharedLibrary mModule;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::string mVendor;
    std::string mVersion;
    char mClassId[16] = {};
    bool mHasClass = false;
    bool mOffline = false;
    std::unique_ptr<fennick::vst3::CVST3Loader> mLoader;
    // The state a size query read, handed to the copy that follows it: the plug-in's state may change between
    // the two calls, and the host allocated for this one.
    std::optional<std::vector<unsigned char>> mSizedState;
    std::vector<int32_t> mPositionById;
    Steinberg::IPlugView* mView = nullptr;
    fennick::vst3::CPlugFrame* mFrame = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
    Clock mClock = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point mLastLoaderTimer {};
};
