#pragma once

namespace platform
{
// Whether a process of this id runs: it exists (also as another user's) and has not ended. A process that was
// killed and is not yet reaped by its parent (a zombie) runs no more.
bool ProcessRuns(long pid);
} // namespace platform
