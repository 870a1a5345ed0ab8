#!/usr/bin/env bash
# Builds the program and starts it from the current folder (settings.ini is kept there).
# Arguments go to the program, e.g. a file to open: ./scripts/run.sh list.hybrids
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Said before anything is built: without a graphical session the windows cannot open.
case "$(uname -s)" in
  Linux | *BSD | DragonFly | SunOS)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      cat >&2 <<'TEXT'
run.sh: there is no graphical session here (neither DISPLAY nor WAYLAND_DISPLAY is set).
Quorrin Hybrids is a desktop program and needs one to show its windows. Start it from a
desktop session, or, on a machine without one, inside a virtual X server:

    ./scripts/install-deps.sh          # brings xvfb-run (package xvfb) among the rest
    xvfb-run -a -s '-screen 0 1280x1024x24' ./scripts/run.sh

The tests need no display: ./scripts/test.sh
TEXT
      exit 1
    fi
    ;;
esac

"$root/scripts/build.sh" --target quorrin-hybrids
exec "${QRN_BUILD_DIR:-$root/build}/ui/quorrin-hybrids" "$@"
