# Sourced by scripts/fuzz.sh: what becomes of the inputs libFuzzer leaves
# behind. libFuzzer's limit of 1 s per input is wall time, which a busy
# machine stretches, so an input it took for slow is run again on its own and
# kept only when it takes 1 s of CPU time there too.

# The CPU time (user and system) a command takes, in milliseconds; at most
# `limit` seconds of it (the command is stopped there), so a hang ends too.
cpu_ms() {
  local limit=$1
  shift
  (
    ulimit -t "$limit"
    "$@" > /dev/null 2>&1 || true
    times
  ) | awk 'NR == 2 {
      total = 0
      for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); total += t[1] * 60000 + t[2] * 1000 }
      printf "%d\n", total
    }'
}

# Sorts the inputs libFuzzer left in the harness's artifact folder: an input
# taken for slow goes to the crashers only when a replay by CPU time finds it
# slow too; every other failing input goes there at once. Prints the inputs
# saved, one a line.
sort_artifacts() {
  local name=$1 program=$2 artifacts=$3 crashers=$4 warmup=$5 artifact start took
  # A replay ends at this much CPU time: slow enough, and a hang ends too.
  local replay_limit=${FUZZ_REPLAY_CPU_SECONDS:-30}
  start=$(cpu_ms "$replay_limit" "$program" -runs=1 "$warmup")
  for artifact in "$artifacts"/*; do
    [ -e "$artifact" ] || continue
    if [[ $(basename "$artifact") == timeout-* ]]; then
      took=$(($(cpu_ms "$replay_limit" "$program" -timeout=0 -runs=1 "$artifact") - start))
      # The warm-up run may itself have taken longer than this one.
      [ "$took" -ge 0 ] || took=0
      if [ "$took" -lt 1000 ]; then
        echo "fuzz: $name: $(basename "$artifact") took $took ms of CPU time on a replay: the machine's load, not saved" >&2
        rm -f "$artifact"
        continue
      fi
      echo "fuzz: $name: $(basename "$artifact") took $took ms of CPU time on a replay" >&2
    fi
    mv "$artifact" "$crashers/"
    echo "$crashers/$(basename "$artifact")"
  done
}
