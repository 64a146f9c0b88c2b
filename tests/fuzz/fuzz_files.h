// Shared pieces of the fuzz targets that read data, key and memo files: a
// folder of their own on a memory-backed file system, the program's file
// declarations, files written whole, and the statements that read and
// change a file run over whatever the files hold.  Damage may raise a
// run-time error, never anything worse (the sanitizers watch).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/files.h"
#include "engine/core/bytes.h"
#include "engine/core/run_error.h"
#include "engine/data/data_check.h"
#include "engine/data/file_control_block.h"
#include "engine/data/file_definition.h"
#include "engine/data/folder_lock.h"
#include "engine/data/folder_repair.h"
#include "engine/data/memo_file.h"
#include "engine/data/record_statements.h"
#include "tests/support/temp_folder.h"

namespace zv::fuzz {

// The folder of this process's files, made at its first use and removed
// when the process ends.
inline const std::string& folder() {
  static const test::TempFolder f("zv_fuzz", test::memory_backed_base());
  return f.path().native();
}

inline std::string path_of(const std::string& name) {
  return folder() + "/" + name;
}

inline void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  write_file(name, bytes.data(), bytes.size());
}
inline std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream in(path_of(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Marks the folder as left open by a run that did not close its files.
inline void mark_left_open() {
  std::ofstream(path_of(kFolderLockName)) << "OPEN 1\n";
}

// The program's declaration of a file (0 SALES, 1 COMPANY ...), in the
// fuzz folder.
struct Declared {
  FileDescription description;
  std::vector<uint8_t> declaration;
};
inline const Declared& declared(size_t index) {
  static std::vector<Declared> all = [] {
    std::vector<Declared> d;
    for (FileDescription description : app::file_descriptions()) {
      auto decl = file_declaration_bytes(description);
      description.dos_name = path_of(description.dos_name);
      d.push_back({description, decl});
    }
    return d;
  }();
  return all[index];
}
inline std::unique_ptr<FileControlBlock> block_of(size_t index) {
  const Declared& d = declared(index);
  return make_file_control_block(d.description.dos_name, d.declaration);
}

// The files (by name: SALES.DAT, SALES.K01 ...) of a sound file of the
// program with `records` records: strings, numbers and memos of none to two
// blocks that differ from record to record, every fifth record deleted.
inline std::map<std::string, std::vector<uint8_t>> sound_files(size_t index, int records) {
  auto f = block_of(index);
  if (create_file(*f) != 0) std::abort();
  for (int i = 1; i <= records; ++i) {
    for (uint8_t& b : f->record) b = ' ';
    for (const RecordFieldDescription& field : declared(index).description.fields) {
      uint8_t* at = f->record.data() + field.offset;
      if (field.type == kFieldString) {
        std::string text = field.name.substr(4) + " " + std::to_string(i * 7919 % 1000);
        for (size_t c = 0; c < field.length && c < text.size(); ++c) at[c] = uint8_t(text[c]);
      } else if (field.type == kFieldLong) {
        store_i32(at, 70000 + i % 40);
      } else if (field.type == kFieldReal) {
        store_f64(at, i * 1.25);
      } else {
        for (size_t c = 0; c < field.length; ++c) at[c] = 0;
      }
    }
    for (size_t c = 0; c < f->memo.size(); ++c)
      f->memo[c] = c < size_t(i * 37 % 500) ? uint8_t('a' + (i + c) % 26) : ' ';
    if (add_record(*f) != 0) std::abort();
  }
  for (uint32_t n = 5; n <= f->header.slot_count; n += 5)
    if (get_record(*f, n) != 0 || delete_record(*f) != 0) std::abort();
  close_all_files();
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : std::filesystem::directory_iterator(folder())) {
    std::string name = e.path().filename().string();
    std::string stem = declared(index).description.dos_name.substr(folder().size() + 1);
    stem.resize(stem.find('.') + 1);
    if (name.rfind(stem, 0) == 0) files[name] = read_file(name);
  }
  return files;
}

// Reads the file in every way the program does, then changes it: each
// statement may work or raise; reading loops must end by themselves.
inline void exercise(FileControlBlock& f) {
  if (!f.is_open()) return;
  for (uint32_t n = 1; n <= f.header.slot_count && n <= 400; ++n) get_record(f, n);
  // Every memo chain as export follows it.
  MemoChainCheck chains(f);
  for (uint32_t n = 1; n <= f.header.slot_count && n <= 400; ++n) {
    try {
      chains.check(n);
    } catch (const RunError&) {
    }
  }
  for (size_t k = 0; k < f.keys.size(); ++k) {
    KeyControlBlock& key = f.keys[k];
    if (!key.open) continue;
    // The entry count that lists and reports trust: never more than the
    // file's nodes can hold.
    const uint32_t count = record_count_of(f, int(k));
    const uint64_t room = uint64_t(key.header.nodes) * key.capacity();
    if (count > room) std::abort();
    // A walk may meet more entries than the header counts, never more than
    // the nodes hold.
    const int bound = int(std::min<uint64_t>(room + 2, 100000));
    // Forward from the first entry, backward from the last, and from every
    // value read on the way forward.
    std::vector<std::vector<uint8_t>> values;
    set_key(f, int(k));
    for (int steps = 0; next_record(f) == 0; ++steps) {
      if (steps > bound) std::abort();  // a reading loop that does not end
      if (values.size() < 64) values.push_back(key_value_of(f, int(k)));
    }
    set_key_position(f, int(k), int32_t(std::min<uint32_t>(count, INT32_MAX)));
    for (int steps = 0; previous_record(f) == 0; ++steps)
      if (steps > bound) std::abort();
    for (const auto& v : values) {
      set_key_value(f, int(k), v);
      for (int steps = 0; steps < 3 && next_record(f) == 0; ++steps) {
      }
      set_key_value(f, int(k), v);
      for (int steps = 0; steps < 3 && previous_record(f) == 0; ++steps) {
      }
    }
    for (uint32_t n = 1; n <= count && n <= 400; n += 7) get_by_position(f, int(k), int32_t(n));
    set_key(f, int(k));
    skip_records(f, 3);
    skip_records(f, -2);
    get_by_key(f, int(k));
    pointer_of_key(f, int(k));
  }
  if (get_record(f, 1) == 0) {
    if (!f.memo.empty()) f.memo[0] = uint8_t(f.memo[0] == 'x' ? 'y' : 'x');
    f.record[0] = uint8_t(f.record[0] ^ 1);
    put_record(f);
    delete_record(f);
  }
  add_record(f);
}

// Opens the file, runs the start-up check when the folder is marked left
// open, exercises it and checks it.
inline void open_and_exercise(size_t index) {
  auto f = block_of(index);
  try {
    int err = open_file(*f);
    FileControlBlock* files[] = {f.get()};
    if (f->is_open()) repair_files_at_start(files, std::span(&err, 1), folder_left_open(f->path));
    exercise(*f);
  } catch (const RunError&) {
  }
  close_all_files();
  check_data_file(declared(index).description.dos_name, declared(index).declaration);
}

// One input of the data, key and memo targets: the sound files of file
// `index` (made once, with `records` records), `name` among them replaced by
// the fuzzer's bytes, opened and exercised; with `also_left_open` a second
// time as after a run that left the folder open.
inline void fuzz_one_file(size_t index, int records, const std::string& name, const uint8_t* data,
                          size_t size, bool also_left_open) {
  static const std::map<std::string, std::vector<uint8_t>> sound = sound_files(index, records);
  for (bool left_open : {false, also_left_open}) {
    for (const auto& [file, bytes] : sound) write_file(file, bytes);
    write_file(name, data, size);
    if (left_open) mark_left_open();
    open_and_exercise(index);
    if (!also_left_open) break;
  }
}

}  // namespace zv::fuzz
