#!/usr/bin/env bash
# Lists the tests of a ctest run that passed only on a later run: the test presets repeat a failed test once
# ("until-pass"), so such a test counts as passed although it failed once. Reads ctest's console output (a file,
# or the standard input) and prints one line per such test with its number and name, after a heading; prints
# nothing when every test passed the first time. Exit status 0 either way.
#
#   ctest-second-runs.sh [LOG]
set -euo pipefail
awk '
    # "  3/40 Test  #7: name .....   Passed    0.12 sec" and "Test  #7: name ...***Failed  0.02 sec"
    match($0, /Test +#[0-9]+: /) {
        head = substr($0, RSTART, RLENGTH)
        number = head
        gsub(/[^0-9]/, "", number)
        rest = substr($0, RSTART + RLENGTH)
        split(rest, words, " ")
        name[number] = words[1]
        if (rest ~ /[ .]Passed +[0-9.]+ sec/) {
            if (failed[number] > 0 && !(number in reported)) {
                reported[number] = failed[number]
                order[++count] = number
            }
        } else if (rest ~ /\*\*\*|Failed|Timeout|Exception/) {
            failed[number]++
        }
    }
    END {
        if (count == 0) exit
        printf "== tests that passed only after failing (%d):\n", count
        for (i = 1; i <= count; i++) {
            n = order[i]
            printf "  #%s %s (failed %d time%s first)\n", n, name[n], reported[n], reported[n] == 1 ? "" : "s"
        }
    }
' "${1:--}"
