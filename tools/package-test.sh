#!/usr/bin/env bash
# The Debian package, as a user gets it:
#  - make install and make uninstall into a staging folder;
#  - the package built from two clones at different paths, byte for byte the
#    same;
#  - lintian with no error and no warning, the file list, the hardening, no
#    trace of the build path, a manual page that renders without a warning;
#  - installed (with dpkg as root, otherwise unpacked into a scratch root), a
#    whole scripted test taken with the packaged program in an empty folder
#    after "mvz --new", both data files checked; the package removed again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/ensure-packages.sh deb
work=$(mktemp -d)
installed_by_us=no
cleanup() {
  [ "$installed_by_us" = yes ] && dpkg --purge mvz >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# make install and make uninstall, in their own build folder.
stage="$work/stage"
make install BUILD="$work/build-install" DESTDIR="$stage" PREFIX=/usr/local >/dev/null
for file in games/mvz share/man/man6/mvz.6 share/applications/mvz.desktop \
    share/doc/mvz/README.md share/doc/mvz/LICENSE; do
  [ -f "$stage/usr/local/$file" ] || fail "make install did not install $file"
done
grep -q '/usr/local/games/mvz' "$stage/usr/local/share/applications/mvz.desktop" ||
  fail "the menu entry does not name the installed program"
make uninstall DESTDIR="$stage" PREFIX=/usr/local >/dev/null
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "make uninstall left: $left"

# Two clones at different paths, one package.
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "package test: uncommitted changes are not in the clones" >&2
git clone --quiet "$root" "$work/one/mvz"
git clone --quiet "$root" "$work/two/a/longer/path/elsewhere"
for clone in "$work/one/mvz" "$work/two/a/longer/path/elsewhere"; do
  make -C "$clone" deb >/dev/null || fail "make deb failed in $clone"
  make -C "$clone" >/dev/null || fail "make failed in $clone"
done
# Also without the package's flags the program (and so every run-time error
# location in it) does not depend on where the checkout is.
cmp -s "$work/one/mvz/build/mvz" "$work/two/a/longer/path/elsewhere/build/mvz" ||
  fail "make gave two different programs in two checkouts"
deb=$(ls "$work"/one/mvz/build-deb/mvz_*.deb)
other=$(ls "$work"/two/a/longer/path/elsewhere/build-deb/mvz_*.deb)
cmp -s "$deb" "$other" || fail "two checkouts gave two different packages: $(basename "$deb")"
echo "reproducible: $(basename "$deb"), $(stat -c %s "$deb") bytes, the same from both clones"

if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian found errors or warnings"
fi
grep -E '^[EW]: ' "$work/lintian.log" >&2 && fail "lintian found errors or warnings"
echo "lintian: no error, no warning"

expected="./
./usr/
./usr/games/
./usr/games/mvz
./usr/share/
./usr/share/applications/
./usr/share/applications/mvz.desktop
./usr/share/doc/
./usr/share/doc/mvz/
./usr/share/doc/mvz/README.md
./usr/share/doc/mvz/changelog.gz
./usr/share/doc/mvz/copyright
./usr/share/doc/mvz/performance.md
./usr/share/doc/mvz/reliability.md
./usr/share/man/
./usr/share/man/man6/
./usr/share/man/man6/mvz.6.gz"
# The documents are compressed or not by their size (dh_compress), so a
# README.md and a README.md.gz both count as the README.
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -E 's#^(\./usr/share/doc/mvz/[^/]*\.md)\.gz$#\1#' | sort)
[ "$listed" = "$expected" ] || fail "unexpected file list:
$(diff <(echo "$expected") <(echo "$listed"))"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in the games section"
dpkg-deb -f "$deb" Maintainer | grep -q '^mvz developers <' || fail "the maintainer is not the project"

scratch="$work/root"
dpkg-deb -x "$deb" "$scratch"
binary="$scratch/usr/games/mvz"
# (Each listing is read whole first: grep -q would stop reading it early.)
dynamic=$(readelf -d "$binary")
segments=$(readelf -lW "$binary")
symbols=$(readelf --dyn-syms -W "$binary")
grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || fail "not linked with -z now"
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -q '_chk@' <<<"$symbols" || fail "no fortified functions"
for clone in "$work/one/mvz" "$work/two/a/longer/path/elsewhere"; do
  ! grep -aq "$clone" "$binary" || fail "the binary holds the build path $clone"
done
manual="$scratch/usr/share/man/man6/mvz.6.gz"
warnings=$(zcat "$manual" | groff -ww -man -Tutf8 -z 2>&1)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warnings: $warnings"
echo "hardening, paths and manual page: clean"

# Installed, or unpacked where dpkg may not install.
program="$binary"
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W mvz >/dev/null 2>&1; then
  dpkg -i "$deb" >/dev/null
  installed_by_us=yes
  program=/usr/games/mvz
fi

mkdir "$work/data"
cd "$work/data"
help=$("$program" --help) || fail "mvz --help failed"
grep -q -- '--new' <<<"$help" || fail "mvz --help does not name --new"
[ -z "$(ls -A)" ] || fail "mvz --help created a file"
"$program" --new >/dev/null || fail "mvz --new failed in an empty folder"
printf -- '-1       \r\n' > expected.dad
printf ' 1 -1\r\n' > expected.sai
cmp -s MVZ.DAD expected.dad && cmp -s MVZ.SAI expected.sai || fail "mvz --new wrote another pair"
status=0
"$program" < "$root/test/scripts/full-run.txt" > screen.out || status=$?
[ "$status" -eq 0 ] || fail "the packaged program ended with status $status"
printf -- '-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n' > expected.dad
printf ' 1 114\r\n 2 -1\r\n' > expected.sai
cmp -s MVZ.DAD expected.dad || { cat -A MVZ.DAD; fail "unexpected register"; } >&2
cmp -s MVZ.SAI expected.sai || { cat -A MVZ.SAI; fail "unexpected ranking"; } >&2
lines=$(grep -c $'\r$' LPT1)
[ "$lines" -eq 26 ] || fail "the printed report has $lines lines, not 26"
echo "package test passed: $(basename "$deb") ($( [ $installed_by_us = yes ] && echo installed with dpkg || echo unpacked))"
