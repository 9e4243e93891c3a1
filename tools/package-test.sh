#!/usr/bin/env bash
# The Debian package, as a user and a Debian maintainer get it:
#  - make install (stripped, the menu entry naming the installation's prefix,
#    also when cmake --install chooses another) and make uninstall, into a
#    staging folder;
#  - the release tarball of make dist, the same bytes twice and from two
#    clones at different paths, with nothing but the committed files;
#  - the source package (3.0 (quilt), from that tarball) and the binary one
#    built by make deb in both clones, byte for byte the same, one with its
#    tests run by dpkg-buildpackage (as root here: no account, group or
#    mount of the machine changes) and one without them; the checkouts as
#    they were;
#  - lintian -I -E --pedantic on the .dsc, the .changes and the .deb with
#    nothing but what debian/ overrides with a reason, the file list, the
#    hardening, the system's C++ runtime, no trace of the build path, manual
#    pages that render without a warning, a menu entry and AppStream
#    metadata that validate;
#  - installed (with dpkg as root, otherwise unpacked into a scratch root), a
#    whole scripted test taken with the packaged program in an empty folder
#    after "mvz --new", both data files checked, the messages in Portuguese;
#    as root the package's autopkgtest too; then purged, leaving nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/ensure-packages.sh deb package-test
work=$(mktemp -d)
installed_by_us=no
# dpkg itself gives up at once when another install holds its lock; apt
# waits for it.
purge() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y mvz >/dev/null; }
cleanup() {
  [ "$installed_by_us" = yes ] && purge
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# make install and make uninstall, in their own build folder.
stage="$work/stage"
make install BUILD="$work/build-install" DESTDIR="$stage" PREFIX=/usr/local >/dev/null
for file in games/mvz games/mvz-menu share/man/man6/mvz.6 share/man/man6/mvz-menu.6 \
    share/man/pt_BR/man6/mvz.6 share/man/pt_BR/man6/mvz-menu.6 share/locale/pt_BR/LC_MESSAGES/mvz.mo \
    share/applications/mvz.desktop \
    share/metainfo/example.noreply.users.mvz.metainfo.xml \
    share/icons/hicolor/scalable/apps/mvz.svg share/doc/mvz/README.md share/doc/mvz/LICENSE \
    share/doc/mvz/pictures/opening.svg; do
  [ -f "$stage/usr/local/$file" ] || fail "make install did not install $file"
done
sections=$(readelf -SW "$stage/usr/local/games/mvz")
! grep -q '\.symtab\|\.debug_' <<<"$sections" || fail "make install installed an unstripped program"
grep -qx 'Exec=/usr/local/games/mvz-menu' "$stage/usr/local/share/applications/mvz.desktop" ||
  fail "the menu entry does not run the installed script"
grep -q "'/usr/local/games/mvz'" "$stage/usr/local/games/mvz-menu" || fail "the menu script does not name the program"
grep -q '](pictures/' "$stage/usr/local/share/doc/mvz/README.md" || fail "the README's pictures are not beside it"
desktop-file-validate "$stage/usr/local/share/applications/mvz.desktop" || fail "the menu entry does not validate"
make uninstall DESTDIR="$stage" PREFIX=/usr/local >/dev/null
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "make uninstall left: $left"
# The prefix chosen when installing, not the build's, is the one named.
DESTDIR="$work/elsewhere" cmake --install "$work/build-install" --prefix /opt/quiz >/dev/null
grep -qx 'Exec=/opt/quiz/games/mvz-menu' "$work/elsewhere/opt/quiz/share/applications/mvz.desktop" ||
  fail "cmake --install --prefix kept the build's prefix in the menu entry"
echo "make install and uninstall: stripped, the installation's own prefix, nothing left"

# The release tarball: the same bytes each time, and the commit's files
# but the packaging, in one folder of the version's name, all root's.
version=$(sed -n 's/^project(mvz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "package test: uncommitted changes are not in the clones" >&2
one="$work/one/mvz"
two="$work/two/a/longer/path/elsewhere"
git clone --quiet "$root" "$one"
git clone --quiet "$root" "$two"
dist=mvz-$version.tar.xz
make -C "$one" dist >/dev/null 2>&1 || fail "make dist failed"
cp "$one/$dist" "$work/first.tar.xz"
make -C "$one" dist >/dev/null 2>&1 || fail "make dist failed a second time"
make -C "$two" dist >/dev/null 2>&1 || fail "make dist failed in $two"
cmp -s "$one/$dist" "$work/first.tar.xz" || fail "make dist gave other bytes the second time"
cmp -s "$one/$dist" "$two/$dist" || fail "make dist gave other bytes in another clone"
listed=$(tar -tf "$one/$dist" | sed "s#^mvz-$version/##" | grep -v '/$' | grep . | sort)
tracked=$(git -C "$one" ls-files | grep -v '^debian/' | sort)
[ "$listed" = "$tracked" ] || fail "$dist does not hold the committed files:
$(diff <(echo "$tracked") <(echo "$listed"))"
owners=$(tar -tvf "$one/$dist" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "$dist has files of $owners"
times=$(tar -tvf "$one/$dist" --full-time | awk '{print $4, $5}' | sort -u | wc -l)
[ "$times" -eq 1 ] || fail "$dist has files of $times times"
echo "make dist: $dist, $(stat -c %s "$one/$dist") bytes, the same twice and from two clones"

# One package from both clones; the first one's build runs the tests, the
# second's does not (nocheck), and the package is the same.
#
# The build with its tests, as root here, changes no account, group or
# mount, though the caller asks for such changes (debian/rules does not pass
# MVZ_TEST_SYSTEM_CHANGES on): the account files' bytes and times, and the
# mount table, are the same after it. Other processes of a shared machine
# may change them meanwhile, so the build runs in a mount namespace of its
# own, on a copy of /etc that only it can reach: a change to an account
# file there, or a mount, is the build's. (A copy of the files alone would
# not do: a mount on a file goes when another namespace replaces the file,
# as useradd does.)
accounts="$work/accounts"
mkdir "$accounts"
cp -a /etc "$accounts/etc"
export accounts
unshare --mount --propagation private bash -c '
  set -euo pipefail
  mount --bind "$accounts/etc" /etc
  state() {
    for file in passwd group shadow gshadow; do
      stat -c "/etc/$file %y %s" "/etc/$file"
      sha256sum "/etc/$file"
    done
    cat /proc/self/mountinfo
  }
  state >"$accounts/before"
  status=0
  MVZ_TEST_SYSTEM_CHANGES=1 make -C "$1" deb >/dev/null || status=$?
  state >"$accounts/after"
  exit "$status"' build "$one" || fail "make deb failed in $one"
cmp -s "$accounts/before" "$accounts/after" ||
  fail "the package build changed the machine's accounts, groups or mounts:
$(diff "$accounts/before" "$accounts/after")"
echo "package build: /etc/passwd, /etc/group, /etc/shadow, /etc/gshadow and the mount table untouched"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" make -C "$two" deb >/dev/null || fail "make deb failed in $two"
log="$one/build-deb/dpkg-buildpackage.log"
grep -q '^100% tests passed' "$log" || fail "dpkg-buildpackage ran no tests"
! grep -q 'tests passed' "$two/build-deb/dpkg-buildpackage.log" || fail "nocheck ran the tests"
echo "dpkg-buildpackage: $(grep '^100% tests passed' "$log")"
# A test run once per case is named with its case after a slash: every one
# of them must be there, skipped.
for test in RankingOutput.DiskWithoutRoomForTheNewRankingEndsWithWriteError \
    SharedFolder/NewRanking.IsMadeFreshAndExclusively RacingAttackers.SwappingTheRankingWithALinkGetsNothing \
    LockFile.WhatOthersPlantAtItsNameChangesNoFileAndStopsNoTest; do
  grep -qE "Test +#[0-9]+: ${test}[ /]" "$log" || fail "the package build did not run into $test"
  ! grep -E "Test +#[0-9]+: ${test}[ /]" "$log" | grep -qv 'Skipped' ||
    fail "the package build ran $test, which changes the machine"
done
for clone in "$one" "$two"; do
  [ -z "$(git -C "$clone" status --porcelain)" ] || fail "make deb left in $clone: $(git -C "$clone" status --porcelain)"
  make -C "$clone" >/dev/null || fail "make failed in $clone"
done
# Also without the package's flags the program (and so every run-time error
# location in it) does not depend on where the checkout is.
cmp -s "$one/build/mvz" "$two/build/mvz" || fail "make gave two different programs in two checkouts"
deb=$(ls "$one"/build-deb/mvz_*.deb)
other=$(ls "$two"/build-deb/mvz_*.deb)
cmp -s "$deb" "$other" || fail "two checkouts gave two different packages: $(basename "$deb")"
echo "reproducible: $(basename "$deb"), $(stat -c %s "$deb") bytes, the same from both clones"

# The source package: 3.0 (quilt), its upstream tarball that of make dist,
# and unpacked it is the release with the packaging.
dsc=$(ls "$one"/build-deb/mvz_*.dsc)
changes=$(ls "$one"/build-deb/mvz_*.changes)
[ "$(sed -n 's/^Format: //p' "$dsc")" = "3.0 (quilt)" ] || fail "$(basename "$dsc") is not 3.0 (quilt)"
[ "$(sed -n 's/^Version: //p' "$dsc")" = "$version-1" ] || fail "$(basename "$dsc") is not version $version-1"
cmp -s "$one/build-deb/mvz_$version.orig.tar.xz" "$one/$dist" || fail "the upstream tarball is not that of make dist"
(cd "$work" && dpkg-source -x "$dsc" unpacked >/dev/null 2>&1) || fail "dpkg-source -x $(basename "$dsc") failed"
# (dpkg-source's own record of the patches applied, .pc/, aside.)
unpacked=$(cd "$work/unpacked" && find . -path ./.pc -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum)
committed=$(cd "$one" && git ls-files | LC_ALL=C sort | xargs -d '\n' sha256sum)
[ "$unpacked" = "$committed" ] || fail "the source package is not the commit:
$(diff <(echo "$committed") <(echo "$unpacked"))"
echo "source package: $(basename "$dsc"), 3.0 (quilt), from $dist, the commit as it is"

for file in "$dsc" "$changes" "$deb"; do
  if ! lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$file" \
      >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log" >&2
    fail "lintian found something in $(basename "$file")"
  fi
  ! grep -E '^[EWIPX]: ' "$work/lintian.log" >&2 || fail "lintian found something in $(basename "$file")"
done
echo "lintian -I -E --pedantic on the .dsc, the .changes and the .deb: nothing but the overrides of debian/"

expected="./
./usr/
./usr/games/
./usr/games/mvz
./usr/games/mvz-menu
./usr/share/
./usr/share/applications/
./usr/share/applications/mvz.desktop
./usr/share/doc/
./usr/share/doc/mvz/
./usr/share/doc/mvz/README.Debian
./usr/share/doc/mvz/README.md
./usr/share/doc/mvz/changelog.Debian.gz
./usr/share/doc/mvz/copyright
./usr/share/doc/mvz/pictures/
./usr/share/doc/mvz/pictures/knowledge.svg
./usr/share/doc/mvz/pictures/logic.svg
./usr/share/doc/mvz/pictures/memory.svg
./usr/share/doc/mvz/pictures/opening.svg
./usr/share/doc/mvz/pictures/reasoning.svg
./usr/share/doc/mvz/pictures/score-sheet.svg
./usr/share/icons/
./usr/share/icons/hicolor/
./usr/share/icons/hicolor/scalable/
./usr/share/icons/hicolor/scalable/apps/
./usr/share/icons/hicolor/scalable/apps/mvz.svg
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/mvz
./usr/share/locale/
./usr/share/locale/pt_BR/
./usr/share/locale/pt_BR/LC_MESSAGES/
./usr/share/locale/pt_BR/LC_MESSAGES/mvz.mo
./usr/share/man/
./usr/share/man/man6/
./usr/share/man/man6/mvz-menu.6.gz
./usr/share/man/man6/mvz.6.gz
./usr/share/man/pt_BR/
./usr/share/man/pt_BR/man6/
./usr/share/man/pt_BR/man6/mvz-menu.6.gz
./usr/share/man/pt_BR/man6/mvz.6.gz
./usr/share/metainfo/
./usr/share/metainfo/example.noreply.users.mvz.metainfo.xml"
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
# The system's C++ runtime, not a copy linked in, and the package depends on it.
for library in 'libstdc++.so.6' 'libgcc_s.so.1'; do
  grep NEEDED <<<"$dynamic" | grep -qF "[$library]" || fail "the program does not load $library"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libstdc++6' <<<"$depends" && grep -q 'libgcc-s1' <<<"$depends" ||
  fail "the package does not depend on the C++ runtime: $depends"
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -q '_chk@' <<<"$symbols" || fail "no fortified functions"
for clone in "$one" "$two"; do
  ! grep -aq "$clone" "$binary" || fail "the binary holds the build path $clone"
done
for manual in man6/mvz.6.gz man6/mvz-menu.6.gz pt_BR/man6/mvz.6.gz pt_BR/man6/mvz-menu.6.gz; do
  page="$scratch/usr/share/man/$manual"
  # -k: the Portuguese pages are UTF-8, read through preconv as man-db does.
  warnings=$(zcat "$page" | groff -k -ww -man -Tutf8 -z 2>&1)
  [ -z "$warnings" ] || fail "$manual: groff warnings: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$manual: man warnings: $warnings"
done
desktop-file-validate "$scratch/usr/share/applications/mvz.desktop" || fail "the menu entry does not validate"
# The AppStream description: valid, with no warning, for the menu entry.
metainfo="$scratch/usr/share/metainfo/example.noreply.users.mvz.metainfo.xml"
appstream=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "the AppStream metadata does not validate: $appstream"
! grep -E '^[EW]: ' <<<"$appstream" || fail "the AppStream metadata has warnings"
grep -q '<launchable type="desktop-id">mvz.desktop</launchable>' "$metainfo" || fail "the AppStream metadata names no menu entry"
grep -qx 'Exec=/usr/games/mvz-menu' "$scratch/usr/share/applications/mvz.desktop" || fail "menu entry's Exec"
echo "hardening, the shared C++ runtime, paths, manual pages, menu entry and AppStream metadata: clean"

# Installed, or unpacked where dpkg may not install.
program="$binary"
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W mvz >/dev/null 2>&1; then
  # (dpkg waits for the lock that another install may hold a while.)
  dpkg -i "$deb" >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y "$deb" >/dev/null
  installed_by_us=yes
  program=/usr/games/mvz
fi

mkdir "$work/data"
cd "$work/data"
help=$("$program" --help) || fail "mvz --help failed"
grep -q -- '--new' <<<"$help" || fail "mvz --help does not name --new"
[ -z "$(ls -A)" ] || fail "mvz --help created a file"
# The catalogue is found beside the program, installed or unpacked.
LC_ALL=C.UTF-8 LANGUAGE=pt_BR "$program" --help | grep -q '^Uso: mvz ' || fail "mvz --help is not in Portuguese"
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
cd "$root"

if [ "$installed_by_us" = yes ]; then
  # The package's own autopkgtest, on this machine as it is (no testbed of
  # its own); it needs the installed package.
  tools/ensure-packages.sh autopkgtest
  git clone --quiet "$root" "$work/source"
  autopkgtest "$deb" "$work/source" -- null >"$work/autopkgtest.log" 2>&1 ||
    { cat "$work/autopkgtest.log" >&2; fail "autopkgtest failed"; }
  grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$work/autopkgtest.log" | sort -u | sed 's/^/autopkgtest: /'
  purge
  installed_by_us=no
  # Every file of the package, and its folders of its own, are gone.
  left=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' |
    while read -r path; do [ -e "$path" ] && echo "$path"; done || true)
  if [ -e /usr/share/doc/mvz ]; then left="$left /usr/share/doc/mvz"; fi
  [ -z "$left" ] || fail "the purge left: $left"
  echo "purged: nothing of the package is left"
fi
echo "package test passed: $(basename "$deb") ($( [ "$program" = /usr/games/mvz ] && echo installed with dpkg || echo unpacked))"
