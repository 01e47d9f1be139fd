#pragma once
// The change source passed with every edit and every listener notification.

namespace WrapperLib
{
namespace ChangeSource
{
enum Value : int
{
    Host = 0,
    Silent = 1,
    Internal = 2,
    Engine = 3,
    PresetLoad = 4,
    Midi = 5,
    NotifyOnly = 6,
    Bookkeeping = 8,
    Mapping = 9,
    OneShot = 10,
    Gui = 11,
    Rpn = 12,
};

// Host automation and silent stores (below 2) set a VST parameter's normalised value directly; the other
// sources go through the SDK's setter.
constexpr bool SetsNormalizedDirectly(int source)
{
    return source < Internal;
}

// GUI edits are 11 and above (RPN and NRPN values among them).
constexpr bool IsGuiEdit(int source)
{
    return source >= Gui;
}

// Edits made inside the plug-in that the host and the engine learn of: mapping-manager writes, one-shot
// edits with their own gesture and GUI edits (9 and above).
constexpr bool IsPluginSideEdit(int source)
{
    return source >= Mapping;
}
} // namespace ChangeSource
} // namespace WrapperLib
