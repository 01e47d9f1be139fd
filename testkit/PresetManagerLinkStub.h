#pragma once
// A preset manager link whose required operations do nothing; test fakes override what they record.
#include "wrapperlib/src/Common/PresetManagerLink.h"

namespace presetlinktest
{
class PresetManagerLinkStub : public WrapperLib::IPresetManagerLink
{
public:
    bool IsPresetLoading() const override { return false; }
    void MarkPresetModified(WrapperLib::ParamId, uint32_t, int32_t) override {}
    bool IsPresetModified() const override { return false; }
    int GetLoaderMode() const override { return 0; }
    bool IsAsyncLoading() const override { return false; }
    void EndPresetLoad(uint32_t) override {}
    void Stop() override {}
};
} // namespace presetlinktest
