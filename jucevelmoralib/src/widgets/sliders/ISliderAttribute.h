/*
 * Many initialisers double as defaults, because ISlider::ReadAttributes passes the field's current
 * value as the fallback for a missing attribute.
 */
#pragma once

// The common settings of every parameter-bound slider, read from its element before the slider is made.

#include "basictools/PotardMapper.h"

#include <optional>
#include <string>

namespace JuceVelmoraLib
{
// The slider's attribute table exposes this as an int clamped to 0..3, so the values must stay
// contiguous.
enum class DragReleasePos : int
{
    Click = 0,
    Middle = 1,
    Value = 2,
    ClipToBounds = 3
};

enum class SnapToPrecision : int
{
    All = 0,
    None = 1,
    Main = 2,
    Features = 3
};

struct ISliderAttribute
{
    // 1 horizontal, 0 vertical; views may use other values.
    int mOrientation = 0;
    MappingTools::PotardMapper mMapper;
    // -1 means the attribute was absent; 0 is a precision in its own right.
    int mMappingPrecision = -1;
    int mFineTunePrecision = -1;
    int mResetDurationMs = -1;
    int mDiscreteValueOffset = 0;
    bool mHoverAnimation = false;
    bool mHasMapping = false;
    bool mHasPrecision = false;
    bool mFineTune = true;
    float mSensitivity = 0.004f;
    // A sixteenth of mSensitivity (0.004 * 0.0625), the ratio ReadAttributes applies when only the
    // normal sensitivity is given.
    float mFineSensitivity = 0.00025f;
    bool mDiscreteAutoSensitivity = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mTrigOnMouseDown = false;
    bool mValueWrap = false;
    bool mUseWheel = false;
    int mWheelItemsOffset = 1;
    bool mDiscreteWheel = false;
    float mWheelMappedStep = 0.1f;
    bool mUnboundedDrag = true;
    bool mMoveInParent = false;
    bool mSliderTooltip = true;
    std::optional<float> mCustomResetValue;
    std::string mStandardTooltip;
    DragReleasePos mDragReleasePos = DragReleasePos::Click;
    SnapToPrecision mSnapToPrecision = SnapToPrecision::All;
};
} // namespace JuceVelmoraLib
