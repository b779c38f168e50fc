# bash completion for axtune-cli: commands, options, and the values of
# --model (the models of the drive database the program uses), --ch1..--ch4
# (the signal names the program takes), --parity, --baud, --to and --port.
# The models are those of the database a --db on the same line names.
# Models and signal names come from the program itself, so they follow its
# database and its list.

# The models axtune-cli's drive database holds: the program names them when
# --model is missing ("... the drive database holds KTA_W, KTA_X and KTB"),
# before it opens any port. Further arguments go to the program (--db PATH).
_axtune_cli_models()
{
    local text
    text=$("$1" params read --port /dev/null/none --device 1 "${@:2}" 2>&1 >/dev/null) || true
    [[ $text == *"database holds "* ]] || return 0
    text=${text##*database holds }
    text=${text%%$'\n'*}
    text=${text// and /, }
    local IFS=','
    local m
    for m in $text; do
        m=${m# }
        m=${m%% (*}
        [[ $m == '""' ]] && m=''
        [[ -n $m ]] && printf '%s\n' "$m"
    done
}

# The signal names --ch1 takes: the program lists them for a name it does
# not know ("... the signals are NAME NAME ..."), before it opens any port.
_axtune_cli_signals()
{
    local text
    text=$("$1" capture --port /dev/null/none --device 1 --ch1 '?' -o none.csv 2>&1 >/dev/null) || true
    [[ $text == *"the signals are "* ]] || return 0
    text=${text##*the signals are }
    text=${text%%$'\n'*}
    local IFS=' '
    printf '%s\n' $text
}

# The database the line names, as the program takes it: the last "--db PATH"
# or "--db=PATH" (bash splits the latter at "="), a leading ~ expanded.
# Prints nothing when the line names none.
_axtune_cli_db()
{
    local i db='' n=${#COMP_WORDS[@]}
    for (( i = 1; i < n; i++ )); do
        (( i == COMP_CWORD )) && continue
        case ${COMP_WORDS[i]} in
            --db)
                if [[ ${COMP_WORDS[i+1]} == = ]] && (( i + 2 < n && i + 2 != COMP_CWORD )); then
                    db=${COMP_WORDS[i+2]}
                elif [[ ${COMP_WORDS[i+1]} != = ]] && (( i + 1 < n && i + 1 != COMP_CWORD )); then
                    db=${COMP_WORDS[i+1]}
                fi ;;
            --db=*) db=${COMP_WORDS[i]#--db=} ;;
        esac
    done
    if [[ -n $db ]]; then
        printf '%s\n' "${db/#\~/$HOME}"
    fi
}

_axtune_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=''
    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}
    local prog=${COMP_WORDS[0]}
    local cmd='' sub='' i
    for (( i = 1; i < COMP_CWORD; i++ )); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) if [[ -z $cmd ]]; then cmd=${COMP_WORDS[i]}
               elif [[ -z $sub && ( $cmd == params || $cmd == wave ) ]]; then sub=${COMP_WORDS[i]}
               fi ;;
        esac
    done

    local IFS=$'\n'
    case $prev in
        --model)
            local db
            db=$(_axtune_cli_db)
            if [[ -n $db ]]; then
                COMPREPLY=($(compgen -W "$(_axtune_cli_models "$prog" --db "$db")" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$(_axtune_cli_models "$prog")" -- "$cur"))
            fi
            return ;;
        --ch1|--ch2|--ch3|--ch4)
            COMPREPLY=($(compgen -W "$(_axtune_cli_signals "$prog")" -- "$cur")); return ;;
        --parity)
            COMPREPLY=($(compgen -W $'odd\neven\nnone' -- "$cur")); return ;;
        --baud)
            COMPREPLY=($(compgen -W $'9600\n19200\n38400\n57600\n115200' -- "$cur")); return ;;
        --to)
            COMPREPLY=($(compgen -W $'utf8\ngbk' -- "$cur")); return ;;
        --port)
            COMPREPLY=($(compgen -G "${cur:-/dev/tty}*")); return ;;
        -o|--db)
            COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --device|--interval|--revs|--pulses|--speed|--acceleration|--accel-time|--decel-time|--wait|--lines|--size|--overshoot|--ringing|--margin)
            COMPREPLY=(); return ;;
    esac

    local drive=$'--port\n--baud\n--parity\n--device\n--model\n--db\n--help'
    local words=''
    case $cmd/$sub in
        /) words=$'params\nalarms\ncapture\nstop\ntune\nwave\n--help\n--version' ;;
        params/) words=$'read\nwrite\ndiff' ;;
        params/read) words=$drive$'\n-o' ;;
        params/write) words=$drive$'\n--each\n--save\n--broadcast' ;;
        params/diff) words=$drive ;;
        alarms/) words=$drive$'\n--clear' ;;
        capture/) words=$drive$'\n--ch1\n--ch2\n--ch3\n--ch4\n--interval\n-o\n--revs\n--pulses\n--speed\n--acceleration\n--accel-time\n--decel-time\n--wait\n--keep-running' ;;
        stop/) words=$drive ;;
        tune/) words=$drive$'\n--overshoot\n--ringing\n--margin\n--json\n--apply' ;;
        wave/) words=$'show\nconvert\npng' ;;
        wave/show) words=$'--lines\n--help' ;;
        wave/convert) words=$'--to\n--help' ;;
        wave/png) words=$'-o\n--size\n--help' ;;
    esac
    # A file argument (params write/diff, wave FILE) where no option is begun.
    if [[ $cur != -* ]] && [[ $cmd/$sub == params/write || $cmd/$sub == params/diff || $cmd == wave && -n $sub ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -o filenames -F _axtune_cli axtune-cli
