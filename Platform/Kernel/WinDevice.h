// Volume and disk devices in the manner of the Windows device-control
// interface, over the Linux block devices and over disk image files.
//
// Device names:
// - "\\.\PhysicalDriveN" is entry N of the drive table. By default the
//   table lists the machine's whole disks (block devices under /sys/block
//   backed by hardware, in name order: 0 is the first); RegisterPhysicalDrive
//   puts a disk image file or another block device at any number.
// - "\\.\X:" is the volume of drive letter X, i.e. the drive folder of X
//   (see HostPath.h); it exists when GetLogicalDrives lists the letter.
//
// Safety: a real block device is never opened for writing unless real
// device changes are allowed (SetRealDeviceChangesAllowed, or the
// environment variable VIDMELD_ALLOW_DEVICE_CHANGES=1); without that an
// open with write access fails with ERROR_ACCESS_DENIED before the device
// is touched, and dismounting and ejecting are refused the same way. Disk
// image files are always writable (their own permissions apply).
//
// Disk layouts are read and written as MBR partition tables (GPT is not
// offered). The geometry of every disk is reported as 255 tracks per
// cylinder and 63 sectors per track, as Windows does for modern disks.
#pragma once

#include "WinFile.h"

#ifndef ERROR_INVALID_FUNCTION
#define ERROR_INVALID_FUNCTION 1L
#endif
#ifndef ERROR_NOT_READY
#define ERROR_NOT_READY 21L
#endif

typedef BYTE BOOLEAN;
typedef DWORD DEVICE_TYPE;

#define FILE_DEVICE_CD_ROM 0x00000002u
#define FILE_DEVICE_DISK 0x00000007u

#define IOCTL_STORAGE_GET_DEVICE_NUMBER 0x002D1080u
#define IOCTL_STORAGE_MEDIA_REMOVAL 0x002D4804u
#define IOCTL_STORAGE_EJECT_MEDIA 0x002D4808u
#define IOCTL_DISK_GET_DRIVE_GEOMETRY 0x00070000u
#define IOCTL_DISK_GET_DRIVE_LAYOUT_EX 0x00070050u
#define IOCTL_DISK_SET_DRIVE_LAYOUT_EX 0x0007C054u
#define IOCTL_DISK_CREATE_DISK 0x0007C058u
#define IOCTL_DISK_DELETE_DRIVE_LAYOUT 0x0007C100u
#define IOCTL_DISK_UPDATE_PROPERTIES 0x00070140u
#define FSCTL_LOCK_VOLUME 0x00090018u
#define FSCTL_UNLOCK_VOLUME 0x0009001Cu
#define FSCTL_DISMOUNT_VOLUME 0x00090020u

typedef struct _STORAGE_DEVICE_NUMBER {
    DEVICE_TYPE DeviceType;
    DWORD DeviceNumber;
    DWORD PartitionNumber;
} STORAGE_DEVICE_NUMBER, *PSTORAGE_DEVICE_NUMBER;

typedef enum _MEDIA_TYPE { RemovableMedia = 11, FixedMedia = 12 } MEDIA_TYPE;

typedef struct _DISK_GEOMETRY {
    LARGE_INTEGER Cylinders;
    MEDIA_TYPE MediaType;
    DWORD TracksPerCylinder;
    DWORD SectorsPerTrack;
    DWORD BytesPerSector;
} DISK_GEOMETRY, *PDISK_GEOMETRY;

typedef struct _PREVENT_MEDIA_REMOVAL {
    BOOLEAN PreventMediaRemoval;
} PREVENT_MEDIA_REMOVAL;

typedef enum _PARTITION_STYLE { PARTITION_STYLE_MBR = 0, PARTITION_STYLE_GPT = 1, PARTITION_STYLE_RAW = 2 } PARTITION_STYLE;

typedef struct _CREATE_DISK_MBR {
    DWORD Signature;
} CREATE_DISK_MBR;

typedef struct _CREATE_DISK_GPT {
    GUID DiskId;
    DWORD MaxPartitionCount;
} CREATE_DISK_GPT;

typedef struct _CREATE_DISK {
    PARTITION_STYLE PartitionStyle;
    union {
        CREATE_DISK_MBR Mbr;
        CREATE_DISK_GPT Gpt;
    };
} CREATE_DISK, *PCREATE_DISK;

#define PARTITION_ENTRY_UNUSED 0x00
#define PARTITION_IFS 0x07

typedef struct _PARTITION_INFORMATION_MBR {
    BYTE PartitionType;
    BOOLEAN BootIndicator;
    BOOLEAN RecognizedPartition;
    DWORD HiddenSectors;
} PARTITION_INFORMATION_MBR;

typedef struct _PARTITION_INFORMATION_GPT {
    GUID PartitionType;
    GUID PartitionId;
    ULONGLONG Attributes;
    WCHAR Name[36];
} PARTITION_INFORMATION_GPT;

typedef struct _PARTITION_INFORMATION_EX {
    PARTITION_STYLE PartitionStyle;
    LARGE_INTEGER StartingOffset;
    LARGE_INTEGER PartitionLength;
    DWORD PartitionNumber;
    BOOLEAN RewritePartition;
    BOOLEAN IsServicePartition;
    union {
        PARTITION_INFORMATION_MBR Mbr;
        PARTITION_INFORMATION_GPT Gpt;
    };
} PARTITION_INFORMATION_EX, *PPARTITION_INFORMATION_EX;

typedef struct _DRIVE_LAYOUT_INFORMATION_MBR {
    DWORD Signature;
    DWORD CheckSum;
} DRIVE_LAYOUT_INFORMATION_MBR;

typedef struct _DRIVE_LAYOUT_INFORMATION_GPT {
    GUID DiskId;
    LARGE_INTEGER StartingUsableOffset;
    LARGE_INTEGER UsableLength;
    DWORD MaxPartitionCount;
} DRIVE_LAYOUT_INFORMATION_GPT;

// Declared with one partition entry; callers allocate room for more.
typedef struct _DRIVE_LAYOUT_INFORMATION_EX {
    DWORD PartitionStyle;
    DWORD PartitionCount;
    union {
        DRIVE_LAYOUT_INFORMATION_MBR Mbr;
        DRIVE_LAYOUT_INFORMATION_GPT Gpt;
    };
    PARTITION_INFORMATION_EX PartitionEntry[1];
} DRIVE_LAYOUT_INFORMATION_EX, *PDRIVE_LAYOUT_INFORMATION_EX;

static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12);
static_assert(sizeof(DISK_GEOMETRY) == 24);
static_assert(sizeof(CREATE_DISK) == 24);
static_assert(sizeof(PARTITION_INFORMATION_EX) == 144);
static_assert(sizeof(DRIVE_LAYOUT_INFORMATION_EX) + 3 * sizeof(PARTITION_INFORMATION_EX) == 624);

// Opens a device name (see above) with the arguments of CreateFileA; the
// creation disposition must be OPEN_EXISTING. INVALID_HANDLE_VALUE on
// failure. The handle is closed with CloseHandle.
HANDLE CreateDeviceFileA(LPCSTR deviceName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                         DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Whether a name is a device name ("\\.\...").
BOOL IsDeviceName(LPCSTR name);

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                     DWORD outBufferSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped);

// The drive table: puts a disk image file or block device (host path) at
// a disk number, or removes it; Reset restores the machine's disks.
BOOL RegisterPhysicalDrive(int number, LPCSTR hostPath);
void UnregisterPhysicalDrive(int number);
void ResetPhysicalDriveTable();

// Allows writes, dismounts and ejects on real devices for this process, or
// returns to the default, which refuses them unless the environment
// variable allows them.
void SetRealDeviceChangesAllowed(BOOL allowed);
BOOL RealDeviceChangesAllowed();
