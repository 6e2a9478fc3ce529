#!/usr/bin/env bash
# Checks the run path (RUNPATH or RPATH) of every program and shared library
# under a build folder: each entry is absolute or starts with $ORIGIN. An
# empty entry, or a relative one, is read from the current folder: a program
# started among untrusted files would load a libstdc++.so.6 found there.
# The trees that the install tests make and remove as this runs are left out
# (the installed twconv runs there by its run path alone).
# Usage: check_run_paths.sh BUILD-DIR
set -euo pipefail

build_dir=$1
status=0
checked=0

is_elf() { [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ]; }

while IFS= read -r -d '' file; do
  is_elf "$file" || continue
  checked=$((checked + 1))
  paths=$(readelf -dW "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    # Every entry, the empty ones too (a leading, doubled or trailing ':').
    IFS=: read -r -a entries <<<"$path:"
    for entry in "${entries[@]}"; do
      case $entry in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '') echo "check_run_paths: $file: run path '$path' has an empty entry" >&2; status=1 ;;
        *) echo "check_run_paths: $file: run path '$path' has the relative entry '$entry'" >&2; status=1 ;;
      esac
    done
  done <<<"$paths"
done < <(find "$build_dir" \( -name CMakeFiles -o -name install-check \) -prune -o \
              -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)

[ "$checked" -gt 0 ] || { echo "check_run_paths: no programs or libraries under $build_dir" >&2; exit 1; }
exit $status
