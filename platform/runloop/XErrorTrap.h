#pragma once

// The plug-in's own X error handler. The toolkit installs none inside a plug-in, so an error the server sends
// on the toolkit's connection reaches whatever handler the host has, and Xlib's default one ends the process:
// a server without a window manager answers BadAtom to the toolkit's query of a window's minimised state (its
// atom exists only once a window manager made it). Installed once the toolkit's display is open and kept for
// the module's life, the handler logs such an error and drops it; an error on any other connection (the
// host's) goes to the handler that was installed before, as Xlib would have handled it.
#include <string>

namespace platform::XErrorTrap
{
// Told of each of the first dropped errors (what the server refused, as a line of text).
using Logger = void (*)(const std::string& line);

// On the message thread, once the toolkit's display may be open, at every opening of a window: the toolkit's
// current connection becomes the one whose errors are dropped. Opens the toolkit's display when it is not yet.
void Install(Logger logger);
// At the module's exit: gives the previous handler back, unless another handler was installed over ours
// (which may call ours: it then stays).
void Remove();
// The errors dropped so far.
int DroppedErrors();
// A connection of the plug-in's own besides the toolkit's (a worker's): its errors are logged and dropped too,
// from any thread, until it is removed (before it is closed). Installs the handler when it is not yet.
void AddPrivateDisplay(void* display);
void RemovePrivateDisplay(void* display);
} // namespace platform::XErrorTrap
