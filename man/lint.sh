#!/bin/sh
# Formats a man page and fails on any diagnostic: the formatters report warnings on
# standard error but still exit 0.
# Usage: man/lint.sh groff|mandoc FORMATTER PAGE
set -u
kind=$1 formatter=$2 page=$3
case $kind in
  groff) out=$("$formatter" -ww -man -Tutf8 -z "$page" 2>&1) ;;
  mandoc) out=$("$formatter" -T lint -W warning "$page" 2>&1) ;;
  *) echo "unknown formatter kind: $kind"; exit 2 ;;
esac
status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "$page: $kind reported the above (exit status $status)"
  exit 1
fi
