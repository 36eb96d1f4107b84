#!/bin/bash
# Checks the bash completions against the programs: every command and option
# that kxconfig's help lists is offered, items after get and set, device
# names of the inventory after --only, files where a file or folder is
# taken; kxdevice's options, and files after those that take one.
# Usage: completion_test.sh KXCONFIG_COMPLETION KXCONFIG KXDEVICE_COMPLETION KXDEVICE
set -u
script="$1"
program="$2"
device_script="$3"
device_program="$4"
source "$script" || { echo "cannot source $script"; exit 1; }
source "$device_script" || { echo "cannot source $device_script"; exit 1; }
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Completes the words given, the last being the one under the cursor, with
# the completion function $completer of the program $completing.
completer=_kxconfig
completing="$program"
complete_words() {
    COMP_WORDS=("$completing" "$@")
    COMP_CWORD=$#
    "$completer"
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

expect_none() {  # expect_none DESCRIPTION WORD OFFERED...
    local what="$1" word="$2"
    shift 2
    if grep -qxF -- "$word" <<<"$*" ; then
        echo "FAIL: $what: $word offered"
        failures=$((failures + 1))
    fi
}

expect_nothing() {  # expect_nothing DESCRIPTION WORD...
    local what="$1"
    shift
    if [ -n "$(complete_words "$@")" ]; then
        echo "FAIL: $what: something offered after $*"
        failures=$((failures + 1))
    fi
}

# The commands of the program's help: the indented words of its command list.
commands=$("$program" --help | sed -n '/^Commands/,/^kxconfig help/p' | sed -n 's/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || { echo "FAIL: no commands in kxconfig --help"; exit 1; }
expect "restore is a command of the help" restore "$commands"
offered=$(complete_words "")
for command in $commands; do expect "commands" "$command" "$offered"; done
offered=$(complete_words --json "")
for command in $commands; do expect "commands after an option" "$command" "$offered"; done

# Every option that the help lists, and those that a fleet and serve take.
options=$("$program" --help | sed -n '/^Options/,/^Commands/p' | grep -oE '^  (-h,)?--[a-z][a-z0-9-]*' | sed 's/.*--/--/')
offered=$(complete_words --)
for option in $options --inventory --only --jobs --report --retry --resume --backup --port --bind; do
    expect "options" "$option" "$offered"
done

expect "items after get" BitRate "$(complete_words get Bit)"
expect "items after get" Frame "$(complete_words get BitRate F)"
expect "items after set" Resolution "$(complete_words --json set Res)"
expect "options" --state "$(complete_words --st)"
expect "options" --inventory "$(complete_words --inv)"
expect "help COMMAND" commit "$(complete_words help com)"
expect "help COMMAND" restore "$(complete_words help res)"
for words in "--timeout" "channel" "set BitRate" "--jobs" "--retry" "--port" "--bind"; do
    # shellcheck disable=SC2086
    expect_nothing "a value" $words ""
done

# Files and folders where a file or a folder is taken.
mkdir "$work/backup-1"
touch "$work/report.json"
for option in restore --backup --report --resume --inventory; do
    expect "files after $option" "$work/backup-1" "$(complete_words "$option" "$work/b")"
done
expect "files after --report" "$work/report.json" "$(complete_words --report "$work/r")"

# Device names of the inventory after --only, each of a list in turn.
printf 'name,url,user,password_file\ncam1,http://127.0.0.1:1,admin,\ncam2,http://127.0.0.1:2,admin,\n' \
    >"$work/fleet.csv"
expect "--only names" cam2 "$(complete_words --inventory "$work/fleet.csv" --only c)"
expect "--only names of a list" cam1,cam2 "$(complete_words --inventory "$work/fleet.csv" --only cam1,c)"
expect_nothing "--only without an inventory" --only ""

# kxdevice: its options, none that it keeps only for older scripts, and
# files after the options that take one.
completer=_kxdevice
completing="$device_program"
offered=$(complete_words --)
for option in --help --version --bind --port --profile --state --password-file --read-timeout --devices \
              --inventory-out --device-profile --fault; do
    expect "kxdevice options" "$option" "$offered"
done
expect_none "kxdevice hidden names" --listen "$offered"
expect_none "kxdevice hidden names" --read-timeout-ms "$offered"
for option in --profile --state --password-file --tls-cert --inventory-out; do
    expect "kxdevice files after $option" "$work/report.json" "$(complete_words "$option" "$work/r")"
done
expect "kxdevice files after SEL:" "3-5:$work/report.json" "$(complete_words --device-profile "3-5:$work/r")"
for option in --port --bind --threads --fault; do expect_nothing "kxdevice value" "$option" ""; done

[ "$failures" -eq 0 ] && echo "completion offers every command, option, item and file taken"
exit "$failures"
