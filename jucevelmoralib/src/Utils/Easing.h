#pragma once

// The named easing curves every animation of the GUI shares: a linear progress in, an eased one out.

#include <string>

namespace JuceVelmoraLib
{
enum EasingType : int
{
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    CircularEaseIn,
    CircularEaseOut,
    CircularEaseInOut,
    ExponentialEaseIn,
    ExponentialEaseOut,
    ExponentialEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut
};

inline constexpr int kEasingTypeCount = 31;

// The curve of exactly that name; any other text gives Linear.
EasingType EasingTypeFromString(const std::string& name);
// The eased progress; a type outside the curves returns the progress. Neither input nor result is clamped.
float ApplyEasing(float progress, int type);
// The four-parabola bounce of the bounce curves.
float EaseBounceOut(float progress);
} // namespace JuceVelmoraLib
