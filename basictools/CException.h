#pragma once

#include <exception>
#include <string>

namespace Velmora
{
// The exception type of configuration and parsing code: the message followed by "(file:line)".
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* file, int line);
    ~CException() override;

    const char* what() const noexcept override;

private:
    std::string mText;
};
} // namespace Velmora

// Throws a CException located at the throwing statement.
#define THROW_CEXCEPTION(message) throw ::Velmora::CException((message), __FILE__, __LINE__)
