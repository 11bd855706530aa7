#!/usr/bin/env bash
# quorvanectl's bash completion, sourced as bash-completion sources it and asked as bash asks it
# (COMP_WORDS, COMP_CWORD): the words it offers for a table of command lines, the ports of a
# settings file, and the commands, keys and options that quorvanectl's own help names.
#
#   tests/packaging/check_completion.sh COMPLETION_FILE QUORVANECTL SCRATCH_DIR
set -uo pipefail

completion=$(readlink -f "$1")
quorvanectl=$(readlink -f "$2")
scratch=$(readlink -f "$3")
rm -rf "$scratch"
mkdir -p "$scratch/config/Sandvale" "$scratch/files/blocks" "$scratch/files/my blocks"
touch "$scratch/files/block.txt"
export XDG_CONFIG_HOME=$scratch/config
# The devices lie in a directory that is not there, so that only the settings name them.
devices=$scratch/devices
cat >"$scratch/config/Sandvale/Quorvane.conf" <<EOF
[General]
ComPort=2
PortDevice2=$devices/ttyUSB0
PortDevice3="$devices/usb-FTDI \\"dome\\" port"
PortDevice17=$devices/not-a-port
FirstProjector=1

[Other]
PortDevice4=$devices/not-general
EOF

# shellcheck source=/dev/null
source "$completion" || exit 1
failures=0

# The words offered for the command line, whose last word is the one being completed.
offered() {
    COMP_WORDS=(quorvanectl "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _quorvanectl
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() { # expected words (sorted, one blank apart) | the command line
    local expected=$1
    shift
    local got
    got=$(offered "$@")
    if [ "$got" != "$expected" ]; then
        echo "FAIL: quorvanectl $* (completing \"${*: -1}\")"
        echo "  expected: $expected"
        echo "  got:      $got"
        failures=$((failures + 1))
    fi
}

cd "$scratch/files" || exit 1
commands="beam compare fast-setup help key read-all read-block scan serve source status step text"
commands+=" values write-all write-block"
expect "$commands" ''
expect "read-all read-block" re
expect "--last --listen" --json --first 3 --l
expect "--wait" --w
expect "--help" --h
expect "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16" --port COM1
expect "$devices/ttyUSB0 $devices/usb-FTDI\\ \\\"dome\\\"\\ port" --port "$devices/"
expect "1 10 11 12 13 14 15 16" --first 1
expect "all" beam on a
expect "off on" --port 2 beam o
expect "1 10 11 12 13 14 15 16" key 1
expect "standby" key all st
expect "down" key 3 d
expect "" scan ''
expect "3 93" read-block 1 ''
expect "" read-block al
expect "block.txt blocks" write-block 1 93 b
expect "2.32 3.1 blocks my blocks" compare ''
expect "blocks" --last 4 read-all b
expect "3.1" fast-setup 3
expect "write-all write-block" help wr
expect "serve" help se
expect "" --wait ''
expect "status step" --wait 30 st
expect "serve" --port 2 --wait 5 ser
expect "" serve ''
expect "--pjlink --pjlink-password-file" serve --pj
expect "block.txt blocks" serve --code-file b
expect "" serve --listen ''
expect "serve" --listen 127.0.0.1:8090 --pjlink 4352 ser
expect "" status ''
expect "" -- --
expect "3 93" source all ''
expect "all" step a
expect "green-cut-off green-gain" step 2 gr
expect "blue-cut-off blue-gain brightness" step all b
expect "down up" step 1 contrast ''
expect "" step 1 contrast up ''
expect "1 10 11 12 13 14 15 16" values 1
expect "" values all ''

# The commands, keys and options are those quorvanectl itself names.
words_sorted() { tr -s ' \n' '\n' <<<"$1" | sed '/^$/d' | sort | tr '\n' ' '; }
same_words() { # what, the words quorvanectl names, the completion's words
    if [ -z "$2" ] || [ "$(words_sorted "$2")" != "$(words_sorted "$3")" ]; then
        echo "FAIL: the completion's $1 differ from quorvanectl's"
        echo "  quorvanectl: $(words_sorted "$2")"
        echo "  completion:  $(words_sorted "$3")"
        failures=$((failures + 1))
    fi
}
help=$("$quorvanectl" --help)
usage=$("$quorvanectl" 2>&1)
same_words commands "$(sed -n '/^Commands/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help")" \
    "$_quorvanectl_commands"
same_words "line owner's commands" \
    "$(sed -n "/^The line's owner/,/^\$/s/^  \\([a-z][a-z-]*\\) .*/\\1/p" <<<"$help")" \
    "$_quorvanectl_owner_commands"
same_words options "$(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$help")" "$_quorvanectl_options"
same_words keys "$(sed -n 's/.* keys: //p' <<<"$usage" | sed 's/0-9/0 1 2 3 4 5 6 7 8 9/')" \
    "$_quorvanectl_keys"
same_words "step's values" \
    "$("$quorvanectl" help step | sed '/^Options:/,$d' | tr '\n' ' ' | sed -n 's/.*VALUE: //p' |
        tr -d ',')" "$_quorvanectl_values"

[ "$failures" -eq 0 ] && echo "quorvanectl's completion: all cases passed"
exit $((failures > 0))
