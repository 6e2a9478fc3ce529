#!/usr/bin/env bash
# Installs the page test's npm packages (puppeteer-core, which drives
# Debian's Chromium and downloads no browser) into DEST/node_modules with
# `npm ci`, from this folder's package.json and package-lock.json. Does
# nothing when DEST already holds what this lock file names.
# Usage: install_modules.sh DEST
# Exit codes: 0 installed (or already there), 1 npm is missing or failed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dest="$1"
if [ -d "$dest/node_modules/puppeteer-core" ] && cmp -s "$here/package-lock.json" "$dest/package-lock.json"; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "install_modules: npm not found: the page test needs Node.js and npm (scripts/setup installs them)" >&2
  exit 1
fi
mkdir -p "$dest"
rm -rf "$dest/node_modules"
cp "$here/package.json" "$here/package-lock.json" "$dest/"
# Bounded: a registry that does not answer fails within minutes, not hours.
if ! (cd "$dest" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts \
        --fetch-timeout=60000 --fetch-retries=2); then
  rm -rf "$dest/node_modules" "$dest/package-lock.json"
  echo "install_modules: npm ci failed: the npm registry could not be reached or refused puppeteer-core;" \
       "the page test cannot run without it" >&2
  exit 1
fi
