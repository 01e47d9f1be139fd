// The controller's side of the link with the maker's standalone host application: what its link part
// (ControllerStandaloneLink) reaches of the controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"

namespace WrapperLib
{
class BaseController::StandaloneLinkHost : public IStandaloneLinkHost
{
public:
    explicit StandaloneLinkHost(BaseController& owner) : mOwner(owner) {}

    const OutputMidiManager* GetOutputMidiManager() const override
    {
        return dynamic_cast<const OutputMidiManager*>(mOwner.mOutputMidi.GetManager());
    }
    std::pair<int32_t, int32_t> GetSampleRateRange() const override
    {
        return {static_cast<int32_t>(mOwner.mMinSampleRate), static_cast<int32_t>(mOwner.mMaxSampleRate)};
    }
    void OnMidiDeviceFound(const std::string& name) override
    {
        mOwner.OnStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kMidiDeviceFound, name);
    }
    void OnMidiDeviceRemoved(const std::string& name) override
    {
        mOwner.OnStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kMidiDeviceRemoved, name);
    }
    void CreateConsole() override
    {
        mOwner.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
    }
    void SetTempo(float tempo, bool externalSync) override
    {
        if (const auto id = mOwner.mParams.GetReservedParamId(ReservedIndex::StandaloneTempo, 0);
            id && mOwner.FindParameter(*id, mOwner.GetSlotView(*id)) != nullptr)
        {
            const float value = mOwner.LiveDescriptor(*id).mMapping.ValueToNormalized(tempo);
            if (value != mOwner.GetParamFloatValue(*id))
                mOwner.mParams.SetParamValue(ChangeSource::Host, *id, ParamValue(value));
        }
        if (const auto id = mOwner.mParams.GetReservedParamId(ReservedIndex::StandaloneTempoExternalSync, 0);
            id && mOwner.FindParameter(*id, mOwner.GetSlotView(*id)) != nullptr)
        {
            const float value = externalSync ? 1.0f : 0.0f;
            if (value != mOwner.GetParamFloatValue(*id))
                mOwner.mParams.SetParamValue(ChangeSource::Host, *id, ParamValue(value));
        }
    }
    void FocusFirstStartMessage() override
    {
        if (mOwner.mEditor.GetView() == nullptr)
            return;
        JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = mOwner.GetUIBuilder();
        auto* popup = builder != nullptr ? builder->FindComponent("First Start MessagePopup") : nullptr;
        if (popup != nullptr && popup->isShowing())
            popup->grabKeyboardFocus();
    }

private:
    BaseController& mOwner;
};

ControllerStandaloneLink& BaseController::GetStandaloneLink()
{
    if (!mStandaloneLink)
    {
        mStandaloneLinkHost = std::make_shared<StandaloneLinkHost>(*this);
        mStandaloneLink = std::make_shared<ControllerStandaloneLink>(*mStandaloneLinkHost);
    }
    return *mStandaloneLink;
}

} // namespace WrapperLib
