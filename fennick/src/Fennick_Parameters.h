#pragma once
// The AAX data model of one instance: it owns the back-end, presents the hosted parameters plus
// "Master Bypass", forwards changes both ways and keeps the two state chunks.
#include "fennick/src/IFakeHost.h"
#include "platform/aax/AaxEffectParameters.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

inline constexpr const char* cMasterBypassID = "MasterBypassID";
inline constexpr AAX_CTypeID cHostedStateChunkID = AAX_FourCC("T303");

class Fennick_Parameters : public AAX_CEffectParameters
{
public:
    // Makes the back-end for a plug-in file (null when none can be made).
    using BackendFactory = std::function<std::unique_ptr<IFakeHost>(Fennick_Parameters*)>;

    // Finds and loads the installed plug-in.
    Fennick_Parameters();
    // With the back-end the factory makes (tests, other hosts); its vendor and id are checked as usual.
    explicit Fennick_Parameters(const BackendFactory& factory);
    ~Fennick_Parameters() override;

    static AAX_CEffectParameters* Create();

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result UpdateParameterNormalizedValue(const char* id, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* outCount) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* outID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* outSize) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result EffectInit() override;

    AAX_Result SetParameterAutomatable();

    IFakeHost* FakeHost() const { return mFakeHost.get(); }
    void SetForwardToPlugin(bool forward) { mForwardToPlugin.store(forward); }
    bool RestoringState() const { return mRestoringState.load(std::memory_order_acquire); }

    // The render callback holds the instance while it renders it; false when the control side holds it.
    bool TryEnterRender();
    void LeaveRender();
    // Whether the calling thread is rendering the instance now.
    bool IsRenderingThread() const;

    // Holds the instance against rendering for a control-thread operation; a scope opened again on the
    // thread that holds the instance (a plug-in's call back during a control operation) holds nothing more.
    class ControlScope
    {
    public:
        explicit ControlScope(const Fennick_Parameters& model);
        ~ControlScope();
        ControlScope(const ControlScope&) = delete;
        ControlScope& operator=(const ControlScope&) = delete;

    private:
        const Fennick_Parameters& mModel;
        bool mNested = false;
    };

private:
    void AttachBackend(std::unique_ptr<IFakeHost> backend);

    std::unique_ptr<IFakeHost> mFakeHost;
    std::atomic<bool> mRestoringState {false};
    std::atomic<bool> mForwardToPlugin {true};
    // 0 free, 1 rendering, 2 held by the control thread.
    mutable std::atomic<int> mGuard {0};
    mutable std::atomic<std::thread::id> mGuardThread {};
};
