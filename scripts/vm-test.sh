#!/usr/bin/env bash
# End-to-end test of the Linux backend against a real kernel: Debian's
# kernel boots under QEMU (TCG) with a small initramfs holding busybox,
# udev, the kernel modules below and our programs; inside it two simulated
# bridges are USB devices through dummy_hcd and FunctionFS, beside a SATA
# disk and a plain QEMU usb-bot disk, and batchline-cli works on them over
# SG_IO. See docs/vm-test.md.
#
# usage: scripts/vm-test.sh [--build DIR] [--cache DIR] [--timeout SECONDS] [--keep]
#   --build DIR      build tree with batchline-cli and batchline-gadget (default: build)
#   --cache DIR      downloaded packages and the unpacked kernel (default: build/vm-cache)
#   --timeout N      total guest time before it gives up (default 900); QEMU is killed 60 s later
#   --keep           keep the initramfs staging folder and the disk images
# Exit status: 0 when the guest printed "VM-TEST: PASS", 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build
cache=""
guest_timeout=900
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --timeout) guest_timeout=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "vm-test: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$cache" ] || cache=$build/vm-cache
mkdir -p "$cache"
cache=$(realpath "$cache")
start=$(date +%s)
say() { echo "vm-test: $*"; }
die() { echo "vm-test: FAIL: $*" >&2; exit 1; }

# --- host tools -------------------------------------------------------------
# One apt-get update at most, and every download retried: a CI machine's
# mirror may drop a connection.
apt_updated=0
apt_update() {
  [ "$apt_updated" = 1 ] && return 0
  local try
  for try in 1 2 3; do
    timeout 600 apt-get update -qq >/dev/null 2>"$cache/apt.err" && { apt_updated=1; return 0; }
    say "apt-get update failed (try $try): $(tail -1 "$cache/apt.err")"; sleep $((try * 5))
  done
  return 1
}
apt_retry() {
  local try
  for try in 1 2 3; do
    DEBIAN_FRONTEND=noninteractive timeout 900 "$@" >/dev/null 2>"$cache/apt.err" && return 0
    say "$* failed (try $try): $(tail -1 "$cache/apt.err")"; sleep $((try * 5))
  done
  return 1
}
need=()
command -v qemu-system-x86_64 >/dev/null || need+=(qemu-system-x86)
command -v depmod >/dev/null || need+=(kmod)
command -v cpio >/dev/null || need+=(cpio)
# The formatter's tools, copied into the guest.
[ -x /usr/sbin/sfdisk ] || need+=(fdisk)
[ -x /usr/sbin/mkfs.exfat ] || need+=(exfatprogs)
[ -x /usr/sbin/mkfs.fat ] || need+=(dosfstools)
# udisks2 with the system bus and polkit: how the operator's run has a new
# partition table re-read and its volume mounted; busctl asks for the re-read.
[ -x /usr/libexec/udisks2/udisksd ] && [ -x /usr/bin/udisksctl ] || need+=(udisks2)
[ -x /usr/lib/polkit-1/polkitd ] || need+=(polkitd)
[ -x /usr/bin/dbus-daemon ] || need+=(dbus-daemon)
[ -f /usr/share/dbus-1/system.conf ] || need+=(dbus-system-bus-common)
[ -x /usr/bin/busctl ] || need+=(systemd)
# busybox must be the static one: it runs without any library in the guest.
if ! [ -x /bin/busybox ] || ldd /bin/busybox >/dev/null 2>&1; then need+=(busybox-static); fi
if [ ${#need[@]} -gt 0 ]; then
  [ "$(id -u)" = 0 ] || die "missing packages ${need[*]} (run as root to install them)"
  say "installing ${need[*]}"
  apt_update || die "apt-get update failed: $(cat "$cache/apt.err")"
  apt_retry apt-get install -y -q --no-install-recommends "${need[@]}" \
    || die "apt-get install ${need[*]} failed: $(cat "$cache/apt.err")"
fi

# --- kernel and udev, unpacked, not installed --------------------------------
kpkg=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/{print $2; exit}')
[ -n "$kpkg" ] || { apt_update || true;
  kpkg=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/{print $2; exit}'); }
[ -n "$kpkg" ] || die "cannot tell which package linux-image-amd64 depends on"
kver=${kpkg#linux-image-}
unpacked=$cache/root-$kver
if ! [ -f "$unpacked/.done" ]; then
  say "downloading $kpkg, udev, libsystemd-shared into $cache"
  rm -rf "$unpacked" "$cache"/debs
  mkdir -p "$cache"/debs "$unpacked"
  (cd "$cache"/debs && apt_retry apt-get download "$kpkg" udev libsystemd-shared) \
    || { apt_update && (cd "$cache"/debs && apt_retry apt-get download "$kpkg" udev libsystemd-shared); } \
    || die "apt-get download $kpkg udev libsystemd-shared failed: $(cat "$cache/apt.err")"
  for deb in "$cache"/debs/*.deb; do dpkg -x "$deb" "$unpacked"; done
  depmod -b "$unpacked" "$kver"
  rm -rf "$cache"/debs
  touch "$unpacked/.done"
fi
kernel=$unpacked/boot/vmlinuz-$kver
[ -f "$kernel" ] || die "no kernel at $kernel"

# --- our programs ---------------------------------------------------------------
for target in batchline-cli batchline-gadget; do
  if ! [ -x "$build/cli/$target" ] && ! [ -x "$build/sim/gadget/$target" ]; then
    say "building $target"
    timeout 1800 cmake --build "$build" --target "$target" >/dev/null || die "building $target failed"
  fi
done
gadget_bin=$build/sim/gadget/batchline-gadget
[ -x "$gadget_bin" ] || die "batchline-gadget missing in $build"
# The programs, the settings file and the maintainer script come from the
# Debian package (scripts/package.sh), installed in the guest as dpkg would.
deb=$(ls "$build"/package/batchline_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ] || [ "$build/cli/batchline-cli" -nt "$deb" ]; then
  [ "$build" = "$root/build" ] || die "no package in $build/package (scripts/package.sh makes it in build/)"
  say "building the package"
  bash scripts/package.sh >"$cache/package.log" 2>&1 || { tail -20 "$cache/package.log" >&2; die "scripts/package.sh failed"; }
  deb=$(ls "$build"/package/batchline_*.deb | head -n 1)
fi
command -v setcap >/dev/null || die "no setcap on this machine (libcap2-bin)"

# --- initramfs ------------------------------------------------------------------
work=$(mktemp -d "$cache/run.XXXXXX")
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT
stage=$work/initramfs
mkdir -p "$stage"/{bin,sbin,usr/bin,lib,lib64,etc,proc,sys,dev,run,tmp,vm,lib/systemd}
cp /bin/busybox "$stage/bin/busybox"
for applet in $("$stage/bin/busybox" --list); do
  [ -e "$stage/bin/$applet" ] || ln -s busybox "$stage/bin/$applet"
done
# Shared libraries of every program we copy, with the loader.
# (lib_path: where ldd looks first; the unpacked udev's libraries unless a
# caller names another, e.g. none for a program of this machine.)
copy_libs() {
  LD_LIBRARY_PATH=${lib_path-$unpacked/usr/lib/x86_64-linux-gnu/systemd} ldd "$1" 2>/dev/null | awk '/=> \//{print $3} /^\t\/lib64/{print $1}' |
    while read -r lib; do
      [ -e "$stage$lib" ] && continue
      mkdir -p "$stage$(dirname "$lib")"
      cp -L "$lib" "$stage$lib"
    done
  if LD_LIBRARY_PATH=${lib_path-$unpacked/usr/lib/x86_64-linux-gnu/systemd} ldd "$1" 2>/dev/null | grep -q 'not found'; then
    die "$1 needs a library that is not here: $(ldd "$1" | grep 'not found' | head -3)"
  fi
}
install_bin() { mkdir -p "$stage$(dirname "$2")"; cp -L "$1" "$stage$2"; copy_libs "$1"; }
pkgroot=$work/package
dpkg-deb -x "$deb" "$pkgroot"
dpkg-deb -e "$deb" "$pkgroot/DEBIAN"
install_bin "$pkgroot/usr/bin/batchline-cli" /usr/bin/batchline-cli
cp "$pkgroot/usr/bin/batchline" "$stage/usr/bin/batchline"  # not run in the guest: no libraries
mkdir -p "$stage/etc/batchline" "$stage/usr/sbin"
cp -p "$pkgroot/etc/batchline/station.conf" "$stage/etc/batchline/station.conf"
cp "$pkgroot/DEBIAN/postinst" "$stage/vm/postinst"
install_bin "$(command -v setcap)" /usr/sbin/setcap
install_bin "$(command -v getcap)" /usr/sbin/getcap
# busybox has no getent and no Debian addgroup; the maintainer script
# gets small stand-ins for the two calls it makes.
mkdir -p "$stage/vm/shims"
printf '#!/bin/sh\ngrep "^$2:" "/etc/$1"\n' > "$stage/vm/shims/getent"
printf '#!/bin/sh\n[ "$1" = --system ] && shift\necho "$1:x:$((900 + $(wc -l < /etc/group))):" >> /etc/group\n' \
  > "$stage/vm/shims/addgroup"
chmod +x "$stage/vm/shims/getent" "$stage/vm/shims/addgroup"
install_bin "$gadget_bin" /usr/bin/batchline-gadget
install_bin "$(command -v kmod)" /sbin/kmod
for tool in modprobe insmod lsmod rmmod depmod modinfo; do rm -f "$stage/sbin/$tool" "$stage/bin/$tool"; ln -s kmod "$stage/sbin/$tool"; done
install_bin "$unpacked/bin/udevadm" /bin/udevadm.real
mv "$stage/bin/udevadm.real" "$stage/bin/udevadm"
ln -sf /bin/udevadm "$stage/lib/systemd/systemd-udevd"
mkdir -p "$stage/usr/sbin"
ln -sf /bin/udevadm "$stage/usr/bin/udevadm"
# The formatter's tools where it looks for them (by full path; the guest's
# own shell keeps busybox's).
for tool in /usr/sbin/wipefs /usr/sbin/sfdisk /usr/sbin/blockdev /usr/sbin/blkid /usr/sbin/mkfs.exfat \
  /usr/sbin/mkfs.fat /usr/sbin/mkfs.ntfs /usr/bin/mount /usr/bin/umount; do
  [ -x "$tool" ] || { [ "$tool" = /usr/sbin/mkfs.ntfs ] && continue; die "no $tool on this machine"; }
  install_bin "$tool" "$tool"
done
ln -sf mkfs.fat "$stage/usr/sbin/mkfs.vfat"
# The system bus, polkit and udisks2, with their configuration as Debian
# installs it, the libblockdev plugins udisksd loads by name, and the
# package's polkit rule where the package puts it.
for prog in /usr/bin/dbus-daemon /usr/lib/polkit-1/polkitd /usr/libexec/udisks2/udisksd /usr/bin/udisksctl \
  /usr/lib/x86_64-linux-gnu/libbd_*.so.2; do
  install_bin "$prog" "$prog"
done
# busctl finds this machine's libsystemd-shared by its RUNPATH.
lib_path="" install_bin /usr/bin/busctl /usr/bin/busctl
for conf in /usr/share/dbus-1/system.conf /usr/share/dbus-1/system.d/org.freedesktop.UDisks2.conf \
  /usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf /usr/share/polkit-1/actions/org.freedesktop.UDisks2.policy \
  /etc/udisks2/udisks2.conf /etc/libblockdev/conf.d/00-default.cfg; do
  mkdir -p "$stage$(dirname "$conf")"
  cp "$conf" "$stage$conf"
done
mkdir -p "$stage/usr/share/polkit-1/rules.d" "$stage/etc/polkit-1/rules.d" "$stage/var/lib/udisks2" "$stage/run"
cp -p "$pkgroot/usr/share/polkit-1/rules.d/50-batchline.rules" "$stage/usr/share/polkit-1/rules.d/"
ln -s /run "$stage/var/run"
tr -d '-' < /proc/sys/kernel/random/uuid > "$stage/etc/machine-id"
printf 'passwd: files\ngroup: files\nshadow: files\n' > "$stage/etc/nsswitch.conf"
cp -a "$unpacked/lib/udev" "$stage/lib/udev"
for helper in "$stage"/lib/udev/*_id; do copy_libs "$helper"; done
# Kernel modules the test needs, their dependencies from modules.dep, and
# the crypto helpers that are loaded by name rather than by dependency.
mods="ahci xhci-pci sd_mod sr_mod sg usb-storage configfs libcomposite usb_f_fs dummy_hcd crc64_rocksoft_generic crct10dif_generic
  exfat vfat nls_cp437 nls_iso8859-1 nls_utf8"
moddir=$unpacked/lib/modules/$kver
mkdir -p "$stage/lib/modules/$kver"
for m in $mods; do
  line=$(grep -E "(^|/)${m//[-_]/[-_]}\.ko(\.[a-z]+)?:" "$moddir/modules.dep" || true)
  [ -n "$line" ] || { grep -qE "/${m//[-_]/[-_]}\.ko" "$moddir/modules.builtin" 2>/dev/null && continue; die "module $m not in $kpkg"; }
  for f in ${line/:/}; do
    mkdir -p "$stage/lib/modules/$kver/$(dirname "$f")"
    cp "$moddir/$f" "$stage/lib/modules/$kver/$f"
  done
done
cp "$moddir"/modules.order "$moddir"/modules.builtin* "$stage/lib/modules/$kver/"
depmod -b "$stage" "$kver"
printf 'root:x:0:0:root:/:/bin/sh\nmessagebus:x:100:101::/nonexistent:/bin/false\npolkitd:x:997:997::/var/lib/polkit-1:/bin/false\noperator:x:1000:1000::/home/operator:/bin/sh\nvisitor:x:1001:1001::/home/visitor:/bin/sh\n' > "$stage/etc/passwd"
printf 'root:x:0:\ndisk:x:6:\ncdrom:x:24:\ntape:x:26:\ndialout:x:20:\nmessagebus:x:101:\nkvm:x:994:\npolkitd:x:997:\noperator:x:1000:\nvisitor:x:1001:\n' > "$stage/etc/group"
mkdir -p "$stage/home/operator" "$stage/home/visitor"
cp scripts/vm/init "$stage/init"
cp scripts/vm/checks.sh "$stage/vm/checks.sh"
cp configure/KX5530B_CG.cfg "$stage/vm/run.cfg"
chmod +x "$stage/init"
initrd=$work/initrd.gz
(cd "$stage" && find . | cpio -o -H newc --quiet | gzip -1) > "$initrd"
say "initramfs $(du -h "$initrd" | cut -f1), kernel $kver, ready after $(( $(date +%s) - start )) s"

# --- disks and the guest ---------------------------------------------------------
truncate -s 64M "$work/sata.img"
truncate -s 16M "$work/usb.img"
log=$work/guest.log
qemu=(qemu-system-x86_64 -machine q35 -accel tcg -cpu max -smp 1 -m 1024
  -display none -monitor none -serial stdio -no-reboot
  -kernel "$kernel" -initrd "$initrd"
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rdinit=/init vmtest_timeout=$guest_timeout"
  -drive if=none,id=sata,file="$work/sata.img",format=raw
  -device ide-hd,drive=sata,bus=ide.0
  -device qemu-xhci,id=xhci
  -drive if=none,id=bot,file="$work/usb.img",format=raw
  -device usb-bot,id=botdev,bus=xhci.0
  -device "scsi-hd,bus=botdev.0,scsi-id=0,lun=0,drive=bot,vendor=KX,product=KX5530 Bridge,ver=2.02")
say "booting the guest (time-out ${guest_timeout} s)"
boot=$(date +%s)
set +e
timeout --kill-after=10 $((guest_timeout + 60)) "${qemu[@]}" </dev/null 2>&1 | tr -d '\r' | tee "$log"
qemu_rc=${PIPESTATUS[0]}
set -e
elapsed=$(( $(date +%s) - boot ))
if grep -q '^VM-TEST: PASS' "$log"; then
  say "PASS (guest ${elapsed} s, total $(( $(date +%s) - start )) s)"
  exit 0
fi
if [ "$qemu_rc" = 124 ] || [ "$qemu_rc" = 137 ]; then
  say "QEMU did not end within $((guest_timeout + 60)) s and was stopped"
fi
# The guest's log went by above; keep it and repeat what failed.
keep=1
echo "vm-test: FAIL after ${elapsed} s in the guest (QEMU exit $qemu_rc); guest log: $log" >&2
grep -q '^VM-TEST: FAIL' "$log" || echo "vm-test: the guest printed no PASS/FAIL marker" >&2
grep -E '^(CHECK FAIL|VM-TEST)' "$log" >&2 || tail -40 "$log" >&2
exit 1
