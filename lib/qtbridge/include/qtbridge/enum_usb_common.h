// Recognition of the family's bridges and the path and volume operations
// that the search, the hot-plug handler, the device query and the disk
// steps share. Everything reaches the system through the OS layer.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "qtbridge/disklist.h"

// Storage device types of the path operations.
constexpr uint32_t FILE_DEVICE_CD_ROM = 2;
constexpr uint32_t FILE_DEVICE_DISK = 7;

// Recognises a bridge of the family on the record's KEY_DEVICE_PATH and
// reads its identity into the record (KEY_IC_SERIES, KEY_DEVICE_NAME,
// KEY_TRACK_ID, KEY_IC_UUID). False when the device cannot be opened or is
// not a bridge of the family; identity reads that fail after recognition
// are logged and leave 0 / 0xFFFFFFFF.
bool isTarget_common(Dlist::DEVICE_INF& dev);

// The disk (or CD-ROM) path of a USB device node: the last disk or CD-ROM
// interface found on the node's descendants. False when there is none.
bool findDiskPath(const std::string& usbNodeId, std::string* path);

// The disk of the record's bridge: KEY_DEVICE_PATH itself unless that is
// a CD-ROM, in which case the disk beside it (the same parent node) where
// the bridge presents one. A bridge with both is listed by its CD-ROM.
std::string bridgeDiskPath(const Dlist::DEVICE_INF& dev);

// "\\.\PHYSICALDRIVE<n>" gives n and type 7, "\\.\CDROM<n>" n and type 2;
// any other path -1 and type 0.
int32_t parseDeviceNumber(const std::string& path, uint32_t* type);

// The path open_fd takes for a device type and number; empty for another type.
std::string devicePathOf(uint32_t type, uint32_t number);

// Stores KEY_INTERFACE_PATH, KEY_INSTANCE_ID, KEY_PARENT_INSTANCE_ID,
// KEY_USB_DISK and the names (KEY_USB_PORT ...) of the interface whose device number matches KEY_DEVICE_PATH.
void fillDeviceIds(Dlist::DEVICE_INF& dev);

// The storage device type and number behind an interface or device path.
bool queryDeviceNumber(const std::string& path, uint32_t* type, uint32_t* number);

// Where the first volume of the disk at `devicePath` is mounted (the place
// of a drive letter); false when none is.
bool getVolumeLetter(const std::string& devicePath, std::string* letter);

// Label, file system and partition style of the volume at `letter`, each
// `defaultText` when unknown; *readOnly (may be null) set when the facts
// were read.
void getVolumeInfo(const std::string& letter, QString* label, QString* fileSystem,
                   QString* partitionStyle, bool* readOnly, const QString& defaultText);
