#!/usr/bin/env bash
# Tells whether a crash of Ardour's Lua session under gdb is Ardour's own fault while it closes the session:
# Ardour 7 sometimes aborts on a corrupted heap while the session's destruction drops its simple export's profile
# manager (the session's own export, or the copy of it Lua holds, which Lua collects then), with Ardour's own
# synth and no plug-in of ours loaded as well.
# Usage: teardown-crash.sh LOG RESULTS_FILE BUNDLE
# LOG is gdb's output: the run, then the crashing thread's stack between the lines "ardour-check-crash-stack:"
# and "ardour-check-crash-end". Exits 0 when the crash is that fault: the stage wrote RESULTS_FILE (all its
# results were in before the close), the stack holds the export's profile manager destroyed, or a heap fault in
# Lua's collection, within the session's destruction, and no frame of the stack lies in BUNDLE. Exits 3 when the same heap fault of Ardour's export
# stops the stage earlier, while Ardour ends an export's timespan and resets its graph (no frame in BUNDLE), or
# when a process thread of Ardour's graph faults while it steps through a chain (no frame in any plug-in's
# bundle): the stage is to be run again. Exits 1 for any other crash, 2 when LOG holds no crash.
set -euo pipefail
log="$1" results="$2" bundle="$3"
grep -q 'received signal SIG' "$log" || exit 2
stack="$(awk '/^ardour-check-crash-stack:/ { inside = 1; next } /^ardour-check-crash-end/ { inside = 0 } inside' "$log")"
signal="$(grep -m1 -o 'received signal SIG[A-Z0-9]*' "$log" | sed 's/received signal //')"
top="$(grep -m1 -E '^#[0-9]+ .*ARDOUR::' <<<"$stack" || true)"
[[ -n "$top" ]] || top="no frame of Ardour's named"
if grep -qF "$bundle" <<<"$stack"; then
  echo "Ardour crashed ($signal) in the plug-in's code"
  exit 1
fi
# The graph's reset may be inlined into the end of the timespan: a heap fault within that end is the same fault.
if grep -q 'malloc_printerr\|__GI___libc_free' <<<"$stack" && grep -q 'ARDOUR::ExportHandler::finish_timespan' <<<"$stack"; then
  echo "Ardour aborted ($signal) on its own export's heap fault while it reset its export graph: $top"
  exit 3
fi
# A process thread of Ardour's graph stepping from a route's node to the next ones of its chain: a fault there with
# no plug-in's frame on the stack is Ardour's own (seen with its own synth's and the baseline module's tracks as
# well, while processors are added and removed): the stage is to be run again.
if [[ "$top" == *'ARDOUR::GraphNode::finish'* ]] && grep -q 'ARDOUR::Graph::\(helper\|main\)_thread' <<<"$stack" &&
  ! grep -q '\.vst3/' <<<"$stack"; then
  echo "Ardour crashed ($signal) in its own process graph: $top"
  exit 3
fi
if [[ ! -s "$results" ]]; then
  echo "Ardour crashed ($signal) before the stage's results were all in"
  exit 1
fi
# Lua's collection within the session's destruction frees what Lua holds of the session; its frames may carry no
# names (the Lua session's own binary), so a heap fault there counts as the same teardown.
collected=0
if grep -q 'malloc_printerr\|__GI___libc_free' <<<"$stack" && grep -q 'lua_gc' <<<"$stack"; then
  collected=1
fi
if ! grep -q 'ARDOUR::Session::destroy' <<<"$stack" \
  || { ! grep -q 'ARDOUR::ExportProfileManager::~ExportProfileManager' <<<"$stack" && [[ "$collected" == 0 ]]; }; then
  echo "Ardour crashed ($signal) outside the session's close"
  exit 1
fi
echo "Ardour aborted ($signal) in its own teardown of the session's export after the stage's results were in" \
  "(not failed): $top"
exit 0
