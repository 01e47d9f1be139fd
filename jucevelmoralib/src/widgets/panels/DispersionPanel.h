#pragma once

// Per-voice offsets of a chosen sound parameter: one bipolar bar per voice whose values are stored together,
// as floats, in a data parameter. A combo box picks which dispersion parameter the bars edit; buttons reset the
// bars, and export and import every dispersion parameter as text ("Title : 0.100000, -0.250000"). Optional
// LEDs show each voice's feedback.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/sliders/IUncontrolledSlider.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class Combobox;
class DispersionPanel;
class Led;

class DispersionSlider : public IUncontrolledSlider
{
public:
    DispersionSlider(const std::string& name, DispersionPanel* panel);
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    float GetValue() override { return mValue; }
    void SetValue(float value) override;

private:
    DispersionPanel* mPanel = nullptr;
};

class DispersionPanel : public DeclarativeUI::SmartComponent,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSelectionTitle = "Dispersion_ParameterSelection";
    // Import limits: a longer line, or a larger file, is not read.
    static constexpr std::size_t kMaxLineLength = 64 * 1024;
    static constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;

    // Throws CException when the list does not fit the selection parameter and the voices.
    DispersionPanel(const std::string& name, int voices, const std::vector<std::int32_t>& ids,
                    const std::vector<std::string>& titles, DeclarativeUI::IParameterControllerGenerator* generator);
    ~DispersionPanel() override;
    static DispersionPanel* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void ExportValues();
    void ImportValues();
    // The text export writes: one line per dispersion parameter.
    std::string ExportText();
    // Applies an import text; answers the number of lines applied. Bad lines are skipped with a warning.
    int ImportText(const std::string& text);
    // Writes the text to the file through a temporary file renamed into place; false, with the old file kept,
    // on failure.
    static bool WriteExport(const std::string& path, const std::string& text);
    // The floats of a values text separated by ", "; none when a piece is not a finite number.
    static std::optional<std::vector<float>> ParseValueList(const std::string& text);
    static std::string FormatValue(float value);

    // The sliders changed: their values go into the selected dispersion parameter.
    void WriteSliders();
    int SelectedIndex();

    int mVoices = 0;
    int mItemCount = 0;
    std::vector<std::int32_t> mIds;
    std::vector<std::string> mTitles;
    std::vector<std::unique_ptr<DispersionSlider>> mSliders;
    std::vector<std::unique_ptr<Led>> mLeds;
    std::unique_ptr<Combobox> mSelector;
    std::unique_ptr<Button> mReset;
    std::unique_ptr<Button> mExport;
    std::unique_ptr<Button> mImport;
    bool mUpdating = false;
};
} // namespace JuceVelmoraLib
