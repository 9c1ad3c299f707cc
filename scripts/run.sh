#!/usr/bin/env bash
# Installs what is needed, builds a release and starts the main program on the
# bundled sample.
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

# Without a display the program still gets a real window on a virtual one.
launch() {
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then "$@"; else xvfb-run -a "$@"; fi
}

if [ -x "$build/player/window/player" ]; then
  launch "$build/player/window/player" "$PWD/player/demo/demo.qmv"
else
  echo "Built so far:"
  find "$build" -maxdepth 3 -name '*.a' -printf '  %P\n' | sort
fi
