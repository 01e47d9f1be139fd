#pragma once

// "ravuzar-wavedrawer": a row of N bars, one per parameter, each drawn with its own image; a bar sits high for
// a high value. A press or drag anywhere sets the bar nearest the pointer to the pointer's height; a Ctrl
// press locks the edit to one bar; a double click resets a bar, or with Shift every bar. Low bars sit up to
// 1.5 % further right, so the row follows a sloping line.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class RavuzarWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    RavuzarWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::int32_t>& paramIds, const std::string& imagePrefix, int barCount);
    static RavuzarWaveDrawer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void PlaceSlider(std::int32_t paramId);
    // The bar nearest the point, 0 .. N - 1.
    int BarAt(float x, float y) const;

    // The modifier keys as they are now; the toolkit's real-time state unless a test sets it.
    std::function<juce::ModifierKeys()> mModifiers;

    int GetBarCount() const { return mBarCount; }
    bool IsWithoutParameters() const { return mWithoutParameters; }
    int GetLockedBar() const { return mLockedBar; }
    const std::vector<std::int32_t>& GetBarIds() const { return mBarIds; }
    DeclarativeUI::SmartComponent* GetBar(int index) const;
    int GetBaseX(int index) const;

private:
    int ChooseBar(const juce::MouseEvent& e, bool press);
    float ValueAt(float y) const;
    // Width over reference width, or nothing when either is 0.
    bool Scale(float& scale) const;

    std::vector<std::int32_t> mBarIds;
    int mBarCount = 0;
    bool mInitialised = false;
    bool mWithoutParameters = false;
    int mReferenceWidth = 0;
    std::string mImagePrefix;
    std::map<std::int32_t, DeclarativeUI::SmartComponent*> mBars;
    std::map<std::int32_t, int> mBaseX;
    int mLockedBar = -1;
};
} // namespace JuceVelmoraLib
