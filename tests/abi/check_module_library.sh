#!/usr/bin/env bash
# Checks libkq_tw.so as a file and as a host loads it:
#  - it defines exactly the 24 exported names, functions in text, data read-only;
#  - it carries no C++ static constructors;
#  - plain builds need only libc and libkq_host.so by its soname (libkq_host.so.1;
#    no libstdc++), RUNPATH $ORIGIN;
#  - copied with libkq_host.so into another folder, it loads there with RTLD_NOW.
# Usage: check_module_library.sh BUILD-DIR LOAD-PROBE SANITIZED(0|1) EXPORT-NAMES HOST-SONAME
# EXPORT-NAMES: "function NAME" or "data NAME" a line, as the build makes it
# from host/entry_points.h.
set -euo pipefail

build_dir=$1
probe=$2
sanitized=$3
names_file=$4
host_soname=$5
module=$build_dir/libkq_tw.so
host=$build_dir/$host_soname
status=0

fail() {
  echo "check_module_library: $*" >&2
  status=1
}

functions=$(awk '$1 == "function" {print $2}' "$names_file")
data=$(awk '$1 == "data" {print $2}' "$names_file")
# The ABI promises 24 exports: 21 functions and 3 data.
[ "$(echo $functions | wc -w)" = 21 ] && [ "$(echo $data | wc -w)" = 3 ] ||
  fail "the export list has $(echo $functions | wc -w) functions and $(echo $data | wc -w) data, not 21 and 3"
imports="SYSNativeAlloc SYSNativeFree SYSNativeLock SYSNativeUnlock UTGetGlobalOption"

# Exactly the 24 names, nothing else defined.
expected=$(printf '%s\n' $functions $data | sort)
defined=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
if [ "$defined" != "$expected" ]; then
  fail "exported names differ from the 24 expected:"
  diff <(echo "$expected") <(echo "$defined") >&2 || true
fi

# Functions in the text section; data in .rodata, or in .data.rel.ro (it holds an
# address) when that lies inside the segment the loader makes read-only.
for f in $functions; do
  type=$(nm -D --defined-only "$module" | awk -v n="$f" '$3 == n {print $2}')
  [ "$type" = T ] || fail "$f is of type '$type', not a text symbol"
done
section_of() {
  local index
  index=$(readelf -W --dyn-syms "$module" | awk -v n="$1" '$8 == n {print $7; exit}')
  readelf -SW "$module" | sed -n "s/^ *\[ *$index\] \([^ ]*\).*/\1/p"
}
relro=$(readelf -lW "$module" | awk '$1 == "GNU_RELRO" {print $3, $6}')
section_inside_relro() {
  local line start size rstart rsize
  line=$(readelf -SW "$module" | grep -F " $1 " | sed 's/^[^]]*\] *//')
  start=$((16#$(echo "$line" | awk '{print $3}')))
  size=$((16#$(echo "$line" | awk '{print $5}')))
  rstart=$(($(echo "$relro" | awk '{print $1}')))
  rsize=$(($(echo "$relro" | awk '{print $2}')))
  [ -n "$relro" ] && [ "$start" -ge "$rstart" ] && [ $((start + size)) -le $((rstart + rsize)) ]
}
for d in $data; do
  section=$(section_of "$d")
  case $section in
    .rodata) ;;
    .data.rel.ro) section_inside_relro .data.rel.ro || fail "$d: .data.rel.ro lies outside GNU_RELRO" ;;
    *) fail "$d lives in section '$section', which is writable" ;;
  esac
done

# The host imports stay undefined in the module; libkq_host.so defines them.
undefined=$(nm -D --undefined-only "$module" | awk '{print $2}')
for i in $imports; do
  grep -qx "$i" <<<"$undefined" || fail "the module does not import $i"
  nm -D --defined-only "$host" | awk '{print $3}' | grep -x "$i" >/dev/null || fail "libkq_host.so lacks $i"
done

# No C++ static constructors or destructors of the module's own.
if nm "$module" | grep '_GLOBAL__sub_I'; then fail "the module has static constructors"; fi

# No writable data of the module's own: what lives in .data and .bss belongs
# to the linker and the C start files (version is checked above).
if [ "$sanitized" = 0 ]; then
  startup="_DYNAMIC _GLOBAL_OFFSET_TABLE_ __TMC_END__ __dso_handle completed.0
__do_global_dtors_aux_fini_array_entry __frame_dummy_init_array_entry version"
  writable=$(nm "$module" | awk '$2 ~ /^[bBdD]$/ {print $3}' | grep -vxF -f <(printf '%s\n' $startup) || true)
  [ -z "$writable" ] || fail "the module keeps writable data: $(echo $writable)"
fi

# Run-time needs: libc and libkq_host.so only, found beside the module.
needed=$(readelf -dW "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
runpath=$(readelf -dW "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
if readelf -dW "$module" | grep '(RPATH)'; then fail "the module has an RPATH entry"; fi
[ "$runpath" = '$ORIGIN' ] || fail "RUNPATH is '$runpath', not \$ORIGIN"
if [ "$sanitized" = 0 ]; then
  [ "$needed" = "$(printf '%s\n' libc.so.6 "$host_soname")" ] ||
    fail "NEEDED is not exactly libc.so.6 and $host_soname: $(echo $needed)"
  if nm -D --undefined-only "$module" | grep -E ' (_Z|__cxa_(throw|allocate|begin_catch)|__gxx_)'; then
    fail "the module refers to the C++ runtime"
  fi
else
  grep -qxF "$host_soname" <<<"$needed" || fail "the module does not need $host_soname"
fi

# Loaded from another folder, with its host library copied beside it.
elsewhere=$(mktemp -d "${TMPDIR:-/tmp}/kq_tw_load.XXXXXX")
trap 'rm -rf "$elsewhere"' EXIT
cp "$module" "$host" "$elsewhere/" # the host library under its soname
"$probe" "$elsewhere/libkq_tw.so" || fail "loading from $elsewhere failed"

exit $status
