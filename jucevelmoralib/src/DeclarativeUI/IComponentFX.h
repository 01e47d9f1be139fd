#pragma once

#include "jucevelmoralib/src/graphics/DrawableArea.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
} // namespace DeclarativeUI

// Outlines, in the widget's coordinates, that effects follow instead of the widget's own drawable's shape and
// border.
struct FXOutlines
{
    std::function<DrawableArea()> mShape;
    std::function<DrawableArea()> mBorder;
};

// One effect painted with a widget: in a layer (0 before the widget's content, 1 after it, 2 after the
// children), directly or through an image cached until the widget moves or is resized.
class IComponentFX : public juce::ComponentListener
{
public:
    enum Layer : int
    {
        BeforeContent = 0,
        AfterContent = 1,
        AfterChildren = 2,
    };

    IComponentFX(DeclarativeUI::SmartComponent& component, int layer);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    // The rectangle, in the parent's coordinates, that the effect paints into.
    virtual juce::Rectangle<int> GetFXBounds() const = 0;
    // The effect's type name, as the "fx" attributes write it.
    virtual std::string GetName() const = 0;
    // Paints the effect for the area (the widget's coordinates).
    virtual void Draw(juce::Graphics& g, juce::Rectangle<int> area) = 0;
    // Copies the parameters into another effect of the same class; another class logs an error.
    virtual void CopyToImpl(IComponentFX& target) const = 0;

    // Paints the effect, or its cached image, for the paint area; nothing while it is off. The cache is kept at
    // the context's physical scale and made again when that changes.
    void ApplyToComponent(juce::Graphics& g, juce::Rectangle<int> area);

    DeclarativeUI::SmartComponent& GetComponent() const { return mComponent; }
    int GetLayer() const { return mLayer; }
    void SetLayer(int layer) { mLayer = layer; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool GetUseCache() const { return mUseCache; }
    void SetUseCache(bool useCache) { mUseCache = useCache; }
    void DropCache() { mCachedImage = juce::Image(); }
    bool HasCachedImage() const { return mCachedImage.isValid(); }
    const juce::Image& GetCachedImage() const { return mCachedImage; }

    void SetOutlines(FXOutlines outlines) { mOutlines = std::move(outlines); }

protected:
    DrawableArea ShapeOutline() const;
    DrawableArea BorderOutline() const;
    float ScaleFactor() const;
    // The shadow of the outline: gradient approximations for rectangles and ellipses when allowed.
    static void DrawShadow(const ShadowEffect& shadow, juce::Graphics& g, const DrawableArea& outline, float scale,
                           bool allowApproximation);

private:
    DeclarativeUI::SmartComponent& mComponent;
    int mLayer;
    bool mEnabled = true;
    bool mUseCache = true;
    juce::Image mCachedImage;
    float mCachedScale = 1.0f;
    // The runs of tiles of the cached image that hold a visible pixel, in image pixels, and the whole scale
    // they were cut for (0: none, the whole image is blitted).
    juce::RectangleList<int> mCachedTiles;
    int mTiledScale = 0;
    FXOutlines mOutlines;
};

// A shadow cast around the drawable's shape, beneath the widget's content.
class ComponentDropShadow : public IComponentFX
{
public:
    explicit ComponentDropShadow(DeclarativeUI::SmartComponent& component);

    juce::Rectangle<int> GetFXBounds() const override;
    std::string GetName() const override { return "drop-shadow"; }
    void Draw(juce::Graphics& g, juce::Rectangle<int> area) override;
    void CopyToImpl(IComponentFX& target) const override;

    ShadowEffect mShadow;
    bool mAllowApproximation = true;
};

// A shadow cast inside the drawable's border, over the content (or over the children too).
class ComponentInnerShadow : public IComponentFX
{
public:
    explicit ComponentInnerShadow(DeclarativeUI::SmartComponent& component);

    juce::Rectangle<int> GetFXBounds() const override;
    std::string GetName() const override { return "inner-shadow"; }
    void Draw(juce::Graphics& g, juce::Rectangle<int> area) override;
    void CopyToImpl(IComponentFX& target) const override;

    ShadowEffect mShadow;
    bool mAllowApproximation = true;
};

// An inner shadow on the shape and, derived from it, an outer one on the border.
class ComponentDualInnerShadow : public IComponentFX
{
public:
    explicit ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component);

    juce::Rectangle<int> GetFXBounds() const override;
    std::string GetName() const override { return "dual-inner-shadow"; }
    void Draw(juce::Graphics& g, juce::Rectangle<int> area) override;
    void CopyToImpl(IComponentFX& target) const override;

    // The derived effect: on, with the declared colour, radius and offset, cast outside.
    void MakeDerivedEffect();

    ShadowEffect mShadow;
    ShadowEffect mDerived;
    bool mAllowApproximation = true;
};
} // namespace JuceVelmoraLib
