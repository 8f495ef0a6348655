// Inside the layer only: the Qt window behind a TForm, and the hand-over of a drop to the shell
// part. The program uses forms.h and shellapi.h.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <functional>

#include "platform/vcl/forms.h"

namespace vcl {

class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(TForm& form) : form_(form) {}

  AnsiString caption;
  QSize clientSize;  // as designed: central widget plus status bar; invalid until set
  bool shownOnce = false;
  std::function<void()> onClosed;  // after the user or Close() closed the window

  // Sizes the window so that the area below its menu bar has `clientSize`.
  void ApplyClientSize();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TForm& form_;
};

// Builds the drop handle for `localPaths` and passes WM_DROPFILES to the form's Dispatch through
// the application's handler; frees the handle afterwards unless Dispatch already did.
void DeliverDrop(TForm& form, const QStringList& localPaths);

}  // namespace vcl
