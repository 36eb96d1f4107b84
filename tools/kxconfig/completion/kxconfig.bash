# Bash completion for kxconfig: its options, its commands, item names after
# get and set (asked of the program itself, so they follow its version),
# the inventory's device names after --only, and file names where a command
# or an option takes a file or a folder.

# The commands, the options and the item names, from the program that is
# being completed, so that they follow its version: the commands and options
# as its help lists them, the items as "items" prints them.
_kxconfig_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Commands/,/^kxconfig help/p' | sed -n 's/^  \([a-z]\+\) .*/\1/p'
}

# The options are the first word of the lines of the option list ("-h,--help"
# gives --help); the descriptions beside them name options too, which are
# not taken from there.
_kxconfig_options() {
    "$1" --help 2>/dev/null | sed -n '/^Options/,/^Commands/p' |
        sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p'
}

# "WORD ARGUMENT" for each option and command that takes an argument, as
# the help writes it ("--profile FILE", "capture FILE", "channel N").
_kxconfig_arguments() {
    "$1" --help 2>/dev/null | sed -n 's/^  \(-[a-z],\)\{0,1\}\([a-z-][a-z0-9-]*\) \([A-Z][A-Z|.-]*\) .*/\2 \3/p'
}

_kxconfig_items() {
    "$1" --table items 2>/dev/null | tail -n +2 | cut -d ' ' -f 1
}

# The device names of the inventory that the line gives with --inventory
# (the first column, after the header), for --only NAME,NAME,...
_kxconfig_inventory_names() {
    local i inventory=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        [ "${COMP_WORDS[i]}" = --inventory ] && inventory="${COMP_WORDS[i + 1]}"
    done
    [ -r "$inventory" ] && tail -n +2 -- "$inventory" | cut -d , -f 1
}

_kxconfig() {
    local cur prev program commands
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
    program="${COMP_WORDS[0]}"
    commands=$(_kxconfig_commands "$program" | tr '\n' ' ')
    COMPREPLY=()

    # A file after an option or command that takes one; nothing to offer
    # after one that takes another value (a number, a URL, a name).
    local takes
    takes=$(_kxconfig_arguments "$program" | awk -v word="$prev" '$1 == word { print $2; exit }')
    case "$takes" in
        FILE*|DIR*)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        NAMES)
            # Each name of the list in turn: the part after the last comma.
            local done="" last="$cur"
            [[ "$cur" == *,* ]] && done="${cur%,*}," && last="${cur##*,}"
            mapfile -t COMPREPLY < <(compgen -P "$done" -W "$(_kxconfig_inventory_names)" -- "$last")
            return 0 ;;
        ""|ITEM*) ;;
        *) return 0 ;;
    esac
    if [ "$prev" = help ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return 0
    fi

    # The command that the word belongs to: the nearest one before it.
    local i command="" position=0
    for ((i = COMP_CWORD - 1; i > 0; i--)); do
        case " $commands " in
            *" ${COMP_WORDS[i]} "*) command="${COMP_WORDS[i]}"; position=$((COMP_CWORD - i)); break ;;
        esac
    done

    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_kxconfig_options "$program")" -- "$cur")
        return 0
    fi
    # get takes items up to the next command; set takes an item, then a value.
    if [ "$command" = "get" ] || { [ "$command" = "set" ] && [ "$position" -eq 1 ]; }; then
        mapfile -t COMPREPLY < <(compgen -W "$(_kxconfig_items "$program") $([ "$command" = get ] && echo "$commands")" -- "$cur")
        return 0
    fi
    if [ "$command" = "set" ] && [ "$position" -eq 2 ]; then
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return 0
}

complete -F _kxconfig kxconfig
