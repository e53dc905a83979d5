/*
 * Pins down the viewer's catalogue and the behaviour of the tree view over it. The catalogue is a
 * flat list in tree order, where a node's level gives its depth; the first tests check its shape,
 * some sample nodes, the way captions lead to files and parents, and that names are not repeated.
 * The later tests drive a CatalogueView through expanding, selecting and searching, while an
 * observer records the selections it reports. Expected positions are mostly looked up by caption,
 * so these checks do not hang on index numbers.
 */
#include "viewer/catalogue.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/icu_text.h"
#include "viewer/catalogue_view.h"

namespace kv {
namespace {

// An unknown caption fails the test but gives 0, a valid index, so the caller can go on without
// reading outside the list.
size_t IndexOf(const std::string& caption) {
  std::optional<size_t> index = FindCatalogueNode(caption);
  EXPECT_TRUE(index.has_value()) << caption;
  return index.value_or(0);
}

TEST(CatalogueTest, ShapeOfTheTree) {
  std::span<const CatalogueNode> nodes = CatalogueNodes();
  // The counts are fixed on purpose and must be changed together with the catalogue. The four
  // kinds below, 27 + 177 + 45 + 43, add up to 292, so no node is of another kind.
  ASSERT_EQ(nodes.size(), 292u);
  std::map<NodeKind, int> kinds;
  int top = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    ++kinds[nodes[i].kind];
    if (nodes[i].level == 0) ++top;
    // Tree order: a node is at most one level below the node before it.
    if (i > 0) {
      // Going back up may skip levels, but a step down of two would leave a node without a parent
      // on the level between.
      EXPECT_LE(nodes[i].level, nodes[i - 1].level + 1) << nodes[i].caption;
    }
    // Groups have no file; every other kind has one.
    EXPECT_EQ(std::string(nodes[i].file).empty(), nodes[i].kind == NodeKind::kGroup)
        << nodes[i].caption;
  }
  // The loop has nothing to compare the first node with, so its level is checked here. Together
  // with the step rule this gives each deeper node a chain of ancestors.
  EXPECT_EQ(nodes[0].level, 0);
  EXPECT_EQ(top, 14);
  EXPECT_EQ(kinds[NodeKind::kGroup], 27);
  EXPECT_EQ(kinds[NodeKind::kDocument], 177);
  EXPECT_EQ(kinds[NodeKind::kConsole], 45);
  EXPECT_EQ(kinds[NodeKind::kTable], 43);
}

TEST(CatalogueTest, SampleOfNodes) {
  struct Case {
    size_t index;
    int level;
    const char* caption;
    int icon;
    NodeKind kind;
    const char* file;
  };
  // Takes in the first and the last node, 0 and 291, and levels 0 to 2.
  const Case cases[] = {
      {0, 0, "Параметры программного обеспечения", 31, NodeKind::kDocument, "software.txt"},
      {1, 1, "Мой компьютер / Приложения COM+", 58, NodeKind::kGroup, ""},
      {11, 2, "IPconfig /all - полная конфигурация TCP/IP для всех адаптеров", 18,
       NodeKind::kConsole, "(cmd)ipconfig_all.txt"},
      {291, 1, "События", 0, NodeKind::kDocument, "Kvinta!.txt"},
  };
  for (const Case& c : cases) {
    const CatalogueNode& node = CatalogueNodes()[c.index];
    EXPECT_EQ(node.level, c.level) << c.index;
    EXPECT_STREQ(node.caption, c.caption);
    EXPECT_EQ(node.icon, c.icon) << c.caption;
    EXPECT_EQ(node.kind, c.kind) << c.caption;
    // Compares characters, not pointers. A group's file must be an empty string: a null pointer
    // would fail here.
    EXPECT_STREQ(node.file, c.file) << c.caption;
  }
}

TEST(CatalogueTest, BindingsByExactCaption) {
  struct Case {
    const char* caption;
    NodeKind kind;
    const char* file;
    // Null stands for a node at the top level, which has no parent.
    const char* parent;
  };
  const Case cases[] = {
      {"Pelgrin.ini", NodeKind::kDocument, "(Pelgrin)", "ПЕЛГРИН"},
      {"vHome.ini", NodeKind::kDocument, "(VELMAR_Home)vHome.ini", "ВЕЛМАР-3D Home"},
      {"vHome.ini ", NodeKind::kDocument, "(VELMAR)vHome.ini", "ВЕЛМАР-3D MCAD/AEC"},
      {"velmar.ini", NodeKind::kDocument, "(VELMAR)velmar.ini", "ВЕЛМАР-3D MCAD/AEC"},
      {"Установленные программы", NodeKind::kTable, "programs.csv",
       "Параметры программного обеспечения"},
      {"(x64) HKLM_Velmar [HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Velmar]", NodeKind::kDocument,
       "(REG)(64)HKLM_Velmar.txt", "Данные ВЕЛМАР-3D в реестре (х64)"},
      {"Журналы", NodeKind::kGroup, "", "ОСТРАНД / Справочник технолога"},
      {"Разрешения (cacls) для [BT.mdb]", NodeKind::kConsole, "(cmd)(BT.mdb)cacls.txt",
       "БРАКВЕЛ-Технолог"},
      {"Tarnel-Quill", NodeKind::kTable, "(Tarnel-Quill)_Log.csv", nullptr},
      {"Kvinta!", NodeKind::kDocument, "Kvinta!.rtf", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The lookup has to be exact: "vHome.ini" with and without a trailing blank are two nodes with
    // different files and parents. "Журналы" is the caption of two nodes, and the expected parent
    // settles which of them is found.
    size_t index = IndexOf(c.caption);
    const CatalogueNode& node = CatalogueNodes()[index];
    EXPECT_EQ(node.kind, c.kind);
    EXPECT_STREQ(node.file, c.file);
    std::optional<size_t> parent = CatalogueParent(index);
    if (c.parent == nullptr) {
      EXPECT_FALSE(parent.has_value());
    } else {
      ASSERT_TRUE(parent.has_value());
      EXPECT_STREQ(CatalogueNodes()[*parent].caption, c.parent);
    }
  }
  // Letter case, trailing blanks and the Latin/Cyrillic x all count.
  EXPECT_FALSE(FindCatalogueNode("pelgrin.ini").has_value());
  EXPECT_FALSE(FindCatalogueNode("Kvinta! ").has_value());
  EXPECT_FALSE(FindCatalogueNode("Данные ВЕЛМАР-3D в реестре (x86)").has_value());
  EXPECT_TRUE(FindCatalogueNode("Данные СИ в реестре (x64)").has_value());
}

TEST(CatalogueTest, EveryFileNameIsBoundOnceExceptSharedOnes) {
  // Distinct captions must not silently share a file by a typo; the only
  // caption shared by two nodes is the group "Журналы".
  std::map<std::string, int> captions;
  // The std::string key makes equal captions count together even when their pointers differ.
  for (const CatalogueNode& node : CatalogueNodes()) ++captions[node.caption];
  for (const auto& [caption, count] : captions) {
    EXPECT_EQ(count, caption == "Журналы" ? 2 : 1) << caption;
  }
  std::map<std::string, int> files;
  for (const CatalogueNode& node : CatalogueNodes()) {
    // Groups share the empty file name and would otherwise count as one file bound 27 times.
    if (*node.file != '\0') ++files[node.file];
  }
  for (const auto& [file, count] : files) EXPECT_EQ(count, 1) << file;
}

class CatalogueViewTest : public ::testing::Test {
 protected:
  CatalogueViewTest() {
    // Each reported index is appended, so a test can tell both which node was reported and how
    // many times.
    view_.SetSelectionObserver([this](size_t index) { shown_.push_back(index); });
  }
  IcuText text_;
  CatalogueView view_;
  std::vector<size_t> shown_;
};

TEST_F(CatalogueViewTest, StartsCollapsedAndExpandsAll) {
  EXPECT_FALSE(view_.selected().has_value());
  size_t shown = 0;
  for (size_t i = 0; i < view_.size(); ++i) shown += view_.IsShown(i) ? 1 : 0;
  // The same 14 as the top-level nodes counted in ShapeOfTheTree: nothing below them shows at
  // first.
  EXPECT_EQ(shown, 14u);
  view_.ExpandAll();
  for (size_t i = 0; i < view_.size(); ++i) EXPECT_TRUE(view_.IsShown(i));
  view_.CollapseAll();
  // A node below the top level, so it is hidden again once its ancestors are collapsed.
  EXPECT_FALSE(view_.IsShown(IndexOf("Zelvant Sync")));
}

TEST_F(CatalogueViewTest, FindStartsAtSelectionIgnoresCaseAndNeverWraps) {
  ASSERT_TRUE(view_.FindInTree("net", false, text_));
  EXPECT_EQ(view_.selected(), IndexOf("Net Accounts - политики учетных записей"));
  // Its ancestors are expanded so the match shows.
  EXPECT_TRUE(view_.IsShown(*view_.selected()));
  // One find gives one report, although ancestors were expanded on the way.
  EXPECT_EQ(shown_.size(), 1u);

  // A fresh search from the matching node finds it again; continuing moves on.
  ASSERT_TRUE(view_.FindInTree("net", false, text_));
  EXPECT_EQ(view_.selected(), IndexOf("Net Accounts - политики учетных записей"));
  ASSERT_TRUE(view_.FindInTree("net", true, text_));
  // The second argument makes the difference: with true, a selected node that matches is passed
  // over, while with false it is found again.
  EXPECT_EQ(view_.selected(), IndexOf("Net LocalGroup - локальные группы"));

  // Continuing from a node that does not match starts at that node.
  view_.Select(IndexOf("Zelvant Sync"));
  ASSERT_TRUE(view_.FindInTree("ZELVANT", true, text_));
  EXPECT_EQ(view_.selected(), IndexOf("Zelvant BPM"));

  // Cyrillic letters compare without regard to case too.
  view_.Select(0);
  ASSERT_TRUE(view_.FindInTree("снимки", false, text_));
  EXPECT_EQ(view_.selected(), IndexOf("Снимки экрана"));

  // Past the last match: false, the selection stays.
  ASSERT_TRUE(view_.FindInTree("События", true, text_));
  size_t last = IndexOf("События");
  EXPECT_EQ(view_.selected(), last);
  // "События" is node 291, the last in the list, so there is nothing left to search unless the
  // search wrapped round to the top.
  EXPECT_FALSE(view_.FindInTree("События", true, text_));
  EXPECT_EQ(view_.selected(), last);
}

TEST_F(CatalogueViewTest, BlankSearchFindsNothing) {
  view_.Select(5);
  // Drops anything reported by Select(), so the final check covers the two searches alone.
  shown_.clear();
  EXPECT_FALSE(view_.FindInTree("   ", false, text_));
  EXPECT_FALSE(view_.FindInTree("", true, text_));
  EXPECT_EQ(view_.selected(), 5u);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace kv
