#include "platform/MountTable.h"
#include "platform/Path.h"

#include <gtest/gtest.h>

using platform::MountTable;
using platform::pathFromBytes;

namespace {

// Lines as the kernel writes them: a bind mount of a folder of the root device,
// a mount point with a space and a backslash (written in octal), a mount under
// a name that is not UTF-8, and lines without the fields.
const QByteArray kMountInfo = "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                              "72 32 254:0 /home/me/photos /mnt/photos rw,relatime - ext4 /dev/vda rw\n"
                              "73 32 0:40 / /media/USB\\040Disk\\134x rw - vfat /dev/sdb1 rw\n"
                              "74 32 0:41 / /media/caf\\351 rw - tmpfs tmpfs rw\n"
                              "garbage\n"
                              "\n";

TEST(MountTable, KnowsEveryMountPointOfTheKernelsTable)
{
    const MountTable table = MountTable::fromMountInfo(kMountInfo);

    for (const QByteArray mounted : {"/", "/mnt/photos", "/media/USB Disk\\x", "/media/caf\xe9"})
        EXPECT_TRUE(table.isMountPoint(pathFromBytes(mounted))) << mounted.constData();
    for (const QByteArray folder : {"/home/me/photos", "/mnt", "/media/USB\\040Disk\\134x", "/media/USB", "garbage"})
        EXPECT_FALSE(table.isMountPoint(pathFromBytes(folder))) << folder.constData();
}

TEST(MountTable, ReadsThisProcesssTable)
{
    EXPECT_TRUE(MountTable::current().isMountPoint(QStringLiteral("/")));
}

} // namespace
