#pragma once

// The check of a role that a widget cannot work without.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CException.h"

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
// Throws CException "<owner>: Missing required parameter <roleName>." when the role is unbound.
inline void RequireParameter(const IViewControlledWithParamList& view, int role, const std::string& roleName)
{
    if (role >= 0 && static_cast<size_t>(role) < view.mParamIds.size() &&
        view.mParamIds[static_cast<size_t>(role)] != -1)
        return;
    THROW_CEXCEPTION((view.GetOwner() != nullptr ? view.GetOwner()->GetNameUtf8() : std::string()) +
                     ": Missing required parameter " + roleName + ".");
}
} // namespace JuceVelmoraLib::DeclarativeUI
