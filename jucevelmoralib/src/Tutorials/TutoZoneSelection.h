#pragma once
// The tutorial editor's drawing overlay for a step's zones: it dims the visible GUI except the zones, outlines
// them in red with their ids, and lets the author draw a zone on empty space, move one by its inside, resize one
// by an edge, and delete it or set its id from a menu. Zone rectangles are kept at the GUI's scale, their y in the
// main viewport's content coordinates, so that they follow its scrolling.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class ZoomableComponent;

class TutoZoneSelection : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum DragMode : int
    {
        kDragNone = 0,
        kDragMove = 1,
        kDragRight = 2,
        kDragBottom = 3,
        kDragTop = 4,
        kDragLeft = 5,
    };
    // Menu item ids: "Delete", "None", then "1" to "9" as 3 to 11.
    static constexpr int kMenuDelete = 1;
    static constexpr int kMenuNoId = 2;
    static constexpr int kMenuFirstDigit = 3;
    static constexpr std::uint32_t kDimColour = 0x7D000000;

    explicit TutoZoneSelection(const std::string& name);

    // The builder's creator of "tuto_zones_selection"; "viewport" names the main zoomable viewport. Throws
    // CException when it names nothing or its scrolling cannot be followed.
    static TutoZoneSelection* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);

    const std::vector<TutoZone>& GetZones() const { return mZones; }
    // Replaces the zones; a drag under way ends.
    void SetZones(const std::vector<TutoZone>& zones);
    int GetScrollOffset() const;
    ZoomableComponent* GetMainViewport() const { return mMainViewport.getComponent(); }
    std::optional<size_t> GetSelectedZone() const { return mSelected; }
    int GetDragMode() const { return mDragMode; }

    // Hit areas of a zone in overlay coordinates.
    juce::Rectangle<int> GetMoveArea(const TutoZone& zone) const;
    juce::Rectangle<int> GetRightEdgeArea(const TutoZone& zone) const;
    juce::Rectangle<int> GetBottomEdgeArea(const TutoZone& zone) const;
    juce::Rectangle<int> GetTopEdgeArea(const TutoZone& zone) const;
    juce::Rectangle<int> GetLeftEdgeArea(const TutoZone& zone) const;

    // The dimmed rectangles on screen: the visible area minus the zones.
    std::vector<juce::Rectangle<int>> GetDimRectangles() const;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void NewOpenGLContextCreated() override;
    void OpenGLContextClosing() override;

private:
    void ShowZoneMenu(juce::Point<int> point, size_t from);
    void ApplyMenuChoice(juce::Point<int> point, size_t zone, int choice);
    void EndDrag();

    juce::Component::SafePointer<ZoomableComponent> mMainViewport;
    std::vector<TutoZone> mZones;
    std::optional<size_t> mSelected;
    int mDragMode = kDragNone;
    int mLastDx = 0;
    int mLastDy = 0;
    juce::Point<int> mNewZoneStart;
    bool mNewZonePending = false;
    bool mOpenGLActive = false;
};
} // namespace JuceVelmoraLib
