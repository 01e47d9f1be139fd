#pragma once
// The AAX editor object: hands the host's view container to the instance's back-end, which embeds the
// hosted plug-in's editor, and forwards size queries and timer ticks.
#include "platform/aax/AaxEffectGUI.h"

class IFakeHost;

class CWrapperGUI : public AAX_CEffectGUI
{
public:
    static AAX_CEffectGUI* Create();
    CWrapperGUI();
    ~CWrapperGUI() override;

    AAX_Result GetViewSize(AAX_Point* outSize) const override;
    AAX_Result TimerWakeup() override;
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    IFakeHost* mFakeHost = nullptr;
};
