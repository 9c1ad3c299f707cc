#!/usr/bin/env bash
# Compares how two builds lay out and paint about 3,400 pages: the page
# builder's fuzz seeds and crashers, the tokenizer's seeds, the test pages
# and the sample catalog, the html5lib tree-construction inputs, go1.html,
# the generated page shapes and 1,500 random pages. Each page is laid out at
# six widths; the layout dumps and painted pixels must match line for line.
#
#   tools/compare_layouts.sh <reference build dir> <build dir>
#
# A build dir is a CMake build of this tree (any type) with the benchmarks
# or tests on, so that the layout_fingerprint tool is built there; the script
# builds it. The reference is usually main's tree built the same way, e.g.
#   git worktree add /tmp/ref main && cmake -S /tmp/ref -B /tmp/ref/build ...
# Each page runs in a process of its own and counts as a hang after TIMEOUT
# seconds (60), so a reference that hangs on a page still compares on the
# rest. Exits 1 and names the first pages that differ when they do.
set -euo pipefail
ref=${1:?reference build dir}
new=${2:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
# Seconds a page may take before it counts as a hang ("<page> timeout").
timeout=${TIMEOUT:-60}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"

go_net=/usr/share/gocode/src/golang.org/x/net/html/testdata
inputs=(
  --timeout "$timeout" --shapes --random 1500
  --trees "$go_net/webkit" "$go_net/go1.html"
  "$root/catalog" "$root/htmlview/frames/tests/data" "$root/htmlview/viewer/tests/data"
  "$root/htmlview/parse/tests/fuzz/html_tokenizer/seeds"
  --fuzz-input "$root/htmlview/builder/tests/fuzz/page_builder/seeds" "$root/htmlview/builder/tests/fuzz/page_builder/crashers"
)

for dir in "$ref" "$new"; do
  cmake --build "$dir" -j "$jobs" --target layout_fingerprint > /dev/null
done

# The tool of a build made before the builder's folder was named builder/
# lies in htmlview/build/.
fingerprint() {
  if [ -x "$1/htmlview/builder/layout_fingerprint" ]; then echo "$1/htmlview/builder/layout_fingerprint"
  else echo "$1/htmlview/build/layout_fingerprint"; fi
}

export QT_QPA_PLATFORM=offscreen LC_ALL=C
"$(fingerprint "$ref")" "${inputs[@]}" > "$out/reference.txt" 2> "$out/reference.err" &
ref_pid=$!
"$(fingerprint "$new")" "${inputs[@]}" > "$out/new.txt" 2> "$out/new.err"
wait "$ref_pid"

echo "reference: $(tail -1 "$out/reference.err"), $(wc -l < "$out/reference.txt") lines"
echo "new:       $(tail -1 "$out/new.err"), $(wc -l < "$out/new.txt") lines"
if cmp -s "$out/reference.txt" "$out/new.txt"; then
  echo "same layouts and paintings"
  exit 0
fi
echo "layouts or paintings differ (full lists in $out):"
diff "$out/reference.txt" "$out/new.txt" | head -20
exit 1
