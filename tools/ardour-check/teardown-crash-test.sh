#!/usr/bin/env bash
# Cases for teardown-crash.sh: gdb logs of a stage of Ardour's session and the verdict each must get.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
bundle=/home/u/.vst3/zorvek3_vst3.vst3

# A log of gdb stopped on a signal, with the crashing thread's stack from the given frames.
crash_log() {
  printf 'ardour-check: create done?\nThread 1 "luasession" received signal %s, Aborted.\n' "$1"
  echo 'ardour-check-crash-stack:'
  shift
  local n=0
  for frame in "$@"; do
    echo "#$n  0x00007ffff7587cbc in $frame"
    n=$((n + 1))
  done
  echo 'ardour-check-crash-end'
}
teardown=('__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385'
  'ARDOUR::PortExportChannel::~PortExportChannel() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::ExportProfileManager::~ExportProfileManager() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::SimpleExport::set_session(ARDOUR::Session*) () at /usr/lib/ardour7/libardour.so.3'
  'PBD::Destructible::drop_references() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::Session::destroy() () at /usr/lib/ardour7/libardour.so.3'
  'main ()')

crash_log SIGABRT "${teardown[@]}" > "$dir/teardown.log"
crash_log SIGABRT '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385' "${teardown[2]}" \
  'luabridge::UserdataValue<ARDOUR::SimpleExport>::~UserdataValue() () at /usr/lib/ardour7/libardour.so.3' \
  'lua_gc ()' "${teardown[@]:4}" > "$dir/collected.log"
crash_log SIGABRT 'malloc_printerr (str=str@entry=0x7ffff69b60c9 "free(): invalid size") at ./malloc/malloc.c:5662' \
  '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385' ' ()' ' ()' 'lua_gc ()' "${teardown[@]:4}" \
  > "$dir/collected-unnamed.log"
crash_log SIGABRT 'malloc_printerr (str=str@entry=0x7ffff69b60c9 "free(): invalid size") at ./malloc/malloc.c:5662' \
  '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385' 'lua_gc ()' 'main ()' > "$dir/collected-running.log"
crash_log SIGSEGV 'WrapperLib::PlugInsManager::~PlugInsManager() () at '"$bundle"'/Contents/x86_64-linux/zorvek3_vst3.so' \
  "${teardown[@]:3}" > "$dir/ours.log"
crash_log SIGABRT '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385' \
  'ARDOUR::Session::process(unsigned int) () at /usr/lib/ardour7/libardour.so.3' 'main ()' > "$dir/process.log"
graph=('malloc_printerr (str=str@entry=0x7ffff69b60c9 "free(): invalid size") at ./malloc/malloc.c:5662'
  '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3385'
  'boost::detail::sp_counted_base::release() ()'
  'ARDOUR::ExportGraphBuilder::reset() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::ExportHandler::finish_timespan() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::ExportHandler::process(long) () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::DummyAudioBackend::main_process_thread() () at /usr/lib/ardour7/backends/libdummy_audiobackend.so')
crash_log SIGABRT "${graph[@]}" > "$dir/graph.log"
crash_log SIGABRT "${graph[@]:0:4}" 'Steinberg::Vst::Zorvek::process () at '"$bundle"'/Contents/x86_64-linux/zorvek3_vst3.so' \
  "${graph[@]:4}" > "$dir/graph-ours.log"
crash_log SIGABRT 'malloc_printerr (str=str@entry=0x7ffff69babb8 "munmap_chunk(): invalid pointer") at ./malloc/malloc.c:5662' \
  '__GI___libc_free (mem=<optimized out>) at ./malloc/malloc.c:3375' "${graph[@]:4}" > "$dir/timespan.log"
chain=('std::_Rb_tree_increment(std::_Rb_tree_node_base const*) () at /lib/x86_64-linux-gnu/libstdc++.so.6'
  'ARDOUR::GraphNode::finish(ARDOUR::GraphChain const*) () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::Graph::helper_thread() () at /usr/lib/ardour7/libardour.so.3'
  'ARDOUR::DummyAudioBackend::dummy_process_thread(void*) () at /usr/lib/ardour7/backends/libdummy_audiobackend.so'
  'start_thread (arg=<optimized out>) at ./nptl/pthread_create.c:442')
crash_log SIGSEGV "${chain[@]}" > "$dir/chain.log"
crash_log SIGSEGV 'Baseline::process () at /home/u/.vst3/zorvek_baseline.vst3/Contents/x86_64-linux/zorvek_baseline.so' \
  "${chain[@]:1}" > "$dir/chain-plugin.log"
crash_log SIGSEGV "${chain[0]}" 'ARDOUR::GraphNode::finish(ARDOUR::GraphChain const*) () at /usr/lib/ardour7/libardour.so.3' \
  'ARDOUR::Session::process(unsigned int) () at /usr/lib/ardour7/libardour.so.3' > "$dir/chain-elsewhere.log"
printf 'ardour-check: create done\n[Inferior 1 (process 7) exited normally]\n' > "$dir/clean.log"
echo create > "$dir/written"

failures=0
# log, results file, expected verdict (0 Ardour's own teardown, 1 any other crash, 2 no crash, 3 Ardour's own
# export fault before the results: run the stage again)
while read -r log results expected; do
  verdict=0
  "$here/teardown-crash.sh" "$dir/$log" "$dir/$results" "$bundle" > "$dir/out" || verdict=$?
  if [[ "$verdict" != "$expected" ]]; then
    echo "FAIL: $log with $results: verdict $verdict, expected $expected: $(cat "$dir/out")"
    failures=1
  fi
done <<'CASES'
teardown.log written 0
teardown.log missing 1
collected.log written 0
collected-unnamed.log written 0
collected-unnamed.log missing 1
collected-running.log written 1
ours.log written 1
process.log written 1
clean.log written 2
clean.log missing 2
graph.log missing 3
graph.log written 3
timespan.log missing 3
graph-ours.log missing 1
chain.log missing 3
chain.log written 3
chain-plugin.log missing 1
chain-elsewhere.log missing 1
CASES
exit "$failures"
