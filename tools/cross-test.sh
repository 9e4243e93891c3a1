#!/usr/bin/env bash
# The program and its whole test suite on other Debian architectures: a
# 32-bit one (i386) and a big-endian one (s390x). Each is cross-built with
# Debian's cross compiler and multiarch libraries, then ctest runs every test
# under qemu-user, which binfmt_misc starts for every binary of that
# architecture, so that the tests' own runs of mvz are emulated too.
#
#   tools/cross-test.sh [ARCH...]        (default: i386 s390x; as root)
#
# An optimized build (-O2, as Debian builds its packages) without debugging
# information or the sanitizers (the native runs have them), of the program
# and the tests, in build-cross-ARCH/.
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(i386 s390x)
[ "$(id -u)" -eq 0 ] || { echo "cross-test: needs root (packages, binfmt_misc)" >&2; exit 1; }

triplet() {
  case "$1" in
    i386) echo i686-linux-gnu ;;
    *) dpkg-architecture -a "$1" -q DEB_HOST_GNU_TYPE 2>/dev/null ;;
  esac
}
multiarch() { dpkg-architecture -a "$1" -q DEB_HOST_MULTIARCH 2>/dev/null; }

# What the builds need, for each architecture, beside the native tools
# (tools/packages/tests). dpkg and apt may be busy with another install for a
# while: they are waited for.
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=900 -y --no-install-recommends)
# Each architecture's set is installed on its own: apt's resolver may give
# up on the union of two. The C++ library is the one the programs run with
# (the cross compiler's own is for linking). The C library is asked for at
# the native one's version: a newer one of another architecture (a security
# update that not every architecture gets) would take the native one with
# it, and then an architecture without that update could not be installed
# beside it.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "${package%%=*}" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "cross-test: installing ${missing[*]}"
  "${apt[@]}" install "${missing[@]}" >/dev/null
}

# The development files of the terminal's libraries, where they cannot be
# installed beside the native ones (their C headers' package is held at a
# native version, a security update, that the architecture does not have):
# their packages are unpacked into the build folder, and their pkg-config
# files point there. The libraries themselves are installed as usual.
unpack_development_files() {
  local arch=$1 sysroot=$2 libs=$3 package
  install_missing "libtinfo6:$arch" "libutf8proc2:$arch"
  rm -rf "$sysroot"
  mkdir -p "$sysroot/debs"
  (cd "$sysroot/debs" && apt-get download "libncurses-dev:$arch" "libtinfo6:$arch" \
    "libutf8proc-dev:$arch" "libutf8proc2:$arch" >/dev/null)
  for package in "$sysroot"/debs/*.deb; do dpkg-deb -x "$package" "$sysroot"; done
  sed -i -E "s#(=|-L|-I)/usr/#\1$sysroot/usr/#g; s#^prefix=/usr\$#prefix=$sysroot/usr#" \
    "$sysroot/usr/lib/$libs/pkgconfig/"*.pc
  echo "cross-test: $arch's terminfo and utf8proc development files unpacked into $sysroot"
}
updated=no
for arch in "${arches[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
    updated=yes
  fi
done
[ "$updated" = no ] || apt-get -o DPkg::Lock::Timeout=900 update >/dev/null
install_missing qemu-user-static
for arch in "${arches[@]}"; do
  libc=$(dpkg-query -W -f='${Version}' "libc6:$(dpkg --print-architecture)")
  install_missing "g++-$(triplet "$arch")" "libc6:$arch=$libc" "libstdc++6:$arch" \
    "libgtest-dev:$arch" "libgmock-dev:$arch" "libvterm-dev:$arch"
  if ! install_missing "libc6-dev:$arch=$libc" "libncurses-dev:$arch" "libutf8proc-dev:$arch" 2>/dev/null; then
    unpack_development_files "$arch" "$PWD/build-cross-$arch-sysroot" "$(multiarch "$arch")"
  fi
done
tools/ensure-packages.sh tests

# An architecture this machine's kernel cannot run itself (s390x) is run by
# qemu: binfmt_misc, mounted if it is not, is given Debian's rule for it,
# whose F flag opens the interpreter now, so that it serves every process.
# i386 runs without it on an x86-64 kernel, as on Debian's own i386 builders;
# an x86-64 kernel without 32-bit support gets qemu for it too.
binfmt=/proc/sys/fs/binfmt_misc
i386_rule=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
for arch in "${arches[@]}"; do
  printf 'int main(void) { return 0; }\n' | "$(triplet "$arch")-gcc" -static -x c -o "$probe/$arch" -
  "$probe/$arch" 2>/dev/null && continue
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  name=qemu-${arch/i386/i386}
  if [ ! -e "$binfmt/$name" ]; then
    if [ "$arch" = i386 ]; then rule=$i386_rule; else rule=$(grep -v '^#' "/usr/lib/binfmt.d/$name.conf"); fi
    printf '%s\n' "$rule" > "$binfmt/register"
  fi
  "$probe/$arch" || { echo "cross-test: $arch programs do not run here, even through $name" >&2; exit 1; }
  echo "cross-test: $arch runs through $name"
done
# The architectures qemu-user runs: those binfmt_misc has a rule for.
emulated=()
for arch in "${arches[@]}"; do
  grep -qx enabled "$binfmt/qemu-$arch" 2>/dev/null && emulated+=("$arch")
done

for arch in "${arches[@]}"; do
  build=build-cross-$arch
  host=$(triplet "$arch")
  libs=$(multiarch "$arch")
  start=$(date +%s)
  PKG_CONFIG_LIBDIR="$PWD/build-cross-$arch-sysroot/usr/lib/$libs/pkgconfig:/usr/lib/$libs/pkgconfig:/usr/share/pkgconfig" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DMVZ_BUILD_TESTS=ON -DMVZ_WERROR=ON \
      -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$arch" \
      -DCMAKE_CXX_COMPILER="$host-g++" \
      -DCMAKE_LIBRARY_ARCHITECTURE="$libs" >/dev/null
  # The program and the tests (the default target; the benchmarks are not in it).
  cmake --build "$build" -j "$(nproc)" >/dev/null
  built=$(date +%s)
  # The tests run emulated, not on this machine's own architecture.
  machine=$(readelf -h "$build/mvz" | sed -n 's/^ *Machine: *//p')
  echo "cross-test $arch: $build/mvz is for $machine"
  # The few tests that cannot hold under emulation (a program started with
  # descriptor 0 closed gets its own file there from qemu's loader) know it.
  under=()
  [[ " ${emulated[*]} " == *" $arch "* ]] && under=(env MVZ_TESTS_EMULATED=1)
  (cd "$build" && "${under[@]}" ctest --output-on-failure -j "$(nproc)")
  echo "cross-test $arch: built in $((built - start)) s, tested in $(( $(date +%s) - built )) s"
done
