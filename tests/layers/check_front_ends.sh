#!/usr/bin/env bash
# The front ends (twconv/, server/, python/src/) reach the libraries only
# through their public headers, as any program built against the installed
# libraries would: kq/convert.h, kq/batch.h (the conversion library),
# kq/error.h, kq/host_options.h (the host library), and kq/support/*.h (the
# internal support library, shared by the front ends and the libraries).
# Anything else they include is their own: a header in the including
# file's folder or in the front end's folder, named without "..".
# Usage: check_front_ends.sh [ROOT]   (ROOT: the source tree, default .)
# Exit codes: 0 every include is allowed, 1 a bad include (each printed as
# file:line: why), 2 a front-end folder is missing.
set -euo pipefail
root=${1:-.}
front_ends=(twconv server python/src)
public_re='^kq/(convert|batch|error|host_options)\.h$|^kq/support/[^/]+\.h$'
include_re='^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">]'

status=0
for dir in "${front_ends[@]}"; do
  if [ ! -d "$root/$dir" ]; then
    echo "check_front_ends: $root/$dir: no such folder" >&2
    exit 2
  fi
  while IFS= read -r hit; do
    [[ $hit =~ $include_re ]] || continue
    file=${BASH_REMATCH[1]}
    where=$file:${BASH_REMATCH[2]}
    name=${BASH_REMATCH[3]}
    [[ $name =~ $public_re ]] && continue
    if [[ /$name/ == */../* ]]; then
      echo "$where: $dir/ includes \"$name\", a path out of its folder"
      status=1
      continue
    fi
    [ -f "${file%/*}/$name" ] && continue
    [ -f "$root/$dir/$name" ] && continue
    echo "$where: $dir/ includes \"$name\", neither its own nor a public header of the libraries"
    status=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("|<kq/)' "$root/$dir" || true)
done
exit $status
