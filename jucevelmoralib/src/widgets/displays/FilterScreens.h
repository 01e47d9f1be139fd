/*
 * Supplies the filter-specific half of three response screens; the base class keeps the cutoff,
 * resonance, axes and drawing. A parameter the base does not handle itself arrives in
 * OnParameterChanged, which stores it and reports whether the curve has to change. On the next
 * draw the base passes its frequency grid to ComputeResponse and plots the levels written there. A
 * screen therefore keeps as members whatever its response needs between these two calls.
 */
#pragma once

// Concrete filter-response screens on IFilterScreen: the multimode biquad ("filterscreen_multimode"), the
// Trell morphing filter ("filterscreen_trell") and the Vexa filter ("filterscreen_vexa").

#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

#include <map>

namespace JuceVelmoraLib
{
class MultiModeBiquadScreen : public IFilterScreen
{
public:
    // Own roles continue the numbering of the base roles, because RoleId uses one index into the
    // combined parameter list.
    enum Role
    {
        kType = kBaseRoleCount,
        kFamily,
        kSlope
    };

    static MultiModeBiquadScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                         DeclarativeUI::SShared& context);
    MultiModeBiquadScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                          bool withQ, bool slotModeOnly);

    // The base hands over values already sized to the grid and filled with 0, and reads one value
    // per frequency afterwards, so the size must stay as it is.
    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    // curveDirty is the base's own pending flag and may already be true on entry. Raise it on a
    // change, but do not reset it, or an earlier change would not be drawn.
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;

    // Throws CException "Unknown filter mode <name>" for a name outside the table.
    void SetModeByName(const std::string& name);
    // False when the type is the current one.
    bool SetFilterType(int type);
    int GetType() const { return mType; }
    int GetFamily() const { return mFamily; }

private:
    std::map<std::string, int> mModes;
    int mType = 1;
    int mFamily = 0;
    int mSlope = 0;
    MappingTools::PotardMapper mQMapping {0.5f, 15.0f, MappingTools::kMappingExp, 5.0f};
    bool mWithQ = false;
    bool mSlotModeOnly = false;
};

// kMode is the one role this screen adds; the morph position has no role of its own in the enum.
class TrellFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kMode = kBaseRoleCount
    };

    static TrellFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                     DeclarativeUI::SShared& context);
    TrellFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;

    bool IsBandPass() const { return mBandPass; }
    float GetMorph() const { return mMorph; }

private:
    bool mBandPass = false;
    float mMorph = 0.0f;
};
class VexaFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kType = kBaseRoleCount
    };

    static VexaFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                    DeclarativeUI::SShared& context);
    VexaFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;

    int GetType() const { return mType; }

private:
    int mType = 1;
    // The lower end is 0.1 here against 0.5 in MultiModeBiquadScreen; the upper end and the curve
    // arguments are the same.
    MappingTools::PotardMapper mQMapping {0.1f, 15.0f, MappingTools::kMappingExp, 5.0f};
};
} // namespace JuceVelmoraLib
