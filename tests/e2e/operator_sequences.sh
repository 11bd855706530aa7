#!/usr/bin/env bash
# Runs many sequences of the seeded operator (test_e2e_operator), one process each, and says how
# many ran and what they found, per invariant with the seeds that broke it. The output of a
# sequence with a finding, or that did not end, stays in the directory named.
#
#   tests/e2e/operator_sequences.sh [COUNT [FIRST_SEED]]     defaults: 50 sequences from seed 1000
#
# A sequence is replayed alone with QUORVANE_OPERATOR_SEED=<seed> build/tests/e2e/test_e2e_operator.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-50}
first=${2:-1000}
tools/build.sh test_e2e_operator >/dev/null
logs=$(mktemp -d)
start=$(date +%s)
passed=0
failed=()
for ((seed = first; seed < first + count; seed++)); do
    # A sequence that meets many faults may take longer than Qt Test's five minutes per test.
    if QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=1800000 QUORVANE_OPERATOR_SEED=$seed \
        build/tests/e2e/test_e2e_operator -maxwarnings 0 >"$logs/$seed.log" 2>&1; then
        passed=$((passed + 1))
    else
        failed+=("$seed")
    fi
done
echo "sequences: $count (seeds $first to $((first + count - 1))), $(($(date +%s) - start)) s"
echo "without a finding: $passed; with one, or not ended: ${#failed[@]}${failed:+ (seeds ${failed[*]})}"
echo "findings (invariant: how many, in how many sequences, their seeds):"
# No finding at all is no failure of the script.
{ cat "$logs"/*.log | grep -o 'FINDING [a-z ]*: seed [0-9]*' || true; } | sed 's/FINDING //' |
    awk -F': seed ' '{ n[$1]++; if (!seen[$1 FS $2]++) { s[$1] = s[$1] " " $2; q[$1]++ } }
        END { for (k in n) printf "  %s: %d, in %d sequences, seeds%s\n", k, n[k], q[k], s[k] }' | sort
cat "$logs"/*.log | grep -q 'FINDING' || echo "  none"
for seed in "${failed[@]}"; do
    grep -h -A2 '^FAIL!' "$logs/$seed.log" | sed 's/^/  /' || true
done
if [ ${#failed[@]} -eq 0 ]; then rm -rf "$logs"; else echo "outputs: $logs"; fi
