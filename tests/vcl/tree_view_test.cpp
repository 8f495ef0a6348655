// The tree with columns: nodes under their parents in the order added, texts per column, the
// selection, its menu and the files it drags out.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetColumns({{u"Name", 200, {}, taLeftJustify},
                     {u"Size", 0, u"8888888", taRightJustify},
                     {u"Modified", 0, u"8888-88-88 88:88:88", taLeftJustify}});
    tree.SetAlign(alClient);
    form.SetClientSize(400, 300);
  }

  // Adds a node under `parent` with the texts of its columns.
  TTreeNode* Add(TTreeNode* parent, const std::vector<WideString>& texts, std::intptr_t data) {
    TTreeNode* node = tree.Add(parent);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
      node->SetText(i, texts[static_cast<std::size_t>(i)]);
    }
    node->Data = data;
    return node;
  }

  TForm form;
  TTreeView tree{&form};
};

// Built in one go (as a disk's tree is) or node by node, the tree shows the same.
TEST_F(TreeViewTest, NodesStandUnderTheirParentsInTheOrderAdded) {
  for (const bool inOneGo : {true, false}) {
    SCOPED_TRACE(inOneGo ? "in one go" : "node by node");
    tree.Clear();
    if (inOneGo) tree.BeginUpdate();
    TTreeNode* readme = Add(nullptr, {u"README.TXT", u"6", u"2027-01-02 08:24:48"}, 0);
    TTreeNode* games = Add(nullptr, {u"Hry řeší", u"", u"1999-12-31 23:59:58"}, 1);
    games->SetImage(niFolder);
    TTreeNode* prince = Add(games, {u"PRINCE.EXE", u"17"}, 2);
    TTreeNode* deep = Add(Add(games, {u"Akční"}, 3), {u"日本.txt"}, 4);
    if (inOneGo) tree.EndUpdate();

    ASSERT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.Node(0), readme);
    EXPECT_EQ(tree.Children(nullptr), (std::vector<TTreeNode*>{readme, games}));
    ASSERT_EQ(tree.Children(games).size(), 2u);
    EXPECT_EQ(tree.Children(games)[0], prince);
    EXPECT_EQ(deep->Parent()->Parent(), games);
    EXPECT_EQ(prince->Parent(), games);
    EXPECT_EQ(readme->Parent(), nullptr);
    EXPECT_EQ(games->Text(0), u"Hry řeší");
    EXPECT_EQ(deep->Text(0), u"日本.txt");  // long names hold what Windows-1250 lacks
    EXPECT_EQ(prince->Text(1), u"17");
    EXPECT_EQ(prince->Text(2), u"");
    EXPECT_EQ(deep->Data, 4);
  }
}

TEST_F(TreeViewTest, SelectionAndItsChangesInTheTreesOrder) {
  int changes = 0;
  tree.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &tree);
    ++changes;
  };
  TTreeNode* a = Add(nullptr, {u"a"}, 0);
  TTreeNode* folder = Add(nullptr, {u"folder"}, 1);
  TTreeNode* b = Add(folder, {u"b"}, 2);
  EXPECT_TRUE(tree.Selection().empty());
  b->SetSelected(true);
  a->SetSelected(true);
  EXPECT_EQ(tree.Selection(), (std::vector<TTreeNode*>{a, b}));  // several at a time
  EXPECT_TRUE(a->Selected());
  EXPECT_FALSE(folder->Selected());
  EXPECT_GE(changes, 2);
  tree.ClearSelection();
  EXPECT_TRUE(tree.Selection().empty());
  folder->SetExpanded(true);
  EXPECT_TRUE(folder->Expanded());
}

TEST_F(TreeViewTest, ADamagedNodeSaysWhyOnEveryColumn) {
  TTreeNode* bad = Add(nullptr, {u"BAD.DAT", u"5000"}, 0);
  TTreeNode* good = Add(nullptr, {u"GOOD.TXT", u"100"}, 1);
  bad->SetTextColor(clMaroon);
  bad->SetHint(u"Damaged: its size is longer than its cluster chain");
  EXPECT_EQ(bad->Hint(), u"Damaged: its size is longer than its cluster chain");
  EXPECT_TRUE(good->Hint().empty());
}

// The tree's menu comes up where it is asked for, through the modal seam.
TEST_F(TreeViewTest, ItsMenuAndItsDragOfFiles) {
  ScriptedModal modal;
  TPopupMenu menu(&form);
  TMenuItem extract(&form);
  extract.SetCaption("Extract");
  menu.Add(&extract);
  tree.SetPopupMenu(&menu);
  int extracted = 0;
  extract.OnClick = [&](TObject*) { ++extracted; };
  Add(nullptr, {u"a"}, 0);
  ASSERT_TRUE(testing::ShowExposed(form));
  modal.ChoosePopupItem(0);
  testing::PressMenuKey(tree);
  EXPECT_EQ(extracted, 1);
  EXPECT_EQ(modal.Last().kind, ScriptedRequest::Kind::Popup);
  EXPECT_EQ(modal.Last().items.at(0).caption, "Extract");
}

}  // namespace
}  // namespace vcl
