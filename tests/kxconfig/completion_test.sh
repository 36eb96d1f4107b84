#!/bin/bash
# Checks kxconfig's bash completion against the program: every command that
# its help lists is offered after the options, items after get and set, and
# options after "-". Usage: completion_test.sh COMPLETION_SCRIPT KXCONFIG
set -u
script="$1"
program="$2"
source "$script" || { echo "cannot source $script"; exit 1; }
failures=0

# Completes the words given, the last being the one under the cursor.
complete_words() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    _kxconfig
    printf '%s\n' "${COMPREPLY[@]}"
}

expect() {  # expect DESCRIPTION WORD OFFERED...
    local what="$1" word="$2"
    shift 2
    if ! grep -qxF -- "$word" <<<"$*" ; then
        echo "FAIL: $what: $word not offered among: $*"
        failures=$((failures + 1))
    fi
}

# The commands of the program's help: the indented words of its command list.
commands=$("$program" --help | sed -n '/^Commands/,/^kxconfig help/p' | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || { echo "FAIL: no commands in kxconfig --help"; exit 1; }
offered=$(complete_words "")
for command in $commands; do expect "commands" "$command" "$offered"; done
offered=$(complete_words --json "")
for command in $commands; do expect "commands after an option" "$command" "$offered"; done

expect "items after get" BitRate "$(complete_words get Bit)"
expect "items after get" Frame "$(complete_words get BitRate F)"
expect "items after set" Resolution "$(complete_words --json set Res)"
expect "options" --state "$(complete_words --st)"
expect "options" --inventory "$(complete_words --inv)"
[ -z "$(complete_words --timeout "")" ] || { echo "FAIL: values offered after --timeout"; failures=$((failures + 1)); }
[ -z "$(complete_words channel "")" ] || { echo "FAIL: values offered after channel"; failures=$((failures + 1)); }
expect "help COMMAND" commit "$(complete_words help com)"
[ -z "$(complete_words set BitRate "")" ] || { echo "FAIL: a set value is offered something"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "completion offers every command, items and options"
exit "$failures"
