#pragma once
// A tripwire for real-time code: linking testkit_rt into a test program replaces the global allocation
// functions and the blocking calls of the C library, and counts every such call that code in the watched
// objects makes on an armed thread. The program needs ENABLE_EXPORTS so that loaded modules bind to them.
#include <cstdint>
#include <initializer_list>

namespace testkit::rt
{
// Watches the executable code of every loaded object whose file name contains one of the parts ("" is
// the program itself). Call it again after a module is loaded. Answers the number of code ranges found.
int WatchCode(std::initializer_list<const char*> parts);

// Arms or disarms the calling thread.
void Arm(bool armed);

void ResetCounts();
uint64_t Allocations();
uint64_t BlockingCalls();
// The last blocking call counted, or "".
const char* LastBlockingCall();

// Loads the unwinder before any thread is armed.
void WarmUp();

// Arms the calling thread for its scope.
class ScopedArm
{
public:
    ScopedArm() { Arm(true); }
    ~ScopedArm() { Arm(false); }
    ScopedArm(const ScopedArm&) = delete;
    ScopedArm& operator=(const ScopedArm&) = delete;
};
} // namespace testkit::rt
