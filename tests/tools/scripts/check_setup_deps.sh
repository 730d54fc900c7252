#!/usr/bin/env bash
# tools/setup-deps.sh on a machine that has every package asks neither apt nor sudo;
# with a package missing it asks both (as a normal user), and it fails loudly when apt
# leaves a package missing. apt-get, sudo, id and, for the last two cases, dpkg-query
# are stand-ins first on PATH that only note their calls.
# Usage: check_setup_deps.sh <source dir>
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/calls"
bin="$work/bin"
mkdir -p "$bin"
: >"$log"

standin() { # name, body
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
standin apt-get 'exit 0'
standin sudo 'exec "$@"'
# A normal user: the apt step would go through sudo.
printf '#!/bin/sh\nif [ "${1:-}" = "-u" ]; then echo 1000; else exec /usr/bin/id "$@"; fi\n' >"$bin/id"
chmod +x "$bin/id"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. Everything installed: no apt, no sudo.
if ! PATH="$bin:$PATH" "$src/tools/setup-deps.sh" >"$work/out" 2>&1; then
  fail "setup-deps.sh failed on a set-up machine: $(cat "$work/out")"
fi
if [ -s "$log" ]; then
  fail "setup-deps.sh on a set-up machine called: $(tr '\n' ';' <"$log") ($(cat "$work/out"))"
fi

# run.sh and test.sh reach apt only through setup-deps.sh.
for s in run.sh test.sh; do
  if grep -Eq '(^|[^-])(apt-get|apt|sudo)( |$)' "$src/$s"; then
    fail "$s calls apt or sudo itself"
  fi
  grep -q 'tools/setup-deps.sh' "$src/$s" || fail "$s does not run tools/setup-deps.sh"
done

# 2. One package reported missing: asked through sudo; apt "installs" nothing, so the
#    script names the package and fails.
cat >"$bin/dpkg-query" <<STANDIN
#!/bin/sh
for a in "\$@"; do last="\$a"; done
if [ "\$last" = "ccache" ]; then echo "unknown ok not-installed"; exit 1; fi
exec /usr/bin/dpkg-query "\$@"
STANDIN
chmod +x "$bin/dpkg-query"
: >"$log"
if PATH="$bin:$PATH" "$src/tools/setup-deps.sh" >"$work/out" 2>&1; then
  fail "setup-deps.sh succeeded although apt left ccache missing"
fi
grep -q "^sudo .*apt-get install .*ccache" "$log" || fail "ccache missing, but no 'sudo apt-get install ccache': $(tr '\n' ';' <"$log")"
grep -q "ccache" "$work/out" || fail "the failure does not name the package: $(cat "$work/out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "setup-deps: no apt or sudo on a set-up machine; missing packages asked for and checked"
