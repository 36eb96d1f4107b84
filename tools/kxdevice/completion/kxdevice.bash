# Bash completion for kxdevice: its options as its help lists them (asked of
# the program itself, so they follow its version), and file names where an
# option takes a file, after the "SEL:" of --device-profile too.

# The first word of each line of the option list ("-h,--help" gives --help).
_kxdevice_options() {
    "$1" --help 2>/dev/null | sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p'
}

# "OPTION ARGUMENT" for each option that takes an argument ("--profile FILE").
_kxdevice_arguments() {
    "$1" --help 2>/dev/null | sed -n 's/^  \(--[a-z][a-z0-9-]*\) \([A-Z][A-Z:]*\)\( .*\)\{0,1\}$/\1 \2/p'
}

_kxdevice() {
    local cur prev program takes
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
    program="${COMP_WORDS[0]}"
    COMPREPLY=()
    takes=$(_kxdevice_arguments "$program" | awk -v word="$prev" '$1 == word { print $2; exit }')
    case "$takes" in
        FILE)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        SEL:FILE)
            # The file after the selector, once the selector is typed.
            [[ "$cur" == *:* ]] && mapfile -t COMPREPLY < <(compgen -P "${cur%%:*}:" -f -- "${cur#*:}")
            return 0 ;;
        "") ;;
        *) return 0 ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$(_kxdevice_options "$program")" -- "$cur")
    return 0
}

complete -F _kxdevice kxdevice
