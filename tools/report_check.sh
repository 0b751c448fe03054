# shellcheck shell=bash
# Sourced by the .ci scripts that check a build's runtime error report.
# check_report PROGRAM: a bad number in option 8 ("abc") must end PROGRAM with status 106,
# and addr2line on PROGRAM must turn the report's addresses into source lines, the
# innermost frame the integer read and the outermost main, as the man page shows. Sets
# report_addresses and report_lines for checks of the caller's own; when a check fails it
# sets report_problem and returns 1.
# Usage: . tools/report_check.sh; check_report PROGRAM || echo "$report_problem"
# shellcheck disable=SC2034 # the three are read by the sourcing script
check_report() {
  local report status=0
  report=$(printf '8\nabc\n' | "$1") || status=$?
  report_addresses=$(sed -n 's/^  \$//p' <<<"$report")
  report_lines=
  if [ "$status" -ne 106 ]; then
    report_problem="option 8 with \"abc\" ended with $status, not 106"
    return 1
  fi
  if [ -z "$report_addresses" ]; then
    report_problem="no report addresses in: $report"
    return 1
  fi
  report_lines=$(addr2line -e "$1" -f -C -p <<<"$report_addresses")
  if ! grep -q 'read_integer.*text_io\.cpp:[0-9]' <<<"$report_lines" ||
    ! grep -q '^main at .*main\.cpp:[0-9]' <<<"$report_lines"; then
    report_problem="addr2line gave: $report_lines"
    return 1
  fi
}
