#pragma once
// The third-generation keyboard's list screens: a screen that owns one seven-row list window and moves its
// cursor with the encoder; the list of playlists; the menu of preset actions; and the list of filter entries
// that follows the preset browser's highlighted filter.
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <variant>

namespace WrapperLib
{
template <class T>
class MX3ListView : public SysexScreen
{
public:
    using List = MX3Format::ListScreen<T>;

    MX3ListView(std::string name, std::string title, OutputHWManager* manager)
        : SysexScreen(std::move(name), manager),
          mList(std::move(title), [this](const MX3Format::Bytes& bytes) { Send(SysexBytes(bytes)); })
    {
        RegisterSignal<void()>("CloseRequested", &mCloseRequested);
        AddSlot<const std::string&>("SetScreenTitle", [this](const std::string& text) {
            mList.mTitle = text;
            Display(false);
        });
    }
    ~MX3ListView() override { DisconnectAll(); }

    void DisplayImpl() override { mList.FullRefresh(); }
    bool HandleEvent(const HardwareEvent* event) override { return HandleListEvent(event); }
    void UpdateScreenContent(bool /*display*/) override {}
    virtual bool SelectElement(size_t /*row*/) { return false; }

    List mList;
    DUI::Signal<void()> mCloseRequested;

protected:
    bool HandleListEvent(const HardwareEvent* event)
    {
        if (event == nullptr)
            return false;
        if (event->kind == HardwareEvent::kEncoderTurn)
        {
            const size_t rows = mList.mItems.size();
            if (rows == 0)
                return true;
            const size_t current = mList.GetCurrent();
            const int64_t wanted = static_cast<int64_t>(current) + event->steps;
            if (wanted < 0 || wanted >= static_cast<int64_t>(rows))
            {
                const size_t target = wanted < 0 ? 0 : rows - 1;
                if (target != current)
                    mList.SetCurrent(target);
            }
            else
                mList.SetCurrent(static_cast<size_t>(wanted));
            return true;
        }
        if (event->kind == HardwareEvent::kEncoderPress)
        {
            if (!event->encoderPressed)
                SelectElement(mList.GetCurrent());
            return true;
        }
        return false;
    }
};

using MX3Action = std::function<bool()>;

class MX3PlaylistView : public MX3ListView<std::monostate>
{
public:
    // Throws the missing-browser error without a preset browser controller.
    MX3PlaylistView(std::string name, OutputHWManager* manager);
    bool SelectElement(size_t row) override;
};

class MX3MoreMenu : public MX3ListView<MX3Action>
{
public:
    MX3MoreMenu(std::string name, OutputHWManager* manager, bool multi);
    ~MX3MoreMenu() override;
    void UpdateScreenContent(bool display) override;
    bool SelectElement(size_t row) override;
    void UpdateTitle();

    bool mIsMulti = false;

private:
    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mPresetChanged;
};

class MX3BrowseFiltersScreen : public MX3ListView<std::monostate>
{
public:
    enum FilteringMode : int32_t
    {
        kTypes = 0,
        kSubtypes = 1,
        kInstruments = 2,
        kGenres = 3,
        kBanks = 4,
    };

    MX3BrowseFiltersScreen(std::string name, OutputHWManager* manager);
    ~MX3BrowseFiltersScreen() override;

    void DisplayImpl() override;
    bool HandleEvent(const HardwareEvent* event) override;
    void UpdateScreenContent(bool display) override;
    bool SelectElement(size_t /*row*/) override { return true; }

    void SetFilteringModeFromString(std::string_view text);
    void SetSelected(std::string_view name);
    void OnFilterEntryHighlighted(const FilterInfo& record);
    // The names the current mode's filter list displays.
    std::vector<std::string> GetSourceNames();

    FilteringMode mMode = kTypes;
    std::string mSelectedType;
    OutputHWManager* mOutputHWManager = nullptr;
    bool mHasResults = false;

private:
    void Refill();

    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mFilterEntry;
};
} // namespace WrapperLib
