/*
 * Exercises the functions that query, partition, clear and eject drives, without touching a real
 * disk's contents. The fixture registers a 64 MiB image file as disk 9, points VIDMELD_DRIVES at a
 * temporary folder whose subfolders act as drive letters, and replaces the platform clock with a
 * virtual one. Partition tables are written through the functions under test and read back with
 * sfdisk as an independent witness. The drive table, the clock, the permission switch and the
 * environment belong to the whole process, so TearDown() puts them back after each test.
 */
#include "ReUse/PhysicalDrives.h"
#include "ReUse/tests/HostFiles.h"

#include "Platform/Kernel/WinClock.h"

#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The device path \\.\PhysicalDrive9 in the partition test repeats this number, so the two must
// change together.
constexpr int kImageDisk = 9;
constexpr uint64_t kImageBytes = 64ull << 20;
// 64 MiB hold 8 whole cylinders of 255 x 63 sectors of 512 bytes.
constexpr uint64_t kCylinderSectors = 255 * 63;
// 8 * 16065 = 128520 sectors. The image has 131072, and the 2552 beyond the last whole cylinder
// stay outside the partitions.
constexpr uint64_t kDiskSectors = 8 * kCylinderSectors;

// "sfdisk -d image" (sfdisk lives outside an ordinary user's search path).
testfiles::ToolOutput DumpPartitionTable(const fs::path& image)
{
    // The first program that may be executed is used; if none is found, the result holds no text.
    for (const char* program : {"/usr/sbin/sfdisk", "/sbin/sfdisk", "/usr/bin/sfdisk"}) {
        if (access(program, X_OK) == 0)
            return testfiles::RunToolCapturing({program, "-d", image.string()}, STDOUT_FILENO);
    }
    return {};
}

// Start and size count sectors, and type is the type byte of the partition entry. The defaulted
// comparison lets whole lists be compared at once.
struct Partition {
    uint64_t start, size;
    int type;
    bool operator==(const Partition&) const = default;
};

std::vector<Partition> PartitionsOf(const std::string& dump)
{
    // Lines such as "disk.img1 : start=  63, size=  42840, type=7".
    std::vector<Partition> partitions;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("start=");
        unsigned long long start = 0, size = 0;
        int type = 0;
        // A line counts when all three values are read, so the dump's header lines drop out. A
        // blank in the format matches any run of blanks, which absorbs sfdisk's column padding.
        // The type is read as hexadecimal.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "start= %llu, size= %llu, type=%x", &start, &size, &type) == 3)
            partitions.push_back({start, size, type});
    }
    return partitions;
}

// The device node of the whole disk under a folder, or "" (a file system
// without a block device, such as an overlay or tmpfs).
std::string DiskNodeOf(const fs::path& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return "";
    std::error_code error;
    // The entry is a link named by the device numbers, and resolving it gives the device's real
    // folder in sysfs. File systems without a block device have no such entry, which shows as an
    // error here.
    fs::path sys = fs::canonical("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                                     std::to_string(minor(st.st_dev)),
                                 error);
    if (error)
        return "";
    // A partition's folder holds a file named "partition" and lies inside the folder of its disk,
    // so sda1 leads to sda.
    if (fs::exists(sys / "partition"))
        sys = sys.parent_path();
    std::string node = "/dev/" + sys.filename().string();
    return fs::exists(node) ? node : "";
}

// An unattached loop device: a real block device that holds nothing.
std::string IdleLoopDevice()
{
    for (int i = 0; i < 8; ++i) {
        std::string name = "loop" + std::to_string(i);
        // A size of 0 sectors means that no file is attached to the loop device.
        if (fs::exists("/dev/" + name) && ReadHost("/sys/block/" + name + "/size") == "0\n")
            return "/dev/" + name;
    }
    return "";
}

class PhysicalDrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time apart; leftovers under
        // the same name are removed first.
        dir = fs::temp_directory_path() / ("physicaldrives_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "drives" / "q");
        const char* drives = std::getenv("VIDMELD_DRIVES");
        // Copied before setenv, which may invalidate the pointer from getenv. hadDrives keeps an
        // unset variable apart from an empty one, so that TearDown() can restore either.
        savedDrives = drives ? drives : "";
        hadDrives = drives != nullptr;
        setenv("VIDMELD_DRIVES", (dir / "drives").c_str(), 1);
        image = dir / "disk.img";
        std::ofstream(image).close();
        // Growing the empty file fills it with zeros, so each test starts with a disk that has no
        // partition table.
        fs::resize_file(image, kImageBytes);
        ASSERT_TRUE(RegisterPhysicalDrive(kImageDisk, image.c_str()));
        SetPlatformClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the platform must let go of it before the
        // fixture is destroyed.
        SetPlatformClock(nullptr);
        ResetPhysicalDriveTable();
        SetRealDeviceChangesAllowed(FALSE);
        if (hadDrives)
            setenv("VIDMELD_DRIVES", savedDrives.c_str(), 1);
        else
            unsetenv("VIDMELD_DRIVES");
        fs::remove_all(dir);
    }

    fs::path dir, image;
    std::string savedDrives;
    bool hadDrives = false;
    VirtualClock clock;
};

} // namespace

TEST_F(PhysicalDrivesTest, GeometryOfAnImageDisk)
{
    DISK_GEOMETRY geometry{};
    // Success is any value but 0, and 0 means failure, as for the unregistered disk 4242 at the
    // end.
    ASSERT_NE(GetDriveGeometry(&geometry, kImageDisk), 0);
    EXPECT_EQ(geometry.Cylinders.QuadPart, 8);
    EXPECT_EQ(geometry.TracksPerCylinder, 255u);
    EXPECT_EQ(geometry.SectorsPerTrack, 63u);
    EXPECT_EQ(geometry.BytesPerSector, 512u);
    EXPECT_EQ(geometry.MediaType, FixedMedia);
    EXPECT_EQ(GetDriveGeometry(&geometry, 4242), 0);
}

TEST_F(PhysicalDrivesTest, PartitionsAnImageIntoOneToFourPartitions)
{
    // The same image is used for all four counts, so from the second round on the call also has to
    // replace an existing table.
    for (int count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        uint64_t before = clock.NowMs();
        ASSERT_EQ(PartitionDrive(kImageDisk, count), 0);
        // Measured on the virtual clock: partitioning accounts for exactly three seconds.
        EXPECT_EQ(clock.NowMs() - before, 3000u);

        // Equal shares of the whole cylinders, the first one track in, the
        // last ending at the end of the cylinders.
        uint64_t share = kDiskSectors * 512 / count / 512;
        std::vector<Partition> expected;
        for (int i = 0; i < count; ++i) {
            // For three partitions the share is 42840 sectors: they start at 63, 42903 and 85743.
            // The first two have the full share, and the last has 128520 - 85743 = 42777, because
            // the 63 sectors skipped at the front are missing at its end.
            uint64_t start = i * share + 63;
            expected.push_back({start, i + 1 < count ? share : kDiskSectors - start, 7});
        }
        testfiles::ToolOutput dump = DumpPartitionTable(image);
        ASSERT_EQ(dump.status, 0) << "sfdisk is missing or refused the image";
        EXPECT_NE(dump.text.find("label: dos"), std::string::npos) << dump.text;
        EXPECT_EQ(PartitionsOf(dump.text), expected) << dump.text;

        // The layout reads back with the same signature sfdisk shows.
        HANDLE disk = CreateDeviceFileA("\\\\.\\PhysicalDrive9", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(disk, INVALID_HANDLE_VALUE);
        std::vector<BYTE> buffer(624);
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(disk, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, buffer.data(), 624, &returned,
                                    nullptr));
        CloseHandle(disk);
        DRIVE_LAYOUT_INFORMATION_EX layout;
        // Copied out because a byte buffer need not be aligned for the structure.
        std::memcpy(&layout, buffer.data(), sizeof layout);
        EXPECT_EQ(layout.PartitionStyle, static_cast<DWORD>(PARTITION_STYLE_MBR));
        char labelId[32];
        // Padded to eight digits, as sfdisk prints it; a signature with leading zeros would not
        // match otherwise.
        std::snprintf(labelId, sizeof labelId, "label-id: 0x%08x", layout.Mbr.Signature);
        EXPECT_NE(dump.text.find(labelId), std::string::npos) << dump.text;
    }
}

TEST_F(PhysicalDrivesTest, CountsOutsideOneToFourAreRefusedWithoutOpening)
{
    // Disk 4242 does not exist, so an attempt to open it would print an error line. The silence
    // together with 65535, where a failed open gives -1 elsewhere, shows that the count is checked
    // first.
    for (int count : {5, 0, -1}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PartitionDrive(4242, count), 65535);   // no such disk: it was never opened
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // Nothing was waited for either.
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(PhysicalDrivesTest, DeleteDriveLayoutRemovesTheTable)
{
    // A table is written first, so that there is something to delete.
    ASSERT_EQ(PartitionDrive(kImageDisk, 2), 0);
    EXPECT_EQ(DeleteDriveLayout(kImageDisk), 0);
    testfiles::ToolOutput dump = DumpPartitionTable(image);
    EXPECT_NE(dump.status, 0) << dump.text;   // no partition table left
    EXPECT_TRUE(PartitionsOf(dump.text).empty());

    testing::internal::CaptureStderr();
    EXPECT_EQ(DeleteDriveLayout(4242), -1);
    // 2 is the Windows code for a file that was not found.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateFile() Error: 2\n");
}

TEST_F(PhysicalDrivesTest, RealDevicesAreRefusedWithoutTheSetting)
{
    // Needs VIDMELD_ALLOW_DEVICE_CHANGES to be unset when the tests start. The variable and the
    // setter are then tried one at a time, since either one is enough to allow changes.
    EXPECT_FALSE(RealDeviceChangesAllowed());
    setenv("VIDMELD_ALLOW_DEVICE_CHANGES", "1", 1);
    EXPECT_TRUE(RealDeviceChangesAllowed());
    unsetenv("VIDMELD_ALLOW_DEVICE_CHANGES");
    SetRealDeviceChangesAllowed(TRUE);
    EXPECT_TRUE(RealDeviceChangesAllowed());
    // Must be off again before the loop device below is used, or the calls would not be refused.
    SetRealDeviceChangesAllowed(FALSE);

    std::string loop = IdleLoopDevice();
    if (loop.empty())
        GTEST_SKIP() << "no idle loop device to stand for a real disk";
    ASSERT_TRUE(RegisterPhysicalDrive(8, loop.c_str()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(PartitionDrive(8, 2), -1);
    EXPECT_EQ(DeleteDriveLayout(8), -1);
    // 5 is the Windows code for denied access. There is one line for each of the two calls, so
    // both were refused when opening the device.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateFile() Error: 5\nCreateFile() Error: 5\n");
    // Queries stay possible.
    DISK_GEOMETRY geometry{};
    EXPECT_NE(GetDriveGeometry(&geometry, 8), 0);
    // An idle loop device has no sectors, so the query succeeds and reports an empty disk.
    EXPECT_EQ(geometry.Cylinders.QuadPart, 0);
}

TEST_F(PhysicalDrivesTest, DriveLettersAndTheirDisks)
{
    // Z names no volume: -1 without an error line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveDeviceNumber('Z'), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(EjectVolume("Z:"));
    // A drive folder is no volume of its own: it cannot be ejected.
    EXPECT_FALSE(EjectVolume("Q:"));

    // A drive on a file system without a disk does not answer the query.
    fs::create_directories("/dev/shm/physicaldrives_" + std::to_string(::getpid()));
    // /dev/shm is held in memory, so drive R exists but has no disk under it. Unlike Z it can be
    // opened, and the failure comes from the query, with an error line.
    fs::create_directory_symlink("/dev/shm/physicaldrives_" + std::to_string(::getpid()), dir / "drives" / "r");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveDeviceNumber('R'), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "IOCTL_STORAGE_GET_DEVICE_NUMBER Error: 1\n");

    char* letters = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetFixedDriveLettersOfDisk(kImageDisk, &letters), 0);   // no drive lies on an image
    testing::internal::GetCapturedStderr();
    // Even when no letter is found the function hands back a buffer, which the caller has to free.
    ASSERT_NE(letters, nullptr);
    std::free(letters);

    std::string disk = DiskNodeOf(dir);
    if (!disk.empty()) {
        // Registered as disk 0, so the expected number for Q is known whatever the real device is
        // called.
        ASSERT_TRUE(RegisterPhysicalDrive(0, disk.c_str()));
        EXPECT_EQ(GetDriveDeviceNumber('Q'), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetFixedDriveLettersOfDisk(0, &letters), 2);
        testing::internal::GetCapturedStderr();
        // Compared by the returned count, without relying on a terminator. R is absent because it
        // has no disk.
        EXPECT_EQ(std::string(letters, 2), "CQ");
        std::free(letters);
    }
    // Removes the link itself; the folder it points to goes in the next step.
    fs::remove(dir / "drives" / "r");
    fs::remove_all("/dev/shm/physicaldrives_" + std::to_string(::getpid()));
    // The skip stands at the end so that the checks before it and the clean-up in /dev/shm have
    // already run.
    if (disk.empty())
        GTEST_SKIP() << "the temporary folder lies on no block device";
}
