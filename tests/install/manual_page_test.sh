#!/usr/bin/env bash
# Holds the manual page to the program: the options its --help lists (the
# help is built from the program's one option table) are the page's OPTIONS
# entries, and the SYNOPSIS names each of them with its value right after it
# as --help writes it ("--import <file>": --import, then file); the exit
# statuses its --help lists are the page's EXIT STATUS entries, the settings
# files it uses (as --help names them, for each kind of installation) are
# named under FILES, and every environment variable the Linux program reads
# is named under ENVIRONMENT, with the ways a Wine is chosen (Wine=, WINE,
# Lutris, PATH, umu-run); every command that runs without a window (the
# program's own table of them) is named where the page says they need no display.
# It also makes sure the check itself catches an option, a value, an exit
# status and a variable that the page leaves out.
# Usage: manual_page_test.sh <the built kovrel> <source folder>
set -euo pipefail
program=$1
source_dir=$(cd "$2" && pwd)
page=$source_dir/data/kovrel.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The page's text as the reader sees the words: without groff's escapes for
# dashes, fonts, zero-width marks and quotes.
plain() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\(dq/"/g' "$1"; }
# The text of one section, .SH line excluded.
section() { plain "$1" | awk -v name=".SH $2" '$0 == name {on = 1; next} /^\.SH / {on = 0} on'; }
# The tags of a section's .TP entries: the line after each .TP.
tags() { section "$1" "$2" | awk 'tag {print; tag = 0} /^\.TP/ {tag = 1}'; }
# Option names (-h, --help) in a text, one a line, sorted.
option_names() { grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[ ,]*//' | sort -u; }

# What the help lists: its option names (the first column of the Options
# block) and its exit statuses (the first column of the Exit status block).
help_options() { awk '/^Options:$/ {on = 1; next} /^$/ {on = 0} on' | sed -E 's/^  //; s/  .*//' | option_names; }
# The same options, one a line, each with the value it takes as the help
# writes it: "--play <name>" gives "--play name", "-h, --help" gives -h and --help.
help_option_forms() {
    awk '/^Options:$/ {on = 1; next} /^$/ {on = 0} on' | sed -E 's/^  //; s/  .*//' | grep . |
        while read -r label; do
            value=$(grep -oE '<[^>]+>' <<<"$label" | tr -d '<>' || true)
            for name in $(option_names <<<"$label"); do echo "$name${value:+ $value}"; done
        done
}
help_statuses() { awk '/^Exit status:$/ {on = 1; next} /^$/ {on = 0} on' | grep -oE '^  [0-9]+' | tr -d ' ' | sort -u; }

# The SYNOPSIS as the reader sees it, one word a line: without the macros'
# names, the quotes and the brackets around what may be left out. A "|"
# stays a word, so "--import | --export file" gives --import no value.
synopsis_words() { section "$1" SYNOPSIS | sed -E 's/^\.[A-Za-z]+( |$)//' | tr -d '"[]' | tr -s ' \t' '\n' | grep .; }

# The variables the Linux program reads by name (the Windows front end and
# the *_win.cpp files are not the Linux program).
variables=$(cd "$source_dir/src" &&
    grep -rhoE 'getenv\("[A-Za-z_][A-Za-z0-9_]*"\)' --include='*.cpp' --exclude='*_win.cpp' --exclude-dir=win32 . |
    sed -E 's/getenv\("(.*)"\)/\1/' | sort -u)
[[ -n "$variables" ]] || fail "no environment variable found in the sources"

# Problems of the page against a help text (a file) and the variables, one a
# line; nothing when the page is true to them.
problems() {
    local page=$1 help=$2 variables=$3 wanted listed name
    wanted=$(help_options <"$help")
    [[ -n "$wanted" ]] || echo "the help lists no option"
    listed=$(tags "$page" OPTIONS | option_names)
    comm -23 <(echo "$wanted") <(echo "$listed") | grep . | sed 's/^/the page has no OPTIONS entry for /'
    comm -13 <(echo "$wanted") <(echo "$listed") | grep . | sed 's/^/the help does not list the page'"'"'s option /'

    local words form value
    words=$(synopsis_words "$page")
    while read -r name value; do
        form="$name${value:+ $value}"
        awk -v name="$name" -v value="$value" \
            '(value == "" ? $0 == name : previous == name && $0 == value) {found = 1} {previous = $0}
             END {exit !found}' <<<"$words" || echo "the SYNOPSIS does not name \"$form\""
    done < <(help_option_forms <"$help")
    comm -13 <(echo "$wanted") <(option_names <<<"$words") | grep . |
        sed 's/^/the help does not list the SYNOPSIS'"'"'s option /'

    wanted=$(help_statuses <"$help")
    [[ -n "$wanted" ]] || echo "the help lists no exit status"
    listed=$(tags "$page" "EXIT STATUS" | sed -nE 's/^\.B ([0-9]+)$/\1/p' | sort -u)
    comm -23 <(echo "$wanted") <(echo "$listed") | grep . | sed 's/^/the page has no EXIT STATUS entry for /'
    comm -13 <(echo "$wanted") <(echo "$listed") | grep . | sed 's/^/the help does not list the page'"'"'s exit status /'

    for name in $variables; do
        section "$page" ENVIRONMENT | grep -qw -- "$name" || echo "ENVIRONMENT does not name $name"
    done
    for name in WINE WINEPREFIX; do
        tags "$page" ENVIRONMENT | grep -qw -- "$name" || echo "ENVIRONMENT has no entry for $name"
    done
    for name in Wine= Lutris umu-run PATH; do
        section "$page" ENVIRONMENT | grep -qF -- "$name" || echo "ENVIRONMENT does not name $name"
    done
    for name in Wine= Lutris kovrel.ini --settings; do
        section "$page" FILES | grep -qF -- "$name" || echo "FILES does not name $name"
    done
}

echo "== the settings files --help names, and how the page names them"
# An installed layout, and a portable one with its kovrel.ini beside it.
mkdir -p "$work/usr/bin" "$work/usr/share/applications" "$work/home" "$work/portable"
cp "$program" "$work/usr/bin/kovrel"
: >"$work/usr/share/applications/org.kovrel.Kovrel.desktop"
cp "$program" "$work/portable/kovrel"
printf '[main]\r\n' >"$work/portable/kovrel.ini"
settings_named() { sed -n 's/^Settings file: //p' <<<"$1"; }
files=$(section "$page" FILES)
while IFS='|' read -r what variable run expected as; do
    help=$(env -u XDG_CONFIG_HOME HOME="$work/home" ${variable:+XDG_CONFIG_HOME="$work/xdg"} "$work/$run" --help)
    named=$(settings_named "$help")
    [[ "$named" == "$work/$expected" ]] || fail "$what: --help names '$named', not $work/$expected"
    grep -qF -- "$as" <<<"$files" || fail "$what: FILES does not name $as"
done <<'EOF'
installed, no XDG_CONFIG_HOME||usr/bin/kovrel|home/.config/kovrel/kovrel.ini|~/.config/kovrel/kovrel.ini
installed, XDG_CONFIG_HOME|set|usr/bin/kovrel|xdg/kovrel/kovrel.ini|$XDG_CONFIG_HOME/kovrel/kovrel.ini
a kovrel.ini beside the program||portable/kovrel|portable/kovrel.ini|kovrel.ini beside the executable
EOF
[[ ! -e "$work/home/.config" ]] || fail "--help made the settings folder"

echo "== the page against the program's help and the variables it reads"
"$program" --help >"$work/help"
found=$(problems "$page" "$work/help" "$variables")
[[ -z "$found" ]] || fail "the manual page is not true to the program:"$'\n'"$found"

echo "== every command that runs without a window is named as needing no display"
# The commands the program runs without its window, from its own table of
# them (kCommands in src/command/command_line.cpp: List, RestoreWtf, ...),
# held to the list this test knows so that the table's form cannot drift
# unseen; each must be in the page's sentence that says which need no display.
commands=$(sed -nE 's/.*kCommands\{([^}]*)\}.*/\1/p' "$source_dir/src/command/command_line.cpp" |
    tr ',' '\n' | sed -E 's/^ *//; s/ *$//; s/([a-z])([A-Z])/\1-\2/g' | tr 'A-Z' 'a-z' | grep .)
[[ "$(sort <<<"$commands")" == "$(printf '%s\n' check export import list play restore-wtf)" ]] ||
    fail "the program's commands without a window are not the ones this test knows: $(echo $commands)"
# The sentence of the DESCRIPTION that ends in "need no display", as one line of words.
no_display_sentence() {
    section "$1" DESCRIPTION | sed -E 's/^\.[A-Za-z]+( |$)//' | tr '\n' ' ' |
        grep -oE '[^.]*need no display' || true
}
missing_commands() {
    local sentence name
    sentence=$(no_display_sentence "$1")
    [[ -n "$sentence" ]] || { echo "the DESCRIPTION says of no command that it needs no display"; return; }
    for name in $commands; do
        grep -qE -- "(^| )--$name( |,|$)" <<<"$sentence" || echo "--$name is not named as needing no display"
    done
}
found=$(missing_commands "$page")
[[ -z "$found" ]] || fail "$found"
sed '/^\.SH DESCRIPTION$/,/^\.SH /{/^\.BR \\-\\-import ,$/d;}' "$page" >"$work/no-import-display.1"
cmp -s "$page" "$work/no-import-display.1" && fail "--import was not taken out of the copy's sentence"
grep -qF -- "--import is not named" <<<"$(missing_commands "$work/no-import-display.1")" ||
    fail "a command left out of the sentence: not found"

echo "== the check catches what the page leaves out"
# An option added to the help (with a value, or without), an option's entry
# taken out of the page, a SYNOPSIS that leaves an option's value out, shares
# one value between two options or names an option the program does not
# have, an exit status added to the help and a variable the program reads:
# each must be found missing from the page.
sed '/^Options:$/a\  --brand-new        Does something new.' "$work/help" >"$work/help-option"
sed '/^Options:$/a\  --brand-new <thing>  Does something new to a thing.' "$work/help" >"$work/help-value"
# The page with its SYNOPSIS replaced by the text on standard input.
with_synopsis() {
    awk -v synopsis="$(cat)" '$0 == ".SH SYNOPSIS" {print; print synopsis; skip = 1; next}
                               skip && /^\.SH / {skip = 0}
                               !skip' "$page"
}
sed '/^\.B \\-\\-play$/{n;/^\.I name$/d;}' "$page" >"$work/play-without-name.1"
cmp -s "$page" "$work/play-without-name.1" && fail "the --play entry's name was not taken out of the copy"
with_synopsis >"$work/shared-value.1" <<'END'
.B kovrel
.RB [ \-\-settings
.IR file ]
.BR \-\-import " | " \-\-export
.I file
END
printf '.B kovrel\n.B \\-\\-gone\n' | with_synopsis >"$work/gone-option.1"
sed '/^Exit status:$/a\  7  Something new went wrong.' "$work/help" >"$work/help-status"
awk 'skip && /^\.(TP|PP|SH)/ {skip = 0}
     skip {next}
     /^\.TP$/ {held = $0; next}
     held && /^\.B \\-\\-list$/ {skip = 1; held = ""; next}
     held {print held; held = ""}
     {print}' "$page" >"$work/no-list.1"
cmp -s "$page" "$work/no-list.1" && fail "the --list entry was not taken out of the copy"
while IFS='|' read -r what page_used help_used extra expected; do
    found=$(problems "$page_used" "$help_used" "$variables $extra")
    grep -qF -- "$expected" <<<"$found" || fail "$what: not found (found: ${found:-nothing})"
done <<EOF
an option added to the help|$page|$work/help-option||no OPTIONS entry for --brand-new
an option added to the help, in the SYNOPSIS|$page|$work/help-option||the SYNOPSIS does not name "--brand-new"
an option with a value added to the help|$page|$work/help-value||the SYNOPSIS does not name "--brand-new thing"
the --play entry of the SYNOPSIS without its name|$work/play-without-name.1|$work/help||the SYNOPSIS does not name "--play name"
--import and --export sharing one file in the SYNOPSIS|$work/shared-value.1|$work/help||the SYNOPSIS does not name "--import file"
an option the program does not have in the SYNOPSIS|$work/gone-option.1|$work/help||the help does not list the SYNOPSIS's option --gone
an option's entry taken out of the page|$work/no-list.1|$work/help||no OPTIONS entry for --list
an exit status added to the help|$page|$work/help-status||no EXIT STATUS entry for 7
a variable the program reads|$page|$work/help|KOVREL_BRAND_NEW|ENVIRONMENT does not name KOVREL_BRAND_NEW
EOF

((failed == 0)) || exit 1
echo "all checks passed"
