#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/views/SliderViewAttributes.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
bool IsSet(juce::Colour colour)
{
    return colour.getARGB() != DeclarativeUI::SmartComponent::kUnsetColour;
}

juce::Colour WithAlphaFactor(juce::Colour colour, float factor)
{
    const float scaled = static_cast<float>(colour.getAlpha()) * factor;
    const int alpha = std::isnan(scaled) ? 0 : std::clamp(juce::roundToInt(std::clamp(scaled, -1.0f, 512.0f)), 0, 255);
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}
} // namespace

SoftBar::SoftBar(const std::string& name, const ISliderAttribute& attributes,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    mInnerShadow.mEnabled = true;
    mInnerShadow.mColour = juce::Colour(0xFF000000u);
    mInnerShadow.mInner = true;
    mDropShadow.mEnabled = true;
    mDropShadow.mColour = juce::Colour(0xFF000000u);
    mDropShadow.mInner = false;
}

SoftBar::~SoftBar() = default;

int SoftBar::ParseShadowPosition(const std::string& text, const std::string& elementName)
{
    if (text == "all")
        return 0;
    if (text == "foreground")
        return 1;
    if (text == "background")
        return 2;
    THROW_CEXCEPTION(elementName + ": unknown shadow position : '" + text + "'");
}

const AttributeTable& SoftBar::GetAttributeTable() const
{
    static const AttributeTable table = [this] {
        AttributeTable t("softbar", ISlider::GetAttributeTable());
        t.AddMember("inner-width", &SoftBar::mInnerWidth, 1.0f);
        t.AddMember("inner-height", &SoftBar::mInnerHeight, 1.0f);
        t.AddMember("bipolar", &SoftBar::mBipolar, false);
        t.AddMember("bipolar-equal-thickness", &SoftBar::mBipolarEqualThickness, false);
        t.AddMember("bar-hover-color", &SoftBar::mBarHoverColour, juce::Colour(kUnsetColour));
        t.AddMember("center-color", &SoftBar::mCenterColour, juce::Colour(kUnsetColour));
        t.AddMember("inner-center", &SoftBar::mInnerCenter, false);
        t.AddMember("center-thickness", &SoftBar::mCenterThickness, 1.0f);
        t.AddMember("full-position", &SoftBar::mFullPosition, true);
        t.AddMember("span-thickness", &SoftBar::mSpanThickness, 1.0f);
        t.AddMember("border-hover-color", &SoftBar::mBorderHoverColour, juce::Colour(kUnsetColour));
        t.AddAccessors<SoftBar, int>(
            "hover-behavior", [](const SoftBar& b) { return b.mHoverBehavior; },
            [](SoftBar& b, int value) {
                if (value == b.mHoverBehavior)
                    return;
                b.mHoverBehavior = value;
                b.repaint();
            },
            0);
        t.AddMember("reverse-bar-drawing", &SoftBar::mReverseBarDrawing, false);
        const auto parser = [](std::string_view text, std::string_view owner) {
            return AttributeValue(ParseShadowPosition(std::string(text), std::string(owner)));
        };
        t.AddMember("bar-inner-shadow-position", &SoftBar::mInnerShadowPosition, 0);
        t["bar-inner-shadow-position"].mParser = parser;
        t.AddMember("bar-drop-shadow-position", &SoftBar::mDropShadowPosition, 0);
        t["bar-drop-shadow-position"].mParser = parser;
        SliderViewAttributes::AddShadowGroup(t, "bar-drop-", &SoftBar::mDropShadow);
        SliderViewAttributes::AddShadowGroup(t, "bar-inner-", &SoftBar::mInnerShadow);
        return t;
    }();
    return table;
}

void SoftBar::ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared)
{
    using namespace SliderViewAttributes;
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    const std::string element(node->name(), node->name_size());
    const auto readInt = [&](std::string_view name, int defaultValue) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, node, style, defaultValue, constants, INT_MAX);
    };
    const auto readFloat = [&](std::string_view name, float defaultValue) {
        return XMLUtils::GetOptionalAttributeWithMax<float>(name, node, style, defaultValue, constants, FLT_MAX);
    };
    const auto readSize = [&](const char* inner, const char* margin, float& member) {
        const int size = readInt(inner, 0);
        const int gap = readInt(margin, 0);
        if (size != 0 && gap != 0)
            THROW_CEXCEPTION(std::string("Can't have both ") + inner + " and " + margin + " for slider " +
                             GetNameUtf8());
        if (size != 0)
            member = static_cast<float>(size);
        else if (gap != 0)
            member = static_cast<float>(-gap);
    };
    readSize("inner-width", "margin-width", mInnerWidth);
    readSize("inner-height", "margin-height", mInnerHeight);
    mMarkerSize = readFloat("marker-size", mMarkerSize);
    mMainParamHandleSize = readFloat("main-param-handle-size", mMainParamHandleSize);
    mSpanThickness = readFloat("span-thickness", mSpanThickness);
    mSpanGap = readFloat("span-gap", mSpanGap);
    mBipolar = ReadBool("bipolar", node, style, false, shared);
    mBipolarEqualThickness = ReadBool("bipolar-equal-thickness", node, style, false, shared);
    mFullPosition = ReadBool("full-position", node, style, true, shared);
    mInnerCenter = ReadBool("inner-center", node, style, false, shared);
    mCenterThickness = readFloat("center-thickness", mCenterThickness);
    mBarHoverColour = ReadColour("bar-hover-color", node, style, mBarHoverColour, shared);
    mCenterColour = ReadColour("center-color", node, style, mCenterColour, shared);
    mBorderHoverColour = ReadColour("border-hover-color", node, style, mBorderHoverColour, shared);
    mHoverBehavior = readInt("hover-behavior", 0);
    mReverseBarDrawing = ReadBool("reverse-bar-drawing", node, style, false, shared);
    mInnerShadowPosition = ParseShadowPosition(ReadText("bar-inner-shadow-position", node, style, "all", shared),
                                               element);
    mDropShadowPosition = ParseShadowPosition(ReadText("bar-drop-shadow-position", node, style, "all", shared),
                                              element);
    ShadowEffect::InitInnerShadowFromXML(mInnerShadow, node, style, shared, "bar-");
    ShadowEffect::InitDropShadowFromXML(mDropShadow, node, style, shared, "bar-");
    mBuilderContext = &shared;
}

void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    // Pixel counts and margins become fractions of the size the component has now; a zero-size component
    // keeps the whole track.
    const auto toFraction = [](float& member, float length) {
        if (member < 0.0f)
            member = length + member;
        if (member > 1.0f)
            member = length > 0.0f ? member / length : 1.0f;
    };
    toFraction(mInnerWidth, static_cast<float>(getWidth()));
    toFraction(mInnerHeight, static_cast<float>(getHeight()));
}

juce::Rectangle<float> SoftBar::GetTrack() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float tw = std::max(0.0f, w * mInnerWidth);
    const float th = std::max(0.0f, h * mInnerHeight);
    return {(w - tw) * 0.5f, (h - th) * 0.5f, tw, th};
}

bool SoftBar::IsBipolar(std::int32_t) const
{
    return mBipolar;
}

bool SoftBar::IsMouseOverSlider() const
{
    return mHoverZone == 2;
}

// ---- Painting ----

void SoftBar::PaintComponent(juce::Graphics& g)
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const juce::Rectangle<float> T = GetTrack();
    const float x0 = T.getX(), y0 = T.getY(), tw = T.getWidth(), th = T.getHeight();
    const float s = GetScaleFactor();
    const float c = GetRoundedCornersSize();
    const bool horizontal = mOrientation == 1;

    float v = 0.0f;
    if (mParamIdxToPaint < GetEntries().size())
        v = GetParamControllerAt(static_cast<int>(mParamIdxToPaint)).GetValue();
    if (mReverse)
        v = 1.0f - v;
    if (!(v > 0.0f))
        v = 0.0f;

    bool hover = false;
    if (mHoverBehavior == 0)
        hover = mHoverZone == 1;
    else if (mHoverBehavior == 1)
        hover = mHoverZone == 2;
    else
        hover = IsHovered() || mDragging;

    const FilledDrawable& hoverFill = GetHoverDrawable().Background();
    const juce::Colour hoverColour = hoverFill.GetColour();
    const bool hoverColourSet = hoverFill.HasOwnColour() && IsSet(hoverColour);
    const juce::Colour background = Background().GetColour();

    g.setColour(hover && hoverColourSet ? hoverColour : background);
    DrawTrackRect(g, T, c, false);
    if (tw > 0.0f && th > 0.0f)
    {
        g.setColour(mHoverZone == 2 && hoverColourSet ? hoverColour : background);
        DrawTrackRect(g, T, c, false);
    }

    const juce::Colour foreground = Foreground().GetColour();
    const juce::Colour b = hover && IsSet(mBarHoverColour) ? mBarHoverColour : foreground;
    if (!Foreground().GetUseGradient())
        g.setColour(b);
    else
    {
        const Gradient gradient = Foreground().GetGradient();
        if (!gradient.mStops.empty())
            // The stops as given, with no tint: a single stop fades in from the unset colour.
            g.setGradientFill(gradient.ToColourGradient(T, juce::Colour(kUnsetColour)));
        else
        {
            juce::Point<float> p1, p2;
            juce::Colour end;
            if (horizontal)
            {
                p1 = {x0 + tw, y0};
                p2 = {x0, y0};
                end = juce::Colour(kUnsetColour);
            }
            else
            {
                p1 = {x0, y0 + th};
                p2 = {x0, y0};
                end = foreground.withAlpha(static_cast<juce::uint8>(51));
            }
            if (mReverseBarDrawing)
                std::swap(p1, p2);
            juce::ColourGradient fade(b, p1, end, p2, false);
            const float p = Background().GetGradient().mSize;
            if (p > 0.0f && p < 1.0f)
            {
                const float e = std::min(1.0f / p, 8.0f);
                for (int i = 1; i <= 9; ++i)
                {
                    const float step = 0.1f * static_cast<float>(i);
                    fade.addColour(1.0 - static_cast<double>(step), b.withAlpha(std::pow(step, e)));
                }
            }
            g.setGradientFill(fade);
        }
    }

    if (mDisplayState != 2)
    {
        juce::Rectangle<float> bar;
        if (horizontal && mBipolar)
        {
            const float len = std::fabs(v - 0.5f) * tw;
            bar = {v > 0.5f ? W * 0.5f : W * 0.5f - len, y0, len, th};
        }
        else if (horizontal)
        {
            const float len = v * tw;
            bar = mReverseBarDrawing ? juce::Rectangle<float>(x0 + len, y0, tw - len, th)
                                     : juce::Rectangle<float>(x0, y0, len, th);
        }
        else if (mBipolar)
        {
            const float len = std::fabs(v - 0.5f) * th;
            bar = {x0, v > 0.5f ? H * 0.5f - len : H * 0.5f, tw, len};
        }
        else
        {
            const float len = v * th;
            bar = mReverseBarDrawing ? juce::Rectangle<float>(x0, y0 + len, tw, th - len)
                                     : juce::Rectangle<float>(x0, y0 + th - len, tw, len);
        }
        DrawTrackRect(g, bar, c, true);
    }

    const float t = s * mCenterThickness;
    g.setColour(mCenterColour);
    if (horizontal)
        g.fillRoundedRectangle(mInnerCenter ? juce::Rectangle<float>(W * 0.5f - t * 0.5f, y0, t, th)
                                            : juce::Rectangle<float>(W * 0.5f - t * 0.5f, 0.0f, t, H),
                               c);
    else
        g.fillRoundedRectangle(mInnerCenter ? juce::Rectangle<float>(x0, H * 0.5f - t * 0.5f, tw, t)
                                            : juce::Rectangle<float>(0.0f, H * 0.5f - t * 0.5f, W, t),
                               c);

    float thickness = 0.0f;
    if (GetBorder())
    {
        thickness = BorderStroke().GetThickness();
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    if (thickness > 0.0f)
    {
        const juce::Colour border = mHoverZone == 1 && IsSet(mBorderHoverColour) ? mBorderHoverColour
                                                                                 : BorderStroke().GetColour();
        FillWithColour(g, border, thickness, T);
    }

    if ((isEnabled() || mReactToMouseWhenDisabled) && mParamIdxToPaint < GetEntries().size() &&
        GetEntries()[mParamIdxToPaint].mMidiAssignable.DrawMidiLearnFrame(g))
        g.fillRect(T);

    if (!isEnabled() && IsSet(mDisableColour))
    {
        g.setColour(mDisableColour);
        g.fillRect(T);
    }
}

void SoftBar::DrawTrackRect(juce::Graphics& g, juce::Rectangle<float> r, float corner, bool foreground)
{
    if (foreground)
        g.fillRoundedRectangle(r, corner);
    else
        mTrackShape.FillRoundedRectangle(g, 0, r, corner);
    const auto applies = [foreground](int position) {
        return position == 0 || (position == 1 && foreground) || (position == 2 && !foreground);
    };
    if (mInnerShadow.mEnabled && applies(mInnerShadowPosition))
        DrawBarShadow(g, mInnerShadow, r, corner);
    if (mDropShadow.mEnabled && applies(mDropShadowPosition))
        DrawBarShadow(g, mDropShadow, r, corner);
}

void SoftBar::DrawBarShadow(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> r, float corner)
{
    const float s = GetScaleFactor();
    if (!shadow.Draws(s) || r.isEmpty())
        return;
    juce::Path path;
    path.addRoundedRectangle(r, corner);
    if (path.isEmpty())
        return;
    juce::Graphics::ScopedSaveState state(g);
    shadow.DrawForPath(g, path, s);
}

// ---- Feature primitives ----

void SoftBar::DrawFill(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                       bool symmetric)
{
    g.setColour(colour.overlaidWith(overlay));
    if (length != 0.0f)
    {
        DrawSpan(g, start, length, mSpanThickness);
        if (symmetric)
            DrawSpan(g, start, -length, mBipolarEqualThickness ? mSpanThickness : mSpanThickness * 0.5f);
    }
    else if (mSpanGap == 0.0f)
        DrawMarker(g, start, colour, overlay, -1);
    if (mShowSpanOutline)
    {
        g.setColour(colour.overlaidWith(overlay));
        DrawSpanOutline(g, start, length);
    }
}

void SoftBar::DrawSpan(juce::Graphics& g, float a, float length, float k)
{
    const juce::Rectangle<float> T = GetTrack();
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const float tw = T.getWidth(), th = T.getHeight();
    const bool horizontal = mOrientation == 1;
    const float along = horizontal ? tw : th;
    const float gap = along > 0.0f ? GetScaleFactor() * mSpanGap * 0.5f / along : 0.0f;
    float L = length;
    if (L > 0.0f)
    {
        a += gap;
        L = std::max(L - gap, 0.01f);
    }
    else
    {
        a -= gap;
        L = std::min(L + gap, -0.01f);
    }
    if (L < 0.0f)
    {
        a += L;
        L = -L;
    }
    juce::Rectangle<float> r;
    if (horizontal)
    {
        const float p1 = std::clamp(a * tw, 0.0f, tw);
        const float p2 = std::clamp((a + L) * tw, 0.0f, tw);
        r = {T.getX() + p1, (H - th * k) * 0.5f, p2 - p1, th * k};
    }
    else
    {
        const float p1 = std::clamp((1.0f - a - L) * th, 0.0f, th);
        const float p2 = std::clamp((1.0f - a) * th, 0.0f, th);
        r = {(W - tw * k) * 0.5f, T.getY() + p1, tw * k, p2 - p1};
    }
    g.fillRoundedRectangle(r, GetRoundedCornersSize());
}

void SoftBar::DrawSpanOutline(juce::Graphics& g, float a, float length)
{
    // Horizontal geometry whatever the orientation.
    const juce::Rectangle<float> T = GetTrack();
    const float H = static_cast<float>(getHeight());
    const float x0 = T.getX(), tw = T.getWidth();
    const float hg = length > 0.0f ? 0.0f : GetScaleFactor() * mSpanGap * 0.5f;
    const float e1 = x0 + a * tw - hg;
    const float e2 = x0 + (a + length) * tw + hg;
    if (e1 > x0)
        g.fillRect(juce::Rectangle<float>(x0, H * 0.5f - 0.5f, e1 - x0, 1.0f));
    if (e2 < x0 + tw)
        g.fillRect(juce::Rectangle<float>(e2, H * 0.5f - 0.5f, x0 + tw - e2, 1.0f));
}

void SoftBar::DrawRange(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay, int)
{
    if (from > to)
        return;
    from = std::clamp(from, 0.0f, 1.0f);
    to = std::clamp(to, 0.0f, 1.0f);
    const juce::Rectangle<float> T = GetTrack();
    if (T.getWidth() <= 0.0f || T.getHeight() <= 0.0f)
        return;
    float thickness = BorderStroke().GetThickness();
    if (thickness > 0.0f && thickness < 0.1f)
        thickness = 0.1f;
    else if (thickness == 0.0f)
        thickness = 1.0f;
    juce::Colour drawn = colour.overlaidWith(overlay);
    if (!isEnabled())
        drawn = drawn.overlaidWith(mDisableColour);
    g.setColour(drawn);
    juce::Rectangle<float> r;
    if (mOrientation == 1)
        r = {T.getX() + from * T.getWidth(), T.getY(), (to - from) * T.getWidth(), T.getHeight()};
    else
        r = {T.getX(), T.getY() + (1.0f - to) * T.getHeight(), T.getWidth(), (to - from) * T.getHeight()};
    g.drawRect(r, thickness);
}

juce::Rectangle<float> SoftBar::GetMarkerRect(float v) const
{
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    const juce::Rectangle<float> T = GetTrack();
    const float m = GetScaleFactor() * mMarkerSize;
    if (mOrientation == 1)
        return {T.getX() + (T.getWidth() - m) * v, T.getY(), m, T.getHeight()};
    return {T.getX(), T.getY() + (T.getHeight() - m) * (1.0f - v), T.getWidth(), m};
}

void SoftBar::DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, std::int32_t)
{
    const juce::Rectangle<float> r = GetMarkerRect(value);
    g.setColour(colour.overlaidWith(overlay));
    g.fillRoundedRectangle(r, std::min(std::min(r.getWidth(), r.getHeight()) * 0.5f, GetRoundedCornersSize()));
}

void SoftBar::RepaintRange(float a, float b)
{
    repaint(GetMarkerRect(a).getSmallestIntegerContainer());
    repaint(GetMarkerRect(b).getSmallestIntegerContainer());
}

void SoftBar::DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                          std::int32_t paramId)
{
    if (segment.mStart > segment.mEnd)
        return;
    const juce::Colour c1 = WithAlphaFactor(colour, segment.mStartAlpha);
    const juce::Colour c2 = WithAlphaFactor(colour, segment.mEndAlpha);
    const juce::Rectangle<float> T = GetTrack();
    const float x0 = T.getX(), y0 = T.getY(), tw = T.getWidth(), th = T.getHeight();
    juce::Rectangle<float> r;
    if (mOrientation == 1)
    {
        const float p = std::min(tw, segment.mStart * tw);
        const float x = x0 + p;
        const float w = (tw - p) - std::min((1.0f - segment.mEnd) * tw, tw - p);
        r = {x, y0, w, th};
        g.setGradientFill(juce::ColourGradient(c1, x, y0, c2, x + w, y0, false));
    }
    else
    {
        const float p = std::min(segment.mStart * th, th);
        const float rest = th - p;
        const float q = std::min(rest, (1.0f - segment.mEnd) * th);
        const float y = y0 + q;
        const float h = rest - q;
        r = {x0, y, tw, h};
        g.setGradientFill(juce::ColourGradient(c1, x0, y + h, c2, x0, y, false));
    }
    g.fillRoundedRectangle(r, std::min(std::min(r.getWidth(), r.getHeight()) * 0.5f, GetRoundedCornersSize()));
    DrawMarker(g, segment.mMarker, colour, overlay, paramId);
}

juce::Rectangle<float> SoftBar::GetValueRect(float v, float size) const
{
    const float W = static_cast<float>(getWidth());
    const float H = static_cast<float>(getHeight());
    const juce::Rectangle<float> T = GetTrack();
    if (mOrientation == 1)
        return mFullPosition
                   ? juce::Rectangle<float>((W - size) * v, 0.0f, size, H)
                   : juce::Rectangle<float>(T.getX() + (T.getWidth() - size) * v, T.getY(), size, T.getHeight());
    if (mOrientation == 0)
        return mFullPosition ? juce::Rectangle<float>(0.0f, (H - size) * (1.0f - v), W, size)
                             : juce::Rectangle<float>(T.getX(), T.getY() + (T.getHeight() - size) * (1.0f - v),
                                                      T.getWidth(), size);
    return {};
}

// ---- Pointer ----

void SoftBar::mouseMove(const juce::MouseEvent& e)
{
    ISlider::mouseMove(e);
    Guard("mouseMove", [&] {
        if (GetEntries().empty())
            return;
        const std::int32_t main = GetCurrentId();
        std::int32_t id = main;
        const std::int32_t saved = mHoverZone;
        mHoverZone = 0;
        HandleMouseEvent(SliderMouseMove, e, id);
        mHoverZone = saved;
        std::int32_t zone = 0;
        if (id == main)
            zone = GetTrack().getSmallestIntegerContainer().toFloat().contains(e.position) ? 1 : 0;
        else
        {
            zone = 2;
            if (mMainParamHandleSize > 0.0f &&
                GetValueRect(GetGuiValue(main), GetScaleFactor() * mMainParamHandleSize).contains(e.position))
                zone = 1;
        }
        mTargetParamId = zone == 1 ? main : id;
        if (zone != mHoverZone)
        {
            mHoverZone = zone;
            UpdateCursor();
        }
    });
}

void SoftBar::mouseExit(const juce::MouseEvent& e)
{
    ISlider::mouseExit(e);
    mHoverZone = 0;
    UpdateCursor();
}

void SoftBar::UpdateCursor()
{
    if (IsEnabledForMouse() && mHoverZone == 2)
        setMouseCursor(mOrientation == 1 ? juce::MouseCursor::LeftRightResizeCursor
                                         : juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

bool SoftBar::HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t& paramId)
{
    if (mHoverZone == 1)
        paramId = GetCurrentId();
    return false;
}

// ---- Slots ----

bool SoftBar::CreateSlot(const std::string& name)
{
    if (name == "ShowSpanOutline")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t value) {
            mShowSpanOutline = value != 0;
            repaint();
        });
    else if (name == "SetBorderHoverColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mBorderHoverColour = AColour::FromHexString(text);
            repaint();
        });
    else if (name == "SetCenterColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mCenterColour = AColour::FromHexString(text);
            repaint();
        });
    else if (name == "SetForegroundGradientColor")
        RegisterSlot<void(const std::string&)>(name,
                                               [this](const std::string& text) { SetForegroundGradientColor(text); });
    else
        return ISlider::CreateSlot(name);
    return true;
}

void SoftBar::SetForegroundGradientColor(const std::string& text)
{
    std::vector<Gradient::ColourStop> stops;
    try
    {
        stops = Gradient::ParseColours(text, mBuilderContext);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Error on parsing gradient color ", text, " : ", e.what());
        return;
    }
    Foreground().GetOwnGradient().mStops = std::move(stops);
    repaint();
}
} // namespace JuceVelmoraLib
