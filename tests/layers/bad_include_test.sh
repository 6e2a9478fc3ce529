#!/usr/bin/env bash
# The layer check fails on each kind of bad include: a copy of the module's
# folders gets one deliberate bad include at a time, and the check must
# exit 1 naming that file. The clean copy must pass first.
# Usage: bad_include_test.sh CHECK_SCRIPT ROOT
set -euo pipefail
check=$1
root=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# file to change | include added | what the check must say
cases=(
  'stream/tw_stream.h|#include "decoder/layout_index.h"|a layer above'
  'core/tw_proc.h|#include "filter/export.h"|a layer above'
  'decoder/line_start.cpp|#include "filter/export.h"|a layer above'
  'host/host_file.h|#include "core/tw_proc.h"|a layer above'
  'decoder/ruler.cpp|#include "kq/module.h"|outside the module'
  'stream/tw_stream.cpp|#include "layout_index.h"|names no layer'
  'core/keywords.h|  #  include "stream/tw_stream.h"|a layer above'
)

copy_module() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  for d in host core stream decoder filter; do cp -r "$root/$d" "$scratch/tree/"; done
}

copy_module
if ! bash "$check" "$scratch/tree" >"$scratch/out"; then
  echo "FAIL: the clean tree does not pass:"; cat "$scratch/out"; exit 1
fi

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$c"
  copy_module
  printf '%s\n' "$include" >>"$scratch/tree/$file"
  rc=0
  bash "$check" "$scratch/tree" >"$scratch/out" || rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "$file:.*$expected" "$scratch/out"; then
    echo "FAIL: $file with '$include': exit $rc, output:"; cat "$scratch/out"
    failures=$((failures + 1))
  else
    echo "ok: $file with '$include': $(head -1 "$scratch/out")"
  fi
done
exit $((failures > 0))
