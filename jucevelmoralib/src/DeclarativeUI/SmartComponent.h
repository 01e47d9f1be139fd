#pragma once

// The base of every widget the GUI description creates: a toolkit component that is also its own drawable
// (background, border, text, foreground) with hovered and disabled variants, named attributes, named
// children placed again from their layout records at every resize, listeners, image roles, painting with
// effects and extended painting bounds, and the input handling that turns mouse and key events into listener
// calls, signals and "gui_event" log lines.

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/graphics/ADrawable.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class AccessibilityLayer;
class ComponentFXStack;
struct BasicShared;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;
class SShared;

// Asked by a component for the signals and slots it does not know itself (a parameter binding adds its own).
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    // Each registers the signal or slot of that name on the component and answers true, or answers false.
    virtual bool CreateSignal(SmartComponent& component, const std::string& name) = 0;
    virtual bool CreateSlot(SmartComponent& component, const std::string& name) = 0;
};

// "BgImage" gives "bg-image", "TextDisableColor" "text-disable-color", "URLPath" "url-path".
std::string CamelCaseToAttributeName(std::string_view camel);

class SmartComponent : public juce::Component,
                       public ADrawable,
                       public IDrawable::RepaintHandler,
                       public Slots,
                       public Signals
{
public:
    // Placement of a named child by its parent.
    enum LayoutMode : int
    {
        LayoutFixed = 0,
        LayoutProportional = 1,
        LayoutUsingScale = 2,
        LayoutUsingDesktopScale = 3
    };

    // One owned named child and where its parent places it.
    struct NamedChild
    {
        std::string mName;
        std::unique_ptr<SmartComponent> mChild;
        // Fractions of the parent's (or reference) width and height: x, y, width, height.
        std::array<double, 4> mRelative {};
        // Bounds in unscaled units.
        std::array<double, 4> mUnscaled {};
        // False while the fractions are unusable (recorded against a zero size): the child then keeps its
        // bounds in proportional layout.
        bool mPlaced = true;
    };

    // Item settings for a flex container (-1: not set).
    struct FlexItem
    {
        int mAlignSelf = 0;
        int mOrder = 0;
        int mGrow = -1;
        int mMinWidth = 0;
        int mMaxWidth = -1;
        int mMinHeight = 0;
        int mMaxHeight = -1;
        int mMarginLeft = -1;
        int mMarginRight = -1;
        int mMarginTop = -1;
        int mMarginBottom = -1;
        bool mForceScaleResize = true;
    };

    // The signals every component offers, created on first request.
    enum class BuiltInSignal : int
    {
        ComponentChanged,
        MouseDown,
        MouseDownVoid,
        MouseUpVoid,
        MouseClick,
        MouseDoubleClickVoid,
        MouseHover,
        IsVisible,
        IsNotVisible,
        SwitchToVisible,
        SwitchToNotVisible,
        HeightChanged,
        WidthChanged,
        ComponentDraggedY,
        TextChanged,
        TextChangedVoid,
        VisibilityChanged,
        IsShown,
        EnablementChanged,
        NewTooltipMessage,
        Count
    };

    static constexpr int kPopupPositionUnset = 2147483647;
    // The unset colour of the library.
    static constexpr std::uint32_t kUnsetColour = 0x00FFFFFFu;
    static constexpr const char* kNoImage = "NO_IMAGE";

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    const AttributeTable& GetAttributeTable() const override;
    std::string GetNameUtf8() const { return getName().toStdString(); }

    // ---- Reading the description ----
    // Reads the attributes every widget element accepts (the element's predefined style as fallback) and
    // applies them; then the widget's own ReadWidgetAttributes. Throws CException on a bad description.
    static void GetSmartComponentAttribute(const rapidxml::xml_node<char>* element, SmartComponent& component,
                                           SShared& context);
    // The item settings of a flex container's child.
    static void ReadFlexItemAttributes(SmartComponent& component, const rapidxml::xml_node<char>* element,
                                       const rapidxml::xml_node<char>* style, SShared& context);
    // A "lookandfeel" child of the element (else of its style): a copy of the nearest look and feel, read
    // from it, becomes the component's own.
    static void ReadLookAndFeel(SmartComponent& component, const rapidxml::xml_node<char>* element,
                                const rapidxml::xml_node<char>* style, SShared& context);
    // Whether children read flex item attributes; true for the flex container.
    virtual bool IsFlexContainer() const;

    // ---- Build phases ----
    virtual void UpdateAfterChildrenLoading();
    virtual void InitAfterAllGUILoaded(BasicShared& context);
    virtual void InitAsynchronouslyAtTheEnd();
    // Widgets read attributes of their own here, after the common ones.
    virtual void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                      BasicShared& context);

    // ---- Visibility, alpha, enablement ----
    void setVisible(bool shouldBeVisible) override;
    virtual void ShowingChanged(bool showing);
    virtual void Show();
    virtual void Hide();
    // value < 1 hides, else shows.
    virtual void ShowIfPositive(int value);
    // value < 1 shows, else hides.
    virtual void HideIfPositive(int value);
    // Alpha rounded to a byte; with children also every named child, changed or not.
    virtual void SetAlpha(float alpha, bool children);
    void enablementChanged() override;
    bool IsRequestedVisible() const { return mRequestedVisible; }
    // Neither this component nor an ancestor disabled, or reacting to the mouse while disabled.
    bool IsEnabledForMouse() const;

    // ---- Size, scale, rotation ----
    virtual void SetSize(int width, int height);
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    // The height of the user area of the display under the component's screen position minus its y;
    // 2147483647 when no display holds it.
    virtual int GetAvailableHeight();
    // The scale factor of the scale context reached from this component, 1 without one.
    virtual float GetScaleFactor() const;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateAfterScaleChange();
    // Also on the extra drawables.
    void SetScaleContext(ScaleContext* context) override;
    // The main drawable's scale context (own or up its drawable chain), else the nearest smart component
    // ancestor's.
    ScaleContext* FindScaleContext() const;
    // The nearest smart component ancestor's scale context goes to this component's drawables.
    virtual void SetScaleContextFromParent();
    // Sets the context's needs-OpenGL flag when this component renders with OpenGL.
    virtual void MarkOpenGLInScaleContext();
    // This component, or a visible named child, renders with OpenGL.
    virtual bool NeedsOpenGL() const;
    virtual bool IsOpenGLRendered() const;
    // Renders the OpenGL content of the subtree, each child clipped to its box (origin bottom-left) and
    // transformed through the scale context; nothing without a scale context or under a snapshot.
    virtual void RenderOpenGL(juce::Point<int> offset);
    virtual void PaintOpenGL();
    // Asks the tree's OpenGL context for a new frame when it is attached and the component shows.
    void RepaintOpenGL();
    // Forward to the smart component children.
    virtual void NewOpenGLContextCreated();
    virtual void OpenGLContextClosing();
    void SetRotation(float degrees);
    float GetRotation() const { return mRotation; }
    int GetLayoutMode() const { return mLayoutMode; }
    void SetLayoutMode(int mode) { mLayoutMode = mode; }

    // ---- Link, misc ----
    // Stores the link address and gives the component the pointing-hand cursor.
    virtual void SetUrl(const std::string& url);
    const std::string& GetUrl() const { return mUrl; }
    virtual bool GetShouldSaveBounds() const;
    virtual void SetShouldSaveBounds(bool shouldSave);
    virtual void SetReturnKeyClicks(bool clicks);
    void SetClickOnMouseDown(bool onDown) { mClickOnMouseDown = onDown; }
    bool GetClickOnMouseDown() const { return mClickOnMouseDown; }
    // Replaces the image painted instead of the normal painting (no repaint). The flag asks a widget that
    // caches what it was handed to drop that cache; the base keeps none.
    virtual void SetPaintImage(const juce::Image& image, bool clear = false);
    const juce::Image& GetPaintImage() const { return mPaintImage; }
    virtual juce::Point<int> GetPopupPosition() const;
    virtual void UpdateOnColorChanged();
    // The toolkit's repaint on mouse activity, remembered so that it can be read back.
    void SetRepaintsOnMouseActivity(bool repaints);
    bool GetRepaintsOnMouseActivity() const { return mRepaintsOnMouseActivity; }
    // Takes over size (when this one has none), scale context and attributes of the source.
    void CopyAppearanceFrom(SmartComponent& source);
    int GetDebugFlags() const { return mDebugFlags; }

    // ---- Listeners and input ----
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    bool HasListener(ISmartComponentListener* listener) const { return mListeners.count(listener) != 0; }
    virtual bool IsHovered() const;
    void SetForcedHover(bool forced) { mForcedHover = forced; }
    virtual void SetAccessibilityTexts(const std::string& title, const std::string& description,
                                       const std::string& help, bool notify);
    // Ends the pointer's unbounded movement and puts it at the screen point, else where the button went down.
    void RestoreMousePosition(const juce::MouseEvent& e, std::optional<juce::Point<int>> screenPoint = {});
    // The event the simulated clicks use: at (0, 0), no modifiers, no component, time 0, from the main source.
    static juce::MouseEvent MakeSyntheticMouseEvent();
    // "Component <name> (x:..,y:..)(w:..,h:..)" and the parent's name and size when there is a parent.
    std::string DescribePosition(int x, int y) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The accessibility handler: its press action sends Return to the component.
    class SmartComponentAH : public juce::AccessibilityHandler
    {
    public:
        explicit SmartComponentAH(SmartComponent& component);
        SmartComponentAH(SmartComponent& component, juce::AccessibilityRole role);
        virtual void Press();

    private:
        SmartComponent& mComponent;
    };

    // ---- Named children and layout ----
    virtual void AddNamedChild(SmartComponent* child);
    // Releases the child from its record (not deleted) and erases the record.
    virtual void RemoveNamedChild(SmartComponent* child);
    virtual SmartComponent* RemoveNamedChildByName(const std::string& name);
    virtual void DeleteNamedChild(SmartComponent* child);
    virtual void ClearNamedChildren();
    SmartComponent* FindChild(const std::string& name, bool recursive, int depth = 0);
    // Like FindChild, but the caller owns the child, which has left its parent.
    std::unique_ptr<SmartComponent> TakeNamedChild(const std::string& name, bool recursive, int depth = 0);
    // FindChild, throwing CException when nothing is found.
    SmartComponent* GetRequiredChild(const std::string& name, bool recursive, const std::string& message = {});
    template <class T>
    T* GetRequiredChildAs(const std::string& name, const std::string& message = {});
    void SetChildRelativeBounds(SmartComponent* child, double x, double y, double width, double height);
    // The nearest smart component ancestor records this component's current bounds.
    void StoreBoundsInParent();
    const std::vector<NamedChild>& GetNamedChildren() const { return mNamedChildren; }
    // The child of the record at the index; null past the end.
    SmartComponent* GetNamedChildAt(size_t index) const;
    // Appends the named children's components, in list order.
    void GetNamedChildComponents(std::vector<juce::Component*>& components) const;
    const std::string& GetLastNamedChild() const { return mLastNamedChild; }
    virtual void UpdateDrawableBounds();
    virtual void LayoutChildren();
    // The rectangle child fractions are recorded against: the main drawable's reference size.
    juce::Rectangle<float> GetReferenceSize() const { return FindReferenceSize(); }
    void resized() override;
    void moved() override;

    // ---- Signals and slots, created on first request ----
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    void SetSignalSlotDelegate(IRegisterSignalSlotListener* delegate) { mSignalSlotDelegate = delegate; }
    IRegisterSignalSlotListener* GetSignalSlotDelegate() const { return mSignalSlotDelegate; }

    // ---- Text ----
    // Also emits "TextChanged" and "TextChangedVoid" and fits the size to the text when asked to.
    void SetText(const std::string& text) override;
    // Height of the laid-out text (of the font for an empty text) + extra + twice the padding.
    void FitHeightToText(const std::string& text, int extra);
    // Width of the text with a blank on each side + twice the padding.
    void FitWidthToText();

    // ---- Painting ----
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void lookAndFeelChanged() override;
    virtual void PaintComponent(juce::Graphics& g);
    // Widgets call it at the end of their own PaintComponent.
    virtual void PaintDisabledOverlay(juce::Graphics& g);
    virtual void PaintOverlay(juce::Graphics& g);
    virtual void PreparePaint();
    // The disabled look when disabled (or an ancestor is), else the hovered look when hovered, else the main.
    virtual const ADrawable& GetCurrentDrawable() const;
    // The paths of the current look.
    DrawableArea GetShapePath() const override;
    DrawableArea GetBorderPath() const override;
    // The bounds (in the parent) extended by the painting extension and the effects.
    virtual juce::Rectangle<int> GetPaintingBounds() const;
    // The path children are clipped to ("clip-children"), in local coordinates.
    virtual std::optional<juce::Path> GetChildrenClipPath() const;
    // An ancestor, or this component, paints from a snapshot.
    virtual bool IsPaintedFromSnapshot() const;
    virtual void RefreshSnapshots();
    // The component and its children painted into an image of its size times the scale factor.
    virtual juce::Image CreateSnapshot();
    // A drawable asks for a repaint: accepted from the shown look, its parts and the extra drawables.
    void RequestRepaint(IDrawable& changed) override;
    using IDrawable::RequestRepaint;
    // An attribute of the component changed: its painting bounds are repainted.
    void RepaintForAttributeChange() override;
    // Repaints the whole painting bounds (through the parent when they reach outside the component).
    void RepaintPaintingBounds();
    // Paints unclipped (clipping itself to its painting bounds) while an extension or effects are set.
    void UpdatePaintingClip();

    // The hovered and the disabled looks inherit everything they do not set from the main one; each is made
    // when first asked for, so a widget that never shows or reads it holds none.
    ADrawable& GetHoverDrawable() { return LookMadeOnDemand(mHoverDrawable); }
    ADrawable& GetDisableDrawable() { return LookMadeOnDemand(mDisableDrawable); }
    bool HasHoverDrawable() const { return mHoverDrawable != nullptr; }
    bool HasDisableDrawable() const { return mDisableDrawable != nullptr; }
    const std::vector<std::unique_ptr<IDrawable>>& GetExtraDrawables() const { return mExtraDrawables; }
    void AddExtraDrawable(std::unique_ptr<IDrawable> drawable);
    // A new independent copy of a drawable of the kinds a "graphics" element makes; null for null.
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* source);

    // ---- Image roles ----
    bool SetImagePath(const std::string& role, const std::string& name, bool warn);
    bool SetImagePathAndLoad(const std::string& role, const std::string& name);
    bool SetBackgroundImages(const std::string& name);
    void RemoveImage(const std::string& role);
    bool HasImage(const std::string& role) const;
    std::string GetImagePath(const std::string& role) const;
    juce::Image GetImage(const std::string& role) const;
    bool GetImageSize(const std::string& role, int& width, int& height) const;
    bool GetImageStripFrameSize(const std::string& role, int frameCount, int& width, int& height) const;
    juce::Image GetImageFromStrip(const std::string& role, int frameIndex) const;
    virtual std::string GetBackgroundImageRole() const;
    virtual void SetSizeFromImage(const std::string& role);

    // ---- Shared state read by widgets, the attribute reader and the builder ----
    bool mEditorHighlight = false;
    // The bounds the description gave.
    juce::Rectangle<int> mDescriptionBounds;
    FlexItem mFlexItem;
    AccessibilityLayer* mAccessibilityLayer = nullptr;
    std::array<float, 4> mExcludedRegion {};
    std::array<double, 4> mPaintingExtension {};
    bool mSnapshotActive = false;
    bool mSnapshotDirty = false;
    bool mAncestorSnapshot = false;
    juce::Image mSnapshot;
    juce::Colour mDisableColour {juce::Colour(0xFF555555u).withAlpha(static_cast<juce::uint8>(212))};
    juce::Colour mOpenGLOverlayColour {kUnsetColour};
    bool mNoise = false;
    float mNoiseAlpha = 1.0f;
    bool mCheckBounds = true;
    bool mOpenGLRendered = false;
    bool mReactToMouseWhenDisabled = false;
    // Kept inverted: the "alpha-hit-test" attribute reads true while this is false.
    bool mAlphaHitTest = false;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    bool mClipBackgroundImageToShape = false;
    float mBackgroundImageMarginX = 0.0f;
    float mBackgroundImageMarginY = 0.0f;
    bool mClipChildren = false;
    bool mClipInsideBorders = false;
    bool mFitHeightToText = false;
    bool mFitWidthToText = false;
    int mFitToTextPadding = 0;
    bool mDebugToolAttached = false;
    bool mDebugToolSelected = false;
    juce::Point<int> mPopupPosition {kPopupPositionUnset, kPopupPositionUnset};
    int mTooltipOffsetXLeft = 0;
    int mTooltipOffsetX = 0;
    int mTooltipOffsetY = 0;
    bool mTooltipOnLeft = false;
    int mTooltipDelayMs = 350;
    juce::Component* mTooltipContainer = nullptr;
    bool mTooltipOnlyParamName = false;
    std::string mTooltipText;
    std::unique_ptr<juce::LookAndFeel> mOwnLookAndFeel;
    // The effects (shadows), made when the first one is added.
    std::unique_ptr<ComponentFXStack> mEffects;

protected:
    // Emissions of built-in signals; a signal never asked for emits nothing.
    void EmitVoid(BuiltInSignal signal);
    void EmitInt(BuiltInSignal signal, int value);
    void EmitString(BuiltInSignal signal, const std::string& value);

    // Calls every listener registered when the notification starts, in pointer order, skipping one removed
    // meanwhile; stops when the component was deleted by a listener. Answers whether it still exists.
    template <class Call>
    bool NotifyListeners(Call&& call);
    // Runs a toolkit callback's body; an exception is logged in "gui" and goes no further.
    template <class Body>
    void Guarded(const char* callback, Body&& body) noexcept;
    void LogGuiEvent(const char* eventName, const juce::MouseEvent& e) const;
    static void LogCallbackFailure(const juce::Component::SafePointer<SmartComponent>& self, const char* callback,
                                   const char* what) noexcept;
    // A simulated click: down, forced hover, up.
    void ClickFromKeyboard();

private:
    void ApplyRotation();
    void EmitVisibilitySignals(bool visible, bool wasVisible);
    bool CreateBuiltInSlot(const std::string& name);
    bool CreateAttributeSlot(const std::string& name);
    // Sets an attribute by name for the "SetAttribute..." slots: unknown and read-only names are logged.
    void SetAttributeFromSlot(const std::string& slot, const std::string& attribute, const AttributeValue& value);
    std::vector<NamedChild>::iterator FindRecord(const SmartComponent* child);
    // Finds a record by name, recursively; the owner of the record found goes into owner.
    NamedChild* SearchRecord(const std::string& name, bool recursive, int depth, SmartComponent*& owner);
    // Drops the record of a child deleted by someone else, so it is not deleted twice.
    void ForgetDeletedChild(SmartComponent* child);
    // The nearest smart component ancestor records these bounds for this component.
    void StoreBoundsInParentAs(juce::Rectangle<int> bounds);
    // Leaves "excluded-region" out of the clip.
    void ExcludeRegion(juce::Graphics& g) const;
    // The pixels, in local coordinates, this component's own paint sets to opaque colours whatever lies below;
    // empty when that is not known.
    juce::RectangleList<int> OpaqueArea() const;
    // Leaves out of the clip what the shown descendants will cover with opaque pixels, looking through the
    // children that are not opaque as the toolkit does for its opaque components.
    void ExcludeOpaqueChildren(juce::Graphics& g) const;
    // A plain component's base look, painted once into an image of device pixels and blitted while nothing it
    // shows changes: false when the look is painted directly this time.
    bool PaintFromLookCache(juce::Graphics& g);
    void DropLookCache();
    // The look, made (parented to the main one) when missing.
    ADrawable& LookMadeOnDemand(std::unique_ptr<ADrawable>& look) const;
    // The look GetCurrentDrawable would answer, or null when that look has not been made.
    const ADrawable* CurrentLookIfMade() const;

    // What the cached look was painted for; a paint that finds another key paints directly and starts over.
    struct LookCacheKey
    {
        const ADrawable* mDrawable = nullptr;
        int mWidth = 0;
        int mHeight = 0;
        int mDeviceScale = 0;
        float mScaleFactor = 0.0f;
        DrawableRect mDrawableBounds;
        bool operator==(const LookCacheKey&) const = default;
    };

    std::string mUrl;
    float mRotation = 0.0f;
    bool mShouldSaveBounds = true;
    bool mForcedHover = false;
    bool mRepaintsOnMouseActivity = false;
    bool mPaintsUnclipped = false;
    bool mRequestedVisible = true;
    juce::Image mPaintImage;
    std::unordered_map<std::string, std::string> mImageRoles;
    bool mReturnKeyClicks = true;
    bool mClickOnMouseDown = false;
    std::set<ISmartComponentListener*> mListeners;
    std::vector<NamedChild> mNamedChildren;
    int mLayoutMode = LayoutProportional;
    std::string mLastNamedChild;
    int mDebugFlags = 0;
    mutable std::unique_ptr<ADrawable> mHoverDrawable;
    mutable std::unique_ptr<ADrawable> mDisableDrawable;
    std::vector<std::unique_ptr<IDrawable>> mExtraDrawables;
    LookCacheKey mLookCacheKey;
    juce::Image mLookCache;
    int mUnchangedLookPaints = 0;
    IRegisterSignalSlotListener* mSignalSlotDelegate = nullptr;
    std::array<std::unique_ptr<boost::signals2::signal_base>, static_cast<size_t>(BuiltInSignal::Count)>
        mBuiltInSignals;
};

template <class Call>
bool SmartComponent::NotifyListeners(Call&& call)
{
    if (mListeners.empty())
        return true;
    const std::vector<ISmartComponentListener*> listeners(mListeners.begin(), mListeners.end());
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (ISmartComponentListener* listener : listeners)
    {
        if (self == nullptr)
            return false;
        if (mListeners.count(listener) == 0)
            continue;
        call(*listener);
    }
    return self != nullptr;
}

template <class Body>
void SmartComponent::Guarded(const char* callback, Body&& body) noexcept
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        LogCallbackFailure(self, callback, e.what());
    }
    catch (...)
    {
        LogCallbackFailure(self, callback, "unknown exception");
    }
}

template <class T>
T* SmartComponent::GetRequiredChildAs(const std::string& name, const std::string& message)
{
    SmartComponent* child = GetRequiredChild(name, false, message);
    if (auto* typed = dynamic_cast<T*>(child))
        return typed;
    throw Velmora::CException("[SmartComponent] Mandatory child " + name +
                                  " was found but didn't have the expected type",
                              "Velmora::JuceVelmoraLib::DeclarativeUI::SmartComponent::GetRequiredChildAs", 432);
}
} // namespace JuceVelmoraLib::DeclarativeUI
