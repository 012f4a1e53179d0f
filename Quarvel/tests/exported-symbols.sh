#!/usr/bin/env bash
# The shared library's dynamic symbol table holds its public classes and nothing else: every
# defined symbol must match a line of the allow-list (extended regular expressions on the
# demangled names), and every line must match a symbol.
set -euo pipefail
library="$1"
allow_list="$2"

symbols="$(nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | sort -u)"
patterns="$(grep -v -e '^#' -e '^$' "$allow_list")"

status=0
while IFS= read -r symbol; do
  if ! grep -Eq -f <(printf '%s\n' "$patterns") <<<"$symbol"; then
    echo "exported but not in the allow-list: $symbol" >&2
    status=1
  fi
done <<<"$symbols"
while IFS= read -r pattern; do
  if ! grep -Eq -e "$pattern" <<<"$symbols"; then
    echo "in the allow-list but not exported: $pattern" >&2
    status=1
  fi
done <<<"$patterns"
count="$(wc -l <<<"$symbols")"
[ "$status" -eq 0 ] && echo "$count exported symbols, all in the allow-list"
exit "$status"
