// Writes the seed corpus of every fuzz target into DIR/<target>/: small
// valid files of each kind, made by the same code that writes them in the
// programs.
#include <filesystem>
#include <fstream>

#include "engine/data/journal.h"
#include "engine/windows/help_file.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

namespace fs = std::filesystem;

// Missing folders are made on the way, and a seed of the same name is replaced, so a second run
// into the same DIR gives fresh files.
void seed(const fs::path& dir, const std::string& target, const std::string& name,
          const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir / target);
  std::ofstream(dir / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Goes by the string's length, not by a terminating zero, so a seed may hold zero bytes; the sales
// CSV below starts with one.
void seed(const fs::path& dir, const std::string& target, const std::string& name,
          const std::string& text) {
  seed(dir, target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  // Twelve records are enough for sound_files to delete some (slots 5 and 10); none and three give
  // files without a deleted slot.
  for (int records : {0, 3, 12}) {
    auto company = zv::fuzz::sound_files(1, records);
    seed(dir, "fuzz_data_file", "company_" + std::to_string(records), company["COMPANY.DAT"]);
    seed(dir, "fuzz_memo_file", "company_" + std::to_string(records), company["COMPANY.MEM"]);
  }
  {
    // The journal of a run that added, changed and deleted companies and
    // was stopped before its close.
    auto company = zv::fuzz::sound_files(1, 12);
    for (const auto& [file, bytes] : company) zv::fuzz::write_file(file, bytes);
    auto f = zv::fuzz::block_of(1);
    if (zv::open_file(*f) != 0) return 1;
    for (int i = 0; i < 3; ++i) {
      std::fill(f->record.begin(), f->record.end(), uint8_t('j' + i));
      std::fill(f->memo.begin(), f->memo.end(), uint8_t('m' + i));
      zv::add_record(*f);
    }
    if (zv::get_record(*f, 2) == 0) {
      f->record[1] = 'Q';
      zv::put_record(*f);
    }
    if (zv::get_record(*f, 3) == 0) zv::delete_record(*f);
    // Read while the file is still open: close_all_files must come after this, or the seed would
    // not be the journal of an interrupted run.
    std::vector<uint8_t> journal = zv::fuzz::read_file(zv::kJournalName);
    // Records start at byte 16: a 16-byte head with the body's length at offset 8, the body, then
    // 4 bytes of CRC. A body of 10 bytes moves end from 16 to 46. The walk stops at the first
    // record that does not begin with Z.
    size_t end = 16;
    while (end + 20 <= journal.size() && journal[end] == 'Z')
      end += 16 + zv::load_u32(&journal[end + 8]) + 4;
    // A last length that runs past the data would put end beyond the size; the minimum keeps
    // resize from padding the seed with zeros.
    journal.resize(std::min(end, journal.size()));
    seed(dir, "fuzz_journal", "company_actions", journal);
    zv::close_all_files();
  }
  for (int records : {0, 1, 14, 60}) {
    auto sales = zv::fuzz::sound_files(0, records);
    seed(dir, "fuzz_key_file", "sales_" + std::to_string(records), sales["SALES.K01"]);
  }
  // A help file of two linked topics, in both formats.
  zv::HelpTopic a;
  a.name = zv::help_topic_name("MAIN");
  a.height = 3;
  a.width = 10;
  a.cells.assign(30, {uint8_t('x'), 0x1F});
  a.flags.assign(30, 0);
  a.links.push_back({.row = 2, .col = 2, .width = 4, .target = zv::help_topic_name("NEXT")});
  // Copied after the link was added, so this topic's link to NEXT leads to itself.
  zv::HelpTopic b = a;
  b.name = zv::help_topic_name("NEXT");
  b.fixed = true;
  b.top = 5;
  b.left = 7;
  b.flags.clear();
  std::vector<zv::HelpTopic> topics = {a, b};
  seed(dir, "fuzz_help_file", "format1", zv::write_help_file(topics, 1));
  seed(dir, "fuzz_help_file", "format2", zv::write_help_file(topics, 2));
  seed(dir, "fuzz_help_file", "format2_plain", zv::write_help_file(topics, 2, false));
  // The fuzz target picks the file by the first byte modulo the number of files, so 1 stands for
  // COMPANY here and 0 for SALES below.
  seed(dir, "fuzz_csv_import", "company",
       std::string(1, '\1') +
           "NAME,ADDRESS,CITY,STATE,ZIP,PHONE,SALES,NOTES\r\n"
           "Acme,\"1 Main St, Suite "
           "2\",Boston,MA,02134-0000,(617)555-0100,1250.50,\"two\nlines\"\r\n"
           "Brill,,Denver,CO,80201,3035550100,-3.25,\r\n");
  seed(dir, "fuzz_csv_import", "sales",
       std::string(1, '\0') +
           "COMPANY,DATE,ITEM,QUANTITY,AMOUNT,ARP,INVP\r\n"
           "Acme,2024-03-01,Widget,3,30.00,N,N\r\n");
  // The target cuts this by its bytes: 'a' (97) gives a piece of 1 + 97 % 8 = 2, the ESC after it
  // (27) one of 4, which splits the second arrow key after its ESC. The lone ESC at the end is
  // left to the timeout.
  seed(dir, "fuzz_terminal_input", "keys",
       "ab\x1b[A\x1b[1;5C\x1bOP\x1b[27;5;13~\x1b[13;5u\xc3\xa9\x1b");
  seed(dir, "fuzz_terminal_input", "replies", "\x1b[?1u\x1b[?62;22c\x7f\x08\x03\x0a");
  return 0;
}
