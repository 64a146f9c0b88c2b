#include "engine/data/data_check.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/data/data_file_header.h"
#include "engine/data/key_file.h"
#include "engine/data/key_value.h"
#include "engine/data/memo_file.h"

namespace zv {

namespace {

bool slurp(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

struct Checker {
  CheckReport& report;
  void problem(std::string s) { report.problems.push_back(std::move(s)); }
};

struct LiveRecord {
  std::vector<uint8_t> data;
  uint32_t link = 0;
};

void check_key(Checker& c, const std::string& path, const KeyDescriptor& kd,
               const std::vector<ValueKind>& kinds, const std::map<uint32_t, LiveRecord>& live) {
  std::vector<uint8_t> bytes;
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (!slurp(path, bytes)) return c.problem(name + ": missing");
  ByteView v(bytes.data(), bytes.size());
  if (!v.has(0, kKeyBlockSize)) return c.problem(name + ": header is short");
  KeyFileHeader h = decode_key_header(bytes.data());
  const size_t len = kd.length, elen = len + 4;
  const unsigned cap = unsigned(499 / elen);
  if (h.entry_length != elen) return c.problem(name + ": entry length differs from the key");
  if (h.capacity != cap) c.problem(name + ": node capacity differs from the key");
  if (h.attributes != kd.attributes) c.problem(name + ": key attributes differ from the key");
  if (h.components != kd.components.size())
    c.problem(name + ": component count differs from the key");
  uint32_t blocks = uint32_t(bytes.size() / kKeyBlockSize);
  if (h.nodes == 0 || h.nodes + 1ull > blocks)
    return c.problem(name + ": node count beyond the file");
  if (h.root == 0 || h.root > h.nodes) return c.problem(name + ": root out of range");
  if (h.depth == 0 || h.depth > 32) return c.problem(name + ": depth out of range");
  auto node_at = [&](uint32_t n) { return bytes.data() + size_t(n) * kKeyBlockSize; };
  auto count = [&](uint32_t n) { return unsigned(node_at(n)[0]); };
  auto next = [&](uint32_t n) { return load_u32(node_at(n) + 1); };
  auto prev = [&](uint32_t n) { return load_u32(node_at(n) + 5); };
  auto parent = [&](uint32_t n) { return load_u32(node_at(n) + 9); };
  auto num = [&](uint32_t n, unsigned i) {
    return load_u32(node_at(n) + kKeyNodeHeadSize + i * elen);
  };
  auto val = [&](uint32_t n, unsigned i) { return node_at(n) + kKeyNodeHeadSize + i * elen + 4; };

  // Walk the tree level by level from the root.
  std::vector<bool> seen(h.nodes + 1, false);
  std::vector<uint32_t> level{h.root};
  seen[h.root] = true;
  if (parent(h.root) || next(h.root) || prev(h.root))
    c.problem(name + ": root has a parent or neighbours");
  std::vector<uint32_t> leaves;
  for (unsigned depth = 1; depth <= h.depth && !level.empty(); ++depth) {
    const bool leaf = depth == h.depth;
    for (size_t i = 0; i < level.size(); ++i) {
      uint32_t n = level[i];
      if (count(n) > cap) {
        c.problem(name + ": node " + std::to_string(n) + " holds more entries than fit");
        return;
      }
      if (count(n) == 0 && n != h.root)
        c.problem(name + ": node " + std::to_string(n) + " is empty");
      uint32_t want_prev = i ? level[i - 1] : 0,
               want_next = i + 1 < level.size() ? level[i + 1] : 0;
      if (prev(n) != want_prev || next(n) != want_next)
        c.problem(name + ": node " + std::to_string(n) + " is not linked to its neighbours");
    }
    if (leaf) {
      leaves = level;
      break;
    }
    std::vector<uint32_t> below;
    for (uint32_t n : level) {
      for (unsigned i = 0; i < count(n); ++i) {
        uint32_t child = num(n, i);
        if (child == 0 || child > h.nodes) {
          c.problem(name + ": node " + std::to_string(n) + " names a child out of range");
          return;
        }
        if (seen[child]) {
          c.problem(name + ": node " + std::to_string(child) + " is reached twice (a loop)");
          return;
        }
        seen[child] = true;
        if (parent(child) != n)
          c.problem(name + ": node " + std::to_string(child) + " names the wrong parent");
        if (count(child) == 0 || count(child) > cap) continue;
        if (compare_key_values(val(n, i), val(child, count(child) - 1), len) != 0)
          c.problem(name + ": entry for node " + std::to_string(child) +
                    " does not hold its highest value");
        below.push_back(child);
      }
    }
    level = below;
  }
  if (!leaves.empty() && leaves.back() != h.last_leaf)
    c.problem(name + ": last leaf is not the rightmost leaf");
  for (uint32_t n = 1; n <= h.nodes; ++n) {
    if (seen[n]) continue;
    for (size_t i = 0; i < kKeyBlockSize; ++i)
      if (node_at(n)[i]) {
        c.problem(name + ": unused node " + std::to_string(n) + " is not zero");
        break;
      }
  }
  // Order and keys = live records.
  std::map<uint32_t, int> entries_of;
  uint32_t total = 0, first = 0, last = 0;
  const uint8_t* pv = nullptr;
  uint32_t prec = 0;
  for (uint32_t n : leaves) {
    for (unsigned i = 0; i < count(n); ++i) {
      uint32_t rec = num(n, i);
      const uint8_t* value = val(n, i);
      if (pv) {
        int cmp = compare_key_values(pv, value, len);
        if (cmp > 0 || (cmp == 0 && prec >= rec))
          c.problem(name + ": entries out of order at record " + std::to_string(rec));
      }
      pv = value;
      prec = rec;
      if (!total) first = rec;
      last = rec;
      ++total;
      ++entries_of[rec];
      auto it = live.find(rec);
      if (it == live.end()) {
        c.problem(name + ": entry names record " + std::to_string(rec) + ", which is not live");
        continue;
      }
      std::vector<uint8_t> built = build_key_value(kd, kinds, it->second.data);
      if (compare_key_values(built.data(), value, len) != 0)
        c.problem(name + ": entry of record " + std::to_string(rec) + " differs from the record");
    }
  }
  for (auto& [rec, r] : live) {
    std::vector<uint8_t> built = build_key_value(kd, kinds, r.data);
    bool stored = (kd.attributes & kKeyAttrNulls) || !is_null_key_value(kd, kinds, built);
    int n = entries_of.count(rec) ? entries_of[rec] : 0;
    if (n != (stored ? 1 : 0))
      c.problem(name + ": record " + std::to_string(rec) + " has " + std::to_string(n) +
                " entries");
  }
  if (total != h.entries) c.problem(name + ": header entry count differs from the leaves");
  if (first != h.first_record || last != h.last_record)
    c.problem(name + ": first or last record number differs from the leaves");
}

void check_memo(Checker& c, const std::string& path, uint16_t memo_length,
                const std::map<uint32_t, LiveRecord>& live) {
  std::vector<uint8_t> bytes;
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (!slurp(path, bytes)) return c.problem(name + ": missing");
  if (bytes.size() < kMemoHeaderSize || load_u16(bytes.data()) != kMemoSignature)
    return c.problem(name + ": wrong signature");
  uint32_t blocks = uint32_t((bytes.size() - kMemoHeaderSize) / kMemoBlockSize);
  std::vector<uint32_t> owner(blocks + 1, 0);  // 0 free, UINT32_MAX the free chain
  auto walk = [&](uint32_t first, uint32_t who, const std::string& what, size_t limit) {
    uint32_t n = first;
    size_t steps = 0;
    while (n != 0) {
      if (n > blocks)
        return c.problem(name + ": " + what + " names block " + std::to_string(n) +
                         " beyond the file");
      if (owner[n] == who) return c.problem(name + ": " + what + " loops");
      if (owner[n] != 0)
        return c.problem(name + ": block " + std::to_string(n) + " is in two chains");
      owner[n] = who;
      if (++steps > limit) return c.problem(name + ": " + what + " is longer than the memo");
      n = load_u32(bytes.data() + kMemoHeaderSize + size_t(n - 1) * kMemoBlockSize);
    }
  };
  size_t per_memo = (memo_length + kMemoTextPerBlock - 1) / kMemoTextPerBlock;
  for (auto& [rec, r] : live)
    if (r.link) walk(r.link, rec, "memo of record " + std::to_string(rec), per_memo);
  walk(load_u32(bytes.data() + 2), UINT32_MAX, "free chain", blocks);
}

}  // namespace

CheckReport check_data_file(const std::string& data_path, std::span<const uint8_t> declaration,
                            const std::vector<std::vector<ValueKind>>& kinds,
                            const std::string& password) {
  CheckReport report;
  Checker c{report};
  std::string why;
  auto layout = parse_file_declaration(ByteView(declaration.data(), declaration.size()), &why);
  if (!layout) {
    c.problem("declaration: " + why);
    return report;
  }
  std::vector<uint8_t> bytes;
  std::string name = data_path.substr(data_path.find_last_of('/') + 1);
  if (!slurp(data_path, bytes)) {
    c.problem(name + ": missing");
    return report;
  }
  uint16_t key = scramble_key_of(password);
  DataFileHeader h;
  HeaderFault fault = decode_data_header(ByteView(bytes.data(), bytes.size()), key, h);
  if (fault != HeaderFault::None) {
    c.problem(name + (fault == HeaderFault::Short       ? ": header is short"
                      : fault == HeaderFault::Signature ? ": wrong signature"
                                                        : ": wrong checksum"));
    return report;
  }
  if (h.record_length != layout->record_length)
    c.problem(name + ": record length differs from the declaration");
  if (h.key_count != layout->key_count)
    c.problem(name + ": key count differs from the declaration");
  if (h.record_length <= kRecordPrefixSize || h.first_record_offset < kDataHeaderSize) {
    c.problem(name + ": record length or offset of record 1 out of range");
    return report;
  }
  uint64_t want = h.first_record_offset + uint64_t(h.slot_count) * h.record_length;
  if (want != bytes.size()) {
    c.problem(name + ": file size does not match the slot count");
    if (want > bytes.size()) return report;
  }
  if (h.deleted_count > h.slot_count) c.problem(name + ": more deleted records than slots");
  // Slots.
  std::map<uint32_t, LiveRecord> live;
  std::set<uint32_t> deleted;
  uint32_t first = 0, last = 0;
  const size_t dlen = h.record_length - kRecordPrefixSize;
  for (uint32_t n = 1; n <= h.slot_count; ++n) {
    const uint8_t* p = bytes.data() + h.first_record_offset + size_t(n - 1) * h.record_length;
    if (p[0] & kStatusDeleted) {
      deleted.insert(n);
      continue;
    }
    if (!first) first = n;
    last = n;
    LiveRecord r;
    r.data.assign(p + kRecordPrefixSize, p + kRecordPrefixSize + dlen);
    if (layout->attributes & kFileAttrScrambleData) scramble(r.data.data(), r.data.size(), key);
    r.link = load_u32(p + 1);
    live.emplace(n, std::move(r));
  }
  if (first != h.first_live || last != h.last_live)
    c.problem(name + ": first or last live record number is wrong");
  // Deleted chain.
  std::set<uint32_t> chain;
  for (uint32_t n = h.first_deleted; n != 0;) {
    if (n > h.slot_count) {
      c.problem(name + ": deleted chain leaves the file");
      break;
    }
    if (!deleted.count(n)) {
      c.problem(name + ": deleted chain runs through live record " + std::to_string(n));
      break;
    }
    if (!chain.insert(n).second) {
      c.problem(name + ": deleted chain loops");
      break;
    }
    n = load_u32(bytes.data() + h.first_record_offset + size_t(n - 1) * h.record_length + 1);
  }
  if (chain.size() != h.deleted_count || deleted.size() != h.deleted_count)
    c.problem(name + ": deleted count, deleted slots and deleted chain disagree");
  // Keys and memo.
  for (size_t i = 0; i < layout->keys.size(); ++i) {
    const KeyDescriptor& kd = layout->keys[i];
    if (kd.is_index()) continue;
    std::vector<ValueKind> k = i < kinds.size() ? kinds[i] : std::vector<ValueKind>{};
    if (k.size() != kd.components.size()) {
      k.clear();
      for (auto& comp : kd.components) k.push_back(value_kind_of_type_code(comp.type));
    }
    check_key(c, key_file_name(data_path, int(i + 1), false), kd, k, live);
  }
  if (layout->has_memo()) {
    check_memo(c, with_extension(data_path, ".MEM"), layout->memo_length, live);
  }
  return report;
}

}  // namespace zv
