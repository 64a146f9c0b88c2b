// Insert and delete of key entries: the tree changes that fix the bytes of
// a key file.
#include <cstring>

#include "engine/core/run_error.h"
#include "engine/data/key_file.h"
#include "engine/data/key_value.h"
#include "engine/data/position_flags.h"

namespace zv {

namespace {

[[noreturn]] void damaged(const KeyControlBlock& k) {
  raise_error(kInvalidKeyFile, k.path);
}

// One entry being placed: its number (record or child node) and value.
struct Entry {
  uint32_t number;
  const uint8_t* value;
};

class Tree {
 public:
  explicit Tree(KeyControlBlock& k)
      : k_(k), len_(k.key_length()), elen_(k.entry_length()), cap_(k.capacity()) {}

  void set(KeyNode& n, unsigned i, Entry e) {
    uint8_t* p = k_.entry(n, i);
    store_u32(p, e.number);
    std::memmove(p + 4, e.value, len_);
  }
  void insert_at(KeyNode& n, unsigned i, Entry e) {
    unsigned c = n.count();
    uint8_t* p = k_.entry(n, i);
    std::memmove(p + elen_, p, (c - i) * elen_);
    n.set_count(c + 1);
    set(n, i, e);
  }
  void remove_at(KeyNode& n, unsigned i) {
    unsigned c = n.count();
    uint8_t* p = k_.entry(n, i);
    std::memmove(p, p + elen_, (c - i - 1) * elen_);
    std::memset(k_.entry(n, c - 1), 0, elen_);
    n.set_count(c - 1);
  }
  std::vector<uint8_t> last_value(const KeyNode& n) {
    if (n.count() == 0) damaged(k_);
    const uint8_t* v = k_.value(n, n.count() - 1u);
    return std::vector<uint8_t>(v, v + len_);
  }
  uint32_t new_node() {
    if (k_.header.nodes == UINT32_MAX) damaged(k_);
    return ++k_.header.nodes;
  }
  unsigned index_of_child(const KeyNode& parent, uint32_t child) {
    for (unsigned j = 0; j < parent.count(); ++j)
      if (k_.number(parent, j) == child) return j;
    damaged(k_);
  }
  void set_parent(uint32_t child, uint32_t parent) {
    KeyNode c;
    get_node(k_, child, c);
    if (c.parent() == parent) return;
    c.set_parent(parent);
    put_node(k_, child, c);
  }

  // The ancestors' entries for a node take its new highest value, level by
  // level, as long as the changed entry is the last of its node.
  void propagate_highest(uint32_t n, KeyNode node) {
    for (unsigned guard = 0; node.parent() != 0; ++guard) {
      if (guard > k_.header.depth) damaged(k_);
      uint32_t p = node.parent();
      KeyNode parent;
      get_node(k_, p, parent);
      unsigned j = index_of_child(parent, n);
      std::vector<uint8_t> v = last_value(node);
      std::memcpy(k_.entry(parent, j) + 4, v.data(), len_);
      put_node(k_, p, parent);
      if (j + 1 != parent.count()) return;
      n = p;
      node = parent;
    }
  }

  // Appends at the right end of a level (the new value is greater than every
  // stored one).  A full node is not split: a new node is started with the
  // entry alone and announced to the level above in the same way.
  void append_last(uint32_t n, KeyNode node, Entry e, bool leaf) {
    for (unsigned guard = 0;; ++guard) {
      if (guard > k_.header.depth + 1u) damaged(k_);
      if (node.count() < cap_) {
        set(node, node.count(), e);
        node.set_count(node.count() + 1u);
        put_node(k_, n, node);
        if (!leaf) set_parent(e.number, n);
        for (unsigned up = 0; node.parent() != 0; ++up) {
          if (up > k_.header.depth) damaged(k_);
          uint32_t p = node.parent();
          get_node(k_, p, node);
          if (node.count() == 0) damaged(k_);
          std::memmove(k_.entry(node, node.count() - 1u) + 4, e.value, len_);
          put_node(k_, p, node);
        }
        return;
      }
      uint32_t m = new_node();
      KeyNode fresh;
      set(fresh, 0, e);
      fresh.set_count(1);
      fresh.set_prev(n);
      fresh.set_parent(node.parent());
      node.set_next(m);
      put_node(k_, n, node);
      put_node(k_, m, fresh);
      if (leaf) k_.header.last_leaf = m;
      if (!leaf) set_parent(e.number, m);
      if (n == k_.header.root) {
        new_root(n, node, m, fresh);
        return;
      }
      uint32_t p = node.parent();
      get_node(k_, p, node);
      n = p;
      e = Entry{m, e.value};
      leaf = false;
    }
  }

  // A new root over two nodes of the old top level; the tree grows a level.
  void new_root(uint32_t left, KeyNode l, uint32_t right, KeyNode r) {
    uint32_t root = new_node();
    KeyNode top;
    std::vector<uint8_t> lv = last_value(l), rv = last_value(r);
    set(top, 0, Entry{left, lv.data()});
    set(top, 1, Entry{right, rv.data()});
    top.set_count(2);
    l.set_parent(root);
    r.set_parent(root);
    k_.header.root = root;
    ++k_.header.depth;
    put_node(k_, left, l);
    put_node(k_, right, r);
    put_node(k_, root, top);
  }

  // Inserts the entry at position pos of node n (not past its last entry).
  void insert_into(uint32_t n, KeyNode node, unsigned pos, Entry e, bool leaf) {
    std::vector<uint8_t> value(e.value, e.value + len_);
    e.value = value.data();
    if (node.count() < cap_) {
      insert_at(node, pos, e);
      put_node(k_, n, node);
      if (!leaf) set_parent(e.number, n);
      if (pos + 1u == node.count()) propagate_highest(n, node);
      return;
    }
    // Full: shift into a left neighbour with room.
    if (uint32_t pv = node.prev()) {
      KeyNode left;
      get_node(k_, pv, left);
      if (left.count() < cap_) {
        if (pos == 0) {
          set(left, left.count(), e);
          left.set_count(left.count() + 1u);
          put_node(k_, pv, left);
          if (!leaf) set_parent(e.number, pv);
        } else {
          std::vector<uint8_t> first(k_.entry(node, 0), k_.entry(node, 0) + elen_);
          uint32_t moved = load_u32(first.data());
          set(left, left.count(), Entry{moved, first.data() + 4});
          left.set_count(left.count() + 1u);
          remove_at(node, 0);
          insert_at(node, pos - 1, e);
          put_node(k_, pv, left);
          put_node(k_, n, node);
          if (!leaf) {
            set_parent(moved, pv);
            set_parent(e.number, n);
          }
        }
        propagate_highest(pv, left);
        return;
      }
    }
    // Split: a new left neighbour takes entries from the front.
    uint32_t m = new_node();
    KeyNode fresh;
    fresh.set_prev(node.prev());
    fresh.set_next(n);
    fresh.set_parent(node.parent());
    if (uint32_t op = node.prev()) {
      KeyNode old;
      get_node(k_, op, old);
      old.set_next(m);
      put_node(k_, op, old);
    }
    node.set_prev(m);
    if (leaf) {
      unsigned half = cap_ / 2;
      std::memcpy(k_.entry(fresh, 0), k_.entry(node, 0), half * elen_);
      fresh.set_count(half);
      for (unsigned i = 0; i < half; ++i) remove_at(node, 0);
      if (pos <= half)
        insert_at(fresh, pos, e);
      else
        insert_at(node, pos - half, e);
    } else if (pos == 0) {
      set(fresh, 0, e);
      fresh.set_count(1);
    } else {
      std::vector<uint8_t> first(k_.entry(node, 0), k_.entry(node, 0) + elen_);
      set(fresh, 0, Entry{load_u32(first.data()), first.data() + 4});
      fresh.set_count(1);
      remove_at(node, 0);
      insert_at(node, pos - 1, e);
    }
    put_node(k_, m, fresh);
    put_node(k_, n, node);
    if (!leaf) {
      set_parent(k_.number(fresh, 0), m);
      if (pos != 0) set_parent(e.number, n);
    }
    if (n == k_.header.root) {
      new_root(m, fresh, n, node);
      return;
    }
    uint32_t p = node.parent();
    KeyNode parent;
    get_node(k_, p, parent);
    unsigned j = index_of_child(parent, n);
    std::vector<uint8_t> hv = last_value(fresh);
    insert_into(p, parent, j, Entry{m, hv.data()}, false);
  }

  // Removes the entry at index i of node n; an emptied node leaves its level
  // and its entry leaves the parent.
  void remove_from(uint32_t n, KeyNode node, unsigned i, unsigned level) {
    for (unsigned guard = 0;; ++guard) {
      if (guard > k_.header.depth) damaged(k_);
      const bool leaf = level >= k_.header.depth;
      if (node.count() > 1) {
        bool was_last = i + 1u == node.count();
        remove_at(node, i);
        put_node(k_, n, node);
        if (was_last) propagate_highest(n, node);
        return;
      }
      if (n == k_.header.root) {
        node.clear();
        put_node(k_, n, node);
        if (k_.header.depth != 1) {
          // Only a damaged tree has an empty root above the leaves.
          k_.header.depth = 1;
          k_.header.last_leaf = n;
        }
        return;
      }
      uint32_t pv = node.prev(), nx = node.next(), p = node.parent();
      if (pv) {
        KeyNode x;
        get_node(k_, pv, x);
        x.set_next(nx);
        put_node(k_, pv, x);
      }
      if (nx) {
        KeyNode x;
        get_node(k_, nx, x);
        x.set_prev(pv);
        put_node(k_, nx, x);
      }
      if (leaf && n == k_.header.last_leaf) k_.header.last_leaf = pv;
      node.clear();
      put_node(k_, n, node);
      if (p == 0) damaged(k_);
      get_node(k_, p, node);
      i = index_of_child(node, n);
      n = p;
      --level;
    }
  }

  // A root left with one entry above the leaves gives way to its child.
  void shrink_root() {
    while (k_.header.depth > 1 && k_.root_copy.count() == 1) {
      uint32_t old = k_.header.root;
      uint32_t child = k_.number(k_.root_copy, 0);
      KeyNode c;
      get_node(k_, child, c);
      c.set_parent(0);
      c.set_next(0);
      c.set_prev(0);
      KeyNode zero;
      put_node(k_, old, zero);
      k_.header.root = child;
      --k_.header.depth;
      put_node(k_, child, c);
    }
  }

 private:
  KeyControlBlock& k_;
  size_t len_, elen_;
  unsigned cap_;
};

}  // namespace

void key_insert(KeyControlBlock& k, uint32_t record, const std::vector<uint8_t>& value) {
  if (!(k.decl.attributes & kKeyAttrNulls) && is_null_key_value(k.decl, k.kinds, value)) return;
  Tree t(k);
  SearchResult r = key_search_entry(k, record, value);
  // The place of the new entry: after every equal value with a record
  // number up to its own, so that equal values stay in record order.
  while (r.outcome != kFoundEnd) {
    unsigned i = unsigned(r.index);
    if (compare_key_values(k.value(r.node, i), value.data(), k.key_length()) != 0 ||
        k.number(r.node, i) > record)
      break;
    KeyPosition p{r.node, r.node_no, r.index};
    uint32_t next = key_next(k, p, UINT32_MAX - 1);
    if (next == UINT32_MAX) {
      r.outcome = kFoundEnd;
      r.index = r.node.count();
      break;
    }
    r.node = p.node;
    r.node_no = p.node_no;
    r.index = p.index;
  }
  if (r.index == 0 && r.node.prev() == 0) k.header.first_record = record;
  ++k.header.entries;
  Entry e{record, value.data()};
  if (r.outcome == kFoundEnd) {
    t.append_last(r.node_no, r.node, e, true);
    k.header.last_record = record;
  } else {
    t.insert_into(r.node_no, r.node, unsigned(r.index), e, true);
  }
  k.header_changed = true;
}

void key_delete(KeyControlBlock& k, uint32_t record, const std::vector<uint8_t>& value) {
  if (!(k.decl.attributes & kKeyAttrNulls) && is_null_key_value(k.decl, k.kinds, value)) return;
  SearchResult r = key_search_entry(k, record, value);
  if (r.outcome != kFoundEqual) raise_error(kKeyFileMustBeRebuilt, k.path);
  Tree t(k);
  const unsigned i = unsigned(r.index);
  const unsigned count = r.node.count();
  const uint32_t nx = r.node.next(), pv = r.node.prev();
  if (k.header.entries) --k.header.entries;
  KeyWatch& w = k.watch;
  if (nx == 0 && i + 1 == count) {
    if (i > 0) {
      k.header.last_record = k.number(r.node, i - 1);
    } else if (pv) {
      KeyNode x;
      get_node(k, pv, x);
      k.header.last_record = x.count() ? k.number(x, x.count() - 1u) : 0;
    } else {
      k.header.last_record = 0;
    }
    if (w.flags && *w.sequence_position == k.header.last_record && k.header.last_record)
      *w.flags |= kPosEof;
  }
  if (pv == 0 && i == 0) {
    if (i + 1 < count) {
      k.header.first_record = k.number(r.node, i + 1);
    } else if (nx) {
      KeyNode x;
      get_node(k, nx, x);
      k.header.first_record = x.count() ? k.number(x, 0) : 0;
    } else {
      k.header.first_record = 0;
    }
    if (w.flags && *w.sequence_position == k.header.first_record && k.header.first_record)
      *w.flags |= kPosBof;
  }
  // The leaf's level is the depth; remove_from climbs from there.
  bool watched = w.position && w.position->node_no == r.node_no;
  KeyPosition saved = watched ? *w.position : KeyPosition{};
  // Keep put_node from treating the leaf's own change as a reason to refind.
  if (watched) w.position->node_no = 0;
  t.remove_from(r.node_no, r.node, i, k.header.depth);
  t.shrink_root();
  if (watched) {
    KeyPosition& pos = *w.position;
    if (count > 1) {
      pos.node_no = r.node_no;
      get_node(k, r.node_no, pos.node);
      int idx = saved.index;
      if (int(i) < idx) {
        // An entry before the position: the index follows its entry.
        --idx;
      } else if (int(i) == idx) {
        // The position's own entry: stand on the one before it (PREVIOUS
        // reads it, NEXT the one after), or on the one after it when it was
        // the leaf's first (NEXT reads that one).
        if (idx > 0) {
          --idx;
          *w.flags |= kPosTakePrevious;
        } else {
          *w.flags |= kPosTakeNext;
        }
      }
      if (idx >= int(pos.node.count())) idx = pos.node.count() - 1;
      pos.index = idx;
      *w.sequence_position = k.number(pos.node, unsigned(idx));
    } else if (nx) {
      pos.node_no = nx;
      get_node(k, nx, pos.node);
      pos.index = 0;
      *w.flags |= kPosTakeNext;
      *w.sequence_position = pos.node.count() ? k.number(pos.node, 0) : 0;
    } else if (pv) {
      pos.node_no = pv;
      get_node(k, pv, pos.node);
      pos.index = pos.node.count() ? pos.node.count() - 1 : 0;
      *w.flags |= kPosTakePrevious;
      *w.sequence_position = pos.node.count() ? k.number(pos.node, unsigned(pos.index)) : 0;
    } else {
      pos.node_no = k.header.root;
      pos.node = k.root_copy;
      pos.index = 0;
      *w.sequence_position = 0;
    }
  }
  k.header_changed = true;
}

}  // namespace zv
