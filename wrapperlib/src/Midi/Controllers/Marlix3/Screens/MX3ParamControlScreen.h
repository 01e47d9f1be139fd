#pragma once
// The third-generation keyboard's parameter-control screens: a few controls, each on its home page or on one
// of its parameter pages; the edit-preset screen (parts 1 and 2 and the master) and the keyboard settings
// screen (parts 1 and 2). The active control, pages and value texts arrive through slots.
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3Screen2L.h"

namespace WrapperLib
{
class MX3ParamControlScreen : public MX3Screen2L
{
public:
    static constexpr unsigned kPageCount = 5;

    MX3ParamControlScreen(std::string name, OutputHWManager* manager);

    void OnTreeBuilt(SysexShared& context) override;
    bool HandleEvent(const HardwareEvent* event) override;

    virtual int GetActiveControl() = 0;
    virtual unsigned GetControlCount() = 0;
    virtual void SetActiveControl(unsigned control) = 0;
    virtual int GetControlActiveParam(unsigned control) = 0;
    virtual unsigned GetParamCount() { return kPageCount; }
    virtual void SetControlActiveParam(unsigned control, unsigned param) = 0;
    virtual bool IsControlAtHome(unsigned control) = 0;
    virtual std::string GetParamValue(unsigned control) = 0;
    virtual void SetParamValue(unsigned control, const std::string& text) = 0;
    virtual std::string_view GetParamName(int control, int param) = 0;

    std::optional<uint32_t> mHomeLineColour;
    std::optional<uint32_t> mParamLineColour;
    bool mBackAllowed = true;

protected:
    // The shared content of a page: the home page with its icon and texts, or a parameter page.
    void ShowPage(unsigned control, MX3Format::Icon homeIcon, std::string_view homeTitle, const std::string& homeLine);
};

// Controls and their pages kept in arrays of N controls.
template <unsigned N>
class MX3ParamControlScreenOf : public MX3ParamControlScreen
{
public:
    using MX3ParamControlScreen::MX3ParamControlScreen;

    int GetActiveControl() override { return mActiveControl; }
    unsigned GetControlCount() override { return N; }
    void SetActiveControl(unsigned control) override
    {
        if (control < N)
            mActiveControl = static_cast<int32_t>(control);
    }
    int GetControlActiveParam(unsigned control) override
    {
        return control < N ? mActiveParams[control] : static_cast<int>(kPageCount);
    }
    void SetControlActiveParam(unsigned control, unsigned param) override
    {
        if (control < N && param < kPageCount)
            mActiveParams[control] = static_cast<int32_t>(param);
    }
    bool IsControlAtHome(unsigned control) override { return control < N && mActiveParams[control] == 0; }
    std::string GetParamValue(unsigned control) override { return control < N ? mParamValues[control] : std::string(); }
    void SetParamValue(unsigned control, const std::string& text) override
    {
        if (control >= N || text == mParamValues[control])
            return;
        mParamValues[control] = text;
        if (static_cast<int32_t>(control) == mActiveControl)
            SetLineText(0, text);
        Display(false);
    }

    int32_t mActiveControl = 0;
    std::array<int32_t, N> mActiveParams {};
    std::array<std::string, N> mParamValues {};
};

class MX3EditPresetScreen : public MX3ParamControlScreenOf<3>
{
public:
    using MX3ParamControlScreenOf::MX3ParamControlScreenOf;
    void UpdateScreenContent(bool display) override;
    std::string_view GetParamName(int control, int param) override;
};

class MX3KeyboardSettingsScreen : public MX3ParamControlScreenOf<2>
{
public:
    using MX3ParamControlScreenOf::MX3ParamControlScreenOf;
    void UpdateScreenContent(bool display) override;
    std::string_view GetParamName(int control, int param) override;
};
} // namespace WrapperLib
