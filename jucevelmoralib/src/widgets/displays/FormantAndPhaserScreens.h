/*
 * Holds the few values from which the two curves are computed and routes mouse drags to
 * parameters. The plain roles feed the curve, while the formant screen sends its drags to the Cont
 * roles. The phaser takes its cutoff from the base class and adds only a stage count.
 */
#pragma once

// Filter-response screens on IFilterScreen for the formant filter ("filterscreen_formant": four band-passes
// placed by a vowel position, shifted in frequency) and the phaser ("filterscreen_phaser": the notches of its
// all-pass stages).

#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

namespace JuceVelmoraLib
{
class FormantFilterScreen : public IFilterScreen
{
public:
    // The order must match the role names given in the constructor.
    enum Role
    {
        kFreqShift = kBaseRoleCount,
        kFreqShiftCont,
        kQ,
        kQCont,
        kVowel
    };

    static FormantFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                       DeclarativeUI::SShared& context);
    FormantFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;
    // Returns -1 when the role was not declared; DragTo then changes nothing along that axis.
    std::int32_t GetHorizontalDragParamId() override { return RoleId(kFreqShiftCont); }
    std::int32_t GetVerticalDragParamId() override { return RoleId(kQCont); }

    float GetFrequencyShift() const { return mFrequencyShift; }
    float GetQ() const { return mQ; }
    float GetVowel() const { return mVowel; }

private:
    // At 0 the formant centres are 0 too and the response is not a number, which the base draws
    // outside the picture. The curve shows once a value above 0 has arrived.
    float mFrequencyShift = 0.0f;
    float mQ = 0.0f;
    // 0 to 4: the vowel rows and the blend between neighbours.
    float mVowel = 0.0f;
};

class PhaserFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kOrder = kBaseRoleCount
    };

    static PhaserFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                      DeclarativeUI::SShared& context);
    PhaserFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;
    // Only the vertical drag is redirected; a horizontal one still moves the base's Cutoff_Cont.
    std::int32_t GetVerticalDragParamId() override { return RoleId(kOrder); }

    int GetStageCount() const { return mStages; }

private:
    // Number of all-pass stages, not the list index. At 0 the cosine term is constant and the
    // curve is a flat line near 0 dB.
    int mStages = 0;
};
} // namespace JuceVelmoraLib
