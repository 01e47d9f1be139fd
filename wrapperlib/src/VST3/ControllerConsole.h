#pragma once
// The console a controller makes for the standalone host application: the console over the controller.
#include "wrapperlib/src/Remote/IRemoteController.h"

#include <memory>
#include <string>

namespace WrapperLib
{
class BaseController;
class IConsoleHost;
class RemoteController;

class ControllerConsole : public IRemoteController
{
public:
    ControllerConsole(BaseController& controller, const std::string& name);
    // The console goes first, then what it reaches of the controller.
    ~ControllerConsole() override;

    RemoteController& GetConsole() { return *mConsole; }

private:
    std::unique_ptr<IConsoleHost> mHost;
    std::unique_ptr<RemoteController> mConsole;
};
} // namespace WrapperLib
