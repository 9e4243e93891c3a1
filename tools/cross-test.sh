#!/usr/bin/env bash
# The Debian package and the whole test suite on other Debian architectures:
# a 32-bit one (i386) and a big-endian one (s390x), the way Debian's own
# cross builds go.
#
#   tools/cross-test.sh [ARCH...]        (default: i386 s390x; as root)
#
# For each architecture, in build-cross-ARCH/:
#  - the package, cross-built from the release tarball (make dist) with the
#    standard tools: crossbuild-essential-ARCH, the cross compiler; then
#    `apt-get build-dep -a ARCH -P cross,nocheck ./`, the architecture's
#    libraries; then
#    `dpkg-buildpackage -a ARCH -Pcross,nocheck -us -uc -b` builds it;
#  - the tests, built with that same cross compiler and libraries (and the
#    tests' own, GoogleTest and libvterm, of the architecture), then run by
#    ctest: i386 on this machine's x86-64 kernel, s390x under qemu-user,
#    which binfmt_misc starts for every s390x program, so that the tests'
#    own runs of mvz are emulated too.
# A library of several architectures at once (Multi-Arch: same) must be of
# one version in all of them, and a mirror may lack an architecture's build
# of the native version (a security update that not every architecture has
# got yet, or a native version since removed). So the C library, the
# kernel's headers and the other libraries the builds share are taken at
# the newest version that every architecture has, the native ones moving
# to it, up or down, where they must.
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(i386 s390x)
[ "$(id -u)" -eq 0 ] || { echo "cross-test: needs root (packages, binfmt_misc)" >&2; exit 1; }
jobs=${JOBS:-4}
fail() { echo "cross-test: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=900 -y --no-install-recommends --allow-downgrades)

# dpkg installs another architecture's libraries only once it knows the
# architecture (multiarch).
updated=no
for arch in "${arches[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
    updated=yes
  fi
done
[ "$updated" = no ] || apt-get -o DPkg::Lock::Timeout=900 update >/dev/null
tools/ensure-packages.sh deb tests cross-test
version=$(sed -n 's/^project(mvz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
make dist >/dev/null

native=$(dpkg --print-architecture)
# The libraries the builds share: the C library and the kernel's headers,
# and whatever else of another architecture their installs would bring
# (asked of apt without installing), each of them pinned to its common
# version. The pins choose versions; apt still changes only what an install
# needs.
mkdir -p build-cross-source
tar -x -f "mvz-$version.tar.xz" -C build-cross-source
git archive --format=tar HEAD debian | tar -x -f - -C "build-cross-source/mvz-$version"
# (apt may find no way at all before the pins: the native libraries of
# several architectures at once are taken too.)
shared=(libc6 libc6-dev linux-libc-dev libgcc-s1 libstdc++6)
mapfile -t -O "${#shared[@]}" shared < <(dpkg-query -W -f='${Package} ${Multi-Arch}\n' | awk '$2 == "same" {print $1}')
for arch in "${arches[@]}"; do
  mapfile -t -O "${#shared[@]}" shared < <(
    { "${apt[@]}" -s install "crossbuild-essential-$arch" "libgtest-dev:$arch" "libgmock-dev:$arch" "libvterm-dev:$arch"
      (cd "build-cross-source/mvz-$version" && "${apt[@]}" -s build-dep -a "$arch" -P cross,nocheck ./); } 2>/dev/null |
      sed -n "s/^Inst \([^ :]*\):$arch .*/\1/p")
done
rm -rf build-cross-source
# Each one's versions, architecture by architecture, in one question to
# apt; pinned is the newest version that the native architecture and every
# other one have.
mkdir -p build-cross-apt
preferences=$PWD/build-cross-apt/preferences
mapfile -t shared < <(printf '%s\n' "${shared[@]}" | sort -u)
queries=()
for package in "${shared[@]}"; do
  for arch in "$native" "${arches[@]}"; do queries+=("$package:$arch"); done
done
declare -A newest=()
while read -r package candidate; do
  if [ -z "${newest[$package]:-}" ] || dpkg --compare-versions "$candidate" gt "${newest[$package]}"; then
    newest[$package]=$candidate
  fi
done < <(apt-cache madison "${queries[@]}" 2>/dev/null |
  awk -F'|' -v wanted=$((1 + ${#arches[@]})) '
    { gsub(/ /, "", $1); sub(/:.*/, "", $1); gsub(/ /, "", $2); n = split($3, words, " "); key = $1 " " $2
      if (!((key, words[n - 1]) in seen)) { seen[key, words[n - 1]] = 1; count[key]++ } }
    END { for (key in count) if (count[key] == wanted) print key }')
: >"$preferences"
for package in "${!newest[@]}"; do
  printf 'Package: %s\nPin: version %s\nPin-Priority: 1001\n\n' \
    "$package:$native$(printf " $package:%s" "${arches[@]}")" "${newest[$package]}" >>"$preferences"
done
apt+=(-o "Dir::Etc::Preferences=$preferences")

# An architecture this machine's kernel cannot run itself (s390x) is run by
# qemu-user through binfmt_misc (mounted first where it is not), with the
# rule Debian's qemu-user-static gives systemd (/usr/lib/binfmt.d), as
# systemd-binfmt would load it: its O flag hands qemu the program already
# opened, so that one started from a descriptor (fexecve, as the tests do)
# runs too. True when the architecture is emulated.
emulated() {
  local arch=$1 probe=$2 binfmt=/proc/sys/fs/binfmt_misc
  "$probe" --version >/dev/null 2>&1 && [ ! -e "$binfmt/qemu-$arch" ] && return 1
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  if ! grep -qx 'flags: .*O.*' "$binfmt/qemu-$arch" 2>/dev/null; then
    [ ! -e "$binfmt/qemu-$arch" ] || echo -1 >"$binfmt/qemu-$arch"
    grep -v '^#' "/usr/lib/binfmt.d/qemu-$arch.conf" >"$binfmt/register"
  fi
  "$probe" --version >/dev/null 2>&1 || fail "$arch programs do not run here, even through qemu-user"
  echo "cross-test: $arch runs through qemu-user (binfmt_misc: $(sed -n 's/^flags: //p' "$binfmt/qemu-$arch"))"
}

for arch in "${arches[@]}"; do
  start=$(date +%s)
  work=$PWD/build-cross-$arch
  source=$work/mvz-$version
  host=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
  libs=$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)
  rm -rf "$work"
  mkdir -p "$work"
  cp "mvz-$version.tar.xz" "$work/mvz_$version.orig.tar.xz"
  tar -x -f "$work/mvz_$version.orig.tar.xz" -C "$work"
  git archive --format=tar HEAD debian | tar -x -f - -C "$source"

  # The package, as Debian cross-builds it: the cross toolchain
  # (crossbuild-essential) with the architecture's C and C++ libraries, as
  # Debian's build daemons add them to a cross build (sbuild), then the
  # package's build dependencies.
  { "${apt[@]}" install "crossbuild-essential-$arch" "libc6-dev:$arch" \
      "libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev:$arch" &&
    (cd "$source" && "${apt[@]}" build-dep -a "$arch" -P cross,nocheck ./); } >"$work/build-dep.log" 2>&1 ||
    { tail -n 30 "$work/build-dep.log" >&2; echo "cross-test: apt-get build-dep -a $arch failed" >&2; exit 1; }
  (cd "$source" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -a "$arch" -Pcross,nocheck -us -uc -b) \
    >"$work/dpkg-buildpackage.log" 2>&1 ||
    { tail -n 40 "$work/dpkg-buildpackage.log" >&2; echo "cross-test: dpkg-buildpackage -a $arch failed" >&2; exit 1; }
  deb=$(ls "$work"/mvz_*_"$arch".deb)
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not for $arch"
  dpkg-deb -x "$deb" "$work/unpacked"
  machine=$(readelf -h "$work/unpacked/usr/games/mvz" | sed -n 's/^ *Machine: *//p')
  echo "cross-test $arch: $(basename "$deb"), its program for $machine"

  # The tests, with the same compiler and the architecture's libraries.
  "${apt[@]}" install "libgtest-dev:$arch" "libgmock-dev:$arch" "libvterm-dev:$arch" >"$work/test-libraries.log" 2>&1 ||
    { tail -n 30 "$work/test-libraries.log" >&2; echo "cross-test: the tests' libraries for $arch" >&2; exit 1; }
  PKG_CONFIG_LIBDIR="/usr/lib/$libs/pkgconfig:/usr/share/pkgconfig" \
    cmake -S "$source" -B "$work/tests" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DMVZ_BUILD_TESTS=ON -DMVZ_WERROR=ON -DMVZ_STATIC_RUNTIME=OFF \
      -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$arch" \
      -DCMAKE_CXX_COMPILER="$host-g++" -DCMAKE_LIBRARY_ARCHITECTURE="$libs" >"$work/tests.log" 2>&1 ||
    { tail -n 30 "$work/tests.log" >&2; exit 1; }
  cmake --build "$work/tests" -j "$jobs" >>"$work/tests.log" 2>&1 || { tail -n 40 "$work/tests.log" >&2; exit 1; }
  built=$(date +%s)
  # The few tests that cannot hold under emulation (a program started with
  # descriptor 0 closed gets its own file there from qemu's loader) know it.
  under=()
  ! emulated "$arch" "$work/tests/mvz" || under=(env MVZ_TESTS_EMULATED=1)
  (cd "$work/tests" && "${under[@]}" ctest --output-on-failure -j "$jobs")
  echo "cross-test $arch: package built and tests built in $((built - start)) s, tested in $(( $(date +%s) - built )) s"
done
