#!/usr/bin/env bash
# Whole-process comparisons of mossbarrow-cli against their baselines, with hyperfine.
#
#   bench/compare.sh [BUILD_DIR]          (default: build/test; needs its bench targets)
#   RUNS=10 SIZES="500 1000 2000 4000 16000" bench/compare.sh build/release
#   BASE_BUILD=/path/to/other/build bench/compare.sh   also runs the CLI of another build
#                                                       (the one before a change) in each pair
#
# Writes its data into a temporary folder (TMPDIR), removed at the end: mission libraries
# of generated archives, program folders with their settings, a mission whose mission
# file is 60 MB, 500 .7z missions (MISSIONS_7Z). Each pair runs in one hyperfine call, so
# every ratio compares figures of the same run. Prints each pair and the ratios at the end. Also runs the in-process
# benchmark of the window's warm rebuild (bench_catalogue) unless NO_WINDOW=1.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/test}" && pwd)
runs=${RUNS:-10}
sizes=${SIZES:-"500 1000 2000 4000 16000"}
cli=$build/bin/mossbarrow-cli
base_cli=${BASE_BUILD:+$(cd "$BASE_BUILD" && pwd)/bin/mossbarrow-cli}
data=$build/bench/bench_cli_data
for tool in hyperfine python3 /usr/bin/time bsdtar; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/setup-deps.sh installs it)" >&2; exit 1; }
done
for exe in "$cli" "$data" "$build/bench/bench_libzip_names" "$build/bench/bench_qtcore_line" "$build/bench/bench_read_member"; do
  [ -x "$exe" ] || { echo "$0: $exe is not built (cmake --build $build)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mb-compare.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
results=$tmp/results
mkdir -p "$results"

# Libraries: folder k holds the archives that take the total from the size before to
# size k, so the first k folders together hold the k-th size.
counts=()
previous=0
for s in $sizes; do counts+=($((s - previous))); previous=$s; done
echo "Writing ${previous} mission archives into $tmp/lib ..." >&2
"$data" library "$tmp/lib" "${counts[@]}" >&2
folders_upto() { # the folders that hold the first $1 archives
  local n=0 k=1 s
  for s in $sizes; do
    echo "$tmp/lib/$k/missions1"
    [ "$s" -ge "$1" ] && return
    k=$((k + 1))
  done
}

# A program folder for a library size: the language file and a set-up settings file.
program() {
  local p=$tmp/program$1
  mkdir -p "$p"
  rm -f "$p/MSBSetting.ini" # every program folder starts cold
  cp "$build/bin/Mslanguage.dat" "$p/"
  # shellcheck disable=SC2046
  "$data" program "$p" $(folders_upto "$1")
  cp "$p/MSBSetting.ini" "$p/cold.ini"
  echo "$p"
}

# hyperfine NAME PREPARE COMMAND... ; the mean seconds of each command go to results/NAME
measure() {
  local name=$1 prepare=$2
  shift 2
  # No shell between hyperfine and a command (-N): at a few milliseconds, the shell's own
  # start and its correction are as large as the differences measured.
  local args=(-N --runs "$runs" --warmup 1 --export-json "$results/$name.json" --style basic)
  [ -n "$prepare" ] && args+=(--prepare "$prepare")
  hyperfine "${args[@]}" "$@" >&2
}

without_tz="env -u TZ"
with_tz="env TZ=:/etc/localtime"
cli_cmds() { # the CLI with these arguments, and the one of BASE_BUILD
  echo "$without_tz $cli $*"
  [ -n "$base_cli" ] && echo "$without_tz $base_cli $*"
  return 0
}

p2000=$(program 2000)
mapfile -t f2000 < <(folders_upto 2000)
mapfile -t cmds < <(cli_cmds list --program-dir "$p2000")
measure cold_list "cp $p2000/cold.ini $p2000/MSBSetting.ini" \
  "$with_tz $build/bench/bench_libzip_names ${f2000[*]}" "${cmds[@]}"
# Warm: the settings know every archive.
$without_tz "$cli" list --program-dir "$p2000" >/dev/null
# The baselines start through the same env as the CLI: one more exec on both sides.
measure warm_list "" "$without_tz ls -l ${f2000[*]}" "${cmds[@]}"
mapfile -t cmds < <(cli_cmds --help)
measure help "" "$without_tz $build/bench/bench_qtcore_line" "${cmds[@]}"

# show of a mission whose mission file is 60 MB: first (the game is decided from the
# mission file), cached (the settings know game and title), and reading the file once.
pbig=$tmp/programbig
mkdir -p "$pbig" "$tmp/big"
cp "$build/bin/Mslanguage.dat" "$pbig/"
"$data" bigmission "$tmp/big/big.zip" 60
"$data" program "$pbig" "$tmp/big"
$without_tz "$cli" list --program-dir "$pbig" >/dev/null
cp "$pbig/MSBSetting.ini" "$pbig/first.ini"
$without_tz "$cli" show big --program-dir "$pbig" >/dev/null
cp "$pbig/MSBSetting.ini" "$pbig/cached.ini"
mapfile -t cmds < <(cli_cmds show big --program-dir "$pbig")
measure show_first "cp $pbig/first.ini $pbig/MSBSetting.ini" "${cmds[@]}"
measure show_cached "cp $pbig/cached.ini $pbig/MSBSetting.ini" "${cmds[@]}" \
  "$without_tz $build/bench/bench_read_member $tmp/big/big.zip miss20.mis"
peak() { # peak resident memory in MB of a first show
  cp "$pbig/first.ini" "$pbig/MSBSetting.ini"
  /usr/bin/time -f %M env -u TZ "$1" show big --program-dir "$pbig" 2>&1 >/dev/null | tail -1
}
peak "$cli" >"$results/show_peak_kb"
[ -n "$base_cli" ] && peak "$base_cli" >"$results/show_peak_base_kb"

# A first list --analyse of 500 .7z missions (every one analysed, its game and title
# written) against bsdtar -tf of each of them.
p7z=$tmp/program7z
mkdir -p "$p7z"
cp "$build/bin/Mslanguage.dat" "$p7z/"
"$data" missions7z "$tmp/7z" "${MISSIONS_7Z:-500}"
"$data" program "$p7z" "$tmp/7z"
cp "$p7z/MSBSetting.ini" "$p7z/cold.ini"
mapfile -t cmds < <(cli_cmds list --analyse --program-dir "$p7z")
measure analyse_7z "cp $p7z/cold.ini $p7z/MSBSetting.ini" \
  "sh -c 'for f in $tmp/7z/*.7z; do bsdtar -tf \"\$f\"; done'" "${cmds[@]}"

# Cold lists of growing libraries.
for s in $sizes; do
  p=$(program "$s")
  mapfile -t cmds < <(cli_cmds list --program-dir "$p")
  measure "scale_$s" "cp $p/cold.ini $p/MSBSetting.ini" "${cmds[@]}"
done

python3 - "$results" "$sizes" "${base_cli:+yes}" <<'PY'
import json, os, sys
results, sizes, base = sys.argv[1], sys.argv[2].split(), sys.argv[3] == "yes"
def load(name):
    with open(os.path.join(results, name + ".json")) as f:
        return json.load(f)["results"]
def means(name):
    return [r["mean"] for r in load(name)]
def cpu(name):  # user + system seconds: the steadier figure on a busy machine
    return [r["user"] + r["system"] for r in load(name)]
def row(what, target, baseline, after, before=None, name=None):
    b = "" if before is None else f"{before / baseline:6.2f}  "
    c = ""
    if name:
        t = cpu(name)
        c = f"; cpu {t[1] / t[0]:.2f}" + (f", before {t[2] / t[0]:.2f}" if before is not None else "")
    print(f"{what:<46} {b}{after / baseline:6.2f}   (target {target}; baseline {baseline * 1000:.1f} ms{c})")
print()
print("ratio against the baseline of the same run" + ("   before   after" if base else "   after"))
m = means("cold_list"); row("cold list, 2000 archives / libzip loop (TZ set)", "<= 0.7", m[0], m[1], m[2] if base else None, "cold_list")
m = means("warm_list"); row("warm list, 2000 archives / ls -l", "<= 2.0", m[0], m[1], m[2] if base else None, "warm_list")
m = means("help"); row("--help / Qt Core program printing one line", "<= 1.5", m[0], m[1], m[2] if base else None, "help")
m = means("analyse_7z"); row("list --analyse, 500 .7z / bsdtar -tf of each", "<= 1.3", m[0], m[1], m[2] if base else None, "analyse_7z")
first = means("show_first"); cached = means("show_cached")
n = 2 if base else 1
floor = cached[0] + cached[n]
row("first show, 60 MB .mis / (cached show + read .mis)", "<= 1.1", floor, first[0],
    (first[1] / (cached[1] + cached[n])) * floor if base else None)
fc, cc = cpu("show_first"), cpu("show_cached")
print(f"{'  the same in cpu time':<46} {fc[0] / (cc[0] + cc[n]):6.2f}")
with open(os.path.join(results, "show_peak_kb")) as f:
    kb = int(f.read().split()[-1])
extra = ""
if base:
    with open(os.path.join(results, "show_peak_base_kb")) as f:
        extra = f"  (before: {int(f.read().split()[-1]) / 1024:.1f} MB)"
print(f"{'first show, 60 MB .mis: peak memory':<46} {kb / 1024:.1f} MB (target <= 30 MB){extra}")
print()
print("cold list by library size (mean ms, ms per 1000 archives)")
for s in sizes:
    m = means("scale_" + s)
    t = cpu("scale_" + s)
    line = f"  {s:>6} archives  {m[0] * 1000:9.1f} ms  {m[0] * 1e6 / int(s):8.1f} ms/1000  (cpu {t[0] * 1e6 / int(s):7.1f} ms/1000)"
    if base:
        line += f"   before {m[1] * 1000:9.1f} ms  {m[1] * 1e6 / int(s):8.1f} ms/1000"
    print(line)
PY

if [ "${NO_WINDOW:-0}" != 1 ] && [ -x "$build/bench/bench_catalogue" ]; then
  echo
  echo "the window's warm rebuild, 2000 rows (in process; ratio against listing the folders with sizes):"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_catalogue" \
    --benchmark_filter='BM_ListDirectoriesWithSizes|BM_WarmFullRebuildOnGrid|BM_Floor_LibzipOpenAndWalk|BM_ColdFullRebuild' \
    2>/dev/null | sed -n '/^Ratios/,$p'
fi
