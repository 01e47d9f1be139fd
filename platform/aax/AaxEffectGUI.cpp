/*
 * Tracks the data model and view container of an editor and calls the virtual hooks in order as a
 * container comes, changes or goes.
 */
#include "platform/aax/AaxEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_CEffectParameters* effectParameters)
{
    if (!effectParameters)
        return AAX_ERROR_NULL_OBJECT;
    mEffectParameters = effectParameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container)
    {
        // The old view is torn down while mViewContainer still names its container, so
        // DeleteViewContainer can reach it.
        if (mViewContainer)
            DeleteViewContainer();
        mViewContainer = container;
        CreateViewContainer();
        UpdateAllParameters();
    }
    else if (mViewContainer)
    {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::TimerWakeup()
{
    return AAX_SUCCESS;
}
