/*
 * Writes and reads the text form of messages: a source line, an optional reply line, then a key
 * and colon followed by the body. ParseHeader consumes the stream up to the body, and ReadBody
 * must then continue on that same stream.
 */
#include "ipc/src/MessageFormat.h"

namespace Velmora::IPC
{
std::string ComposeRequest(const std::string& source, const std::string& body, bool wantReply)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kReplyKey + ":" + (wantReply ? kReplyYes : kReplyNo) + "\n" +
           kMessageKey + ":" + body;
}

std::string ComposeReply(const std::string& source, const std::string& body)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kMessageKey + ":" + body;
}

std::string ComposeNotification(const std::string& source, const std::string& body)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kNotificationKey + ":" + body;
}

bool ParseHeader(std::istream& message, std::string& sourceName, bool& replyRequested, bool& isNotification)
{
    // Results are reset first, but a later failure can leave the source name filled, so they count
    // only when true is returned.
    sourceName.clear();
    replyRequested = false;
    isNotification = false;
    std::string line;
    if (!std::getline(message, line))
        return false;
    // Seven characters are the six of the key plus the separator; a line of just that length gives
    // an empty name.
    if (line.size() < 7 || line.compare(0, 6, kSourceKey) != 0)
        return false;
    // The character after "source" separates; whatever it is, it is skipped.
    sourceName = line.substr(7);

    std::string key;
    if (!std::getline(message, key, ':'))
        return false;
    // Only requests carry this line; replies and notifications go straight to the body key.
    if (key == kReplyKey)
    {
        std::string value;
        if (!std::getline(message, value))
            return false;
        if (value == kReplyYes)
            replyRequested = true;
        else if (value != kReplyNo)
            return false;
        if (!std::getline(message, key, ':'))
            return false;
    }
    if (key == kNotificationKey)
    {
        isNotification = true;
        return true;
    }
    return key == kMessageKey;
}

std::string ReadBody(std::istream& message)
{
    std::string body;
    std::string line;
    while (std::getline(message, line))
    {
        // Puts back the line breaks that getline removes, so "a", an empty line and "b" keep the
        // gap between them.
        if (!body.empty())
            body += '\n';
        body += line;
    }
    return body;
}
} // namespace Velmora::IPC
