#!/usr/bin/env bash
# Installs what is needed, builds a release and starts the browser on the
# bundled sample catalog; "run.sh player [options] [movie]" starts the player
# instead (with its demo movie when no movie is given).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"

# Qt wants a private runtime folder; root shells often have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# Without a display the program still gets a real window on a virtual one,
# as large as the browser asks for.
launch() {
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

if [ "${1:-}" = player ]; then
  shift
  [ $# -gt 0 ] || set -- "$PWD/player/demo/demo.qmv"
  launch "$build/player/window/player" "$@"
else
  # The program lives in the catalog's folder, beside a copy of catalog/.
  launch "$build/catalog/browser" "$@"
fi
