#pragma once

#include "basictools/CException.h"

#include <functional>
#include <string>

namespace testkit
{
// The message part of the CException an action throws (what() without its "(file:line)" suffix), or
// "<no exception>".
inline std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Velmora::CException& e)
    {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    }
    return "<no exception>";
}
} // namespace testkit
