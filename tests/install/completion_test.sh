#!/usr/bin/env bash
# Runs the bash completion's function the way bash calls it and checks the
# words it offers: the options, the server names of the settings file on the
# line (names with spaces, quotes, a backslash, $ and `), and file names after
# --settings. Every name offered must read back, as the shell reads the
# completed line, as exactly that server's name.
# Usage: completion_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
program=$build/src/app/kovrel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0

bash -n "$source_dir/data/kovrel.bash-completion" || { echo "FAIL: syntax" >&2; exit 1; }
# shellcheck source=../../data/kovrel.bash-completion
source "$source_dir/data/kovrel.bash-completion"
[[ "$(complete -p kovrel)" == "complete -F _kovrel kovrel" ]] || fail "not registered for kovrel"

write_settings() {  # file, server names...
    local file=$1 name
    shift
    printf '[main]\r\nwowpath=\r\nFullInfo=1\r\n' >"$file"
    for name in "$@"; do
        printf '[%s]\r\nAddress=127.0.0.1:3724\r\nPreloader=\r\nAltPath=\r\nComments=\r\n' "$name" >>"$file"
    done
}
home_names=("My home realm" "My home realm two" 'My\backslash realm' "Bob's \"best\" realm" 'Back\slash $HOME `id`' "Friends server")
write_settings "$work/servers with space.ini" "${home_names[@]}"
write_settings "$work/other.ini" "Only this one" "My other realm"
mkdir -p "$work/home/wow"
write_settings "$work/home/wow/kovrel.ini" "Under home"
: >"$work/settings two.ini"

# Completes the last word of the line given as words (the first is the
# program); sets offered to the words COMPREPLY holds, sorted.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kovrel "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
}

# Each case: what is on the line before the word, the word typed so far, what
# readline keeps of that word (the text up to an open quote; it replaces the
# rest with the completion), and the names the completion must offer.
settings_words=(--settings "$work/servers\ with\ space.ini")
check_names() {  # label, kept, typed word, expected names... (after the words in line[])
    local label=$1 kept=$2 typed=$3 word name
    shift 3
    local expected
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    complete_words "$program" "${line[@]}" "$typed"
    local read_back=()
    for word in "${COMPREPLY[@]}"; do
        # The completed word as the shell reads it back.
        eval "name=( $kept$word )" 2>/dev/null || { fail "$label: '$kept$word' is no shell word"; continue; }
        read_back+=("${name[0]}")
        ((${#name[@]} == 1)) || fail "$label: '$kept$word' is not one word"
    done
    local got
    got=$(for name in "${read_back[@]}"; do printf '%s\n' "$name"; done | sort)
    [[ "$got" == "$expected" ]] || fail "$label: offered"$'\n'"$offered"$'\n'"reading back as"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
    ((${#COMPREPLY[@]} > 1)) || return 0
    # Readline puts the longest common start of the words on the line: read
    # back (an open quote closed) it must be a start of every name offered.
    local common=${COMPREPLY[0]} closer start='' readable=0
    for word in "${COMPREPLY[@]}"; do
        while [[ $word != "$common"* ]]; do common=${common%?}; done
    done
    for closer in "" "'" '"'; do
        eval "name=( $kept$common$closer )" 2>/dev/null || continue
        ((${#name[@]} <= 1)) || continue
        start=${name[0]-}
        readable=1
        for word in "${read_back[@]}"; do
            [[ $word == "$start"* ]] || readable=0
        done
        ((readable)) && break
    done
    ((readable)) || fail "$label: the common start '$kept$common' reads back as '$start'"
}

line=("${settings_words[@]}" --play)
check_names "every name" "" "" "${home_names[@]}"
check_names "escaped prefix" "" 'My\ home\ ' "My home realm" "My home realm two"
check_names "escapes differing after the prefix" "" "My" "My home realm" "My home realm two" 'My\backslash realm'
check_names "double-quoted prefix" '"' '"My home r' "My home realm" "My home realm two"
check_names "single-quoted prefix" "'" "'Bob" "Bob's \"best\" realm"
check_names "escaped quote" "" "Bob\\'s" "Bob's \"best\" realm"
check_names "quote opened mid-word" 'Back\\"' 'Back\\"sl' 'Back\slash $HOME `id`'
check_names "no match" "" "Nobody" ""
line=("${settings_words[@]}" --check)
check_names "--check takes a server's name" "" 'My\ home\ ' "My home realm" "My home realm two"
# "=" separates words for completion: "--play=" arrives as "--play" "=".
line=("${settings_words[@]}" --play)
check_names "--play=" "" "=" "${home_names[@]}"
line=("${settings_words[@]}" --play =)
check_names "--play=prefix" "" 'My\ home\ realm\ t' "My home realm two"
line=(--settings = "$work/other.ini" --play)
check_names "--settings=file" "" "" "Only this one" "My other realm"
line=(--settings "$work/servers with space.ini" --settings "'$work/other.ini'" --play)
check_names "the last --settings wins" "" "My" "My other realm"
line=(--settings '~/wow/kovrel.ini' --play)
HOME=$work/home check_names "--settings under ~" "" "" "Under home"

complete_words "$program" --p
[[ "$offered" == "--play" ]] || fail "option prefix: $offered"
complete_words "$program" --
[[ "$offered" == "$(printf '%s\n' --check --export --fix --help --import --list --long --play --restore-wtf --settings --version)" ]] ||
    fail "options: $offered"
complete_words "$program" --list --settings "$work/settings"
[[ "$offered" == "$(printf '%s\n' "$work/settings two.ini")" ]] || fail "file names: $offered"
complete_words "$program" --settings "$work/se"
[[ "$offered" == "$(printf '%s\n' "$work/servers with space.ini" "$work/settings two.ini")" ]] \
    || fail "file names: $offered"
complete_words "$program" --import "$work/se"
[[ "$offered" == "$(printf '%s\n' "$work/servers with space.ini" "$work/settings two.ini")" ]] \
    || fail "file names after --import: $offered"

((failed == 0)) || exit 1
echo "all checks passed"
