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

// The place recorded with the CException an action throws (the file or function name of its suffix,
// without the line), or "<no exception>".
inline std::string PlaceOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Velmora::CException& e)
    {
        const std::string text = e.what();
        const size_t open = text.rfind('(');
        const size_t colon = text.rfind(':');
        return open == std::string::npos || colon < open ? std::string() : text.substr(open + 1, colon - open - 1);
    }
    return "<no exception>";
}
} // namespace testkit
