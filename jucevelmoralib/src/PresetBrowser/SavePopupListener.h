#pragma once
// Receives the identity the user confirmed in the preset save popup, and hears when the popup hides.
#include "jucevelmoralib/src/Preset/PresetData.h"

namespace JuceVelmoraLib
{
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    // The popup always passes true as fromPopup.
    virtual void PopupSaveOk(const PresetDataId& savedIdentity, bool fromPopup) = 0;
    virtual void PopupClosed() {}
};
} // namespace JuceVelmoraLib
