#pragma once
// The menu of preset actions of the third-generation keyboard: edit the preset, add, replace or remove a part,
// keyboard settings. Its title is the current preset's name.
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"

#include <boost/signals2/connection.hpp>

namespace WrapperLib
{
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
} // namespace WrapperLib
