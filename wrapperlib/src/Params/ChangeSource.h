#pragma once
// The change source passed with every edit and every listener notification.

namespace WrapperLib
{
namespace ChangeSource
{
inline constexpr int Host = 0;
inline constexpr int Silent = 1;
inline constexpr int Internal = 2;
inline constexpr int Engine = 3;
inline constexpr int PresetLoad = 4;
inline constexpr int Midi = 5;
inline constexpr int NotifyOnly = 6;
inline constexpr int Bookkeeping = 8;
inline constexpr int Mapping = 9;
inline constexpr int OneShot = 10;
inline constexpr int Gui = 11;
inline constexpr int Rpn = 12;
} // namespace ChangeSource
} // namespace WrapperLib
