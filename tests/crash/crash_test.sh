#!/usr/bin/env bash
# Kills the real program with SIGKILL in the middle of replacement runs and checks that no file
# is ever left other than byte for byte old or new (after the next start has put back what an
# in-place write of a hard-linked file left torn), and that the restore from the common backup
# puts every file back to its old content.
#
#   tests/crash/crash_test.sh [KILLS]
#
# KILLS (default 5, or $CRASH_KILLS) runs are killed, each after a different delay spread over the
# length of an uninterrupted run. Environment:
#   QUORVEX_PROGRAM   the program (default: build/quorvex of this checkout)
#   QX_RESTORE_TOOL   the restore helper (default: build/tests/qx_restore_tool)
#   CRASH_FILES       files in the corpus (default 300)
#   CRASH_KEEP=1      keep the work folder for a look afterwards
# Exit status: 0 all checks passed, 1 a file was found broken, 2 the test could not run.
set -u -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
kills=${1:-${CRASH_KILLS:-5}}
files=${CRASH_FILES:-300}
program=${QUORVEX_PROGRAM:-$top/build/quorvex}
restore_tool=${QX_RESTORE_TOOL:-$top/build/tests/qx_restore_tool}

die() { echo "crash_test: $*" >&2; exit 2; }
[[ $kills =~ ^[0-9]+$ ]] || die "KILLS must be a number"
[[ -x $program ]] || die "program not found: $program"
[[ -x $restore_tool ]] || die "restore helper not found: $restore_tool"
command -v iconv >/dev/null || die "iconv is needed"

work=$(mktemp -d "${TMPDIR:-/tmp}/qx-crash.XXXXXX") || die "no temporary folder"
cleanup() { [[ ${CRASH_KEEP:-0} == 1 ]] && echo "work folder kept: $work" || rm -rf "$work"; }
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
find_text='kočka'
replace_text='PSÍK-pes'

now_ms() { date +%s%3N; }

# ---------------------------------------------------------------------------------------------
# The corpus: text with hits in four encodings, a few files without hits, a few large ones so
# that a run lasts long enough to be hit in the middle of a file.

make_corpus() {
    local dir=$1
    mkdir -p "$dir"
    awk 'BEGIN { for (i = 1; i <= 40000; i++) {
        if (i % 3 == 0) printf "Řádek %d: kočka leží na peci, žluťoučký kůň úpěl ďábelské ódy.\r\n", i;
        else if (i % 3 == 1) printf "line %d without the word, only ščřžýáíé and plain text\n", i;
        else printf "%d kočkakočka kočka\n", i } }' >"$work/base.txt"
    awk 'BEGIN { for (i = 1; i <= 4000; i++) printf "line %d has nothing to find: ščřžýáíé\n", i }' >"$work/nohit.txt"
    local i size src enc name
    for ((i = 1; i <= files; i++)); do
        if ((i % 25 == 0)); then size=1500000; elif ((i % 5 == 0)); then size=200000; else size=$((2000 + (i * 7919) % 30000)); fi
        src=$work/base.txt
        ((i % 10 == 7)) && src=$work/nohit.txt
        name=$(printf 'f%04d' "$i")
        # Cut at a line end so that no encoding gets half a character.
        head -c "$size" "$src" | sed '$d' >"$work/piece.txt"
        case $((i % 4)) in
            0) enc=utf8; cp "$work/piece.txt" "$dir/$name.utf8.txt" ;;
            1) enc=utf8bom; { printf '\xEF\xBB\xBF'; cat "$work/piece.txt"; } >"$dir/$name.bom.txt" ;;
            2) enc=cp1250; iconv -f UTF-8 -t WINDOWS-1250 "$work/piece.txt" >"$dir/$name.ansi.txt" || die "iconv failed" ;;
            3) enc=utf16; { printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE "$work/piece.txt"; } >"$dir/$name.u16.txt" || die "iconv failed" ;;
        esac
    done
    rm -f "$work/piece.txt"
}

# A data folder whose settings back up into the common file and whose saved list names the
# files of `files_dir`.
make_data() {
    local data=$1 files_dir=$2
    mkdir -p "$data"
    {
        printf '# Nastaveni\r\n'
        printf 'zalohuj=TRUE\r\njenjednou=FALSE\r\nrozlisujvelikost=TRUE\r\njenukaz=FALSE\r\nptejse=FALSE\r\n'
        printf 'zachovat=FALSE\r\nkodovani_in=0\r\nkodovani_out=0\r\nupdate_check=FALSE\r\n'
    } >"$data/qx.cfg"
    {
        printf '\xEF\xBB\xBF'
        local f
        for f in "$files_dir"/*; do printf '%s\r\n' "$f"; done
    } >"$data/qxs.dat"
}

run_program() { # data folder; runs in the background, pid in $run_pid
    "$program" "-cfgpath:$1" -loadfiles "-replace:$find_text" "-replacewith:$replace_text" -runreplace -close \
        >>"$work/program.log" 2>&1 &
    run_pid=$!
}

# Compares every file of `dir` with the corpus (old) and the uninterrupted run (new).
# Sets n_old, n_new, n_bad and lists broken files in $work/broken.txt.
classify() {
    local dir=$1 f name
    n_old=0 n_new=0 n_bad=0
    for f in "$work/old"/*; do
        name=${f##*/}
        if cmp -s "$dir/$name" "$f"; then
            n_old=$((n_old + 1))
        elif cmp -s "$dir/$name" "$work/new/$name"; then
            n_new=$((n_new + 1))
        else
            n_bad=$((n_bad + 1))
            echo "$name" >>"$work/broken.txt"
        fi
    done
}

count_strays() { # files in the folder that are not in the corpus (temporary files left by a kill)
    local dir=$1
    comm -13 <(ls -A "$work/old" | sort) <(ls -A "$dir" | sort) | wc -l
}

restore() { # data folder; sets restore_status and appends the helper's output to the log
    "$restore_tool" "$1" >"$work/restore.out" 2>&1
    restore_status=$?
    cat "$work/restore.out" >>"$work/restore.log"
}

# ---------------------------------------------------------------------------------------------

echo "crash_test: $files files, $kills kills, program $program"
make_corpus "$work/old"
echo "crash_test: corpus $(du -sh "$work/old" | cut -f1)"

# The uninterrupted run gives every file's new content and the length of a run.
cp -a "$work/old" "$work/ref"
make_data "$work/ref-data" "$work/ref"
start=$(now_ms)
run_program "$work/ref-data"
wait "$run_pid"
status=$?
duration=$(($(now_ms) - start))
((status == 0)) || die "the uninterrupted run ended with status $status (see $work/program.log)"
cp -a "$work/ref" "$work/new"
changed=0
for f in "$work/old"/*; do cmp -s "$f" "$work/new/${f##*/}" || changed=$((changed + 1)); done
((changed > 0)) || die "the uninterrupted run changed no file"
echo "crash_test: uninterrupted run ${duration} ms, $changed of $files files changed"

# Its backup restores everything too (the case of a kill after the run's end).
restore "$work/ref-data"
((restore_status == 0)) || die "restore after the uninterrupted run failed (status $restore_status, see $work/restore.log)"
classify "$work/ref"
((n_old == files)) || die "restore after the uninterrupted run left $((files - n_old)) files not old"
rm -rf "$work/ref" "$work/ref-data"

failures=0
for ((k = 1; k <= kills; k++)); do
    rm -rf "$work/run" "$work/run-links" "$work/data" "$work/broken.txt"
    cp -a "$work/old" "$work/run"
    make_data "$work/data" "$work/run"
    # Every sixth file has a second name outside the list: those are written in place, through
    # the journal, instead of through a temporary file.
    mkdir -p "$work/run-links"
    n=0
    for f in "$work/run"/*; do
        (( n++ % 6 == 3 )) && ln "$f" "$work/run-links/${f##*/}"
    done
    # Stratified: kill k lands somewhere in the k-th of `kills` equal slices of the run's length
    # (up to 10 % past its end, where the run has finished and nothing may be lost either).
    span=$((duration * 110 / 100))
    delay=$((span * (k - 1) / kills + (RANDOM * 32768 + RANDOM) % (span / kills + 1)))
    run_program "$work/data"
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    if kill -KILL "$run_pid" 2>/dev/null; then how="killed"; else how="had ended"; fi
    wait "$run_pid" 2>/dev/null

    classify "$work/run"
    after_kill="$n_new new, $n_old old, $n_bad torn"
    strays=$(count_strays "$work/run")

    # The next start puts back what an in-place write left torn (the empty list ends it at once).
    "$program" "-cfgpath:$work/data" -runreplace -close >>"$work/program.log" 2>&1
    rm -f "$work/broken.txt"
    classify "$work/run"
    after_start="$n_new new, $n_old old, $n_bad broken"
    bad_kill=$n_bad

    restore "$work/data"
    case $restore_status in
        0) restored="restored" ;;
        3) restored="no backup" ;;
        *) restored="restore reported failures (status $restore_status)" ;;
    esac
    classify "$work/run"
    after_restore="$n_old old, $n_new new, $n_bad broken"

    verdict=ok
    if ((bad_kill > 0 || n_old != files)); then
        verdict=FAILED
        failures=$((failures + 1))
        cp -a "$work/run" "$work/failed-$k" && cp -a "$work/data" "$work/failed-$k-data"
        CRASH_KEEP=1
    fi
    printf 'kill %d/%d at %d ms (%s): after the kill %s, %d stray files; after the next start %s; %s: %s  %s\n' \
        "$k" "$kills" "$delay" "$how" "$after_kill" "$strays" "$after_start" "$restored" "$after_restore" "$verdict"
    if [[ $verdict == FAILED ]]; then
        sort -u "$work/broken.txt" 2>/dev/null | head -20 | sed 's/^/    not old: /'
        tail -5 "$work/restore.out" | sed 's/^/    restore: /'
    fi
done

if ((failures > 0)); then
    echo "crash_test: $failures of $kills killed runs left files that are not old after the restore (work folder $work)"
    exit 1
fi
echo "crash_test: all $kills killed runs passed"
