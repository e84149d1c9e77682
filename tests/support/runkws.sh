#!/bin/sh
# Runs one statement file through the program, as a user would, in a fresh
# folder holding a copy of the case folder:
#   runkws.sh PROGRAM FOLDER CASE STATUS [KSXASM]
# CASE.kws is run; its standard output must equal CASE.out (when there is
# one); every line of CASE.err must appear in its standard error (which must
# be empty when there is no CASE.err); its exit status must be STATUS. With
# KSXASM, every .kasm listing of the folder is assembled first.
prog=$1 src=$2 case=$3 want=$4 asm=$5
dir=$(mktemp -d) || exit 2
trap 'rm -rf "$dir"' EXIT
cp -R "$src"/. "$dir"/ || exit 2
cd "$dir" || exit 2
if [ -n "$asm" ]; then
    for listing in *.kasm; do
        [ -f "$listing" ] || continue
        "$asm" "$listing" "${listing%.kasm}.ksx" || exit 2
    done
fi
ORVANE_REGISTRY="$dir/registry.txt" XDG_CONFIG_HOME="$dir/config" "$prog" "$case.kws" >stdout.txt 2>stderr.txt
status=$?
failed=0
if [ -f "$case.out" ] && ! diff -u "$case.out" stdout.txt; then failed=1; fi
if [ -f "$case.err" ]; then
    while IFS= read -r line; do
        if ! grep -qF -- "$line" stderr.txt; then
            echo "standard error lacks: $line"
            failed=1
        fi
    done <"$case.err"
elif [ -s stderr.txt ]; then
    echo "unexpected standard error"
    failed=1
fi
if [ "$status" -ne "$want" ]; then
    echo "exit status $status, expected $want"
    failed=1
fi
if [ $failed -ne 0 ]; then
    echo "--- standard output"
    cat stdout.txt
    echo "--- standard error"
    cat stderr.txt
fi
exit $failed
