#pragma once
// The essential keyboard's browsing state machine: four buttons under a small display and one encoder. The
// current state decides what each control does and what the buttons show and light.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
class IHardwareHost;
class OutputHWManager;

class MXE3Browser
{
public:
    struct Button
    {
        std::string text;
        uint16_t type = 0;
        int32_t value = 0;
        int32_t led = 1;
    };

    enum StateId : int
    {
        kBrowsingPresets = 0,
        kBrowsingFilters = 1,
        kControllingPart = 2,
        kAddingOrReplacingPart = 3,
        kEditingParts = 4,
        kEditingPart1 = 5,
        kEditingPart2 = 6,
        kRemovePart2 = 7,
    };

    class State
    {
    public:
        explicit State(MXE3Browser& browser) : mBrowser(browser) {}
        virtual ~State() = default;
        virtual int GetId() const = 0;
        virtual void OnEnter(State* /*previous*/) {}
        virtual void OnLeave(State* /*next*/) {}
        virtual bool OnEncoderClick(bool /*pressed*/) { return false; }
        virtual bool OnEncoderTurn(int /*steps*/, float /*value*/) { return false; }
        virtual bool OnButton(int index, bool pressed) = 0;
        virtual void Show() = 0;
        virtual void Refresh() { Show(); }
        virtual bool IsEditingParts() const { return false; }

    protected:
        MXE3Browser& mBrowser;
    };

    MXE3Browser(OutputHWManager& manager, IHardwareHost* host);
    ~MXE3Browser();
    MXE3Browser(const MXE3Browser&) = delete;
    MXE3Browser& operator=(const MXE3Browser&) = delete;

    bool EnterBrowsingPresets();
    bool EnterBrowsingFilters();
    bool EnterControllingPart();
    bool EnterAddingOrReplacingPart();
    bool EnterEditingParts();
    bool EnterEditingPart(int part);
    bool EnterRemovePart2();
    bool ChangeState(std::unique_ptr<State> state);

    // Writes one record; the LED goes out once enabled, unless onlyIfChanged and it is unchanged.
    void SetButton(int index, bool onlyIfChanged, const std::string& text, uint16_t type, int32_t value, int32_t led);

    State& Current() { return *mCurrent; }
    int GetCurrentId() const { return mCurrent->GetId(); }
    bool IsEnabled() const { return mEnabled; }
    const std::array<Button, 4>& Buttons() const { return mButtons; }
    int32_t GetEditMode() const { return mEditMode; }
    void SetEditMode(int32_t mode) { mEditMode = mode; }

    OutputHWManager& Manager() { return mManager; }
    IHardwareHost* Host() { return mHost; }

private:
    bool EnterIfNew(int id, std::unique_ptr<State> state);

    OutputHWManager& mManager;
    IHardwareHost* mHost = nullptr;
    bool mEnabled = false;
    std::unique_ptr<State> mCurrent;
    std::unique_ptr<State> mPrevious;
    // States replaced while a change runs stay alive until the outermost change returns.
    std::vector<std::unique_ptr<State>> mRetired;
    int mChangeDepth = 0;
    int32_t mEditMode = 0;
    std::array<Button, 4> mButtons {};
};
} // namespace WrapperLib
