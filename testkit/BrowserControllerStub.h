#pragma once
// A preset browser controller whose required operations do nothing; test fakes override what they record.
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"

#include <string>
#include <vector>

namespace browsertest
{
class BrowserControllerStub : public JuceVelmoraLib::IPresetBrowserController
{
public:
    bool Start(const std::string&, const std::vector<std::string>&, bool) override { return true; }
    void SetDatabaseExisted(bool) override {}
    int GetBrowsingMode() const override { return 0; }
    void SetBrowsingMode(int, bool) override {}
    bool IsStageView() const override { return false; }
    void OnControllerMessage() override {}
};
} // namespace browsertest
