#!/usr/bin/env bash
# Builds the Debian package from the plain build in build/ (CPack's DEB
# generator), checks it with lintian (no error allowed) and checks what it
# installs: every file unpacked into a scratch root where it belongs, with
# its mode, owned by root; the control fields and maintainer scripts.
# Prints the package's path last. Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "package: $*"; }
die() { echo "package: FAIL: $*" >&2; exit 1; }

start=$(date +%s)
bash scripts/build.sh batchline batchline-cli batchline-sim batchline_package_files
say "programs and manual pages built in $(( $(date +%s) - start )) s"
rm -rf build/package build/cpack
(cd build && cpack -G DEB >build-cpack.log 2>&1) || { cat build/build-cpack.log >&2; die "cpack failed"; }
deb=$(ls build/package/batchline_*.deb)

say "lintian $deb"
lintian --fail-on error --tag-display-limit 0 "$deb" || die "lintian reports an error"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
failures=0
expect() {  # expect MODE PATH: the file is there with that mode
  local mode
  mode=$(stat -c %a "$scratch/root$2" 2>/dev/null) || { echo "package: missing $2" >&2; failures=$((failures + 1)); return; }
  [ "$mode" = "$1" ] || { echo "package: $2 has mode $mode, expected $1" >&2; failures=$((failures + 1)); }
}
for program in batchline batchline-cli batchline-sim; do
  expect 755 /usr/bin/$program
  expect 644 /usr/share/man/man1/$program.1.gz
  zcat "$scratch/root/usr/share/man/man1/$program.1.gz" | grep -q '^\.TH' || die "$program.1.gz is no manual page"
done
expect 644 /usr/share/applications/batchline.desktop
expect 644 /usr/share/icons/hicolor/scalable/apps/batchline.svg
expect 644 /etc/batchline/station.conf
expect 644 /usr/share/polkit-1/rules.d/50-batchline.rules
expect 755 /usr/share/batchline/install-lock-phrases.sh
expect 644 /usr/share/doc/batchline/copyright
expect 644 /usr/share/doc/batchline/changelog.gz
expect 644 /usr/share/doc/batchline/linux-station.md
expect 644 /usr/share/doc/batchline/examples/configure/KX5530B_CG.cfg
[ -x "$scratch/control/postinst" ] && [ -x "$scratch/control/postrm" ] || die "maintainer scripts missing or not executable"
grep -qx /etc/batchline/station.conf "$scratch/control/conffiles" || die "station.conf is not a conffile"
# Owned by root, no setuid bit: the capability comes from postinst.
if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; then die "files not owned by root"; fi
if find "$scratch/root" -perm /6000 | grep .; then die "setuid or setgid files"; fi
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt5widgets5 libcap2-bin adduser udev fdisk exfatprogs ntfs-3g dosfstools; do
  grep -q "$needed" <<<"$depends" || die "Depends lacks $needed: $depends"
done
for wanted in udisks2 polkitd; do
  grep -q $wanted <<<"$(dpkg-deb -f "$deb" Recommends)" || die "$wanted is not recommended"
done
# The polkit rule grants the operators' group udisks2's rescan, mount and
# unmount on USB drives only, and nothing that formats or partitions.
rule="$scratch/root/usr/share/polkit-1/rules.d/50-batchline.rules"
grep -q 'subject.isInGroup("batchline")' "$rule" && grep -q 'action.lookup("drive.removable.bus") === "usb"' "$rule" \
  || die "50-batchline.rules does not limit itself to the group and USB drives"
if grep -E 'modify-device|filesystem-mount-system|format|partition-' "$rule" | grep -v '^//' | grep .; then
  die "50-batchline.rules grants more than rescan, mount and unmount"
fi
# The man pages come from the programs' own help.
zcat "$scratch/root/usr/share/man/man1/batchline-cli.1.gz" | grep -q 'set\\-usb\\-ids' || die "batchline-cli.1 lacks the station commands"
[ "$failures" = 0 ] || die "$failures file(s) missing or with the wrong mode"
say "OK ($(du -h "$deb" | cut -f1), $(( $(date +%s) - start )) s)"
echo "$deb"
