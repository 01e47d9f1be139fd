#pragma once

// The one platform type an editor view accepts on Linux: the host's X11 window id to embed into.

#include <pluginterfaces/gui/iplugview.h>

#include <cstring>

namespace platform
{
inline constexpr const char kEmbedPlatformType[] = "X11EmbedWindowID";

// Exactly "X11EmbedWindowID", compared with its terminating zero; null is refused.
inline bool IsEmbedPlatformType(const char* type)
{
    return type != nullptr && std::strcmp(type, kEmbedPlatformType) == 0;
}
} // namespace platform
