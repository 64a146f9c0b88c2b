// The journal and actions: what the next start makes of a journal that a
// run left (whole, torn, stale, damaged or forged), and what an action left
// without its commit, or naming too few files, does to the files.
#include "engine/data/journal.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/bytes.h"
#include "engine/data/folder_lock.h"
#include "tests/data/data_fixture.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

using Image = std::map<std::string, std::vector<uint8_t>>;

// One journal record as the format lays it out, for records the program
// would never write.
struct Span {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};
std::vector<uint8_t> record(uint32_t salt, const std::string& name, uint64_t cut, uint64_t length,
                            const std::vector<Span>& spans) {
  std::vector<uint8_t> b(16);
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(name.size(), 2);
  b.insert(b.end(), name.begin(), name.end());
  put(cut, 8);
  put(length, 8);
  put(spans.size(), 4);
  for (const Span& s : spans) {
    put(s.offset, 8);
    put(s.bytes.size(), 4);
    b.insert(b.end(), s.bytes.begin(), s.bytes.end());
  }
  std::memcpy(b.data(), "ZVAC", 4);
  store_u32(&b[4], salt);
  store_u32(&b[8], uint32_t(b.size() - 16));
  store_u32(&b[12], 1);
  put(crc32_ieee(b.data(), b.size()), 4);
  return b;
}

class JournalTest : public DataTest {
 protected:
  // COMPANY with five companies; then one action adds "Newco" and renames
  // company 2, and the process dies right after the journal's sync: the
  // image of the folder at that moment.
  Image crashed_in_an_action() {
    auto f = created(company_layout());
    for (int i = 1; i <= 5; ++i) {
      clear_record(*f);
      put_string(*f, 0, 30, "Company " + std::to_string(i));
      EXPECT_EQ(add_record(*f), 0);
    }
    DiesAfterSyncs layer(1);
    set_file_system_calls(&layer);
    {
      Action action({f.get()});
      clear_record(*f);
      put_string(*f, 0, 30, "Newco");
      EXPECT_EQ(add_record(*f), 0);
      EXPECT_EQ(get_record(*f, 2), 0);
      put_string(*f, 0, 30, "Renamed");
      EXPECT_EQ(put_record(*f), 0);
      action.commit();
    }
    set_file_system_calls(nullptr);
    Image image;
    for (const auto& e : fs::directory_iterator(fs::current_path()))
      if (e.is_regular_file()) image[e.path().filename().string()] = bytes_of(e.path().filename());
    close_all_files();
    return image;
  }
  // The image written into the folder "crash", marked left open.
  void restore(const Image& image) {
    fs::remove_all("crash");
    fs::create_directory("crash");
    for (const auto& [name, bytes] : image)
      std::ofstream("crash/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(std::string("crash/") + kFolderLockName) << "OPEN 1\n";
  }
  // The companies' names after the next start in "crash".
  std::vector<std::string> names_after_start() {
    FileDescription description = company_layout();
    description.dos_name = "crash/" + description.dos_name;
    auto f = block(description);
    EXPECT_EQ(open_file(*f), 0);
    std::vector<std::string> names;
    for (uint32_t n = 1; n <= f->header.slot_count; ++n)
      if (get_record(*f, n) == 0) names.push_back(get_string(*f, 0, 30));
    close_all_files();
    EXPECT_FALSE(fs::exists(std::string("crash/") + kJournalName));
    expect_sound(description);
    return names;
  }
};

const std::vector<std::string> kBefore = {"Company 1", "Company 2", "Company 3", "Company 4",
                                          "Company 5"};
const std::vector<std::string> kAfter = {"Company 1", "Renamed",   "Company 3",
                                         "Company 4", "Company 5", "Newco"};

TEST_F(JournalTest, TheNextStartReplaysWholeRecordsOnly) {
  const Image image = crashed_in_an_action();
  ASSERT_TRUE(image.count(kJournalName));
  // The journal up to the end of its last record (zeros follow it).
  std::vector<uint8_t> journal = image.at(kJournalName);
  size_t end = 16;
  while (end + 16 <= journal.size() && std::memcmp(&journal[end], "ZVAC", 4) == 0)
    end += 16 + load_u32(&journal[end + 8]) + 4;
  ASSERT_GT(end, 16u + 20u);
  ASSERT_LE(end, journal.size());
  journal.resize(end);
  const uint32_t salt = load_u32(&journal[8]);
  // The files on the disk know nothing of the action yet.
  restore(image);
  fs::remove(std::string("crash/") + kJournalName);
  ASSERT_EQ(names_after_start(), kBefore);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool replayed;
  };
  const std::vector<uint8_t> company_file = image.at("COMPANY.DAT");
  const Case cases[] = {
      {"whole", [](std::vector<uint8_t>&) {}, true},
      {"whole, zeros after it",
       [](std::vector<uint8_t>& j) { j.insert(j.end(), 4096, uint8_t(0)); }, true},
      {"torn: its last byte missing", [](std::vector<uint8_t>& j) { j.pop_back(); }, false},
      {"torn: cut after its head", [](std::vector<uint8_t>& j) { j.resize(16 + 16); }, false},
      {"a byte of its writes changed", [](std::vector<uint8_t>& j) { j[j.size() - 10] ^= 1; },
       false},
      {"of an earlier salt", [](std::vector<uint8_t>& j) { j[8] ^= 0xFF; }, false},
      {"not a journal", [](std::vector<uint8_t>& j) { std::fill(j.begin(), j.end(), 0x5A); },
       false},
      {"empty", [](std::vector<uint8_t>& j) { j.clear(); }, false},
      {"a forged record naming a file outside the folder",
       [&](std::vector<uint8_t>& j) {
         j.resize(16);
         auto r = record(salt, "../OUTSIDE", 0, 4, {{0, {'b', 'a', 'd', '!'}}});
         j.insert(j.end(), r.begin(), r.end());
       },
       false},
      {"a forged record writing past the length it gives",
       [&](std::vector<uint8_t>& j) {
         j.resize(16);
         auto r = record(salt, "COMPANY.DAT", company_file.size(), company_file.size(),
                         {{company_file.size() - 2, {1, 2, 3, 4}}});
         j.insert(j.end(), r.begin(), r.end());
       },
       false},
      {"a forged record making the file a gigabyte longer than it writes",
       [&](std::vector<uint8_t>& j) {
         j.resize(16);
         auto r = record(salt, "COMPANY.DAT", company_file.size(), company_file.size() + (1u << 30),
                         {{company_file.size(), {1, 2, 3, 4}}});
         j.insert(j.end(), r.begin(), r.end());
       },
       false},
      {"a forged record with a name of 300 bytes",
       [&](std::vector<uint8_t>& j) {
         j.resize(16);
         auto r = record(salt, std::string(300, 'A'), 0, 0, {});
         j.insert(j.end(), r.begin(), r.end());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image damaged = image;
    damaged[kJournalName] = journal;
    c.change(damaged[kJournalName]);
    restore(damaged);
    EXPECT_EQ(names_after_start(), c.replayed ? kAfter : kBefore);
    EXPECT_FALSE(fs::exists("OUTSIDE"));
  }

  // Replayed twice (the first replay cut off before the journal was
  // removed): the same files.  Before the start, a reader (verify) sees the
  // journal's records waiting in the folder left open (the five ADDs and
  // the action since the last checkpoint), and nothing after it.
  restore(image);
  EXPECT_EQ(probe_folder("crash"), FolderState::kLeftOpen);
  EXPECT_EQ(journal_records_left("crash"), 6u);
  ASSERT_EQ(names_after_start(), kAfter);
  EXPECT_EQ(journal_records_left("crash"), 0u);
  std::ofstream(std::string("crash/") + kJournalName, std::ios::binary)
      .write(reinterpret_cast<const char*>(journal.data()), std::streamsize(journal.size()));
  std::ofstream(std::string("crash/") + kFolderLockName) << "OPEN 1\n";
  EXPECT_EQ(names_after_start(), kAfter);
}

TEST_F(JournalTest, AnActionLeftWithoutCommitChangesNothing) {
  auto sales = created(sales_layout());
  auto companies = created(company_layout());
  for (int i = 1; i <= 40; ++i) {
    clear_record(*sales);
    put_string(*sales, 0, 30, "Company " + std::to_string(i % 3));
    put_long(*sales, 30, 70000 + i);
    ASSERT_EQ(add_record(*sales), 0);
  }
  const auto data_before = bytes_of("SALES.DAT"), key_before = bytes_of("SALES.K01"),
             journal_before = bytes_of(kJournalName);
  {
    Action action({sales.get(), companies.get()});
    for (int i = 0; i < 30; ++i) {
      clear_record(*sales);
      put_string(*sales, 0, 30, "Extra " + std::to_string(i));
      ASSERT_EQ(add_record(*sales), 0);
    }
    ASSERT_EQ(get_record(*sales, 3), 0);
    ASSERT_EQ(delete_record(*sales), 0);
    EXPECT_EQ(sales->live_count(), 69u);
  }
  EXPECT_EQ(bytes_of("SALES.DAT"), data_before);
  EXPECT_EQ(bytes_of("SALES.K01"), key_before);
  EXPECT_EQ(bytes_of(kJournalName), journal_before);
  // The control block is as the action found it: the next statement works.
  EXPECT_EQ(sales->live_count(), 40u);
  EXPECT_EQ(record_count_of(*sales, 0), 40u);
  clear_record(*sales);
  put_string(*sales, 0, 30, "After");
  ASSERT_EQ(add_record(*sales), 0);
  EXPECT_EQ(sales->current, 41u);
  close_all_files();
  expect_sound(sales_layout());
}

TEST_F(JournalTest, AStatementOnAFileTheActionDoesNotNameIsRefused) {
  auto sales = created(sales_layout());
  auto companies = created(company_layout());
  Action action({sales.get()});
  clear_record(*companies);
  put_string(*companies, 0, 30, "Acme");
  EXPECT_EQ(raised_code([&] { add_record(*companies); }), 1011);
  EXPECT_EQ(companies->live_count(), 0u);
}

// A file closed inside an action has lost its writes: the commit undoes
// the rest rather than keep half of the action.
TEST_F(JournalTest, AnActionWhoseFileWasClosedInItCommitsNothing) {
  auto sales = created(sales_layout());
  auto companies = created(company_layout());
  {
    Action action({sales.get(), companies.get()});
    clear_record(*sales);
    put_string(*sales, 0, 30, "Acme");
    ASSERT_EQ(add_record(*sales), 0);
    clear_record(*companies);
    put_string(*companies, 0, 30, "Acme");
    ASSERT_EQ(add_record(*companies), 0);
    close_file(*companies);
    EXPECT_EQ(raised_code([&] { action.commit(); }), 1011);
  }
  EXPECT_EQ(sales->live_count(), 0u);
  close_all_files();
  expect_sound(sales_layout());
}

// A link planted under the journal's name while the program runs is never
// written through: the change is refused and the link's target keeps its
// bytes.
TEST_F(JournalTest, AJournalPlantedAsALinkIsNotWrittenThrough) {
  auto companies = created(company_layout());
  const std::string victim = path("victim");
  std::ofstream(victim, std::ios::binary) << "precious";
  std::filesystem::remove(path(kJournalName));
  std::filesystem::create_symlink(victim, path(kJournalName));
  clear_record(*companies);
  put_string(*companies, 0, 30, "Acme");
  EXPECT_NE(raised_code([&] { add_record(*companies); }), 0);
  const std::vector<uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
  EXPECT_EQ(bytes_of("victim"), precious);
  EXPECT_EQ(companies->live_count(), 0u);
  std::filesystem::remove(path(kJournalName));
}

TEST(JournalCrcTest, MatchesTheStandardCheckValues) {
  auto crc = [](const std::string& s, uint32_t start = 0) {
    return crc32_ieee(reinterpret_cast<const uint8_t*>(s.data()), s.size(), start);
  };
  EXPECT_EQ(crc(""), 0u);
  EXPECT_EQ(crc("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // In two parts, cut where the eight-byte steps do not fall.
  EXPECT_EQ(crc("456789", crc("123")), 0xCBF43926u);
}

}  // namespace
}  // namespace zv::test
