#!/usr/bin/env bash
# The front-end check fails on each kind of bad include: a copy of the
# front ends' folders gets one deliberate bad include at a time, and the
# check must exit 1 naming that file. The clean copy must pass first.
# Usage: front_end_bad_include_test.sh CHECK_SCRIPT ROOT
set -euo pipefail
check=$1
root=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
front_ends=(twconv server python/src)

# file to change | include added | what the check must say
cases=(
  'twconv/batch.cpp|#include "writer.h"|neither its own'
  'twconv/options.h|#include "batch/batch_impl.h"|neither its own'
  'server/main.cpp|#include <kq/module.h>|neither its own'
  'server/service.h|#include "kq/sink.h"|neither its own'
  'python/src/module.cpp|#include "../../convert/src/codepage.h"|out of its folder'
  'python/src/options.h|  #  include "kq/support/../../convert/src/writer.h"|out of its folder'
)

copy_front_ends() {
  rm -rf "$scratch/tree"
  for d in "${front_ends[@]}"; do
    mkdir -p "$scratch/tree/$d"
    cp -r "$root/$d/." "$scratch/tree/$d/"
  done
}

copy_front_ends
if ! bash "$check" "$scratch/tree" >"$scratch/out"; then
  echo "FAIL: the clean tree does not pass:"; cat "$scratch/out"; exit 1
fi

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$c"
  copy_front_ends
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
