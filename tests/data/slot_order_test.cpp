// A slot that turns live or deleted is written so that no torn write can
// give it its new status with old bytes: whole when it lies in one disk
// sector; across two, the status byte after the rest (turning live) or
// before it (turning deleted), with a sync between.
#include <functional>

#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

// Records what reaches the data file: "w<offset>+<length>" and "sync".
class Calls : public FileSystemCalls {
 public:
  ssize_t pwrite(int fd, const void* buf, size_t len, off_t offset) override {
    seen.push_back("w" + std::to_string(offset) + "+" + std::to_string(len));
    return FileSystemCalls::pwrite(fd, buf, len, offset);
  }
  int fdatasync(int fd) override {
    seen.push_back("sync");
    return FileSystemCalls::fdatasync(fd);
  }
  std::vector<std::string> seen;
};

using SlotOrderTest = DataTest;

TEST_F(SlotOrderTest, StatusByteIsWrittenLastWhenLiveAndFirstWhenDeleted) {
  struct Case {
    const char* name;
    uint64_t at;
    size_t length;
    bool becomes_live;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"live, one sector", 400, 77, true, {"w400+77"}},
      {"live, two sectors", 480, 77, true, {"w481+76", "sync", "w480+1"}},
      {"deleted, prefix in one sector", 400, 5, false, {"w400+5"}},
      {"deleted, prefix across two sectors", 510, 5, false, {"w510+1", "sync", "w511+4"}},
  };
  auto f = created(sales_layout());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    set_file_system_calls(&calls);
    std::vector<uint8_t> slot(c.length, 'x');
    write_slot_in_order(*f, c.at, slot, c.becomes_live);
    set_file_system_calls(nullptr);
    EXPECT_EQ(calls.seen, c.seen);
  }
  // A bulk import that defers its syncs writes the slot whole.
  f->commit_mode = CommitMode::Deferred;
  Calls calls;
  set_file_system_calls(&calls);
  std::vector<uint8_t> slot(77, 'x');
  write_slot_in_order(*f, 480, slot, true);
  set_file_system_calls(nullptr);
  EXPECT_EQ(calls.seen, std::vector<std::string>{"w480+77"});
}

}  // namespace
}  // namespace zv::test
