#!/usr/bin/env bash
# Runs the SDK check against a built server:
#   tests/OrmivaleMCP/sdk/run.sh <path of ormivale-mcp> <fixture folder>
# The fixture folder is the one OrmivaleMCPTests writes (build/<kind>/tests/OrmivaleMCP-fixtures).
# Installs Debian's nodejs and npm when node is missing, and the SDK from the npm registry.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends nodejs npm
fi
server="$(realpath "$1")"
fixtures="$(realpath "$2")"
cd "$here"
npm ci --no-audit --no-fund --silent
exec node check.mjs "$server" "$fixtures"
