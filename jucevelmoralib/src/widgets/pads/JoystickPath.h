#pragma once

// A path of up to N points on a pad: each point a draggable handle on two parameters (X, and Y from the
// bottom), consecutive points joined by segments, and a marker travelling along them where the audio side is.
// A click on the pad adds a point, a right click removes the last one; the edited point's values are mirrored
// into the "edited" parameters. Slots reset the path or fill it with random points.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class JoystickPath : public DraggablePoint::Owner,
                     public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled
{
public:
    // Positions of the roles in the parameter id list, after the four per-point series.
    enum Role : std::uint32_t
    {
        LastActivePointIndex = 0,
        FeedbackNextPoint,
        FeedbackPositionInSegment,
        EditedPoint,
        EditedX,
        EditedY,
        EditedRateSynced,
        EditedRateUnsynced,
        RoleCount
    };

    // Calendar seconds that seed each new path's random generator; tests replace it.
    static std::function<std::int64_t()>& CalendarSeconds();

    JoystickPath(std::uint32_t pointCount, const std::string& name,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~JoystickPath() override;
    // Throws std::logic_error without the X, Y or feedback roles, CException for counts out of range.
    static JoystickPath* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);
    // The id list of 4N + 8 entries from the named parameter list; -1 where a role is not bound.
    static std::vector<std::int32_t> BuildParamIdList(std::uint32_t pointCount, const std::vector<std::int32_t>& ids,
                                                      const std::vector<std::string>& names);

    void PointDragged(DraggablePoint& point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointMouseDown(DraggablePoint& point, int index, juce::Point<int> position,
                        const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint& point, int index, const juce::MouseEvent& e) override;
    virtual juce::Point<float> ClampPosition(float x, float y) const;
    virtual int GetPointSize() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void RemoveLastPoint();
    void ResetPath();
    void GenerateRandomPath();
    void Seed(std::uint32_t seed) { mRandom.seed(seed); }
    // The next draw in 0 .. 32767.
    int NextDraw();
    // The centre of a point in the pad for its parameter values.
    juce::Point<int> CentreOf(std::uint32_t point) const;
    // Whether the feedback marker shows, and where.
    bool GetMarkerCentre(juce::Point<float>& centre) const;
    DraggablePoint* GetPoint(std::uint32_t index) const;

    std::uint32_t mPointCount = 0;
    std::int32_t mMinPoints = 1;
    std::uint32_t mLastActivePoint = 0;
    std::uint32_t mEditedPoint = 0;
    std::int32_t mFeedbackNextPoint = 0;
    float mFeedbackPosition = 0.0f;
    juce::Colour mSegmentColour {0xFF358ABEu};
    std::vector<std::int32_t> mIds;
    float mZoom = 1.0f;

private:
    std::int32_t IdOf(std::uint32_t position) const;
    std::int32_t RoleId(Role role) const { return IdOf(4 * mPointCount + role); }
    std::int32_t PointId(std::uint32_t series, std::uint32_t point) const { return IdOf(series * mPointCount + point); }
    bool Bound(std::int32_t id) const { return id != -1; }
    float ValueOf(std::int32_t id);
    int StepOf(std::int32_t id);
    void Write(std::int32_t id, float value, bool notify);
    // index / (N - 1), 0 with a single point.
    float IndexValue(std::uint32_t index) const;
    void SetPointPosition(std::uint32_t point, bool clamp);

    std::vector<DraggablePoint*> mPoints;
    std::minstd_rand mRandom;
};
} // namespace JuceVelmoraLib
