#!/usr/bin/env bash
# Installs the Debian packages of the named lists in tools/packages/ (by
# default "tests", what make test needs) when they are missing. As root it
# uses apt-get; otherwise it names the packages and the command to run.
#   tools/ensure-packages.sh [LIST...]     e.g. tools/ensure-packages.sh fuzz deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(tests)
wanted=()
for list in "${lists[@]}"; do
  [ -f "$here/packages/$list" ] || { echo "no package list $list in $here/packages" >&2; exit 1; }
  mapfile -t -O "${#wanted[@]}" wanted < <(sed 's/[[:space:]]*#.*//; /^$/d' "$here/packages/$list")
done
missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are needed: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
  { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null; }
