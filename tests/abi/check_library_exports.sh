#!/usr/bin/env bash
# Checks a shared library of the package as a file:
#  - the names its dynamic symbol table defines, demangled, are exactly the
#    committed list (its lines that are not empty and not comments);
#  - its soname is the one given (the name with the major version), the
#    unversioned name beside it leads to the same file.
# Usage: check_library_exports.sh LIBRARY EXPECTED-NAMES SONAME
set -euo pipefail

library=$1
expected_file=$2
soname=$3
status=0

fail() {
  echo "check_library_exports: $(basename "$library"): $*" >&2
  status=1
}

# Versioned names (name@@VERSION) are compared without their version.
defined=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | sed 's/@.*//' | LC_ALL=C sort -u)
expected=$(grep -v -e '^#' -e '^$' "$expected_file" | LC_ALL=C sort -u)
if [ "$defined" != "$expected" ]; then
  fail "exported names differ from $(basename "$expected_file") (< expected, > exported):"
  diff <(echo "$expected") <(echo "$defined") >&2 || true
fi

actual_soname=$(readelf -dW "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$actual_soname" = "$soname" ] || fail "soname is '$actual_soname', not '$soname'"
folder=$(dirname "$library")
[ -e "$folder/$soname" ] && [ "$folder/$soname" -ef "$library" ] ||
  fail "$soname beside it is not the library"
unversioned=${soname%.so.*}.so
[ "$folder/$unversioned" -ef "$library" ] || fail "$unversioned beside it is not the library"

exit $status
