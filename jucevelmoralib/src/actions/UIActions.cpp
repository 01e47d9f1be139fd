#include "jucevelmoralib/src/actions/UIActions.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilderTagKey.h"
#include "jucevelmoralib/src/actions/DataDispatcher.h"
#include "jucevelmoralib/src/actions/MouseDispatcher.h"
#include "jucevelmoralib/src/actions/MultiComponentListener.h"
#include "jucevelmoralib/src/actions/SignalDispatcher.h"

namespace JuceVelmoraLib
{
using DeclarativeUI::TagKey;

DeclarativeUI::ISmartComponentListener* CreateUIAction(const rapidxml::xml_node<char>* element,
                                                       const std::string& tag, const std::string& title,
                                                       DeclarativeUI::SShared& context, IPresetManager*)
{
    switch (TagKey(tag))
    {
        case TagKey("signal_dispatcher"): return SignalDispatcher::Create(element, title, context).release();
        case TagKey("data_dispatcher"): return DataDispatcher::Create(element, title, context).release();
        case TagKey("multicomponentlistener"): return MultiComponentListener::Create(element, title, context).release();
        case TagKey("mouse_dispatcher"): return MouseDispatcher::Create(element, title, context).release();
        default: break;
    }
    return nullptr;
}
} // namespace JuceVelmoraLib
