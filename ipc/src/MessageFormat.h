#pragma once
// The text of one message: a source line, an optional "reply" line (requests only), then "message:" or
// "notif:" followed by the body, up to the end of the message.
#include <istream>
#include <string>

namespace Velmora::IPC
{
inline constexpr const char* kEndpointPrefix = "Velmora.";
inline constexpr const char* kSourceKey = "source";
inline constexpr const char* kReplyKey = "reply";
inline constexpr const char* kMessageKey = "message";
inline constexpr const char* kNotificationKey = "notif";
inline constexpr const char* kReplyYes = "1";
inline constexpr const char* kReplyNo = "0";
// The server the library's client talks to.
inline constexpr const char* kDefaultServerName = "Zorvek.control";

std::string ComposeRequest(const std::string& source, const std::string& body, bool wantReply);
std::string ComposeReply(const std::string& source, const std::string& body);
std::string ComposeNotification(const std::string& source, const std::string& body);

// Reads the header and leaves the stream at the first byte of the body.
bool ParseHeader(std::istream& message, std::string& sourceName, bool& replyRequested, bool& isNotification);
// The body, read from where ParseHeader stopped: leading empty lines and the final line feed are dropped.
std::string ReadBody(std::istream& message);
} // namespace Velmora::IPC
