/*
 * Sorts the program's arguments into options and items, and turns a command tail into start-up
 * parameter slots. build_command_tail quotes items so that split_command_tail, its counterpart,
 * gets the same items back from the joined text. read_command_line then makes three passes over
 * the split items: switches, keywords, positional items. The order matters, because each pass
 * marks the items it used and the slots it gave, and the last pass may only take what is left. Too
 * many items give an empty optional instead of partial parameters.
 */
#include "engine/core/command_line.h"

#include <cctype>

namespace zv {

namespace {

// Switch and keyword letters: 0x61-0x7F compare as the character 0x20 lower.
char fold(char c) {
  // The unsigned copy keeps bytes from 0x80 up out of the range test whether or not char is
  // signed.
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 0x61 && u <= 0x7F) ? char(u - 0x20) : c;
}

int slot_of_letter(char c) {
  // The position in kSlotLetters is the slot index: 'b' folds to 'B' and gives 2.
  size_t pos = kSlotLetters.find(fold(c));
  return pos == std::string_view::npos ? -1 : int(pos);
}

std::string cut(std::string_view text) {
  return std::string(text.substr(0, kMaxSlotLength));
}

// Each argument is one item: an argument that would fall apart into
// several items (it holds a blank, a control character or a comma) or
// vanish (it is empty) is put between double quotes.
bool needs_quotes(std::string_view argument) {
  if (argument.empty()) return true;
  // The splitter knows no escape for a double quote, so wrapping such an argument would end the
  // item at the inner quote.
  if (argument.find('"') != std::string_view::npos) return false;
  for (char c : argument) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == ',') return true;
  }
  return false;
}

bool is_option(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  // A lone "-" and a text such as "-5" are items. The test against 0x80 limits the letters to
  // ASCII before isalpha is asked.
  const unsigned char c = static_cast<unsigned char>(argument[1]);
  return argument[1] == '-' || (c < 0x80 && std::isalpha(c));
}

}  // namespace

ProgramOptions read_program_options(std::span<const std::string> arguments) {
  ProgramOptions out;
  bool options_ended = false;
  for (const std::string& a : arguments) {
    if (options_ended || !is_option(a)) {
      out.items.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    // Once an option has decided the request, later ones are dropped, but items are still
    // collected and "--" still ends the options.
    if (out.request != ProgramRequest::kRun) continue;
    if (a == "-h" || a == "--help") {
      out.request = ProgramRequest::kHelp;
    } else if (a == "-V" || a == "--version") {
      out.request = ProgramRequest::kVersion;
    } else {
      out.request = ProgramRequest::kUnknownOption;
      out.option = a;
    }
  }
  return out;
}

ProgramOptions read_program_options(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // A null pointer becomes an empty argument, since a std::string cannot be built from null.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return read_program_options(arguments);
}

const std::string& StartupParameters::slot(char letter) const {
  int index = slot_of_letter(letter);
  // Static, so that the reference returned for an unknown letter outlives the call.
  static const std::string kNone;
  return index < 0 ? kNone : slots[size_t(index)];
}

std::string build_command_tail(std::span<const std::string> arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    if (needs_quotes(arguments[i])) {
      tail += '"';
      tail += arguments[i];
      tail += '"';
    } else {
      tail += arguments[i];
    }
  }
  return tail;
}

std::string build_command_tail(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  return build_command_tail(arguments);
}

std::optional<std::vector<std::string>> split_command_tail(std::string_view raw) {
  std::string tail(raw);
  for (char& c : tail) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::vector<std::string> items;
  auto add = [&items](std::string item) {
    if (items.size() == kMaxCommandItems) return false;
    items.push_back(std::move(item));
    return true;
  };
  size_t i = 0;
  const size_t n = tail.size();
  while (true) {
    while (i < n && tail[i] == ' ') ++i;
    if (i >= n) break;
    // A comma is met here only where an item would begin, as one directly after an item is
    // consumed below. So "A,,B" gives "A", an empty item and "B".
    if (tail[i] == ',') {
      if (!add(std::string())) return std::nullopt;
      ++i;
      continue;
    }
    std::string item;
    if (tail[i] == '"') {
      size_t close = tail.find('"', i + 1);
      // Without a closing quote the item takes the rest of the tail, and i moves to n, which ends
      // the loop.
      if (close == std::string::npos) close = n;
      item = tail.substr(i + 1, close - i - 1);
      i = close < n ? close + 1 : n;
    } else {
      size_t end = i;
      while (end < n && tail[end] != ' ' && tail[end] != ',') ++end;
      item = tail.substr(i, end - i);
      i = end;
    }
    // A comma right after an item only ends it.
    if (i < n && tail[i] == ',') ++i;
    if (!add(std::move(item))) return std::nullopt;
  }
  return items;
}

std::optional<StartupParameters> read_command_line(std::string_view tail) {
  std::optional<std::vector<std::string>> split = split_command_tail(tail);
  if (!split) return std::nullopt;
  const std::vector<std::string>& items = *split;

  StartupParameters params;
  // A slot can be given and still be empty, so this is kept apart from the slot texts.
  std::array<bool, kSlotCount> given{};
  std::vector<bool> used(items.size(), false);

  // Switches.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty() || items[i][0] != '/') continue;
    used[i] = true;
    for (size_t k = 1; k < items[i].size(); ++k) {
      int slot = slot_of_letter(items[i][k]);
      // Letters that name no slot are passed over; the rest of the switch still counts.
      if (slot < 0) continue;
      params.slots[size_t(slot)] = " ";
      given[size_t(slot)] = true;
    }
  }

  // Keywords, letter by letter in slot order.
  for (size_t slot = 0; slot < kSlotCount; ++slot) {
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string& item = items[i];
      // Only the first letter selects the slot; what stands between it and the "=" is not looked
      // at. An item without "=" stays unused and becomes positional.
      if (used[i] || item.empty() || fold(item[0]) != kSlotLetters[slot]) continue;
      size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      used[i] = true;
      std::string_view value = std::string_view(item).substr(eq + 1);
      params.slots[slot] = value.empty() ? std::string(" ") : cut(value);
      given[slot] = true;
    }
  }

  // Positional items fill the slots still free.
  size_t next = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (used[i]) continue;
    while (next < kSlotCount && given[next]) ++next;
    if (next == kSlotCount) break;
    // An empty item uses up its slot too, which lets a caller skip a position.
    params.slots[next] = cut(items[i]);
    given[next] = true;
  }

  for (size_t slot = 0; slot < kSlotCount; ++slot) {
    // The last non-empty slot wins: with only X and E filled, index 3 gives a count of 4.
    if (!params.slots[slot].empty()) params.parameter_count = int(slot) + 1;
  }
  return params;
}

}  // namespace zv
