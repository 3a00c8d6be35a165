#include "WinDevice.h"

#include "HostPath.h"
#include "WinFilePrivate.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kTracksPerCylinder = 255;
constexpr DWORD kSectorsPerTrack = 63;
constexpr DWORD kImageSectorSize = 512;

// The master boot record: boot code, disk signature at 440, four 16-byte
// partition entries at 446, the boot marker 55 AA at 510.
constexpr size_t kMbrSize = 512;
constexpr size_t kSignatureOffset = 440;
constexpr size_t kEntriesOffset = 446;
constexpr size_t kEntrySize = 16;
constexpr size_t kMarkerOffset = 510;

// The first line of a small sysfs file; empty when it cannot be read.
std::string ReadLine(const std::string& path)
{
    char buffer[256];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    ssize_t count = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (count <= 0)
        return "";
    std::string text(buffer, static_cast<size_t>(count));
    return text.substr(0, text.find('\n'));
}

std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// ---- The drive table ----

std::mutex& TableMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<int, std::string>& Registered()
{
    static auto* registered = new std::map<int, std::string>;
    return *registered;
}

// The machine's whole disks: block devices backed by hardware.
std::vector<std::string> SystemDisks()
{
    std::vector<std::string> names;
    if (DIR* folder = opendir("/sys/block")) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name[0] != '.' && access(("/sys/block/" + name + "/device").c_str(), F_OK) == 0)
                names.push_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = "/dev/" + name;
    return names;
}

std::map<int, std::string> DriveTable()
{
    std::map<int, std::string> table;
    std::vector<std::string> disks = SystemDisks();
    for (size_t i = 0; i < disks.size(); ++i)
        table[static_cast<int>(i)] = disks[i];
    std::lock_guard<std::mutex> guard(TableMutex());
    for (const auto& [number, path] : Registered())
        table[number] = path;
    return table;
}

std::atomic<bool> g_changesAllowed{false};

// ---- Block devices through sysfs ----

struct BlockInfo {
    std::string diskSysPath;   // sysfs folder of the whole disk
    int partition = 0;         // 0 for the whole disk
    dev_t diskDevice = 0;
};

bool BlockInfoOf(dev_t device, BlockInfo& info)
{
    std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char* real = realpath(link.c_str(), nullptr);
    if (!real)
        return false;
    std::string path = real;
    std::free(real);
    std::string partition = ReadLine(path + "/partition");
    info.partition = partition.empty() ? 0 : std::atoi(partition.c_str());
    if (info.partition > 0)
        path = ParentOf(path);
    unsigned diskMajor = 0, diskMinor = 0;
    if (std::sscanf(ReadLine(path + "/dev").c_str(), "%u:%u", &diskMajor, &diskMinor) != 2)
        return false;
    info.diskSysPath = path;
    info.diskDevice = makedev(diskMajor, diskMinor);
    return true;
}

// The table number of a whole disk, or -1.
int DriveNumberOfDisk(dev_t disk)
{
    for (const auto& [number, path] : DriveTable()) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == disk)
            return number;
    }
    return -1;
}

// A folder that is the root of a mounted file system.
bool IsMountPoint(const std::string& folder)
{
    struct stat own, parent;
    if (stat(folder.c_str(), &own) != 0 || stat((folder + "/..").c_str(), &parent) != 0)
        return false;
    return own.st_dev != parent.st_dev || own.st_ino == parent.st_ino;
}

// ---- Device handles ----

class DeviceObject : public KernelObject {
public:
    ~DeviceObject() override
    {
        if (fd >= 0)
            close(fd);
    }
    bool volume = false;
    std::string path;          // disk: image file or block device; volume: drive folder
    int number = -1;           // disk number
    bool blockDevice = false;
    bool writable = false;
    int fd = -1;
    bool locked = false;
    std::string mediaNode;     // volume: its disk's device node, kept from the lock
};

DWORD ErrorOf(int error) { return error == EBUSY ? ERROR_SHARING_VIOLATION : ErrorFromErrno(error); }

bool DiskSize(const DeviceObject& device, uint64_t& bytes, DWORD& sectorSize, bool& removable)
{
    struct stat st;
    if (stat(device.path.c_str(), &st) != 0)
        return false;
    removable = false;
    if (!device.blockDevice) {
        bytes = static_cast<uint64_t>(st.st_size);
        sectorSize = kImageSectorSize;
        return true;
    }
    BlockInfo info;
    if (!BlockInfoOf(st.st_rdev, info))
        return false;
    std::string own = info.diskSysPath;
    if (info.partition > 0)
        own += "/" + HostLeafName(device.path);
    bytes = std::strtoull(ReadLine(own + "/size").c_str(), nullptr, 10) * 512;   // sysfs counts 512-byte units
    sectorSize = static_cast<DWORD>(std::atoi(ReadLine(info.diskSysPath + "/queue/logical_block_size").c_str()));
    if (sectorSize == 0)
        sectorSize = 512;
    removable = ReadLine(info.diskSysPath + "/removable") == "1";
    return true;
}

bool ReadMbr(const DeviceObject& device, BYTE* sector)
{
    std::memset(sector, 0, kMbrSize);
    return device.fd >= 0 && pread(device.fd, sector, kMbrSize, 0) >= 0;
}

bool WriteMbr(const DeviceObject& device, const BYTE* sector)
{
    return pwrite(device.fd, sector, kMbrSize, 0) == static_cast<ssize_t>(kMbrSize) && fdatasync(device.fd) == 0;
}

void Put32(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD Get32(const BYTE* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<DWORD>(at[3]) << 24; }

void PutChs(BYTE* at, uint64_t lba)
{
    uint64_t cylinder = lba / (kTracksPerCylinder * kSectorsPerTrack);
    if (cylinder > 1023) {
        at[0] = 0xFE;
        at[1] = 0xFF;
        at[2] = 0xFF;
        return;
    }
    at[0] = static_cast<BYTE>((lba / kSectorsPerTrack) % kTracksPerCylinder);
    at[1] = static_cast<BYTE>((lba % kSectorsPerTrack + 1) | ((cylinder >> 2) & 0xC0));
    at[2] = static_cast<BYTE>(cylinder & 0xFF);
}

void PutMbrEntry(BYTE* entry, bool boot, BYTE type, uint64_t firstSector, uint64_t sectors)
{
    std::memset(entry, 0, kEntrySize);
    entry[0] = boot ? 0x80 : 0x00;
    PutChs(entry + 1, firstSector);
    entry[4] = type;
    PutChs(entry + 5, firstSector + sectors - 1);
    Put32(entry + 8, static_cast<DWORD>(firstSector));
    Put32(entry + 12, static_cast<DWORD>(sectors));
}

BOOL GetDeviceNumber(const DeviceObject& device, LPVOID out, DWORD outSize, DWORD& returned)
{
    if (!out || outSize < sizeof(STORAGE_DEVICE_NUMBER))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    STORAGE_DEVICE_NUMBER number{FILE_DEVICE_DISK, static_cast<DWORD>(device.number), 0};
    if (device.volume) {
        struct stat st;
        BlockInfo info;
        if (stat(device.path.c_str(), &st) != 0 || !BlockInfoOf(st.st_dev, info))
            return Fail(ERROR_INVALID_FUNCTION);
        int disk = DriveNumberOfDisk(info.diskDevice);
        if (disk < 0)
            return Fail(ERROR_INVALID_FUNCTION);
        number.DeviceNumber = static_cast<DWORD>(disk);
        number.PartitionNumber = static_cast<DWORD>(info.partition);
        if (HostLeafName(info.diskSysPath).rfind("sr", 0) == 0)
            number.DeviceType = FILE_DEVICE_CD_ROM;
    }
    std::memcpy(out, &number, sizeof number);
    returned = sizeof number;
    return TRUE;
}

BOOL GetGeometry(const DeviceObject& device, LPVOID out, DWORD outSize, DWORD& returned)
{
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!out || outSize < sizeof(DISK_GEOMETRY))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    uint64_t bytes = 0;
    DWORD sectorSize = 0;
    bool removable = false;
    if (!DiskSize(device, bytes, sectorSize, removable))
        return Fail(ERROR_NOT_READY);
    DISK_GEOMETRY geometry{};
    geometry.Cylinders.QuadPart = static_cast<LONGLONG>(bytes / (uint64_t{kTracksPerCylinder} * kSectorsPerTrack * sectorSize));
    geometry.MediaType = removable ? RemovableMedia : FixedMedia;
    geometry.TracksPerCylinder = kTracksPerCylinder;
    geometry.SectorsPerTrack = kSectorsPerTrack;
    geometry.BytesPerSector = sectorSize;
    std::memcpy(out, &geometry, sizeof geometry);
    returned = sizeof geometry;
    return TRUE;
}

BOOL CreateDisk(const DeviceObject& device, LPVOID in, DWORD inSize)
{
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!device.writable)
        return Fail(ERROR_ACCESS_DENIED);
    if (!in || inSize < sizeof(CREATE_DISK))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    CREATE_DISK request;
    std::memcpy(&request, in, sizeof request);
    if (request.PartitionStyle != PARTITION_STYLE_MBR)
        return Fail(ERROR_NOT_SUPPORTED);
    BYTE sector[kMbrSize];
    ReadMbr(device, sector);
    std::memset(sector + kSignatureOffset, 0, kMbrSize - kSignatureOffset);
    Put32(sector + kSignatureOffset, request.Mbr.Signature);
    sector[kMarkerOffset] = 0x55;
    sector[kMarkerOffset + 1] = 0xAA;
    return WriteMbr(device, sector) ? TRUE : Fail(ErrorOf(errno));
}

BOOL DeleteLayout(const DeviceObject& device)
{
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!device.writable)
        return Fail(ERROR_ACCESS_DENIED);
    BYTE sector[kMbrSize];
    ReadMbr(device, sector);
    std::memset(sector + kEntriesOffset, 0, kMbrSize - kEntriesOffset);
    return WriteMbr(device, sector) ? TRUE : Fail(ErrorOf(errno));
}

constexpr size_t kLayoutHeaderSize = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);

BOOL SetLayout(const DeviceObject& device, LPVOID in, DWORD inSize)
{
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!device.writable)
        return Fail(ERROR_ACCESS_DENIED);
    if (!in || inSize < kLayoutHeaderSize)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    DRIVE_LAYOUT_INFORMATION_EX header;
    std::memcpy(&header, in, kLayoutHeaderSize);
    if (header.PartitionStyle != PARTITION_STYLE_MBR)
        return Fail(ERROR_NOT_SUPPORTED);
    if (inSize < kLayoutHeaderSize + uint64_t{header.PartitionCount} * sizeof(PARTITION_INFORMATION_EX))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::vector<PARTITION_INFORMATION_EX> entries(header.PartitionCount);
    for (DWORD i = 0; i < header.PartitionCount; ++i)
        std::memcpy(&entries[i], static_cast<BYTE*>(in) + kLayoutHeaderSize + i * sizeof(PARTITION_INFORMATION_EX),
                    sizeof(PARTITION_INFORMATION_EX));

    uint64_t bytes = 0;
    DWORD sectorSize = 0;
    bool removable = false;
    if (!DiskSize(device, bytes, sectorSize, removable))
        return Fail(ERROR_NOT_READY);
    // Used entries must be whole sectors inside the disk, after the boot
    // record, without overlap, and fit the four slots of the table.
    std::vector<size_t> used;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Mbr.PartitionType == PARTITION_ENTRY_UNUSED)
            continue;
        if (i >= 4)
            return Fail(ERROR_NOT_SUPPORTED);
        uint64_t start = static_cast<uint64_t>(entries[i].StartingOffset.QuadPart);
        uint64_t length = static_cast<uint64_t>(entries[i].PartitionLength.QuadPart);
        if (entries[i].StartingOffset.QuadPart < static_cast<LONGLONG>(sectorSize) ||
            entries[i].PartitionLength.QuadPart <= 0 || start % sectorSize || length % sectorSize ||
            start + length > bytes || start / sectorSize > 0xFFFFFFFFu || length / sectorSize > 0xFFFFFFFFu)
            return Fail(ERROR_INVALID_PARAMETER);
        for (size_t j : used) {
            uint64_t otherStart = static_cast<uint64_t>(entries[j].StartingOffset.QuadPart);
            uint64_t otherEnd = otherStart + static_cast<uint64_t>(entries[j].PartitionLength.QuadPart);
            if (start < otherEnd && otherStart < start + length)
                return Fail(ERROR_INVALID_PARAMETER);
        }
        used.push_back(i);
    }

    BYTE sector[kMbrSize];
    ReadMbr(device, sector);
    for (size_t i = 0; i < entries.size() && i < 4; ++i) {
        const PARTITION_INFORMATION_EX& entry = entries[i];
        if (!entry.RewritePartition)
            continue;
        BYTE* slot = sector + kEntriesOffset + i * kEntrySize;
        if (entry.Mbr.PartitionType == PARTITION_ENTRY_UNUSED)
            std::memset(slot, 0, kEntrySize);
        else
            PutMbrEntry(slot, entry.Mbr.BootIndicator, entry.Mbr.PartitionType,
                        static_cast<uint64_t>(entry.StartingOffset.QuadPart) / sectorSize,
                        static_cast<uint64_t>(entry.PartitionLength.QuadPart) / sectorSize);
    }
    Put32(sector + kSignatureOffset, header.Mbr.Signature);
    sector[kMarkerOffset] = 0x55;
    sector[kMarkerOffset + 1] = 0xAA;
    return WriteMbr(device, sector) ? TRUE : Fail(ErrorOf(errno));
}

BOOL GetLayout(const DeviceObject& device, LPVOID out, DWORD outSize, DWORD& returned)
{
    const size_t size = kLayoutHeaderSize + 4 * sizeof(PARTITION_INFORMATION_EX);
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!out || outSize < size)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    uint64_t bytes = 0;
    DWORD sectorSize = 0;
    bool removable = false;
    BYTE sector[kMbrSize];
    if (!DiskSize(device, bytes, sectorSize, removable) || !ReadMbr(device, sector))
        return Fail(ERROR_NOT_READY);
    std::memset(out, 0, size);
    DRIVE_LAYOUT_INFORMATION_EX header{};
    bool hasTable = sector[kMarkerOffset] == 0x55 && sector[kMarkerOffset + 1] == 0xAA;
    header.PartitionStyle = hasTable ? PARTITION_STYLE_MBR : PARTITION_STYLE_RAW;
    header.PartitionCount = hasTable ? 4 : 0;
    header.Mbr.Signature = hasTable ? Get32(sector + kSignatureOffset) : 0;
    std::memcpy(out, &header, kLayoutHeaderSize);
    for (size_t i = 0; i < header.PartitionCount; ++i) {
        const BYTE* slot = sector + kEntriesOffset + i * kEntrySize;
        PARTITION_INFORMATION_EX entry{};
        entry.PartitionStyle = PARTITION_STYLE_MBR;
        entry.Mbr.PartitionType = slot[4];
        if (slot[4] != PARTITION_ENTRY_UNUSED) {
            entry.StartingOffset.QuadPart = static_cast<LONGLONG>(uint64_t{Get32(slot + 8)} * sectorSize);
            entry.PartitionLength.QuadPart = static_cast<LONGLONG>(uint64_t{Get32(slot + 12)} * sectorSize);
            entry.PartitionNumber = static_cast<DWORD>(i + 1);
            entry.Mbr.BootIndicator = slot[0] == 0x80;
            entry.Mbr.RecognizedPartition = TRUE;
            entry.Mbr.HiddenSectors = Get32(slot + 8);
        }
        std::memcpy(static_cast<BYTE*>(out) + kLayoutHeaderSize + i * sizeof entry, &entry, sizeof entry);
    }
    returned = static_cast<DWORD>(size);
    return TRUE;
}

BOOL UpdateProperties(const DeviceObject& device)
{
    if (device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!device.blockDevice)
        return device.fd < 0 || fsync(device.fd) == 0 ? TRUE : Fail(ErrorOf(errno));
    if (!device.writable)
        return Fail(ERROR_ACCESS_DENIED);
    return ioctl(device.fd, BLKRRPART) == 0 ? TRUE : Fail(ErrorOf(errno));
}

// The device node of the disk under a volume (a mounted drive folder).
std::string MediaNodeOf(const std::string& folder)
{
    struct stat st;
    BlockInfo info;
    if (stat(folder.c_str(), &st) != 0 || !BlockInfoOf(st.st_dev, info))
        return "";
    return "/dev/" + HostLeafName(info.diskSysPath);
}

BOOL VolumeControl(DeviceObject& device, DWORD code, LPVOID in, DWORD inSize)
{
    bool volumeOnly = code == FSCTL_LOCK_VOLUME || code == FSCTL_UNLOCK_VOLUME || code == FSCTL_DISMOUNT_VOLUME;
    if (volumeOnly && !device.volume)
        return Fail(ERROR_INVALID_FUNCTION);
    // Only a drive folder that is a file system of its own is a volume that
    // can be locked, dismounted or ejected.
    if (device.volume && !IsMountPoint(device.path))
        return Fail(ERROR_NOT_SUPPORTED);
    switch (code) {
    case FSCTL_LOCK_VOLUME:
        device.locked = true;
        device.mediaNode = MediaNodeOf(device.path);
        return TRUE;
    case FSCTL_UNLOCK_VOLUME:
        device.locked = false;
        return TRUE;
    default:
        break;
    }
    if (!RealDeviceChangesAllowed())
        return Fail(ERROR_ACCESS_DENIED);
    if (code == FSCTL_DISMOUNT_VOLUME) {
        if (!device.locked)
            return Fail(ERROR_ACCESS_DENIED);
        return umount2(device.path.c_str(), 0) == 0 ? TRUE : Fail(ErrorOf(errno));
    }
    std::string node = device.volume ? (device.mediaNode.empty() ? MediaNodeOf(device.path) : device.mediaNode)
                                     : device.path;
    int fd = node.empty() ? -1 : open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(ERROR_NOT_READY);
    BOOL done;
    if (code == IOCTL_STORAGE_MEDIA_REMOVAL) {
        if (!in || inSize < sizeof(PREVENT_MEDIA_REMOVAL)) {
            close(fd);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        bool prevent = static_cast<const PREVENT_MEDIA_REMOVAL*>(in)->PreventMediaRemoval;
        // Media without a lock (anything but an optical drive) accept it.
        done = ioctl(fd, CDROM_LOCKDOOR, prevent ? 1 : 0) == 0 || errno == ENOTTY || errno == EINVAL
                   ? TRUE
                   : Fail(ErrorOf(errno));
    } else {
        done = ioctl(fd, CDROMEJECT) == 0 ? TRUE : Fail(ERROR_NOT_SUPPORTED);
    }
    close(fd);
    return done;
}

} // namespace

BOOL IsDeviceName(LPCSTR name)
{
    return name && std::strncmp(name, "\\\\.\\", 4) == 0 && name[4] != '\0';
}

HANDLE CreateDeviceFileA(LPCSTR deviceName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                         DWORD creationDisposition, DWORD, HANDLE)
{
    auto failed = [](DWORD error) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };
    if (!IsDeviceName(deviceName))
        return failed(ERROR_FILE_NOT_FOUND);
    if (creationDisposition != OPEN_EXISTING)
        return failed(ERROR_INVALID_PARAMETER);
    std::string rest = deviceName + 4;
    bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
    bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL);
    auto device = std::make_shared<DeviceObject>();

    const std::string drivePrefix = "PhysicalDrive";
    if (rest.size() == 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        int bit = std::tolower(static_cast<unsigned char>(rest[0])) - 'a';
        if (!(GetLogicalDrives() & (1u << bit)))
            return failed(ERROR_FILE_NOT_FOUND);
        device->volume = true;
        device->path = ResolveHostPath((rest + "\\").c_str()).path;
    } else if (rest.size() > drivePrefix.size() && rest.size() <= drivePrefix.size() + 6 &&
               NamesEqualNoCase(rest.substr(0, drivePrefix.size()), drivePrefix) &&
               std::all_of(rest.begin() + drivePrefix.size(), rest.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        device->number = std::atoi(rest.c_str() + drivePrefix.size());
        auto table = DriveTable();
        auto entry = table.find(device->number);
        if (entry == table.end())
            return failed(ERROR_FILE_NOT_FOUND);
        device->path = entry->second;
        struct stat st;
        if (stat(device->path.c_str(), &st) != 0)
            return failed(ErrorFromErrno(errno));
        device->blockDevice = S_ISBLK(st.st_mode);
        if (!device->blockDevice && !S_ISREG(st.st_mode))
            return failed(ERROR_FILE_NOT_FOUND);
        // A real disk is never opened for writing without the setting.
        if (device->blockDevice && write && !RealDeviceChangesAllowed())
            return failed(ERROR_ACCESS_DENIED);
        int flags = O_CLOEXEC | (write ? O_RDWR : O_RDONLY) | (device->blockDevice && write ? O_EXCL : 0);
        device->fd = open(device->path.c_str(), flags);
        if (device->fd < 0 && (read || write))
            return failed(ErrorOf(errno));
        device->writable = write;
    } else {
        return failed(ERROR_FILE_NOT_FOUND);
    }
    return RegisterKernelObject(device);
}

BOOL DeviceIoControl(HANDLE handle, DWORD controlCode, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                     DWORD outBufferSize, LPDWORD bytesReturned, LPOVERLAPPED)
{
    auto device = LookupKernelObjectAs<DeviceObject>(handle);
    if (!device)
        return Fail(ERROR_INVALID_HANDLE);
    DWORD returned = 0;
    BOOL done;
    switch (controlCode) {
    case IOCTL_STORAGE_GET_DEVICE_NUMBER:
        done = GetDeviceNumber(*device, outBuffer, outBufferSize, returned);
        break;
    case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        done = GetGeometry(*device, outBuffer, outBufferSize, returned);
        break;
    case IOCTL_DISK_GET_DRIVE_LAYOUT_EX:
        done = GetLayout(*device, outBuffer, outBufferSize, returned);
        break;
    case IOCTL_DISK_SET_DRIVE_LAYOUT_EX:
        done = SetLayout(*device, inBuffer, inBufferSize);
        break;
    case IOCTL_DISK_CREATE_DISK:
        done = CreateDisk(*device, inBuffer, inBufferSize);
        break;
    case IOCTL_DISK_DELETE_DRIVE_LAYOUT:
        done = DeleteLayout(*device);
        break;
    case IOCTL_DISK_UPDATE_PROPERTIES:
        done = UpdateProperties(*device);
        break;
    case FSCTL_LOCK_VOLUME:
    case FSCTL_UNLOCK_VOLUME:
    case FSCTL_DISMOUNT_VOLUME:
    case IOCTL_STORAGE_MEDIA_REMOVAL:
    case IOCTL_STORAGE_EJECT_MEDIA:
        done = VolumeControl(*device, controlCode, inBuffer, inBufferSize);
        break;
    default:
        done = Fail(ERROR_INVALID_FUNCTION);
        break;
    }
    if (bytesReturned)
        *bytesReturned = done ? returned : 0;
    return done;
}

BOOL RegisterPhysicalDrive(int number, LPCSTR hostPath)
{
    if (number < 0 || !hostPath || !*hostPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(TableMutex());
    Registered()[number] = hostPath;
    return TRUE;
}

void UnregisterPhysicalDrive(int number)
{
    std::lock_guard<std::mutex> guard(TableMutex());
    Registered().erase(number);
}

void ResetPhysicalDriveTable()
{
    std::lock_guard<std::mutex> guard(TableMutex());
    Registered().clear();
}

void SetRealDeviceChangesAllowed(BOOL allowed) { g_changesAllowed.store(allowed != FALSE); }

BOOL RealDeviceChangesAllowed()
{
    if (g_changesAllowed.load())
        return TRUE;
    const char* environment = std::getenv("VIDMELD_ALLOW_DEVICE_CHANGES");
    return environment && std::strcmp(environment, "1") == 0;
}
