// Which mounts let several clerks write a folder, read from sample lines of
// /proc/self/mountinfo.
#include "engine/data/network_folder.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

constexpr std::string_view kMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 0:35 / /srv/nfs rw,relatime shared:20 - nfs4 server:/export "
    "rw,vers=4.2,rsize=1048576,hard,proto=tcp,local_lock=none,addr=10.0.0.2\n"
    "41 22 0:36 / /srv/nolock rw,relatime - nfs server:/export rw,vers=3,nolock,addr=10.0.0.2\n"
    "42 22 0:37 / /srv/local rw,relatime - nfs server:/export rw,vers=3,local_lock=posix\n"
    "43 22 0:38 / /srv/smb rw,relatime - cifs //server/share rw,vers=3.1.1,cache=strict\n"
    "44 22 0:39 / /srv/smb\\040nobrl rw,relatime - cifs //server/share rw,vers=3.0,nobrl\n"
    "45 41 0:40 / /srv/nolock/inner rw,relatime - ext4 /dev/sdb1 rw\n";

TEST(NetworkFolderTest, MountsThatKeepTheirLocksOnTheClientAreRefused) {
  struct Case {
    const char* folder;
    const char* says;  // part of the refusal; empty: shared writing allowed
  };
  const Case cases[] = {
      {"/home/anna/sales", ""},
      {"/srv/nfs/sales", ""},
      {"/srv/nfs", ""},
      {"/srv/nolock/sales", "NFS mount with nolock"},
      {"/srv/nolockx/sales", ""},  // another mount point's name only begins the same
      {"/srv/local/sales", "NFS mount with local_lock=posix"},
      {"/srv/smb/sales", ""},
      {"/srv/smb nobrl/sales", "SMB mount with nobrl"},
      {"/srv/nolock/inner/sales", ""},  // the innermost mount counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string why = shared_writing_refusal(kMounts, c.folder);
    if (*c.says == 0) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
      EXPECT_EQ(why.rfind(c.folder, 0), 0u) << why;
    }
  }
  // Lines that do not parse are passed over.
  EXPECT_EQ(shared_writing_refusal("garbage\n\n41 22 0:36 / /x rw\n", "/x/y"), "");
}

}  // namespace
}  // namespace zv::test
