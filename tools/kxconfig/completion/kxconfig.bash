# Bash completion for kxconfig: its options, its commands, item names after
# get and set (asked of the program itself, so they follow its version),
# choices of a few options, and file names where a command or an option
# takes a file.

_kxconfig_commands="items info get dump set diff commit channel capture run help serve"

_kxconfig_options="--profile --state --adapt --ignore --device --user --password-file --timeout --channel
--main-format --extra-format --ntsc --all-formats --main-mode --extra-mode --force --dry-run --no-verify --json
--table --port --bind --help --version"

# The item names, from the program that is being completed.
_kxconfig_items() {
    "$1" --table items 2>/dev/null | tail -n +2 | cut -d ' ' -f 1
}

_kxconfig() {
    local cur prev program
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
    program="${COMP_WORDS[0]}"
    COMPREPLY=()

    case "$prev" in
        --profile|--state|--password-file|run|capture)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        --device|--user|--timeout|--port|--bind|--channel|--main-format|--extra-format|--main-mode|--extra-mode|--ignore|channel)
            return 0 ;;
        help)
            mapfile -t COMPREPLY < <(compgen -W "$_kxconfig_commands" -- "$cur")
            return 0 ;;
    esac

    # The command that the word belongs to: the nearest one before it.
    local i command="" position=0
    for ((i = COMP_CWORD - 1; i > 0; i--)); do
        case " $_kxconfig_commands " in
            *" ${COMP_WORDS[i]} "*) command="${COMP_WORDS[i]}"; position=$((COMP_CWORD - i)); break ;;
        esac
    done

    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$_kxconfig_options" -- "$cur")
        return 0
    fi
    # get takes items up to the next command; set takes an item, then a value.
    if [ "$command" = "get" ] || { [ "$command" = "set" ] && [ "$position" -eq 1 ]; }; then
        mapfile -t COMPREPLY < <(compgen -W "$(_kxconfig_items "$program") $([ "$command" = get ] && echo "$_kxconfig_commands")" -- "$cur")
        return 0
    fi
    if [ "$command" = "set" ] && [ "$position" -eq 2 ]; then
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$_kxconfig_commands" -- "$cur")
    return 0
}

complete -F _kxconfig kxconfig
