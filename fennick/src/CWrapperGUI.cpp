#include "fennick/src/CWrapperGUI.h"

#include "basictools/CLog.h"
#include "fennick/src/Fennick_Parameters.h"

AAX_CEffectGUI* CWrapperGUI::Create()
{
    try
    {
        CLOG("gui", LogLevel::Debug, "create gui aax callback");
        return new CWrapperGUI();
    }
    catch (...)
    {
        return nullptr;
    }
}

CWrapperGUI::CWrapperGUI()
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::CTOR");
}

CWrapperGUI::~CWrapperGUI()
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::DTOR");
    mFakeHost = nullptr;
}

void CWrapperGUI::CreateViewContents()
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::CreateViewContents");
}

void CWrapperGUI::CreateViewContainer()
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::CreateViewContainer");
    try
    {
        auto* model = dynamic_cast<Fennick_Parameters*>(GetEffectParameters());
        mFakeHost = model ? model->FakeHost() : nullptr;
        if (mFakeHost)
            mFakeHost->CreateGUI(GetViewContainer());
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "CWrapperGUI::CreateViewContainer failed: ", e.what());
    }
}

void CWrapperGUI::DeleteViewContainer()
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::DeleteViewContainer");
    try
    {
        if (mFakeHost)
            mFakeHost->CloseGUI();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "CWrapperGUI::DeleteViewContainer failed: ", e.what());
    }
}

AAX_Result CWrapperGUI::GetViewSize(AAX_Point* outSize) const
{
    CLOG("gui", LogLevel::Debug, "CWrapperGUI::GetViewSize");
    try
    {
        if (mFakeHost && outSize)
            mFakeHost->GetViewSize(outSize->horz, outSize->vert);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "CWrapperGUI::GetViewSize failed: ", e.what());
    }
    return AAX_SUCCESS;
}

AAX_Result CWrapperGUI::TimerWakeup()
{
    try
    {
        if (mFakeHost)
            mFakeHost->TimerWakeup();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "CWrapperGUI::TimerWakeup failed: ", e.what());
    }
    return AAX_SUCCESS;
}
