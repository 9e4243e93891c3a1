#!/usr/bin/env bash
# Checks make install into a staging directory; builds the Debian package, unpacks it into a temporary directory, checks
# that the manual page is in it and renders cleanly, and takes a complete
# scripted test with the packaged program in a fresh data directory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make install DESTDIR="$work/stage" PREFIX=/usr/local >/dev/null
for installed in usr/local/bin/mvz usr/local/share/man/man6/mvz.6; do
  [ -f "$work/stage/$installed" ] || { echo "make install did not install $installed" >&2; exit 1; }
done

make deb >/dev/null 2>&1
deb=$(ls -1t build/mvz_*.deb | head -n 1)

dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/mvz"
manual="$work/root/usr/share/man/man6/mvz.6"
[ -x "$program" ] || { echo "no program in $deb" >&2; exit 1; }
[ -f "$manual" ] || { echo "no manual page in $deb" >&2; exit 1; }
warnings=$(groff -ww -man -Tutf8 -z "$manual" 2>&1)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings" >&2; exit 1; }
dpkg-deb -f "$deb" Package Version Maintainer Depends | sed 's/^/  /'

mkdir "$work/data"
cd "$work/data"
printf -- '-1       \r\n' > MVZ.DAD
printf ' 1 -1\r\n' > MVZ.SAI
status=0
"$program" < "$root/test/scripts/full-run.txt" > screen.out || status=$?
[ "$status" -eq 0 ] || { echo "the packaged program ended with status $status" >&2; exit 1; }
printf -- '-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n' > expected.dad
printf ' 1 114\r\n 2 -1\r\n' > expected.sai
cmp -s MVZ.DAD expected.dad || { echo "unexpected register:"; cat -A MVZ.DAD; exit 1; } >&2
cmp -s MVZ.SAI expected.sai || { echo "unexpected ranking:"; cat -A MVZ.SAI; exit 1; } >&2
lines=$(grep -c $'\r$' LPT1)
[ "$lines" -eq 26 ] || { echo "the printed report has $lines lines, not 26" >&2; exit 1; }
echo "package test passed: $(basename "$deb")"
