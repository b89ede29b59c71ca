#!/bin/sh
# Runs inside the guest: brings up udev, the host side (AHCI, xHCI,
# usb-storage, sd, sr, sg) and two gadget bridges on dummy_hcd, shows what
# the kernel saw, then drives batchline-cli over real SG_IO. Ends with one
# line "VM-TEST: PASS" or "VM-TEST: FAIL (...)".
set -u
CLI=/usr/bin/batchline-cli
# The USB id the gadget bridges show (the Linux Foundation's composite
# gadget id). Every CLI call names it with --usb-id, as a station names its
# bridges' ids: a device on another id never gets a vendor command.
GADGET_USB_ID=1d6b:0104
# The file system the run makes, and how blkid names it.
RUN_FS=exFAT
RUN_FS_TYPE=exfat
fails=0
failed=""

section() { echo; echo "===== $*"; }
ok() { echo "CHECK ok:   $*"; }
bad() { echo "CHECK FAIL: $*"; fails=$((fails + 1)); failed="$failed; $*"; }
# Runs the CLI with a time-out; its output lands in /tmp/out and /tmp/err.
# It runs as the operator, an ordinary account in the station's group, as
# on a station; CLI_AS=root runs it as root.
OPERATOR=operator
# (POSIXLY_CORRECT: su takes no option after the account's name, so the
# command's own options reach the command.)
as_operator() {
  POSIXLY_CORRECT=1 su -s /bin/sh -c 'cd "$HOME" && exec "$0" "$@"' "$OPERATOR" "$@" </dev/null
}
# An ordinary account outside the station's group.
as_visitor() {
  POSIXLY_CORRECT=1 su -s /bin/sh -c 'cd "$HOME" && exec "$0" "$@"' visitor "$@" </dev/null
}
cli() {
  who=${CLI_AS:-$OPERATOR}
  echo "\$ [$who] batchline-cli --usb-id $GADGET_USB_ID $*"
  if [ "$who" = root ]; then
    timeout "${CLI_TIMEOUT:-180}" "$CLI" --usb-id $GADGET_USB_ID "$@" >/tmp/out 2>/tmp/err
  else
    timeout "${CLI_TIMEOUT:-180}" env POSIXLY_CORRECT=1 su -s /bin/sh -c 'cd "$HOME" && exec "$0" "$@"' "$OPERATOR" \
      "$CLI" --usb-id $GADGET_USB_ID "$@" >/tmp/out 2>/tmp/err </dev/null
  fi
  rc=$?
  sed 's/^/  | /' /tmp/out
  sed 's/^/  ! /' /tmp/err | grep -v '^  ! SCSI \|^  ! VND ' | head -20
  echo "  (exit $rc, $(grep -c '^VND ' /tmp/err) vendor and $(grep -c '^SCSI ' /tmp/err) standard requests traced)"
  return $rc
}
finish() {
  section "gadget logs"
  cat /tmp/gadget*.log 2>/dev/null
  if [ "$fails" -eq 0 ]; then
    echo "VM-TEST: PASS"
  else
    echo "VM-TEST: FAIL ($fails check(s)$failed)"
  fi
  exit 0
}

section "kernel $(uname -r), modules"
for m in ahci xhci_pci sd_mod sr_mod sg usb_storage configfs libcomposite usb_f_fs crc64_rocksoft_generic crct10dif_generic \
  exfat vfat nls_cp437 nls_iso8859_1 nls_utf8; do
  modprobe "$m" || bad "modprobe $m"
done
modprobe dummy_hcd num=2 || bad "modprobe dummy_hcd num=2"
mount -t configfs none /sys/kernel/config || bad "mount configfs"

section "udev"
mkdir -p /run/udev
# Group names in rules are resolved when the rules are (re)loaded, as on a
# station: the rule written later names the operators' group.
/lib/systemd/systemd-udevd --daemon --resolve-names=early || bad "systemd-udevd"
udevadm trigger --action=add --type=subsystems
udevadm trigger --action=add --type=devices
timeout 120 udevadm settle --timeout=100 || bad "udevadm settle"

section "system bus, polkit and udisks2"
# As on a Debian station: udisks2 re-reads the operator's new partition
# tables and mounts the volumes, when polkit (the package's rule) allows it.
mkdir -p /run/dbus
dbus-daemon --system --fork --nopidfile >/tmp/dbus.log 2>&1 || bad "dbus-daemon --system"
/usr/lib/polkit-1/polkitd --no-debug >/tmp/polkitd.log 2>&1 &
/usr/libexec/udisks2/udisksd >/tmp/udisksd.log 2>&1 &
waited=0
until busctl --system list 2>/dev/null | grep -q '^org.freedesktop.UDisks2 ' \
  && busctl --system list 2>/dev/null | grep -q '^org.freedesktop.PolicyKit1 '; do
  [ $waited -ge 60 ] && break
  sleep 1; waited=$((waited + 1))
done
busctl --system list 2>&1 | grep -E '^org\.freedesktop\.(UDisks2|PolicyKit1) ' | sed 's/^/  | /'
[ -d /run/udisks2 ] && busctl --system list 2>/dev/null | grep -q '^org.freedesktop.UDisks2 ' \
  && ok "udisks2 and polkit on the system bus (after ${waited} s)" \
  || { bad "udisks2 and polkit on the system bus"; cat /tmp/dbus.log /tmp/polkitd.log /tmp/udisksd.log; }

section "gadget bridges"
udcs=$(ls /sys/class/udc)
echo "device controllers: $udcs"
head -c 1048576 /dev/zero > /tmp/cd.iso
printf 'BATCHLINE-CD' | dd of=/tmp/cd.iso bs=1 seek=32768 conv=notrunc 2>/dev/null
i=0
for udc in $udcs; do
  g=/sys/kernel/config/usb_gadget/bridge$i
  mkdir -p $g/strings/0x409 $g/configs/c.1/strings/0x409 $g/functions/ffs.bridge$i
  echo 0x${GADGET_USB_ID%:*} > $g/idVendor
  echo 0x${GADGET_USB_ID#*:} > $g/idProduct
  echo 0x0200 > $g/bcdUSB
  echo KX > $g/strings/0x409/manufacturer
  echo "KX5530 gadget $i" > $g/strings/0x409/product
  echo "BL00000$i" > $g/strings/0x409/serialnumber
  echo "bulk-only" > $g/configs/c.1/strings/0x409/configuration
  ln -s $g/functions/ffs.bridge$i $g/configs/c.1/
  mkdir -p /dev/ffs-bridge$i
  mount -t functionfs bridge$i /dev/ffs-bridge$i || bad "mount functionfs bridge$i"
  extra=""
  [ $i -eq 1 ] && extra="--cdrom /tmp/cd.iso"
  batchline-gadget --ffs /dev/ffs-bridge$i --udc-file $g/UDC --udc "$udc" --name bridge$i \
    --model 7 --boot flash $extra >/tmp/gadget$i.log 2>&1 &
  i=$((i + 1))
done
[ $i -eq 2 ] || bad "two device controllers from dummy_hcd (got $i)"

# sg nodes by where they hang: the gadgets below dummy_hcd, the plain
# usb-bot disk below the xHCI controller, the SATA disk below libata.
classify() {
  gadget_sgs=""; bot_sgs=""; sata_sgs=""
  for s in /sys/class/scsi_generic/sg*; do
    [ -e "$s" ] || continue
    n=${s##*/sg}
    p=$(readlink -f $s/device)
    case "$p" in
      *dummy_hcd*) gadget_sgs="$gadget_sgs $n" ;;
      */usb*) bot_sgs="$bot_sgs $n" ;;
      */ata*) sata_sgs="$sata_sgs $n" ;;
    esac
  done
}
waited=0
while :; do
  classify
  set -- $gadget_sgs
  [ $# -ge 3 ] && break
  [ $waited -ge 90 ] && break
  sleep 1; waited=$((waited + 1))
done
udevadm settle --timeout=30
classify
set -- $gadget_sgs
[ $# -ge 3 ] && ok "gadget logical units came up as sg:$gadget_sgs (after ${waited} s)" \
  || bad "three gadget logical units as sg nodes (got:$gadget_sgs after ${waited} s)"

show_usb() {
  for d in /sys/bus/usb/devices/*; do
    [ -f $d/idVendor ] || continue
    printf "Bus %03d Device %03d: ID %s:%s %s %s [%s, %s Mb/s]\n" "$(cat $d/busnum)" "$(cat $d/devnum)" \
      "$(cat $d/idVendor)" "$(cat $d/idProduct)" "$(cat $d/manufacturer 2>/dev/null)" \
      "$(cat $d/product 2>/dev/null)" "${d##*/}" "$(cat $d/speed)"
    for f in $d/*:*; do
      [ -f $f/bInterfaceClass ] && echo "    interface ${f##*/}: class $(cat $f/bInterfaceClass)/$(cat $f/bInterfaceSubClass)/$(cat $f/bInterfaceProtocol) driver $(basename "$(readlink -f $f/driver 2>/dev/null)")"
    done
  done
}
show_sg() {
  for s in /sys/class/scsi_generic/sg*; do
    d=$s/device
    b=$(ls $d/block 2>/dev/null)
    printf "%-4s %s type %s  '%s' '%s' '%s'  block: %s (dma_alignment %s)  via %s\n" "${s##*/}" \
      "$(basename "$(readlink -f $d)")" "$(cat $d/type)" "$(cat $d/vendor)" "$(cat $d/model)" "$(cat $d/rev)" \
      "$b" "$(cat $d/block/$b/queue/dma_alignment 2>/dev/null || echo none)" \
      "$(readlink -f $d | sed 's|/sys/devices/||')"
  done
}
section "what the kernel sees: USB devices (lsusb from sysfs)"
show_usb
section "what the kernel sees: SCSI generic nodes"
show_sg
echo "gadgets:$gadget_sgs  plain usb-bot:$bot_sgs  SATA:$sata_sgs"
[ -n "$sata_sgs" ] && ok "SATA disk present as sg$sata_sgs" || bad "SATA disk present"
[ -n "$bot_sgs" ] && ok "plain usb-bot disk present as sg$bot_sgs" || bad "plain usb-bot disk present"
ls /sys/class/block | grep -q '^sr' && ok "the CD-ROM unit of bridge1 is a CD-ROM to the kernel ($(ls /sys/class/block | grep '^sr'))" \
  || bad "the CD-ROM unit of bridge1 shows up as srN"

hctl() { basename "$(readlink -f /sys/class/scsi_generic/sg$1/device)"; }
disk_path() { echo "\\\\.\\PHYSICALDRIVE$1"; }
# The gadget sg of bridge N's disk (LUN 0) at this moment.
bridge_sg() {
  for s in /sys/class/scsi_generic/sg*; do
    p=$(readlink -f $s/device)
    case "$p" in *dummy_hcd.$1/*) [ "${p##*:}" = 0 ] && [ "$(cat $s/device/type)" = 0 ] && { echo ${s##*/sg}; return; } ;; esac
  done
}
# The path the search lists for bridge N: the last of its interfaces that
# the search examines, so its CD-ROM where it presents one, else its disk.
bridge_listed_path() {
  local cdrom=""
  for s in /sys/class/scsi_generic/sg*; do
    p=$(readlink -f $s/device)
    case "$p" in *dummy_hcd.$1/*) [ "$(cat $s/device/type)" = 5 ] && cdrom=${s##*/sg} ;; esac
  done
  if [ -n "$cdrom" ]; then echo "\\\\.\\CDROM$cdrom"; else disk_path "$(bridge_sg $1)"; fi
}
# Every command the SCSI mid-layer hands to a host driver, from the
# kernel's own trace point: proof of what reached a device, whoever sent it.
tracing=/sys/kernel/tracing
start_tracing() {
  mount -t tracefs nodev $tracing 2>/dev/null
  echo 8192 > $tracing/buffer_size_kb 2>/dev/null
  echo 1 > $tracing/events/scsi/scsi_dispatch_cmd_start/enable 2>/dev/null \
    && ok "kernel trace of dispatched SCSI commands on" || bad "kernel trace of dispatched SCSI commands on"
}
# Vendor commands (opcode E2/E3) the kernel dispatched to one H:C:T:L.
vendor_cdbs() {
  set -- $(echo "$1" | tr ':' ' ')
  grep "host_no=$1 channel=$2 id=$3 lun=$4 " $tracing/trace 2>/dev/null | grep -c 'raw=e[23] '
}
check_no_vendor_commands() {
  what=$1
  for n in $sata_sgs $bot_sgs; do
    h=$(hctl $n)
    c=$(vendor_cdbs "$h")
    if [ "$c" -eq 0 ]; then
      ok "$what: kernel dispatched no vendor command to $h (sg$n)"
    else
      bad "$what: kernel dispatched no vendor command to $h (sg$n), saw $c"
      set -- $(echo "$h" | tr ':' ' ')
      grep "host_no=$1 channel=$2 id=$3 lun=$4 " $tracing/trace | grep 'raw=e[23] ' | head -3
    fi
  done
}

section "the station set up as the package does it"
# The package's files are in place (unpacked as dpkg would); its
# maintainer script makes the operators' group and gives both programs
# cap_sys_rawio; set-usb-ids writes the settings and the udev rule and has
# udev apply it; the operator joins the group and gets UI lock phrases.
PATH=/vm/shims:$PATH sh /vm/postinst configure && ok "postinst configure" || bad "postinst configure"
getcap /usr/bin/batchline /usr/bin/batchline-cli
getcap /usr/bin/batchline-cli | grep -q cap_sys_rawio && ok "postinst gave batchline-cli cap_sys_rawio" \
  || bad "postinst gave batchline-cli cap_sys_rawio"
grep -q '^batchline:' /etc/group && ok "postinst made group batchline" || bad "postinst made group batchline"
sed -i 's/^\(batchline:x:[0-9]*:\)$/\1operator/' /etc/group
chown -R operator:operator /home/operator
"$CLI" station set-usb-ids 1d6b:0104 46f4:0001 1d6b:0104 >/tmp/out 2>/tmp/err
rc=$?; sed 's/^/  ! /' /tmp/err
[ "$rc" -ne 0 ] && [ "$(grep -c 'USB id 1d6b:0104: given twice' /tmp/err)" = 1 ] && [ ! -e /etc/udev/rules.d/70-batchline.rules ] \
  && ok "set-usb-ids refuses a repeated id and writes nothing" || bad "set-usb-ids refuses a repeated id and writes nothing"
"$CLI" station set-usb-ids $GADGET_USB_ID >/tmp/out 2>/tmp/err && ok "station set-usb-ids $GADGET_USB_ID" \
  || bad "station set-usb-ids $GADGET_USB_ID"
sed 's/^/  | /' /tmp/out /tmp/err
udevadm settle --timeout=30
sed 's/^/  | /' /etc/udev/rules.d/70-batchline.rules
ls -l /dev/sg* /dev/sd* /dev/sr* 2>/dev/null | sed 's/^/  | /'
as_operator sh -c 'umask 077; mkdir -p .config/batchline; printf "key=vmtestkey0123456789abcde\niv=vmtestiv0123456789abcdefgh\n" > .config/batchline/ui_lock_phrases'
echo "\$ [operator] batchline-cli station check"
as_operator "$CLI" station check >/tmp/check.out 2>&1
check_rc=$?
sed 's/^/  | /' /tmp/check.out
[ "$check_rc" -eq 0 ] && ok "station check: all OK as the operator" || bad "station check: all OK as the operator (exit $check_rc)"
for n in $gadget_sgs; do
  grep -q "^OK *bridge node /dev/sg$n ($GADGET_USB_ID) is open to group batchline" /tmp/check.out \
    && ok "station check: gadget sg$n open to the group" || bad "station check: gadget sg$n open to the group"
done
for n in $sata_sgs $bot_sgs; do
  as_operator sh -c "exec 3<>/dev/sg$n" 2>/tmp/open.err && bad "the operator cannot open sg$n" \
    || { grep -q 'denied' /tmp/open.err && ok "the operator cannot open sg$n: $(cat /tmp/open.err)" \
         || bad "the operator cannot open sg$n (permission denied): $(cat /tmp/open.err)"; }
done
CLI_AS=root cli list
grep -q 'warning: running as root: root can write every disk' /tmp/err && ok "as root the CLI warns that root can write every disk" \
  || bad "as root the CLI warns that root can write every disk"

section "list and the disks that are not bridges"
start_tracing
cli --trace list
list_rc=$rc
cp /tmp/out /tmp/list.out
cp /tmp/err /tmp/list.err
check_no_vendor_commands "list"
echo "kernel's trace of dispatched commands during list (first lines):"
grep -o 'host_no=.*' $tracing/trace 2>/dev/null | sed 's/data_sgl.*cmnd=/cmnd=/' | head -12
echo > $tracing/trace
for n in $sata_sgs $bot_sgs; do
  cli --trace --device "$(disk_path $n)" identify
  [ "$rc" -ne 0 ] && ok "identify on non-bridge sg$n fails" || bad "identify on non-bridge sg$n fails"
  grep -q 'Access to the device was denied' /tmp/err && ok "the operator is denied non-bridge sg$n" \
    || bad "the operator is denied non-bridge sg$n"
  [ "$(grep -c '^VND ' /tmp/err)" -eq 0 ] && ok "no vendor command sent to sg$n with --device" \
    || bad "no vendor command sent to sg$n with --device"
done
[ "$list_rc" -eq 0 ] && ok "list runs" || bad "list runs (exit $list_rc)"
grep -q 'running as root' /tmp/list.err && bad "the operator gets no root warning" || ok "the operator gets no root warning"
for b in 0 1; do
  path=$(bridge_listed_path $b)
  grep -qF "$path" /tmp/list.out && ok "list shows gadget bridge $b as $path" || bad "list shows gadget bridge $b as $path"
  grep -F "$path" /tmp/list.out | grep -q "KX5530B" && ok "list names the chip model KX5530B for bridge $b" \
    || bad "list names the chip model KX5530B for bridge $b"
done
for n in $sata_sgs $bot_sgs; do
  grep -qE "(PHYSICALDRIVE|CDROM)$n([^0-9]|\$)" /tmp/list.out && bad "list leaves out non-bridge sg$n" \
    || ok "list leaves out non-bridge sg$n"
done
check_no_vendor_commands "identify --device"
echo > $tracing/trace
if "$CLI" --help 2>&1 | grep -q -- '--tree'; then
  cli list --tree
fi

b0=$(bridge_sg 0)
section "identify, configuration page, firmware on bridge0 (sg$b0)"
if [ -z "$b0" ]; then
  bad "bridge0 has a disk sg node"
  finish
fi
dev=$(disk_path $b0)
cli --device "$dev" identify --json && grep -q '"model_name": *"KX5530B"' /tmp/out \
  && ok "identify over SG_IO" || bad "identify over SG_IO"
cli --device "$dev" conf-page read --out /tmp/page.bin && ok "conf-page read" || bad "conf-page read"
cp /tmp/page.bin /tmp/page2.bin
printf 'VM-TEST PAGE' | dd of=/tmp/page2.bin bs=1 seek=1500 conv=notrunc 2>/dev/null
cli --device "$dev" conf-page write /tmp/page2.bin && ok "conf-page write" || bad "conf-page write"
cli --device "$dev" conf-page read --out /tmp/page3.bin
cmp /tmp/page2.bin /tmp/page3.bin && ok "conf-page reads back what was written" || bad "conf-page reads back what was written"

head -c 200000 /dev/urandom > /tmp/payload.bin
cli image pack --out /tmp/fw.bin --payload /tmp/payload.bin --chip-code 3 --version 5.6.7 --date 20260316 \
  || bad "image pack"
cli --device "$dev" flash-image /tmp/fw.bin && ok "flash-image" || bad "flash-image"

section "boot --to flash: restart as a real unplug and replug"
udevadm monitor --kernel --udev --subsystem-match=scsi_generic --subsystem-match=usb/usb_device >/tmp/udev.log 2>&1 &
monitor=$!
sleep 1
cli --device "$dev" boot --to flash --image /tmp/fw.bin --timeout 60 && ok "boot --to flash" || bad "boot --to flash"
sleep 2
udevadm settle --timeout=30
kill $monitor 2>/dev/null
echo "udev events of the restart:"
grep -E '^(KERNEL|UDEV)' /tmp/udev.log
grep -q 'remove.*scsi_generic' /tmp/udev.log && ok "udev saw the bridge's sg node leave" || bad "udev saw the bridge's sg node leave"
grep -q 'add.*scsi_generic' /tmp/udev.log && ok "udev saw the bridge's sg node come back" || bad "udev saw the bridge's sg node come back"
b0new=$(bridge_sg 0)
echo "bridge0 was sg$b0, is now sg$b0new"
show_sg
if [ -n "$b0new" ]; then
  cli --device "$(disk_path $b0new)" identify --json
  grep -q '"fw_version": *"5.6.7"' /tmp/out && ok "bridge0 runs the new firmware after the restart" \
    || bad "bridge0 runs the new firmware after the restart"
  cli --device "$(disk_path $b0new)" conf-page read --out /tmp/page4.bin
  cmp /tmp/page2.bin /tmp/page4.bin && ok "configuration page kept across the restart" \
    || bad "configuration page kept across the restart"
else
  bad "bridge0 came back"
fi
check_no_vendor_commands "boot and its wait for the bridge"

if "$CLI" --help 2>&1 | grep -q '^  watch'; then
  section "watch: unplug and plug bridge1"
  # watch ends by itself after four announcements (disk and CD-ROM away,
  # then back); the first sleep gives it time to start on a slow
  # (emulated, busy) machine.
  timeout 150 "$CLI" --usb-id $GADGET_USB_ID watch --count 4 --timeout 120 >/tmp/watch.out 2>&1 &
  watcher=$!
  sleep 10
  echo "" > /sys/kernel/config/usb_gadget/bridge1/UDC
  sleep 5
  echo "$(ls /sys/class/udc | sed -n 2p)" > /sys/kernel/config/usb_gadget/bridge1/UDC
  wait $watcher
  udevadm settle --timeout=30
  sed 's/^/  | /' /tmp/watch.out
  grep -q '^removal' /tmp/watch.out && grep -q '^arrival' /tmp/watch.out && ok "watch reports the unplug and the plug" \
    || bad "watch reports the unplug and the plug"
fi

section "run as the operator: firmware and configuration page on both gadget bridges in parallel"
cp /vm/run.cfg /tmp/op-run.cfg
chown operator /tmp/op-run.cfg
cli image pack --out /tmp/fw-op.bin --payload /tmp/payload.bin --chip-code 3 --version 5.6.9 --date 20260402 \
  || bad "image pack for the operator's run"
CLI_TIMEOUT=600 cli run --steps fw,pg --cfg /tmp/op-run.cfg --fw /tmp/fw-op.bin --parallel --increment-serial \
  --restart-timeout 120
[ "$rc" -eq 0 ] && ok "operator run passes on every bridge" || bad "operator run passes on every bridge (exit $rc)"
[ "$(grep -c "	PASS	.*	5\.6\.9	" /tmp/out)" -eq 2 ] && ok "operator run: two bridges PASS with firmware 5.6.9" \
  || bad "operator run: two bridges PASS with firmware 5.6.9"
check_no_vendor_commands "the operator's run"

section "without the capability"
setcap -r /usr/bin/batchline-cli
b0now=$(bridge_sg 0)
cli --device "$(disk_path $b0now)" read-mem 0x20000000 16
# The program opens the sg node read-only, where the kernel lets a vendor
# command through only for a process with CAP_SYS_RAWIO: write access to
# the node alone is not enough.
[ "$rc" -ne 0 ] && grep -q 'CAP_SYS_RAWIO' /tmp/err && ok "without the capability a vendor command fails naming CAP_SYS_RAWIO" \
  || bad "without the capability a vendor command fails naming CAP_SYS_RAWIO (exit $rc)"
as_operator "$CLI" station check >/tmp/check.out 2>&1
check_rc=$?
grep PROBLEM /tmp/check.out
[ "$check_rc" -ne 0 ] && grep -q '^PROBLEM  /usr/bin/batchline-cli lacks cap_sys_rawio (no file capabilities); fix: sudo setcap cap_sys_rawio+ep /usr/bin/batchline-cli$' /tmp/check.out \
  && ok "station check names the fix" || bad "station check names the fix"
setcap cap_sys_rawio+ep /usr/bin/batchline-cli

section "udisks2 refuses the operator every disk but USB drives"
# The package's polkit rule lets the group have udisks2 rescan, mount and
# unmount USB drives only. The SATA disk gets a file system so that there
# is something to mount; formatting through udisks2 is never granted.
sata_blk=""
for n in $sata_sgs; do sata_blk=$(ls /sys/class/scsi_generic/sg$n/device/block 2>/dev/null); done
if [ -n "$sata_blk" ]; then
  printf 'label: dos\n,,c\n' | /usr/sbin/sfdisk -q /dev/$sata_blk >/dev/null 2>&1 || bad "sfdisk on the SATA disk"
  udevadm settle --timeout=30
  /usr/sbin/mkfs.fat -n SATADISK /dev/${sata_blk}1 >/dev/null 2>&1 || bad "mkfs.fat on the SATA disk's partition"
  udevadm settle --timeout=30
  waited=0
  until udisksctl info --block-device /dev/${sata_blk}1 2>/dev/null | grep -q 'IdType: *vfat'; do
    [ $waited -ge 30 ] && break
    sleep 1; waited=$((waited + 1))
  done
  udisksctl info --block-device /dev/${sata_blk}1 2>&1 | grep -E 'HintSystem|IdType|IdLabel' | sed 's/^/  | /'
  sata_obj=/org/freedesktop/UDisks2/block_devices/$sata_blk
  for try in mount format rescan; do
    case $try in
      mount) set -- /usr/bin/udisksctl mount --no-user-interaction --block-device /dev/${sata_blk}1 ;;
      format) set -- /usr/bin/busctl --system call org.freedesktop.UDisks2 $sata_obj org.freedesktop.UDisks2.Block \
                Format 'sa{sv}' vfat 0 ;;
      rescan) set -- /usr/bin/busctl --system call org.freedesktop.UDisks2 $sata_obj org.freedesktop.UDisks2.Block \
                Rescan 'a{sv}' 0 ;;
    esac
    echo "\$ [operator] $*"
    timeout 60 env POSIXLY_CORRECT=1 su -s /bin/sh -c 'cd "$HOME" && exec "$0" "$@"' "$OPERATOR" "$@" \
      >/tmp/udisks.out 2>&1 </dev/null
    urc=$?
    sed 's/^/  | /' /tmp/udisks.out
    [ "$urc" -ne 0 ] && grep -qi 'not authorized' /tmp/udisks.out \
      && ok "udisks2 refuses the operator to $try the SATA disk /dev/$sata_blk" \
      || bad "udisks2 refuses the operator to $try the SATA disk /dev/$sata_blk (exit $urc)"
  done
  grep -q "^/dev/$sata_blk" /proc/mounts && bad "the SATA disk stays unmounted" || ok "the SATA disk stays unmounted"
  /usr/sbin/blkid /dev/${sata_blk}1 | grep -q 'LABEL="SATADISK"' && ok "the SATA disk keeps its file system" \
    || bad "the SATA disk keeps its file system"
else
  bad "the SATA disk has a block device"
fi
# What the rule grants, it grants to the group only.
b0blk=$(ls /sys/class/scsi_generic/sg$(bridge_sg 0)/device/block 2>/dev/null)
echo "\$ [visitor] busctl --system call org.freedesktop.UDisks2 .../$b0blk org.freedesktop.UDisks2.Block Rescan a{sv} 0"
as_visitor /usr/bin/busctl --system call org.freedesktop.UDisks2 /org/freedesktop/UDisks2/block_devices/$b0blk \
  org.freedesktop.UDisks2.Block Rescan 'a{sv}' 0 >/tmp/udisks.out 2>&1
urc=$?
sed 's/^/  | /' /tmp/udisks.out
[ "$urc" -ne 0 ] && grep -qi 'not authorized' /tmp/udisks.out \
  && ok "udisks2 refuses an account outside the group to rescan bridge0's disk /dev/$b0blk" \
  || bad "udisks2 refuses an account outside the group to rescan bridge0's disk /dev/$b0blk (exit $urc)"

section "run as the operator: firmware, configuration page, format and preload on both gadget bridges in parallel"
# The real formatter runs the real tools (wipefs, sfdisk, mkfs) on the
# gadget-backed disks, the operator's process without CAP_SYS_ADMIN: udisks2
# has the kernel re-read the new table and mounts the volume (the
# package's polkit rule). The preload files are then read back from the
# volume, as root, after it was unmounted and mounted again.
mkdir -p /tmp/preload/docs/deeper /mnt/check
printf 'batchline preload\n' > /tmp/preload/readme.txt
head -c 300000 /dev/urandom > /tmp/preload/docs/data.bin
head -c 5000 /dev/urandom > /tmp/preload/docs/deeper/small.bin
cp /vm/run.cfg /tmp/run.cfg
chown operator /tmp/run.cfg
cli image pack --out /tmp/fw2.bin --payload /tmp/payload.bin --chip-code 3 --version 5.6.8 --date 20260401 \
  || bad "image pack for the run"
CLI_TIMEOUT=600 cli run --steps fw,pg,format,preload --cfg /tmp/run.cfg --fw /tmp/fw2.bin --preload /tmp/preload \
  --fs "$RUN_FS" --label BLVMTEST --parallel --increment-serial --restart-timeout 120
run_rc=$rc
[ "$run_rc" -eq 0 ] && ok "run passes on every bridge" || bad "run passes on every bridge (exit $run_rc)"
[ "$(grep -c "	PASS	.*	5\.6\.8	" /tmp/out)" -eq 2 ] && ok "run: two bridges PASS with firmware 5.6.8" \
  || bad "run: two bridges PASS with firmware 5.6.8"
[ "$(grep "	PASS	" /tmp/out | cut -f3 | sort -u | grep -c .)" -eq 2 ] && ok "run: the bridges got two distinct serials" \
  || bad "run: the bridges got two distinct serials"
[ -d /media/operator ] && ok "udisks2 mounted the operator's volumes (below /media/operator)" \
  || bad "udisks2 mounted the operator's volumes (below /media/operator)"
udevadm settle --timeout=30
echo "mounted volumes after the run:"
grep -E '^/dev/sd' /proc/mounts
for b in 0 1; do
  s=$(bridge_sg $b)
  blk=$(ls /sys/class/scsi_generic/sg$s/device/block 2>/dev/null)
  if [ -z "$blk" ]; then
    bad "bridge$b has a disk after the run"
    continue
  fi
  echo "bridge$b: sg$s /dev/$blk"
  /usr/sbin/sfdisk --dump /dev/$blk 2>&1 | sed 's/^/  | /'
  /usr/sbin/blkid /dev/${blk}1 2>&1 | sed 's/^/  | /'
  /usr/sbin/sfdisk --dump /dev/$blk 2>/dev/null | grep -q '^label: gpt' && ok "bridge$b: GPT partition table written by sfdisk" || bad "bridge$b: GPT partition table written by sfdisk"
  /usr/sbin/blkid /dev/${blk}1 2>/dev/null | grep -q "LABEL=\"BLVMTEST\".*TYPE=\"$RUN_FS_TYPE\"" \
    && ok "bridge$b: $RUN_FS_TYPE volume labelled BLVMTEST" || bad "bridge$b: $RUN_FS_TYPE volume labelled BLVMTEST"
  for point in $(awk -v d=/dev/${blk}1 '$1 == d {print $2}' /proc/mounts); do umount "$point"; done
  echo 3 > /proc/sys/vm/drop_caches
  if mount -o ro /dev/${blk}1 /mnt/check; then
    diff -r /tmp/preload /mnt/check && ok "bridge$b: preload files read back from the volume" \
      || bad "bridge$b: preload files read back from the volume"
    ls -lR /mnt/check | sed 's/^/  | /'
    umount /mnt/check
  else
    bad "bridge$b: volume mounts again"
  fi
done
check_no_vendor_commands "run"

section "format again as the operator while udisks2 has the volume mounted (as a desktop's automount)"
b0=$(bridge_sg 0)
blk=$(ls /sys/class/scsi_generic/sg$b0/device/block 2>/dev/null)
echo "\$ [operator] udisksctl mount --no-user-interaction --block-device /dev/${blk}1"
as_operator /usr/bin/udisksctl mount --no-user-interaction --block-device /dev/${blk}1 2>&1 | sed 's/^/  | /'
grep -q "^/dev/${blk}1 /media/operator/" /proc/mounts && ok "the operator mounted bridge0's volume through udisks2" \
  || bad "the operator mounted bridge0's volume through udisks2"
CLI_TIMEOUT=300 cli --device "$(disk_path $b0)" run --steps format --fs "$RUN_FS" --label BLAGAIN --no-records
[ "$rc" -eq 0 ] && ok "format over a mounted volume passes as the operator" \
  || bad "format over a mounted volume passes as the operator (exit $rc)"
udevadm settle --timeout=30
/usr/sbin/blkid /dev/${blk}1 2>&1 | sed 's/^/  | /'
/usr/sbin/blkid /dev/${blk}1 2>/dev/null | grep -q "LABEL=\"BLAGAIN\".*TYPE=\"$RUN_FS_TYPE\"" \
  && ok "bridge0: the new $RUN_FS_TYPE volume labelled BLAGAIN" || bad "bridge0: the new $RUN_FS_TYPE volume labelled BLAGAIN"

section "kernel messages about the gadget buses"
(timeout 3 cat /dev/kmsg 2>/dev/null) 2>/dev/null | cut -d';' -f2- | grep -E 'usb [34]-|dummy|usb-storage|sd [78]:|sr [78]:|reset' | tail -30
finish
