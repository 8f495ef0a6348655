// The form over QMainWindow, the window system's connection over QApplication, the message
// loop, and the drops a form takes.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include "platform/vcl/forms.h"
#include "platform/vcl/qt/peers.h"
#include "platform/vcl/qt/qtext.h"
#include "platform/vcl/qt/translations.h"
#include "platform/vcl/shellapi.h"
#include "platform/vcl/wing.h"

namespace vcl {

// ---- FormWindow

// A form that belongs to another is a window of its own over it (Qt::Window), and takes its
// font from it.
FormWindow::FormWindow(TForm& form, QWidget* owner)
    : QMainWindow(owner, owner ? Qt::Window : Qt::WindowFlags()), form_(form) {
  setCentralWidget(new QWidget(this));
  // The window's own menu would offer to show and hide its tool bars: it has none.
  setContextMenuPolicy(Qt::NoContextMenu);
}

void FormWindow::ApplyClientSize() {
  if (!clientSize.isValid()) return;
  int menuHeight = 0;
  QWidget* bar = menuWidget();
  if (bar && bar->isVisibleTo(this)) {
    // As QLayout places a menu bar: its height for the window's width.
    menuHeight = bar->heightForWidth(qMax(clientSize.width(), bar->minimumWidth()));
    if (menuHeight < 0) menuHeight = bar->sizeHint().height();
    menuHeight = qBound(bar->minimumHeight(), menuHeight, bar->maximumHeight());
  }
  resize(clientSize.width(), clientSize.height() + menuHeight);
}

// A drag enter is a drag move that arrives first: both take any drag that carries URLs.
void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  dragMoveEvent(event);
}

void FormWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDrops() && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
    MarkDropLine(event->position().toPoint());
  } else {
    event->ignore();
    MarkDropLine(std::nullopt);
  }
}

void FormWindow::dragLeaveEvent(QDragLeaveEvent* event) {
  MarkDropLine(std::nullopt);
  QMainWindow::dragLeaveEvent(event);
}

// The line of a list under the pointer is marked (the list draws the mark), the selection left
// alone: the drop's prompt proposes what it always does.
void FormWindow::MarkDropLine(std::optional<QPoint> at) {
  QListWidget* list = nullptr;
  int line = -1;
  if (at) {
    for (QWidget* under = childAt(*at); under && under != this; under = under->parentWidget()) {
      list = qobject_cast<QListWidget*>(under);
      if (list) break;
    }
    if (list) line = list->indexAt(list->viewport()->mapFrom(this, *at)).row();
  }
  if (marked_ && (marked_ != list || marked_->property(kDropLineProperty).toInt() != line)) {
    marked_->setProperty(kDropLineProperty, -1);
    marked_->viewport()->update();
  }
  marked_ = list;
  if (list && list->property(kDropLineProperty).toInt() != line) {
    list->setProperty(kDropLineProperty, line);
    list->viewport()->update();
  }
}

void FormWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  // Posted: the window system finishes the activation before the handler looks at anything.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (form_.OnActivate) Application->HandleMessage([this] { form_.OnActivate(&form_); });
      },
      Qt::QueuedConnection);
}

void FormWindow::dropEvent(QDropEvent* event) {
  MarkDropLine(std::nullopt);
  std::vector<WideString> paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(ToWide(url.toLocalFile()));
  }
  if (!acceptDrops() || paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Posted, as the shell posts WM_DROPFILES: the drag ends and its source is released before
  // the command opens its dialogs. The window is the context, so a destroyed form gets nothing.
  QMetaObject::invokeMethod(
      this, [this, paths] { wing::DeliverDrop(form_, paths); }, Qt::QueuedConnection);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  TCloseAction action = caHide;
  if (form_.OnClose) form_.OnClose(&form_, action);
  if (action == caNone) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  if (onClosed) onClosed();
  form_.Closed(action);
}

QWidget* ClientAreaOf(const TForm& form) {
  return WindowOf(form).centralWidget();
}

// ---- TForm

TForm::TForm(TForm* owner) : TComponent(owner), peer_(std::make_unique<Peer>()), owner_(owner) {
  peer_->window = std::make_unique<FormWindow>(*this, owner ? &WindowOf(*owner) : nullptr);
}

TForm::~TForm() {
  DestroyContents();
}

void TForm::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  captionW_ = ToWide(caption);
  peer_->window->setWindowTitle(ToQString(caption));
}

void TForm::SetCaption(const WideString& caption) {
  caption_ = FromWideLossy(caption);
  captionW_ = caption;
  peer_->window->setWindowTitle(ToQString(caption));
}

AnsiString TForm::Caption() const {
  return caption_;
}

WideString TForm::CaptionW() const {
  return ToWide(peer_->window->windowTitle());
}

void TForm::SetClientSize(int width, int height) {
  peer_->window->clientSize = QSize(width, height);
  peer_->window->ApplyClientSize();
}

int TForm::ClientWidth() const {
  return peer_->window->width();
}

int TForm::ClientHeight() const {
  const QWidget* bar = peer_->window->menuWidget();
  return peer_->window->height() - (bar && bar->isVisible() ? bar->height() : 0);
}

void TForm::SetPosition(TPosition position) {
  position_ = position;
}

void TForm::SetFont(const std::string& family, int pointSize) {
  peer_->window->setFont(QFont(QString::fromStdString(family), pointSize));
  peer_->window->ApplyClientSize();  // the menu bar's height follows the font
}

// The bar itself belongs to the window; TMainMenu fills it.
void TForm::SetMenu(TMainMenu* menu) {
  peer_->window->menuBar()->setVisible(menu != nullptr);
  peer_->window->ApplyClientSize();
}

// The first showing lays the window out as designed; later ones keep what the user made of it.
void TForm::Show() {
  FormWindow& window = *peer_->window;
  if (!shownOnce_) {
    shownOnce_ = true;
    window.ApplyClientSize();
    if (position_ == poDesktopCenter) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                               screen->availableGeometry()));
      }
    } else if (position_ == poOwnerFormCenter && owner_) {
      window.move(WindowOf(*owner_).geometry().center() - window.rect().center() +
                  QPoint(offsetX_, offsetY_));
    }
  }
  window.show();
}

void TForm::SetPositionOffset(int dx, int dy) {
  offsetX_ = dx;
  offsetY_ = dy;
}

void TForm::Close() {
  peer_->window->close();
}

void TForm::BringToFront() {
  peer_->window->raise();
  peer_->window->activateWindow();
}

bool TForm::Visible() const {
  return peer_->window->isVisible();
}

TRect TForm::BoundsRect() const {
  const QRect box = peer_->window->geometry();
  return {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

bool TForm::Active() const {
  return peer_->window->isActiveWindow();
}

// ---- TWindowSystem

struct TWindowSystem::Impl {
  QApplication application;
  Impl(int& argc, char** argv) : application(argc, argv) {}
};

TWindowSystem::TWindowSystem(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

TWindowSystem::~TWindowSystem() = default;

void TWindowSystem::TranslateOwnTexts() {
  InstallQtTranslations(QLocale::system());
}

// ---- TApplication: the parts that run Qt

void TApplication::Initialize() {
  if (!QCoreApplication::instance()) {
    throw std::logic_error("a TWindowSystem must exist before Application->Initialize()");
  }
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (!main) throw std::logic_error("Application->Run() without a form");
  QEventLoop loop;
  WindowOf(*main).onClosed = [&loop] { loop.quit(); };
  main->Show();
  if (main->Visible()) loop.exec();
  WindowOf(*main).onClosed = nullptr;
  DestroyForms();
}

// ---- what the shared part asks of the wing

std::vector<WideString> wing::CommandLine() {
  std::vector<WideString> words = {ToWide(QCoreApplication::applicationFilePath())};
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(ToWide(arguments.at(i)));
  return words;
}

void wing::PostToWindowThread(std::function<void()> call) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

void wing::ProcessEvents() {
  QCoreApplication::processEvents();
}

// ---- drops

void DragAcceptFiles(HWND window, bool accept) {
  if (window) WindowOf(*window).setAcceptDrops(accept);
}

bool AcceptsDroppedFiles(HWND window) {
  return window && WindowOf(*window).acceptDrops();
}

}  // namespace vcl
