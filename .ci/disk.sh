# Sourced by .ci/run: a stage starts only with room on the disk for its tree.
#   ZORVEK_CI_DISK_SLACK  GiB kept free beyond what a stage's tree takes (default 1)
slack_gib="${ZORVEK_CI_DISK_SLACK:-1}"
free_kib() { df -k --output=avail . | tail -1 | tr -d ' '; }
tree_kib() { if [[ -d "$1" ]]; then du -sk "$1" | cut -f1; else echo 0; fi; }
gib() { echo "$(($1 / 1024 / 1024))"; }
# ensure_disk STAGE TREE GIB [OTHER_TREE...]: the stage's tree, which it builds on where it exists, fits in the
# free space. When it does not, the other trees given (those of the finished stages, then old ones of the stages
# to come, which rebuild them) are removed one at a time until it does. Without room even then, the run stops
# here, before the stage starts.
ensure_disk() {
  local stage="$1" tree="$2" need=$((($3 + slack_gib) * 1024 * 1024)) other
  shift 3
  local have=$(($(free_kib) + $(tree_kib "$tree")))
  for other in "$@"; do
    ((have < need)) || break
    [[ -d "$other" ]] || continue
    echo "=== $stage needs $(gib $need) GiB for $tree, $(gib $have) GiB free: removing $other ($(du -sh "$other" | cut -f1))"
    rm -rf "$other"
    have=$(($(free_kib) + $(tree_kib "$tree")))
  done
  if ((have < need)); then
    echo "=== CI run stopped before $stage: it needs $(gib $need) GiB for $tree, $(gib $have) GiB free" >&2
    exit 1
  fi
}
# disk_fits GIB TREE...: whether the trees given, which the run builds on where they exist, fit in the free space
# together (GIB for all of them, plus the slack).
disk_fits() {
  local need=$((($1 + slack_gib) * 1024 * 1024)) have tree
  shift
  have=$(free_kib)
  for tree in "$@"; do
    have=$((have + $(tree_kib "$tree")))
  done
  ((have >= need))
}
