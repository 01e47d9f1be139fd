#pragma once

// Filter-response screens on IFilterScreen for the surgeon filter ("filterscreen_surgeon": fourth-order
// low-pass, high-pass, notch and band of a width) and the cluster filter ("filterscreen_cluster": up to five
// filters spread around the cutoff, in peak, band-pass, low/high-pass and notch families).

#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

#include <map>

namespace JuceVelmoraLib
{
class SurgeonFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kMode = kBaseRoleCount,
        kWidth,
        kWidthCont
    };

    static SurgeonFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                       DeclarativeUI::SShared& context);
    SurgeonFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;
    // The width control in the notch and band modes only.
    std::int32_t GetVerticalDragParamId() override;

    int GetMode() const { return mMode; }
    float GetWidth() const { return mWidth; }

private:
    void ReadWidth(bool& curveDirty);

    std::map<std::string, int> mModes;
    int mMode = 0;
    MappingTools::PotardMapper mNotchWidthMapping {5.0f, 50.0f};
    MappingTools::PotardMapper mBandWidthMapping {70.0f, 200.0f};
    float mWidth = 0.5f;
};

class ClusterFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kMode = kBaseRoleCount,
        kSpread,
        kFilterCount
    };

    static ClusterFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                       DeclarativeUI::SShared& context);
    ClusterFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;
    // The level axis always fits the family; it never follows the peak.
    void DisableAdaptiveAxis() { mAdaptiveLevelAxis = false; }

    int GetMode() const { return mMode; }
    int GetFilterCount() const { return mFilterCount; }
    // The frequency of filter k of the current count, spread and cutoff.
    float GetFilterFrequency(int k) const;

private:
    std::map<std::string, int> mModes;
    float mGainFactor = 0.057564627f;
    int mMode = 6;
    float mSpread = 0.0f;
    int mFilterCount = 1;
    MappingTools::PotardMapper mBandPassQ {1.5f, 8.0f, MappingTools::kMappingExp, 5.0f};
    MappingTools::PotardMapper mLowHighQ {1.5f, 5.0f, MappingTools::kMappingExp, 5.0f};
    MappingTools::PotardMapper mPeakQ {1.5f, 8.0f, MappingTools::kMappingExp, 5.0f};
    MappingTools::PotardMapper mNotchQ {1.0f, 8.0f, MappingTools::kMappingExp, 5.0f};
};
} // namespace JuceVelmoraLib
