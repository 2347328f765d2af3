#!/usr/bin/env bash
# bench/run.sh -- the speed and memory benchmark of the translator.
#
# Builds the translator and the helpers (Release) when needed, writes the
# workloads into bench/data/ when they are missing or stale, then times each
# workload: the translator (median of N runs), and in the same run the floor
# (`wc -l` on the same file) and the reference (naive_scan: fgets and sscanf
# on every pair). Prints a markdown table. With --compare, a second binary is
# timed on the same files and the outputs of the two (the .geo scripts and the
# standard output) are compared with cmp; any difference makes the status 1.
# With --one-cpu, W1 and W5 are also timed on one processor (taskset -c 0),
# rows "new 1cpu" (and "ref 1cpu"), whose outputs must equal the others'.
# With --args, the translators are given these options before the drawing
# (e.g. --args --all); their rows ("new-all", ...) and scripts are kept
# apart from plain runs.
# W6 (the sheet of parts) and W6S (its 5,000-part sheet) are timed with
# each of the regions options in turn (W6_MODES), unless --args names
# one; every run with --surfaces must print the summary line gen_parts.py
# expects. On W6S the Shapely pipeline (shapely_regions.py, its plain reader
# and ezdxf's) is timed too, rows "shapely" and "shapely-ezdxf". With
# --one-cpu, W6 is also timed on one processor.
#
# Usage: bench/run.sh [-n N] [--bin BINARY] [--compare OTHER_BINARY]
#                     [--build DIR] [--only w1,w2,w3,w4,w5,w6,w6s] [--one-cpu]
#                     [--tol T] [--seed S] [--args "OPTIONS"]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=5
bin=""
ref=""
build="$repo/build-bench"
only="w1,w2,w3,w4,w5"
one_cpu=0
tol=0.001
seed=1
extra=""
extra_given=0
# The options W6 and W6S are timed with, one run of each; "-" is none.
W6_MODES=("-" "--all" "--surfaces" "--all --surfaces" "--all --surfaces --layers")
W6_PARTS=150000
W6S_PARTS=5000
python=${CADSCRIBE_PYTHON3:-/usr/bin/python3}

usage() {
    sed -n '/^# Usage:/,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        -n) runs=$2; shift 2 ;;
        --bin) bin=$2; shift 2 ;;
        --compare) ref=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --one-cpu) one_cpu=1; shift ;;
        --tol) tol=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --args) extra=$2; extra_given=1; shift 2 ;;
        -h|--help) usage ;;
        *) echo "run.sh: unknown argument $1" >&2; usage ;;
    esac
done
case "$runs" in ''|*[!0-9]*|0) echo "run.sh: -n needs a positive count" >&2; exit 2 ;; esac
abspath() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac

# --- build ---------------------------------------------------------------
targets=(naive_scan bench_runstat)
[ -n "$bin" ] || targets+=(cadscribe)
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$build_type" != "Release" ]; then
    echo "run.sh: warning: $build is configured as '$build_type', not Release" >&2
fi
cmake --build "$build" -j4 --target "${targets[@]}" >/dev/null
runstat="$build/bench_runstat"
naive="$build/naive_scan"
[ -n "$bin" ] || bin="$build/cadscribe"
bin=$(abspath "$bin")
[ -x "$bin" ] || { echo "run.sh: no binary $bin" >&2; exit 2; }
if [ -n "$ref" ]; then
    ref=$(abspath "$ref")
    [ -x "$ref" ] || { echo "run.sh: no binary $ref" >&2; exit 2; }
fi

# --- data ----------------------------------------------------------------
data="$repo/bench/data"
stamp="$(sha256sum "$repo/bench/gen_dxf.py" | cut -c1-16) seed $seed"
if [ "$(cat "$data/.stamp" 2>/dev/null)" != "$stamp" ] ||
   [ ! -f "$data/w1.dxf" ] || [ ! -f "$data/w2.dxf" ] || [ ! -f "$data/w3.dxf" ] ||
   [ ! -f "$data/w4/d999.dxf" ] || [ ! -f "$data/w5.dxf" ]; then
    echo "generating the workloads in $data ..." >&2
    rm -f "$data/.stamp"
    python3 "$repo/bench/gen_dxf.py" --out "$data" --seed "$seed" >&2
    echo "$stamp" >"$data/.stamp"
fi
(cd "$data/w4" && ls d*.dxf) >"$data/w4.list"
# The sheets of parts, written by gen_parts.py (a stamp of their own).
stamp6="$(sha256sum "$repo/bench/gen_parts.py" | cut -c1-16) seed $seed parts $W6_PARTS $W6S_PARTS"
case ",$only," in
    *,w6,*|*,w6s,*)
        if [ "$(cat "$data/.stamp-w6" 2>/dev/null)" != "$stamp6" ] ||
           [ ! -f "$data/w6.dxf" ] || [ ! -f "$data/w6s.dxf" ]; then
            echo "generating the sheets of parts in $data ..." >&2
            rm -f "$data/.stamp-w6"
            python3 "$repo/bench/gen_parts.py" --parts "$W6_PARTS" --seed "$seed" "$data/w6.dxf"
            python3 "$repo/bench/gen_parts.py" --parts "$W6S_PARTS" --seed "$seed" "$data/w6s.dxf"
            echo "$stamp6" >"$data/.stamp-w6"
        fi ;;
esac
drawings=$(wc -l <"$data/w4.list")

# --- timing --------------------------------------------------------------
# timed LABEL DIR [-l LIST] -- COMMAND...: runs it N times with runstat in DIR,
# the last run's standard output in $data/run/LABEL.stdout; sets MED (median
# wall seconds), RSS (largest peak RSS, KB), USR and SYS (median user and
# system CPU seconds).
median() { sort -g | awk -v n="$runs" 'NR == int((n + 1) / 2)'; }
timed() {
    local label=$1 dir=$2; shift 2
    local times=() users=() systems=() out="$data/run/$label.stdout" line k
    RSS=0
    for ((k = 0; k < runs; k++)); do
        : >"$out"
        line=$("$runstat" -C "$dir" -o "$out" "$@") ||
            { echo "run.sh: $label failed ($line)" >&2; exit 1; }
        times+=("${line%% *}")
        users+=("$(echo "$line" | cut -d' ' -f5)")
        systems+=("$(echo "$line" | cut -d' ' -f6)")
        local rss; rss=$(echo "$line" | cut -d' ' -f2)
        if [ "$rss" -gt "$RSS" ]; then RSS=$rss; fi
    done
    MED=$(printf '%s\n' "${times[@]}" | median)
    USR=$(printf '%s\n' "${users[@]}" | median)
    SYS=$(printf '%s\n' "${systems[@]}" | median)
}

# workdir LABEL W: a directory for binary LABEL on workload W holding links
# to the drawings, so that each binary writes its own .geo files.
workdir() {
    local d="$data/run/$1"
    mkdir -p "$d"
    if [ "$2" = w4 ]; then
        mkdir -p "$d/w4"
        [ -e "$d/w4/d999.dxf" ] || (cd "$d/w4" && for f in $(cat "$data/w4.list"); do ln -sf "$data/w4/$f" "$f"; done)
        echo "$d/w4"
    else
        ln -sf "$data/$2.dxf" "$d/$2.dxf"
        echo "$d"
    fi
}

points_of() { # sums the point counts of the summary lines of a stdout file
    sed -n 's/^tolerance [^:]*: \([0-9]*\) points.*/\1/p' "$1" | awk '{s += $1} END {print s + 0}'
}

mkdir -p "$data/run"
rows=()
status=0
declare -A wall peak # median wall seconds and peak RSS by "LABEL-W", for the ratios below

# row W LABEL BYTES LINES POINTS: one line of the table from the last timed run.
row() {
    rows+=("$(awk -v w="$1" -v label="$2" -v b="$3" -v l="$4" -v p="$5" \
        -v t="$MED" -v nd="$drawings" -v rss="$RSS" -v fl="$floor" -v nv="$naive_t" \
        -v usr="$USR" -v sys="$SYS" 'BEGIN {
        wall = (w == "w4") ? sprintf("%.3f (%.2f ms each)", t, t * 1000 / nd) : sprintf("%.3f", t)
        pts = (p > 0) ? sprintf("%.2f", p / t / 1e6) : "-"
        sub(/1cpu$/, " 1cpu", label)
        printf "| %s | %s | %.1f | %.2fM | %d | %s | %.0f | %.1f | %s | %.1f | %.3f | %.3f | %.2f | %.3f | %.3f |",
            w, label, b / 1e6, l / 1e6, p, wall, b / 1e6 / t, l / t / 1e6, pts,
            rss / 1024, fl, nv, nv / t, usr, sys }')")
    wall[$2-$1]=$MED
    peak[$2-$1]=$RSS
}

for w in w1 w2 w3 w4 w5 w6 w6s; do
    case ",$only," in *",$w,"*) ;; *) continue ;; esac
    # the options of this workload's runs, "-" for none
    modes=("${extra:--}")
    expected=""
    case $w in
        w6|w6s)
            [ "$extra_given" = 1 ] || modes=("${W6_MODES[@]}")
            parts=$W6_PARTS; [ "$w" = w6s ] && parts=$W6S_PARTS
            expected=$(python3 "$repo/bench/gen_parts.py" --parts "$parts" --expect) ;;
    esac
    if [ "$w" = w4 ]; then
        bytes=$(cat "$data"/w4/d*.dxf | wc -c)
        lines=$(cat "$data"/w4/d*.dxf | wc -l)
        cat "$data"/w4/d*.dxf >/dev/null
        timed floor "$data/w4" -l "$data/w4.list" -- wc -l {}; floor=$MED
        timed naive "$data/w4" -l "$data/w4.list" -- "$naive" {}; naive_t=$MED
    else
        file="$data/$w.dxf"
        bytes=$(stat -c %s "$file")
        lines=$(wc -l <"$file")
        cat "$file" >/dev/null
        timed floor "$data" -- wc -l "$w.dxf"; floor=$MED
        timed naive "$data" -- "$naive" "$w.dxf"; naive_t=$MED
    fi
    for mode in "${modes[@]}"; do
        opts=()
        suffix="" # "-all" for --all: rows and scripts of their own
        if [ "$mode" != - ]; then
            read -r -a opts <<<"$mode"
            suffix="-$(echo "$mode" | tr -c 'a-zA-Z0-9\n' '-' | sed 's/^-*//; s/-*$//; s/--*/-/g')"
        fi
        # the runs of this workload: label, binary, and whether on one processor
        labels=("new$suffix"); binaries=("$bin"); pinned=(0)
        if [ -n "$ref" ]; then labels+=("ref$suffix"); binaries+=("$ref"); pinned+=(0); fi
        if [ "$one_cpu" = 1 ] && { [ "$w" = w1 ] || [ "$w" = w5 ] || [ "$w" = w6 ]; }; then
            labels+=("new${suffix}1cpu"); binaries+=("$bin"); pinned+=(1)
            if [ -n "$ref" ]; then labels+=("ref${suffix}1cpu"); binaries+=("$ref"); pinned+=(1); fi
        fi
        for k in "${!labels[@]}"; do
            label=${labels[$k]}
            dir=$(workdir "$label" "$w")
            pin=()
            [ "${pinned[$k]}" = 1 ] && pin=(taskset -c 0)
            if [ "$w" = w4 ]; then
                timed "$label-$w" "$dir" -l "$data/w4.list" -- "${binaries[$k]}" ${opts[@]+"${opts[@]}"} {} "$tol"
            else
                timed "$label-$w" "$dir" -- ${pin[@]+"${pin[@]}"} "${binaries[$k]}" ${opts[@]+"${opts[@]}"} "$w.dxf" "$tol"
            fi
            row "$w" "$label" "$bytes" "$lines" "$(points_of "$data/run/$label-$w.stdout")"
            # The sheets' regions: the count the generator expects.
            case " $mode " in
                *" --surfaces "*)
                    if [ -n "$expected" ]; then
                        got=$(tail -n 1 "$data/run/$label-$w.stdout")
                        if [ "$got" = "$expected" ]; then
                            echo "$w: $label: $got (as expected)" >&2
                        else
                            echo "$w: $label: '$got', EXPECTED '$expected'" >&2; status=1
                        fi
                    fi ;;
            esac
        done
        # One processor or all: the same script and standard output.
        for k in "${!labels[@]}"; do
            [ "${pinned[$k]}" = 1 ] || continue
            other=${labels[$k]%1cpu}
            if cmp "$data/run/$other/$w.geo" "$data/run/${labels[$k]}/$w.geo" >&2 &&
               cmp "$data/run/$other-$w.stdout" "$data/run/${labels[$k]}-$w.stdout" >&2; then
                echo "$w: $other on one processor: outputs identical" >&2
            else
                echo "$w: $other on one processor: OUTPUTS DIFFER" >&2; status=1
            fi
        done
        if [ -n "$ref" ]; then
            # Identical output: the scripts and the standard output of both binaries.
            if [ "$w" = w4 ]; then
                bad=0
                for f in $(sed 's/\.dxf$/.geo/' "$data/w4.list"); do
                    cmp -s "$data/run/new$suffix/w4/$f" "$data/run/ref$suffix/w4/$f" || { bad=1; echo "DIFFER: w4/$f" >&2; }
                done
            else
                bad=0
                cmp "$data/run/new$suffix/$w.geo" "$data/run/ref$suffix/$w.geo" >&2 || bad=1
            fi
            cmp "$data/run/new$suffix-$w.stdout" "$data/run/ref$suffix-$w.stdout" >&2 || bad=1
            if [ "$bad" = 0 ]; then echo "$w${suffix}: outputs identical" >&2; else echo "$w${suffix}: OUTPUTS DIFFER" >&2; status=1; fi
        fi
    done
    # The Shapely pipeline on the small sheet, through both readers.
    if [ "$w" = w6s ]; then
        if "$python" -c 'import shapely, ezdxf' 2>/dev/null; then
            for reader in plain ezdxf; do
                label=shapely; [ "$reader" = plain ] || label="shapely-$reader"
                timed "$label-$w" "$data" -- "$python" "$repo/bench/shapely_regions.py" "$w.dxf" \
                    --reader "$reader" --expect "$expected"
                row "$w" "$label" "$bytes" "$lines" 0
            done
        else
            echo "run.sh: $python has no shapely or ezdxf: the Shapely rows are left out" >&2
        fi
    fi
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}; $(date -u +%Y-%m-%d); $runs runs, median; tolerance $tol"
echo "new: $bin${ref:+; ref: $ref}"
echo
echo "| workload | binary | MB | lines | points | wall s | MB/s | Mlines/s | Mpoints/s | peak RSS MiB | wc -l s | naive_scan s | naive / tool | user s | sys s |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
# The ratios the regions options are held to, where both runs were timed.
ratio() { # ratio NAME NUMERATOR_KEY DENOMINATOR_KEY: wall time and peak RSS
    if [ -n "${wall[$2]:-}" ] && [ -n "${wall[$3]:-}" ]; then
        awk -v a="${wall[$2]}" -v b="${wall[$3]}" -v m="${peak[$2]}" -v r="${peak[$3]}" -v n="$1" \
            'BEGIN { printf "%s: %.2fx the wall time, %.2fx the peak RSS\n", n, a / b, m / r }'
    fi
}
{ [ -n "${wall[new-all-w6]:-}" ] || [ -n "${wall[new-w6s]:-}" ]; } && echo
ratio "w6 --all --surfaces against --all" new-all-surfaces-w6 new-all-w6
ratio "w6 --surfaces against no options" new-surfaces-w6 new-w6
ratio "w6 --all --surfaces against --all, one processor" new-all-surfaces1cpu-w6 new-all1cpu-w6
ratio "w6 --surfaces against no options, one processor" new-surfaces1cpu-w6 new1cpu-w6
ratio "w6 --all --surfaces, one processor against all" new-all-surfaces1cpu-w6 new-all-surfaces-w6
ratio "w6s the Shapely pipeline against --all --surfaces" shapely-w6s new-all-surfaces-w6s
ratio "w6s the Shapely pipeline (ezdxf) against --all --surfaces" shapely-ezdxf-w6s new-all-surfaces-w6s
exit "$status"
