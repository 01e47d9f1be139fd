#pragma once

// Time rulers with musical divisions: bars, beats and subdivisions at a number of steps per bar. The plain
// ruler has a fixed resolution, the controlled one takes it from a rate parameter, and the syncable one
// switches between these divisions and the free time of its base with its first parameter.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/rulers/TimeRuler.h"

#include <array>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class SyncedTimeRuler : public TimeRuler
{
public:
    SyncedTimeRuler(const std::string& name, int rulerHeight, int resolution, int lengthInSteps, float defaultZoom);
    ~SyncedTimeRuler() override;
    // The ruler the element asks for; throws CException on a missing attribute or an unusable resolution.
    static TimeRuler* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context);

    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;

    // 4, 6, 8, 12, 16, 24 or 32 steps per bar.
    static bool IsValidResolution(int resolution);
    // 0 bar, 1 beat, 2 to 4 subdivisions; 0 for every step of a resolution that is not valid.
    static int GetDivisionLevel(int step, int resolution);
    static std::string GetStepLabel(int step, int resolution);
    void UpdateLabelVisibility();
    void UpdateTickVisibility();
    void SetResolution(int resolution, int lengthInSteps);

    int mResolution = 16;
    int mLength = 0;
    std::array<bool, 5> mLabelVisible {};
    std::array<bool, 5> mTickVisible {};

protected:
    void PaintSynced(juce::Graphics& g);

private:
    // The label and tick counts of the three division rules: bars, beats, and the finer levels.
    struct Counts
    {
        int mBars = 0;
        int mBeats = 0;
        int mFine = 0;
    };
    Counts CountDivisions() const;
};

class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncedTimeRulerControlled(const std::string& name, int rulerHeight, int length, float defaultZoom,
                              DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~SyncedTimeRulerControlled() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Resolutions of the rate parameter's steps; a step beyond the table takes its last entry.
    static constexpr std::array<int, 7> kResolutions {32, 24, 16, 12, 8, 6, 4};
};

class SyncableTimeRuler : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncableTimeRuler(const std::string& name, int rulerHeight, int resolution, int length, float defaultZoom,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~SyncableTimeRuler() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::vector<std::int32_t> mIds;
    bool mSynced = false;
};
} // namespace JuceVelmoraLib
