/*
 * Builds the whole text once in the constructor, so what() only returns a pointer and cannot
 * throw.
 */
#include "basictools/CException.h"

namespace Velmora
{
CException::CException(const std::string& message, const char* file, int line)
    : mText(message + "(" + (file ? file : "") + ":" + std::to_string(line) + ")")
{
}

CException::~CException() = default;

const char* CException::what() const noexcept
{
    return mText.c_str();
}
} // namespace Velmora
