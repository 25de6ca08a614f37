#!/usr/bin/env bash
# The tool's own compressor (lzh a -o5 / -o7) against jlha's -lh5- and -lh7-, side by side in
# one run:
#   - time (hyperfine, all commands of a file in one run, so the ratios hold on a busy machine)
#     and archive size on the large corpus files: -o5 at the default level against jlha -lh5-,
#     -o7 at the default and the best level against jlha -lh7-;
#   - archive sizes of every corpus file and of the whole corpus as one tree: -o7 --best against
#     jlha -lh7-, -o5 against jlha -lh5-;
#   - peak memory (maximum resident set) of the lzh process at the best level.
#
# usage: bench/codec-compare.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-bench (configured as a Release build when it has no lzh yet).
#   FILES="dickens mr ooffice"  the files that are timed
#   RUNS=5                      hyperfine runs per command
#   LZH_CORPUS_DIR              the corpus (default ../shared/corpus beside the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=${1:-build-bench}
files=(${FILES:-dickens mr ooffice})
runs=${RUNS:-5}
corpus=${LZH_CORPUS_DIR:-$repo/../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
corpus=$(realpath "$corpus")

for tool in hyperfine jlha /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "codec-compare.sh: $tool is missing (apt-get install hyperfine jlha-utils time)" >&2
    exit 1
  fi
done

if [ ! -x "$build/tools/lzh" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLZH_BUILD_TESTS=OFF -DLZH_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j 4 --target lzh LZH >/dev/null
fi
lzh=$(realpath "$build/tools/lzh")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { stat -c %s "$1"; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
# make NAME COMMAND...: runs the archiver in the corpus directory, writing $work/NAME.lzh.
make_archive() {
  local name=$1; shift
  rm -f "$work/$name.lzh"
  (cd "$corpus" && "$@" "$work/$name.lzh" "${members[@]}" >/dev/null)
}

for f in "${files[@]}"; do
  echo
  echo "=== $f ($(size "$corpus/$f") bytes): creating an archive"
  hyperfine --warmup 1 --runs "$runs" --prepare "rm -f $work/*.lzh" \
    -n "lzh a -o5" "cd $corpus && $lzh a -q -o5 $work/o5.lzh $f" \
    -n "jlha a -lh5-" "cd $corpus && jlha a2o5q $work/j5.lzh $f" \
    -n "lzh a -o7" "cd $corpus && $lzh a -q -o7 $work/o7.lzh $f" \
    -n "lzh a -o7 --best" "cd $corpus && $lzh a -q -o7 --best $work/o7best.lzh $f" \
    -n "jlha a -lh7-" "cd $corpus && jlha a2o7q $work/j7.lzh $f"
done

echo
echo "=== archive sizes (bytes); ratio = lzh / jlha"
printf "%-16s %10s %10s %7s   %10s %10s %10s %7s\n" file "-o5" "jlha -lh5-" ratio "-o7" "-o7 --best" "jlha -lh7-" ratio
all=()
for path in "$corpus"/*; do
  f=$(basename "$path")
  [ "$f" = README.md ] && continue
  all+=("$f")
done
for f in "${all[@]}" "(tree)"; do
  if [ "$f" = "(tree)" ]; then members=("${all[@]}"); else members=("$f"); fi
  make_archive o5 "$lzh" a -q -o5
  make_archive j5 jlha a2o5q
  make_archive o7 "$lzh" a -q -o7
  make_archive o7best "$lzh" a -q -o7 --best
  make_archive j7 jlha a2o7q
  awk -v f="$f" -v a="$(size "$work/o5.lzh")" -v b="$(size "$work/j5.lzh")" -v c="$(size "$work/o7.lzh")" \
      -v d="$(size "$work/o7best.lzh")" -v e="$(size "$work/j7.lzh")" \
    'BEGIN { printf "%-16s %10d %10d %7.4f   %10d %10d %10d %7.4f\n", f, a, b, a / b, c, d, e, d / e }'
done

echo
members=(dickens)
echo "peak memory of lzh a -o7 --best on dickens: $(cd "$corpus" && rm -f "$work/m.lzh" && peak_kb "$lzh" a -q -o7 --best "$work/m.lzh" dickens) kB"
echo "peak memory of lzh a -o5 on dickens:        $(cd "$corpus" && rm -f "$work/m.lzh" && peak_kb "$lzh" a -q -o5 "$work/m.lzh" dickens) kB"
