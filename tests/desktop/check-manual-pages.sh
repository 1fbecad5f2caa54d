#!/bin/bash
# The manual pages: groff reads them without a warning, and vlx(1) names
# every command of vlx and every long option of each command's --help.
set -u
src=$1
vlx=$2
fail=0
for page in "$src"/docs/man/*.1; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    fail=1
  fi
done
text=$(sed 's/\\-/-/g' "$src/docs/man/vlx.1")
commands=$("$vlx" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "no commands in vlx --help"; exit 1; }
for c in $commands; do
  grep -q "^\.B vlx $c " <<<"$text" || { echo "vlx.1 lacks the command $c"; fail=1; }
  for option in $("$vlx" "$c" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option\b" <<<"$text" || { echo "vlx.1 lacks $c $option"; fail=1; }
  done
done
exit $fail
