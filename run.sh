#!/usr/bin/env bash
# Installs what is missing, builds, and starts the till: a full-screen window when a display is
# there, otherwise the UI server alone with its launch address printed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export CCACHE_BASEDIR=$PWD
cmake --preset release >/dev/null
cmake --build --preset release --target velmora-pos
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/velmora-pos "$@"
else
  exec build/release/app/velmora-pos --serve "$@"
fi
