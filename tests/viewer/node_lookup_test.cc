// Finding catalogue nodes from typed captions and paths.

#include "viewer/node_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/catalogue.h"

namespace kv {
namespace {

using ::testing::Contains;

struct LookupCase {
  const char* typed;
  std::vector<const char*> found;  // the paths of the matching nodes
};

const LookupCase kLookupCases[] = {
    {"События", {"Kvinta! | События"}},
    {"  События\t ", {"Kvinta! | События"}},
    {"СОБЫТИЯ", {"Kvinta! | События"}},
    // Written with a Cyrillic "х"; typed with a Latin x, in either case.
    {"Данные ВЕЛМАР-3D в реестре (x86)", {"ВЕЛМАР-3D | Данные ВЕЛМАР-3D в реестре (х86)"}},
    {"данные велмар-3d в реестре (X86)", {"ВЕЛМАР-3D | Данные ВЕЛМАР-3D в реестре (х86)"}},
    // Latin letters typed where the caption has Cyrillic ones.
    {"Данные BEЛMAP-3D в реестре (х86)", {"ВЕЛМАР-3D | Данные ВЕЛМАР-3D в реестре (х86)"}},
    // Two captions differ only by a trailing blank: both found, and a
    // path tells them apart, with or without that blank.
    {"vHome.ini",
     {"ВЕЛМАР-3D | ВЕЛМАР-3D Home | vHome.ini", "ВЕЛМАР-3D | ВЕЛМАР-3D MCAD/AEC | vHome.ini "}},
    {"ВЕЛМАР-3D MCAD/AEC | vHome.ini", {"ВЕЛМАР-3D | ВЕЛМАР-3D MCAD/AEC | vHome.ini "}},
    {"ВЕЛМАР-3D|ВЕЛМАР-3D Home|vHome.ini ", {"ВЕЛМАР-3D | ВЕЛМАР-3D Home | vHome.ini"}},
    {"Журналы", {"ОСТРАНД / Справочник технолога | Журналы", "БРАКВЕЛ:PLM | Журналы"}},
    {"БРАКВЕЛ:PLM | Журналы", {"БРАКВЕЛ:PLM | Журналы"}},
    // A caption holding " / " is one caption, not a path.
    {"Мой компьютер / Приложения COM+",
     {"Параметры программного обеспечения | Мой компьютер / Приложения COM+"}},
    {"Kvinta! | Нет такого", {}},
    {"События | Kvinta!", {}},
    {"", {}},
    {"Kvinta! |", {}},
};

TEST(NodeLookupTest, FindsCaptionsAndPathsForgivingly) {
  for (const LookupCase& c : kLookupCases) {
    std::vector<std::string> found;
    for (size_t index : LookUpCatalogueNode(c.typed).matches)
      found.push_back(CatalogueNodePath(index));
    std::vector<std::string> expected(c.found.begin(), c.found.end());
    EXPECT_EQ(found, expected) << "typed: \"" << c.typed << "\"";
  }
}

TEST(NodeLookupTest, EveryPrintedPathFindsItsNodeAgain) {
  const auto nodes = CatalogueNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(std::string(nodes[i].caption).find('|'), std::string::npos) << nodes[i].caption;
    const NodeLookup lookup = LookUpCatalogueNode(CatalogueNodePath(i));
    EXPECT_EQ(lookup.matches, std::vector<size_t>{i}) << CatalogueNodePath(i);
  }
}

TEST(NodeLookupTest, SuggestsTheClosestCaptionsWhenNothingMatches) {
  struct Case {
    const char* typed;
    const char* expected_first;
  };
  const Case cases[] = {
      {"Событи", "События"},
      {"Kvinta.in", "Kvinta.ini"},
      {"Установленные програмы", "Установленные программы"},
  };
  for (const Case& c : cases) {
    const NodeLookup lookup = LookUpCatalogueNode(c.typed);
    EXPECT_TRUE(lookup.matches.empty()) << c.typed;
    ASSERT_FALSE(lookup.closest.empty()) << c.typed;
    EXPECT_EQ(std::string(CatalogueNodes()[lookup.closest.front()].caption), c.expected_first)
        << c.typed;
    EXPECT_LE(lookup.closest.size(), 5u);
  }
  EXPECT_TRUE(LookUpCatalogueNode("qqqqqqqqqqqqqqqqqqqq").closest.empty());
}

TEST(NodeLookupTest, FoldsBlanksCaseAndLookAlikeLetters) {
  EXPECT_EQ(FoldCaption("  Net   User\t"), "net user");
  EXPECT_EQ(FoldCaption("ХОР"), FoldCaption("xop"));
  EXPECT_EQ(FoldCaption("Ёж"), FoldCaption("еж"));
  EXPECT_EQ(FoldCaption("Данные"), FoldCaption("Дaнныe "));  // Latin a and e typed
  EXPECT_EQ(FoldCaption("\xFF"), "\xEF\xBF\xBD");            // a stray byte survives as U+FFFD
}

}  // namespace
}  // namespace kv
