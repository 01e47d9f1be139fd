#pragma once
// The overlay a running tutorial lays over the whole GUI: it dims everything but the step's zones, the
// components the step names, open pop-ups and the side panel's tab strip, outlines that focus area, shows a
// badge on each numbered zone and a zone's tooltips while the mouse is over it, and lets clicks through only
// inside the focus area. The dim area and the outline are drawn in the OpenGL pass when the GUI has a context,
// else in the overlay's own painting.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/Tutorials/ITutoFocusView.h"
#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/DeclarativeUI/OpenGLRenderedSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class ATopLevelComponent;
class ZoomableComponent;

class TutoFocusComponent : public OpenGLRenderedSmartComponent,
                           public DeclarativeUI::ISmartComponentListener,
                           public ITutoFocusView
{
public:
    static constexpr std::uint32_t kDefaultFocusColour = 0xFFFFFF00;
    static constexpr std::uint32_t kDimColour = 0x64000000;

    TutoFocusComponent(const std::string& name, DeclarativeUI::SShared& context);
    ~TutoFocusComponent() override;

    // The builder's creator of "tuto_focus_component": "focus-color" and "viewport" (the main zoomable
    // viewport, which must exist). Throws CException when the viewport is missing or cannot be followed.
    static TutoFocusComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                      DeclarativeUI::SShared& context);

    // The tutorial engine's view of the overlay.
    juce::Component& GetFocusViewComponent() override { return *this; }
    void CollectPopups() override;
    // The collected pop-ups, in address order.
    std::vector<juce::Component*> GetPopups() const override;
    void SetZones(const std::vector<TutoZone>& zones) override;
    void SetTooltips(const Tooltips& tooltips) override;
    // The toolbar flag is not needed here: components are placed by where they lie.
    void SetHighlightedComponents(const std::set<DeclarativeUI::SmartComponent*>& components,
                                  bool toolbarFlag) override;
    // Recomputes the focus area, the dim area and the outline (nothing while hidden) and repaints.
    void UpdateFocusGeometry();
    void RescaleZones();

    void SetFocusColour(juce::Colour colour);
    juce::Colour GetBadgeTextColour() const { return mBadgeTextColour; }
    const std::vector<juce::Rectangle<int>>& GetFocusRectangles() const { return mFocusRects; }
    const std::vector<juce::Rectangle<int>>& GetDimRectangles() const { return mDimRects; }
    const std::vector<OpenGLHelpers::Polyline>& GetOutline() const { return mOutline; }
    const std::vector<TutoZone>& GetZones() const { return mZones; }
    const Tooltips& GetTooltips() const { return mTooltips; }
    bool NeedsGeometryUpdate() const { return mNeedsUpdate; }
    const std::string& GetHoveredZoneId() const { return mHoveredZoneId; }
    bool IsTooltipShown() const { return mTooltipShown; }
    ZoomableComponent* GetDefaultParent() const;

    // Toolkit and component hooks.
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    // The OpenGL pass, before the cached texture: the lazy geometry update, then the dim area and the outline, so
    // that the painted badges and tooltips lie over them.
    void BeforePaintOpenGL() override;

    // Listener hooks.
    void onComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onComponentMoved(DeclarativeUI::SmartComponent* component) override;
    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void PlaceZones(std::vector<TutoZone>& zones, bool followScroll);
    void MarkForUpdate(bool resetScroll);
    int CurrentScroll() const;
    juce::Point<int> AnchorInOverlay(const juce::Component& parent) const;
    void LayOutTooltip(TutoTooltip& tooltip, const TutoZone& zone);
    void PaintFocusArea(juce::Graphics& g) const;
    void ApplyKeyboardColour();
    // The badge font at that point height.
    juce::Font BadgeFont(float pointHeight) const;

    DeclarativeUI::SShared& mContext;
    juce::Component::SafePointer<ZoomableComponent> mDefaultParent;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSidePanel;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mKeyboard;
    juce::Colour mSavedKeyboardColour;
    std::set<DeclarativeUI::SmartComponent*> mHighlighted;
    std::set<ATopLevelComponent*> mPopups;
    std::unordered_map<std::string, juce::Component::SafePointer<juce::Component>> mZoneOwners;
    std::vector<TutoZone> mZones;
    Tooltips mTooltips;
    std::vector<juce::Rectangle<int>> mFocusRects;
    std::vector<juce::Rectangle<int>> mDimRects;
    std::vector<OpenGLHelpers::Polyline> mOutline;
    float mLastScale = 1.0f;
    juce::Font mBadgeFont;
    juce::Colour mBadgeTextColour {0xFF000000};
    juce::Colour mFocusColour {kDefaultFocusColour};
    float mBadgeSize = 40.0f;
    float mTooltipTextSize = 34.0f;
    bool mNeedsUpdate = false;
    bool mTooltipShown = false;
    bool mPopupOpen = false;
    std::string mHoveredZoneId;
    int mRememberedScroll = 0;
};
} // namespace JuceVelmoraLib
