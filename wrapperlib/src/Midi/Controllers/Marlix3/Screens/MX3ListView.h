#pragma once
// The third-generation keyboard's list screens: a screen that owns one seven-row list window and moves its
// cursor with the encoder, and the list of playlists. The menu of preset actions and the list of filter entries
// derive from it (MX3MoreMenu.h, MX3BrowseFiltersScreen.h).
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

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
} // namespace WrapperLib
