#!/usr/bin/env bash
# Checks how scripts/fuzz.sh sorts the inputs libFuzzer leaves behind, with a
# program of its own in the fuzzer's place: an input taken for slow that
# takes its time asleep (as a busy machine makes any input wait) is dropped,
# one that spends more than 1 s of CPU time is kept, and a crash is kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/fuzz_artifacts.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/artifacts" "$work/crashers"
# The stand-in harness: its last argument is the input; an input that says
# "spin" spins until the replay's CPU limit stops it, one that says "sleep"
# waits without using the CPU.
cat > "$work/harness" <<'HARNESS'
#!/usr/bin/env bash
for input; do :; done
case $(cat "$input") in
  spin) while :; do :; done ;;
  sleep) sleep 3 ;;
esac
HARNESS
chmod +x "$work/harness"
echo spin > "$work/artifacts/timeout-spins"
echo sleep > "$work/artifacts/timeout-sleeps"
echo crash > "$work/artifacts/crash-input"
echo seed > "$work/seed"

status=0
export FUZZ_REPLAY_CPU_SECONDS=2
saved=$(sort_artifacts test "$work/harness" "$work/artifacts" "$work/crashers" "$work/seed" 2> "$work/log")
kept=$(cd "$work/crashers" && ls | tr '\n' ' ')
if [ "$kept" != "crash-input timeout-spins " ]; then
  echo "kept in the crashers: $kept (want crash-input timeout-spins)"
  status=1
fi
if [ "$saved" != "$work/crashers/crash-input"$'\n'"$work/crashers/timeout-spins" ]; then
  echo "named as saved: $saved"
  status=1
fi
if [ -n "$(ls -A "$work/artifacts")" ]; then
  echo "left behind: $(ls "$work/artifacts")"
  status=1
fi
if ! grep -q "timeout-sleeps took [0-9]* ms of CPU time on a replay: the machine's load, not saved" "$work/log"; then
  echo "no note of the dropped input:"
  cat "$work/log"
  status=1
fi
exit $status
