// The help the program ships: every topic that a screen, field or menu item
// of the program names is in the packed help file, every link of the file
// leads to a topic of it, and every field that waits for keys outside the
// lists has a topic for F1 (the lists name none: F1 opens their own help
// window).
#include <set>
#include <string>
#include <vector>

#include "app/procedures.h"
#include "engine/core/bytes.h"
#include "engine/core/decl_table.h"
#include "engine/screen/field_value.h"
#include "engine/screen/screen_element.h"
#include "engine/windows/help_file.h"
#include "tests/app/integration_fixture.h"

namespace zv::test {
namespace {

constexpr size_t kHelpOperandAt = 11;     // in the header, the fields and the menu items
constexpr size_t kPictureOperandAt = 13;  // in an entry field
constexpr size_t kElementCountAt = 14;    // in the header

std::vector<uint8_t> help_file_bytes() {
  std::ifstream in(ZV_HELP_FILE_PATH, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class HelpTopicsTest : public IntegrationTest {
 protected:
  void SetUp() override {
    IntegrationTest::SetUp();
    bytes_ = help_file_bytes();
    ByteView v(bytes_.data(), bytes_.size());
    auto index = read_help_index(v);
    ASSERT_TRUE(index) << "no help file at " << ZV_HELP_FILE_PATH;
    for (const auto& e : *index) topics_.insert(e.name);
  }
  std::vector<uint8_t> bytes_;
  std::set<std::string> topics_;
};

TEST_F(HelpTopicsTest, EveryLinkLeadsToATopic) {
  ByteView v(bytes_.data(), bytes_.size());
  auto format = help_file_format(v);
  ASSERT_TRUE(format);
  const auto index = read_help_index(v);
  ASSERT_TRUE(index);
  for (const auto& e : *index) {
    auto t = read_help_topic(v, e.offset, *format);
    ASSERT_TRUE(t) << e.name;
    for (const HelpLink& l : t->links)
      EXPECT_TRUE(topics_.count(l.target)) << e.name << " links to " << l.target;
  }
  EXPECT_TRUE(topics_.count("INDEX   "));
}

TEST_F(HelpTopicsTest, EveryScreenOutsideTheListsNamesTopicsThatExist) {
  DeclBuilder global(DeclBuilder::kGlobalTable);
  app::install_application(global);
  std::set<std::string> named;
  for (const ProcedureDef& def : app::procedure_defs()) {
    const ModulePair module = procedure_module(def.name);
    const ByteView table = far_view(module.decl_table);
    auto topic = [&](size_t at) -> std::string {
      const Operand op = load_u16(table.data() + at + kHelpOperandAt);
      if (op == kOmitted) return {};
      std::string name = help_topic_name(variable_text(module, op));
      if (name.find_first_not_of(' ') == std::string::npos) return {};
      named.insert(name);
      EXPECT_TRUE(topics_.count(name)) << def.name << " names the missing topic " << name;
      return name;
    };
    // One screen: its header and then its elements.
    std::vector<size_t> entries;
    walk_table(table, [&](size_t off, uint8_t, size_t) {
      entries.push_back(off);
      return true;
    });
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint8_t* header = table.data() + entries[i];
      if (header[0] != uint8_t(ElementCode::ScreenHeader)) continue;
      const size_t count = load_u16(header + kElementCountAt);
      const std::string screen_topic = topic(entries[i]);
      bool list = false;
      std::vector<std::string> without;  // fields that read keys but name no topic
      std::string field_topic;           // of the menu field whose items follow
      for (size_t k = i + 1; k <= i + count && k < entries.size(); ++k) {
        const uint8_t* e = table.data() + entries[k];
        const auto code = ElementCode(e[0]);
        const std::string where = std::string(def.name) + " element " + std::to_string(k - i);
        switch (code) {
          case ElementCode::PointField:
            list = true;
            break;
          case ElementCode::EntryField:
            if (load_u16(e + kPictureOperandAt) == kOmitted) break;
            [[fallthrough]];
          case ElementCode::PauseField:
          case ElementCode::TextArea:
            if (topic(entries[k]).empty() && screen_topic.empty()) without.push_back(where);
            break;
          case ElementCode::MenuField:
            field_topic = topic(entries[k]);
            break;
          case ElementCode::MenuItem:
            if (topic(entries[k]).empty() && field_topic.empty() && screen_topic.empty())
              without.push_back(where);
            break;
          default:
            break;
        }
      }
      if (list) {
        EXPECT_TRUE(screen_topic.empty()) << def.name << ": a list must leave F1 to its loop";
      } else {
        for (const std::string& w : without) ADD_FAILURE() << w << " has no help topic";
      }
    }
  }
  // A menu, an item, a form, a field and a prompt were among them.
  for (const char* t : {"MAIN_MEN", "SHOWCOMP", "UPD_COMP", "COM:NAME", "DYPROD  ", "PDRESET "})
    EXPECT_TRUE(named.count(t)) << t;
}

}  // namespace
}  // namespace zv::test
