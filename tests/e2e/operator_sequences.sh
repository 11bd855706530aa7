#!/usr/bin/env bash
# Runs many sequences of the seeded operator (test_e2e_operator) and says how many ran and what
# they found, per invariant with the seeds that broke it.
#
#   tests/e2e/operator_sequences.sh [COUNT [FIRST_SEED]]     defaults: 50 sequences from seed 1000
#
# A sequence is replayed alone with QUORVANE_OPERATOR_SEED=<seed> build/tests/e2e/test_e2e_operator.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-50}
first=${2:-1000}
tools/build.sh test_e2e_operator >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
QT_QPA_PLATFORM=offscreen QUORVANE_OPERATOR_SEED=$first QUORVANE_OPERATOR_SEQUENCES=$count \
    build/tests/e2e/test_e2e_operator -maxwarnings 0 >"$log" 2>&1 || true
seconds=$(($(date +%s) - start))
passed=$(grep -c '^PASS   : TestE2eOperator::invariantsHold' "$log" || true)
failed=$(grep -c '^FAIL!  : TestE2eOperator::invariantsHold' "$log" || true)
echo "sequences: $((passed + failed)) of $count ran (seeds $first to $((first + count - 1))), $seconds s"
echo "without an unknown finding: $passed; with one: $failed"
echo "findings (invariant: how many, in how many sequences, their seeds):"
grep -o 'FINDING [a-z ]*: seed [0-9]*' "$log" | sed 's/FINDING //' |
    awk -F': seed ' '{ n[$1]++; if (!seen[$1 FS $2]++) { s[$1] = s[$1] " " $2; q[$1]++ } }
        END { for (k in n) printf "  %s: %d, in %d sequences, seeds%s\n", k, n[k], q[k], s[k] }' | sort
grep -q 'FINDING' "$log" || echo "  none"
grep -h -A1 '^FAIL!' "$log" | sed 's/^/  /' || true
