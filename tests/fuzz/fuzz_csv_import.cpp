// CSV import: the rows of a CSV text, each field stored into the record or
// memo of a file of the program as import stores it; and the same bytes
// taken as a record and decoded as export decodes a record read from a
// file.
#include <algorithm>
#include <string_view>

#include "tools/csv_codec.h"
#include "tools/csv_fields.h"
#include "tools/csv_program_files.h"

namespace {

struct Columns {
  std::vector<zv::tools::ToolField> fields;
  size_t data_length = 0, memo_length = 0;
};

const std::vector<Columns>& columns() {
  static const std::vector<Columns> all = [] {
    std::vector<Columns> c;
    for (const zv::tools::ProgramFile& pf : zv::tools::program_files()) {
      auto f = zv::tools::file_block_in("/nonexistent", pf);
      c.push_back({zv::tools::tool_fields(f->layout, pf.forms), f->record.size(), f->memo.size()});
    }
    return c;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Columns& file = columns()[size ? data[0] % columns().size() : 0];
  const bool memo = file.memo_length != 0;
  std::vector<uint8_t> record(file.data_length, ' '), notes(file.memo_length, ' ');
  auto bytes_of = [&](size_t i) -> std::span<uint8_t> {
    return memo && i + 1 == file.fields.size() ? std::span(notes) : std::span(record);
  };
  zv::tools::CsvReader reader(text);
  int rows = 0;
  while (auto row = reader.next()) {
    if (++rows > 1000) break;
    for (size_t c = 0; c < row->size(); ++c) {
      size_t i = c % file.fields.size();
      zv::tools::encode_field(file.fields[i], (*row)[c], bytes_of(i));
    }
  }
  for (size_t i = 0; i < file.fields.size(); ++i)
    zv::tools::decode_field(file.fields[i], bytes_of(i));
  // The input's own bytes as a record and memo read from a file.
  std::copy_n(data, std::min(size, record.size()), record.begin());
  if (size > record.size())
    std::copy_n(data + record.size(), std::min(size - record.size(), notes.size()), notes.begin());
  for (size_t i = 0; i < file.fields.size(); ++i)
    zv::tools::decode_field(file.fields[i], bytes_of(i));
  return 0;
}
