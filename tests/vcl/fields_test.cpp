// The label, the edit field, the buttons, the progress bar, and controls aligned in a form, a
// panel and a tool bar.
#include <gtest/gtest.h>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/testing/scripted_modal.h"
#include "platform/vcl/testing/user_input.h"

namespace vcl {
namespace {

TEST(Label, PlainTextAsItIs) {
  TForm form;
  TLabel label(&form);
  label.SetCaption(u"<b>Hry řeší & 日本</b>");
  EXPECT_EQ(label.Caption(), u"<b>Hry řeší & 日本</b>");
}

// What the user types comes back as typed, each change said; Enter reaches the handler; the
// window's shortcuts work in the field, also those a field would take for its editing.
TEST(Edit, TextTypedKeysAndTheWindowsShortcuts) {
  TForm form;
  TEdit edit(&form);
  TAction find(&form);
  find.SetShortCut(VK_DELETE | scShift);  // which a field would take for cutting
  int found = 0;
  find.OnExecute = [&](TObject*) { ++found; };
  int changes = 0;
  edit.OnChange = [&](TObject*) { ++changes; };
  std::vector<WORD> keys;
  edit.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    keys.push_back(key);
    if (key == VK_RETURN) key = 0;
  };
  ASSERT_TRUE(testing::ShowActive(form));
  edit.SetFocus();
  EXPECT_TRUE(edit.Focused());
  testing::TypeText(edit, u"babičk");
  EXPECT_EQ(edit.Text(), u"babičk");
  EXPECT_EQ(changes, 6);
  edit.SelectAll();
  testing::TypeText(edit, u"x");  // over the selection
  EXPECT_EQ(edit.Text(), u"x");
  testing::PressKey(edit, VK_RETURN);
  EXPECT_EQ(keys.back(), VK_RETURN);
  testing::PressKey(edit, VK_DELETE | scShift);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(edit.Text(), u"x");
  edit.SetText(u"set");
  EXPECT_EQ(edit.Text(), u"set");
  EXPECT_EQ(changes, 7);  // by the user only
}

TEST(Buttons, AClickRunsThroughTheApplicationHandlerAndNotWhileDisabled) {
  TForm form;
  TButton button(&form);
  TSpeedButton close(&form);
  close.SetGlyph(glClose);
  button.SetCaption(u"Extract…");
  EXPECT_EQ(button.Caption(), u"Extract…");
  int clicks = 0;
  button.OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &button);
    ++clicks;
    Abort();  // dropped silently
  };
  close.OnClick = [&](TObject*) { clicks += 10; };
  button.Click();
  close.Click();
  EXPECT_EQ(clicks, 11);
  button.SetEnabled(false);
  EXPECT_FALSE(button.Enabled());
  button.Click();
  Application->HandleMessage([&] { close.Click(); });  // not inside another command
  EXPECT_EQ(clicks, 11);
}

TEST(ProgressBar, RangeAndPosition) {
  TForm form;
  TProgressBar bar(&form);
  bar.SetRange(0, 0);  // busy
  EXPECT_EQ(bar.Max(), 0);
  bar.SetRange(0, 8);
  bar.SetPosition(3);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 8);
  EXPECT_EQ(bar.Position(), 3);
}

// Aligned controls dock to the sides in order, alClient takes the room left, a hidden one takes
// none; a control anchored to all sides keeps its distances.
TEST(Align, DockedInOrderAndTheRoomLeft) {
  TForm form;
  form.SetClientSize(400, 300);
  TTreeView client(&form);
  client.SetAlign(alClient);
  TPanel bottom(&form);
  bottom.SetAlign(alBottom);
  TButton right(&form);
  right.SetCaption(u"Close");
  right.SetParent(&bottom);
  right.SetAlign(alRight);
  TLabel rest(&form);
  rest.SetParent(&bottom);
  rest.SetAlign(alClient);
  rest.SetCaption(u"a long text that does not widen the window");
  TLabel hidden(&form);
  hidden.SetAlign(alBottom);
  hidden.SetVisible(false);
  ASSERT_TRUE(testing::ShowExposed(form));
  Application->ProcessMessages();

  const TRect tree = client.BoundsRect();
  const TRect panel = bottom.BoundsRect();
  EXPECT_GT(tree.Height(), 200);
  EXPECT_LE(tree.Bottom, panel.Top);  // the tree above the panel, the hidden label nowhere
  EXPECT_EQ(tree.Left, panel.Left);
  EXPECT_EQ(tree.Right, panel.Right);
  EXPECT_GE(panel.Height(), right.BoundsRect().Height());
  EXPECT_EQ(right.BoundsRect().Right, panel.Width());  // at the panel's right edge
  EXPECT_LE(rest.BoundsRect().Right, right.BoundsRect().Left);
  EXPECT_EQ(rest.BoundsRect().Left, 0);
  EXPECT_FALSE(hidden.Showing());

  form.SetClientSize(500, 300);
  Application->ProcessMessages();
  EXPECT_EQ(client.BoundsRect().Width(), tree.Width() + 100);
  EXPECT_EQ(right.BoundsRect().Right, bottom.BoundsRect().Width());
}

// A tool bar along the bottom: its controls in a row, shown and hidden one by one; the form's
// client area leaves its room.
TEST(ToolBar, ARowOfControlsOutOfTheClientArea) {
  TForm form;
  form.SetClientSize(400, 300);
  TListBox list(&form);
  list.SetBounds(0, 0, 400, 300);
  list.SetAnchorsAll(true);
  TToolBar bar(&form);
  bar.SetAlign(alBottom);
  TLabel label(&form);
  label.SetCaption(u"Find:");
  label.SetParent(&bar);
  TEdit field(&form);
  field.SetConstraints(0, 260);
  field.SetParent(&bar);
  TProgressBar progress(&form);
  progress.SetParent(&bar);
  progress.SetVisible(false);
  bar.SetVisible(false);
  ASSERT_TRUE(testing::ShowExposed(form));
  const int fullHeight = list.BoundsRect().Height();

  bar.SetVisible(true);
  Application->ProcessMessages();
  EXPECT_TRUE(field.Showing());
  EXPECT_FALSE(progress.Showing());
  EXPECT_LT(list.BoundsRect().Height(), fullHeight);  // the bar took its room
  EXPECT_LE(field.BoundsRect().Width(), 260);
  EXPECT_LT(label.BoundsRect().Left, field.BoundsRect().Left);  // in the order they joined
  progress.SetVisible(true);
  Application->ProcessMessages();
  EXPECT_TRUE(progress.Showing());
  EXPECT_LT(field.BoundsRect().Left, progress.BoundsRect().Left);

  bar.SetVisible(false);
  Application->ProcessMessages();
  EXPECT_FALSE(field.Showing());
  EXPECT_EQ(list.BoundsRect().Height(), fullHeight);
}

}  // namespace
}  // namespace vcl
