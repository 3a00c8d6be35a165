// Volumes and whole disks through the device-control interface: ejecting a
// volume, finding the disk under a drive letter, reading a disk's geometry,
// deleting a disk's partition layout and writing a layout of equal
// partitions.
//
// Disk numbers name entries of the platform's drive table (see
// Platform/WinDevice.h): the machine's disks unless a disk image file is
// registered at the number. Layout changes to a real disk are refused
// unless real device changes are allowed. Error lines go to the standard
// error stream with the platform's last error code.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinDevice.h"

// TRUE when locking, dismounting, allowing removal and ejecting the volume
// ("E:") all succeeded.
BOOL EjectVolume(CString volumeName);
// The number of the disk that the letter's volume lies on, or -1.
int GetDriveDeviceNumber(char driveLetter);
// The number of fixed drives on the disk, their letters (ascending, no
// terminator) in a new buffer that the caller frees with free(); -1 on
// failure.
int GetFixedDriveLettersOfDisk(int diskNumber, char** letters);
// Non-zero on success, 0 on failure.
int GetDriveGeometry(DISK_GEOMETRY* geometry, int diskNumber);
// 0 on success, -1 on failure.
int DeleteDriveLayout(int diskNumber);
// Writes a new MBR layout of `partitionCount` (1 to 4) equal partitions of
// type 7, the first one track in, each a whole number of sectors; the last
// one ends at the end of the disk's whole cylinders. 0 on success, -1 on
// failure, 65535 for a count outside 1 to 4 or a failed allocation. Waits
// 3 s (platform clock) at the end for the system to see the new layout.
int PartitionDrive(int diskNumber, int partitionCount);
