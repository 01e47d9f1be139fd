#pragma once
// Learns that the part the hardware controls changed (the mapping manager's part selection).
namespace WrapperLib
{
class IControlledPartListener
{
public:
    virtual ~IControlledPartListener() = default;

    virtual void OnControlledPartChanged() = 0;
};
} // namespace WrapperLib
