#pragma once
// The text command console of one controller; destroyed with its owner.
namespace WrapperLib
{
class IRemoteController
{
public:
    virtual ~IRemoteController() = default;
};
} // namespace WrapperLib
