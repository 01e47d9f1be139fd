#pragma once
// The base of a plug-in instance's editor object. The host drives it on its GUI thread.
#include "platform/aax/AaxInterfaces.h"

class AAX_CEffectParameters;

class AAX_CEffectGUI
{
public:
    AAX_CEffectGUI() = default;
    virtual ~AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // Binds the editor to its instance's data model and creates the view contents.
    AAX_Result Initialize(AAX_CEffectParameters* effectParameters);
    // A container attaches the view (CreateViewContainer, then UpdateAllParameters); null detaches it
    // (DeleteViewContainer).
    AAX_Result SetViewContainer(AAX_IViewContainer* container);

    virtual AAX_Result GetViewSize(AAX_Point* outSize) const;
    virtual AAX_Result TimerWakeup();
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    virtual void UpdateAllParameters() {}

    AAX_CEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
    AAX_CEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
