/*
 * Sends control codes to device handles to eject volumes, match drive letters to disk numbers, and
 * read, delete or write disk layouts. The functions that touch a device open it by name, run their
 * codes one after another through a common helper and close the handle on every way out. The
 * letter search relies on the device number query, and partitioning relies on the geometry query.
 * A layout change is followed by a properties update, so that the system drops what it remembers
 * of the old layout.
 */
#include "PhysicalDrives.h"

#include "Platform/Kernel/WinClock.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Sharing both read and write lets a second handle to the same device be opened while the first is
// in use, as happens when PartitionDrive calls GetDriveGeometry.
HANDLE OpenDevice(const CString& name, DWORD access)
{
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

CString PhysicalDriveName(int number)
{
    CString name;
    name.Format("\\\\.\\PhysicalDrive%d", number);
    return name;
}

// The format must hold exactly one %ld, which receives the last error code. Call it before
// CloseHandle or another system call can replace that code.
void ReportError(const char* format)
{
    std::fprintf(stderr, format, static_cast<long>(GetLastError()));
}

// Runs one synchronous request. DeviceIoControl needs somewhere to store the byte count when no
// OVERLAPPED is given, so the count is taken here and dropped.
BOOL Control(HANDLE device, DWORD code, LPVOID in = nullptr, DWORD inSize = 0, LPVOID out = nullptr,
             DWORD outSize = 0)
{
    DWORD returned = 0;
    return DeviceIoControl(device, code, in, inSize, out, outSize, &returned, nullptr);
}

} // namespace

BOOL EjectVolume(CString volumeName)
{
    // The name is a letter and a colon without a trailing backslash: "E:" opens \\.\E:, the volume
    // itself, while a trailing backslash would name its root directory.
    HANDLE volume = OpenDevice(CString("\\\\.\\") + volumeName, GENERIC_READ | GENERIC_WRITE);
    if (volume == INVALID_HANDLE_VALUE)
        return FALSE;
    // Removal is allowed before the eject, which needs a removable medium.
    PREVENT_MEDIA_REMOVAL removal{FALSE};
    // The chain stops at the first failure, so nothing is dismounted unless the lock was gained.
    // The lock belongs to this handle, which therefore stays open until the eject is done.
    BOOL ejected = Control(volume, FSCTL_LOCK_VOLUME) && Control(volume, FSCTL_DISMOUNT_VOLUME) &&
                   Control(volume, IOCTL_STORAGE_MEDIA_REMOVAL, &removal, sizeof removal) &&
                   Control(volume, IOCTL_STORAGE_EJECT_MEDIA);
    CloseHandle(volume);
    return ejected;
}

// A volume that cannot be opened gives -1 silently; a failed query also writes an error line.
int GetDriveDeviceNumber(char driveLetter)
{
    CString name;
    name.Format("\\\\.\\%c:", driveLetter);
    HANDLE volume = OpenDevice(name, GENERIC_READ | GENERIC_WRITE);
    if (volume == INVALID_HANDLE_VALUE)
        return -1;
    STORAGE_DEVICE_NUMBER number{};
    int result = -1;
    if (Control(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number))
        result = static_cast<int>(number.DeviceNumber);
    else
        ReportError("IOCTL_STORAGE_GET_DEVICE_NUMBER Error: %ld\n");
    CloseHandle(volume);
    return result;
}

int GetFixedDriveLettersOfDisk(int diskNumber, char** letters)
{
    // The mask has one bit per letter, bit 0 for A. The first pass clears the bits of drives that
    // do not belong to the disk, so the second pass can fill the buffer from the remaining bits
    // without asking the devices again.
    DWORD drives = GetLogicalDrives();
    if (drives == 0 || !letters)
        return -1;
    int count = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(drives & (1u << bit)))
            continue;
        char letter = static_cast<char>('A' + bit);
        char root[4] = {letter, ':', '\\', '\0'};
        // The drive type is tested first, so that drives which are not fixed are not opened at
        // all.
        if (GetDriveTypeA(root) == DRIVE_FIXED && GetDriveDeviceNumber(letter) == diskNumber)
            ++count;
        else
            drives &= ~(1u << bit);
    }
    // One byte at least, so that an empty result is not mistaken for a
    // failed allocation.
    auto* buffer = static_cast<char*>(std::malloc(count > 0 ? count : 1));
    if (!buffer)
        return -1;
    int written = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (drives & (1u << bit))
            buffer[written++] = static_cast<char>('A' + bit);
    }
    *letters = buffer;
    return count;
}

int GetDriveGeometry(DISK_GEOMETRY* geometry, int diskNumber)
{
    if (!geometry)
        return 0;
    // Access 0 is enough to query the geometry and asks for neither read nor write rights on the
    // disk.
    HANDLE disk = OpenDevice(PhysicalDriveName(diskNumber), 0);
    if (disk == INVALID_HANDLE_VALUE)
        return 0;
    BOOL read = Control(disk, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, geometry, sizeof *geometry);
    CloseHandle(disk);
    return read;
}

int DeleteDriveLayout(int diskNumber)
{
    HANDLE disk = OpenDevice(PhysicalDriveName(diskNumber), GENERIC_READ | GENERIC_WRITE);
    if (disk == INVALID_HANDLE_VALUE) {
        ReportError("CreateFile() Error: %ld\n");
        return -1;
    }
    // A failed update also gives -1, although the layout is already deleted by then.
    BOOL deleted = Control(disk, IOCTL_DISK_DELETE_DRIVE_LAYOUT) && Control(disk, IOCTL_DISK_UPDATE_PROPERTIES);
    CloseHandle(disk);
    return deleted ? 0 : -1;
}

// Initialises the disk as MBR, refreshes it, reads its geometry and then writes the four-entry
// table. A step that fails ends the call without undoing the earlier ones, so the old layout can
// be gone even when the result is not 0.
int PartitionDrive(int diskNumber, int partitionCount)
{
    const int kBadCount = 0xFFFF;
    if (partitionCount < 1 || partitionCount > 4)
        return kBadCount;
    HANDLE disk = OpenDevice(PhysicalDriveName(diskNumber), GENERIC_READ | GENERIC_WRITE);
    if (disk == INVALID_HANDLE_VALUE) {
        ReportError("CreateFile() Error: %ld\n");
        return -1;
    }

    // The time in seconds serves as the disk signature. The same value goes into the new disk and
    // into the layout, so writing the layout does not change the disk's identity.
    const DWORD signature = static_cast<DWORD>(std::time(nullptr));
    CREATE_DISK create{};
    create.PartitionStyle = PARTITION_STYLE_MBR;
    create.Mbr.Signature = signature;
    if (!Control(disk, IOCTL_DISK_CREATE_DISK, &create, sizeof create)) {
        ReportError("IOCTL_DISK_CREATE_DISK Error: %ld\n");
        CloseHandle(disk);
        return -1;
    }
    if (!Control(disk, IOCTL_DISK_UPDATE_PROPERTIES)) {
        ReportError("IOCTL_DISK_UPDATE_PROPERTIES Error: %ld\n");
        CloseHandle(disk);
        return -1;
    }

    DISK_GEOMETRY geometry;
    if (!GetDriveGeometry(&geometry, diskNumber)) {
        CloseHandle(disk);
        return -1;
    }
    const LONGLONG sectorSize = geometry.BytesPerSector;
    // Dividing by the sector size and multiplying again rounds down to whole sectors. With 10000
    // sectors of 512 bytes and three partitions, 5120000 / 3 gives 1706666, which becomes 3333
    // sectors or 1706496 bytes.
    const LONGLONG diskSize = geometry.Cylinders.QuadPart * geometry.TracksPerCylinder *
                              geometry.SectorsPerTrack * sectorSize;
    // Equal shares in whole sectors; the first starts one track in and the
    // last ends at the end of the whole cylinders.
    const LONGLONG partitionSize = diskSize / partitionCount / sectorSize * sectorSize;
    const LONGLONG track = geometry.SectorsPerTrack * sectorSize;

    // The structure already contains one partition entry, so three more make the four of an MBR
    // table.
    const size_t layoutSize = sizeof(DRIVE_LAYOUT_INFORMATION_EX) + 3 * sizeof(PARTITION_INFORMATION_EX);
    auto* bytes = static_cast<BYTE*>(std::calloc(1, layoutSize));
    if (!bytes) {
        CloseHandle(disk);
        return kBadCount;
    }
    auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(bytes);
    auto* entries = reinterpret_cast<PARTITION_INFORMATION_EX*>(bytes + offsetof(DRIVE_LAYOUT_INFORMATION_EX,
                                                                                  PartitionEntry));
    layout->PartitionStyle = PARTITION_STYLE_MBR;
    layout->PartitionCount = 4;
    layout->Mbr.Signature = signature;
    // All four slots are marked for rewriting, so the ones beyond partitionCount are written as
    // unused.
    for (int i = 0; i < 4; ++i) {
        entries[i].RewritePartition = TRUE;
        entries[i].Mbr.PartitionType = PARTITION_ENTRY_UNUSED;
    }
    for (int i = 0; i < partitionCount; ++i) {
        PARTITION_INFORMATION_EX& entry = entries[i];
        entry.PartitionStyle = PARTITION_STYLE_MBR;
        // With 3333-sector shares and 63 sectors per track, the partitions start at sectors 63,
        // 3396 and 6729. The last takes what remains, 10000 - 6729 = 3271 sectors, so the shift by
        // one track does not push it past the end.
        entry.StartingOffset.QuadPart = i * partitionSize + track;
        entry.PartitionLength.QuadPart =
            i + 1 < partitionCount ? partitionSize : diskSize - entry.StartingOffset.QuadPart;
        entry.PartitionNumber = static_cast<DWORD>(i + 1);
        entry.RewritePartition = TRUE;
        entry.Mbr.PartitionType = PARTITION_IFS;
        entry.Mbr.BootIndicator = FALSE;
        entry.Mbr.RecognizedPartition = TRUE;
        // This is the starting offset counted in sectors and must agree with StartingOffset: 3333
        // * 1 + 63 = 3396 for the second partition.
        entry.Mbr.HiddenSectors = static_cast<DWORD>(partitionSize / sectorSize * i + geometry.SectorsPerTrack);
    }

    const char* failure = nullptr;
    if (!Control(disk, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, layout, static_cast<DWORD>(layoutSize)))
        failure = "IOCTL_DISK_SET_DRIVE_LAYOUT_EX Error: %ld\n";
    else if (!Control(disk, IOCTL_DISK_UPDATE_PROPERTIES))
        failure = "IOCTL_DISK_UPDATE_PROPERTIES Error: %ld\n";
    // Reported before the buffer and the handle are released, while the last error code is still
    // that of the failed request.
    if (failure)
        ReportError(failure);
    std::free(bytes);
    CloseHandle(disk);
    if (failure)
        return -1;
    Sleep(3000);
    return 0;
}
