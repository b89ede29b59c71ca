// What the worker asks of a device outside its steps: the flash
// information for the device table after an update, and the mount point
// of the volume on the device's disk.
#pragma once

#include <QString>

#include "qtbridge/disklist.h"
#include "qtbridge/flashinf.h"

// Opens, queries and closes the device; a device that cannot be opened
// leaves only the volume facts.
void queryDevice(Dlist::DEVICE_INF& device, FLASH_INF* info);

// The mount point of the (first) volume on the device's disk, as the OS
// layer reports it; empty when the disk has none.
QString deviceVolumeMountPoint(const Dlist::DEVICE_INF& device);
