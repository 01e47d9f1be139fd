#pragma once
// The controller's NKS faces: vendor queries, the parameter metadata with its performance page, groups and
// attributes, the units of the groups, and the key colours of the light guide with their one-shot timer.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/INksKeys.h"
#include "platform/NksMetadata.h"
#include "platform/NksPluginInterfaces.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include <pluginterfaces/base/ibstream.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
}
namespace Steinberg::Vst
{
class Unit;
}

namespace WrapperLib
{
class ControllerParamRegistry;
class IControllerCore;
class IParamManager;

class ControllerNks final : public INksKeys
{
public:
    // identity is the controller as a host holds it: the faces this part hands out count their references there
    // and answer its other faces. The configuration manager may come and go; addUnit takes the unit it is given.
    ControllerNks(Steinberg::FUnknown& identity, ControllerParamRegistry& registry, const IControllerCore& core,
                  const IParamManager& params, std::function<bool(Steinberg::Vst::Unit*)> addUnit);
    void SetManagers(const ControllerManagers& managers) { TakeManager(mMidiConfig, managers.mMidiConfig); }
    ~ControllerNks();
    ControllerNks(const ControllerNks&) = delete;
    ControllerNks& operator=(const ControllerNks&) = delete;

    NKSHostNotifier& GetNotifier() { return mNotifier; }
    // The face a wrapper queries the controller for to hand the notifier its channel.
    INKSHostNotifierOwner& NotifierOwnerFace() { return mOwnerFace; }
    // The faces an NKS host queries the controller for.
    nks::INKS1Plugin& QueryFace() { return mQueryFace; }
    nks::INKSMetadataPlugin& MetadataFace() { return mMetadataFace; }
    // One vendor query of the host: 1 when understood.
    Steinberg::int32 Query(Steinberg::int32 code, Steinberg::int32 size, void* data);
    // The serialised metadata to the stream: 0 on success, 1 on failure.
    Steinberg::int32 WriteMetadata(Steinberg::IBStream* stream);
    // Up to eight parameters from the "Brevik 3" configuration; empty without a configuration manager.
    std::vector<nks::PerformanceEntry> BuildPerformancePage() const;
    // Sections and groups of slot 0's exported parameters.
    std::vector<nks::Section> BuildParameterPages() const;
    // The units of the sections and groups, from unit id 17 on. Throws std::out_of_range for an entry outside
    // the host's parameter list.
    void AddUnits();
    void AddUnits(const std::vector<nks::Section>& pages);
    // Sends the key colours for a change of a keyboard-layout parameter (kNoParamId: all of them).
    void UpdateKeyLightGuide(ParamId id) override;
    // A played key's state to the host.
    void SendKeyState(int note, bool pressed) override;
    bool IsNksHost() const override { return mNotifier.IsNksHost(); }
    void RestartKeyColourTimer() override
    {
        if (mNotifier.IsNksHost())
            StartColorTimer();
    }
    // Writes the names of every parameter of the slot's instrument (slots 0 to 2) to path, or with an empty
    // path to the desktop as "<instrument>_ParamNames.xml"; false when nothing could be written.
    bool ExportParamNames(const std::string& path, uint32_t slot) const;
    // Writes the outline of slot 0 to the desktop as "<instrument>_NKS2.txt" and shows it as a menu at the
    // pointer (empty when the file could not be written).
    void ExportNks2Text() const;

    // One tick after it starts, every key colour is sent again; a new start replaces the running timer.
    static constexpr int kColorTimerMs = 500;
    void StartColorTimer();
    bool IsColorTimerRunning() const;
    void StopColorTimer();

private:
    class NKSColorUpdaterTimer;
    class QueryFaceImpl : public nks::INKS1Plugin
    {
    public:
        QueryFaceImpl(ControllerNks& part, Steinberg::FUnknown& owner) : mPart(part), mOwner(owner) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
        {
            return mOwner.queryInterface(iid, obj);
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return mOwner.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return mOwner.release(); }
        Steinberg::int32 PLUGIN_API nksQuery(Steinberg::int32 code, Steinberg::int32 size, void* data) override
        {
            return mPart.Query(code, size, data);
        }

    private:
        ControllerNks& mPart;
        Steinberg::FUnknown& mOwner;
    };
    class MetadataFaceImpl : public nks::INKSMetadataPlugin
    {
    public:
        MetadataFaceImpl(ControllerNks& part, Steinberg::FUnknown& owner) : mPart(part), mOwner(owner) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
        {
            return mOwner.queryInterface(iid, obj);
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return mOwner.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return mOwner.release(); }
        Steinberg::int32 PLUGIN_API writeNksMetadata(Steinberg::IBStream* stream) override
        {
            return mPart.WriteMetadata(stream);
        }

    private:
        ControllerNks& mPart;
        Steinberg::FUnknown& mOwner;
    };

    class OwnerFaceImpl : public INKSHostNotifierOwner
    {
    public:
        OwnerFaceImpl(ControllerNks& part, Steinberg::FUnknown& owner) : mPart(part), mOwner(owner) {}
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
        {
            return mOwner.queryInterface(iid, obj);
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return mOwner.addRef(); }
        Steinberg::uint32 PLUGIN_API release() override { return mOwner.release(); }
        NKSHostNotifier* PLUGIN_API GetNKSHostNotifier() override { return &mPart.mNotifier; }

    private:
        ControllerNks& mPart;
        Steinberg::FUnknown& mOwner;
    };

    float HostValueOf(ParamId id) const;

    ControllerParamRegistry& mRegistry;
    const IControllerCore& mCore;
    const IParamManager& mParams;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    std::function<bool(Steinberg::Vst::Unit*)> mAddUnit;
    NKSHostNotifier mNotifier;
    OwnerFaceImpl mOwnerFace;
    QueryFaceImpl mQueryFace;
    MetadataFaceImpl mMetadataFace;
    std::unique_ptr<NKSColorUpdaterTimer> mColorTimer;
};
} // namespace WrapperLib
