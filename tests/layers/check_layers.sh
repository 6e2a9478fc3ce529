#!/usr/bin/env bash
# The module's folders are layers; each includes only from itself and the
# layers below it, never from one above and never from outside the module:
#   host/     the C ABI a host sees
#   core/     the per-document record, keywords, output calls, format facts
#   stream/   TwStream: read byte, refill, seek, position
#   decoder/  layout index and windows, interpreter, text decoder, markers
#   filter/   every exported entry point and the routine table
# Usage: check_layers.sh [ROOT]   (ROOT: the source tree, default .)
# Exit codes: 0 every include points down, 1 a bad include (each printed as
# file:line: why), 2 a layer folder is missing.
set -euo pipefail
root=${1:-.}
layers=(host core stream decoder filter)

declare -A rank=()
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
include_re='^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'

status=0
for i in "${!layers[@]}"; do
  dir=${layers[$i]}
  if [ ! -d "$root/$dir" ]; then
    echo "check_layers: $root/$dir: no such folder" >&2
    exit 2
  fi
  while IFS= read -r hit; do
    [[ $hit =~ $include_re ]] || continue
    file=${BASH_REMATCH[1]}
    where=$file:${BASH_REMATCH[2]}
    name=${BASH_REMATCH[3]}
    top=${name%%/*}
    if [ "$top" = "$name" ]; then
      # A header beside the including file (the host headers include each other so).
      [ -f "${file%/*}/$name" ] && continue
      echo "$where: \"$name\" names no layer (write LAYER/file.h)"
      status=1
    elif [ -z "${rank[$top]+set}" ]; then
      echo "$where: $dir/ includes \"$name\" from outside the module"
      status=1
    elif [ "${rank[$top]}" -gt "$i" ]; then
      echo "$where: $dir/ includes \"$name\" from $top/, a layer above it"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$dir" || true)
done
exit $status
