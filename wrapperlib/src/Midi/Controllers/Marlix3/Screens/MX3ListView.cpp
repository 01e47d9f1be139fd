/*
 * Fills the playlist screen once, at construction, and activates a playlist by its row number. The
 * rows must therefore keep the order of GetPlaylistNames, with no name left out.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3ListView.h"

#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
// Playlists
MX3PlaylistView::MX3PlaylistView(std::string name, OutputHWManager* manager)
    : MX3ListView(std::move(name), "Playlists", manager)
{
    for (std::string& playlist : manager->RequireBrowser().GetPlaylistNames())
        mList.mItems.push_back({std::move(playlist), {}, std::nullopt});
}

bool MX3PlaylistView::SelectElement(size_t row)
{
    mBrowser->GetManager()->SetActivePlaylist(static_cast<int>(row));
    return true;
}
} // namespace WrapperLib
