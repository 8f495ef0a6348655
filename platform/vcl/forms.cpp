// The form over QMainWindow, and the application object: forms, message loop, exception handler.
#include "platform/vcl/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include "platform/vcl/form_window.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/qtext.h"

namespace vcl {
namespace {

FormWindow& WindowOf(const TForm& form) {
  return *static_cast<FormWindow*>(form.Widget());
}

}  // namespace

// ---- FormWindow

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
  } else {
    event->ignore();
  }
}

void FormWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (!acceptDrops() || paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Posted, as the shell posts WM_DROPFILES: the drag ends and its source is released before
  // the command opens its dialogs. The window is the context, so a destroyed form gets nothing.
  QMetaObject::invokeMethod(
      this, [this, paths] { DeliverDrop(form_, paths); }, Qt::QueuedConnection);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && onClosed) onClosed();
}

// ---- TForm

TForm::TForm() : window_(std::make_unique<FormWindow>(*this)) {
  window_->setCentralWidget(new QWidget(window_.get()));
}

TForm::~TForm() = default;

void TForm::SetCaption(const AnsiString& caption) {
  WindowOf(*this).caption = caption;
  window_->setWindowTitle(ToQString(caption));
}

AnsiString TForm::Caption() const {
  return WindowOf(*this).caption;
}

void TForm::SetClientSize(int width, int height) {
  FormWindow& window = WindowOf(*this);
  window.clientSize = QSize(width, height);
  window.ApplyClientSize();
}

void TForm::SetPosition(TPosition position) {
  position_ = position;
}

void TForm::SetFont(const QString& family, int pointSize) {
  window_->setFont(QFont(family, pointSize));
  WindowOf(*this).ApplyClientSize();  // the menu bar's height follows the font
}

// The bar itself belongs to the window; TMainMenu fills it.
void TForm::SetMenu(TMainMenu* menu) {
  window_->menuBar()->setVisible(menu != nullptr);
  WindowOf(*this).ApplyClientSize();
}

void TForm::Dispatch(TMessage& /*Message*/) {}

// The first showing lays the window out as designed; later ones keep what the user made of it.
void TForm::Show() {
  FormWindow& window = WindowOf(*this);
  if (!window.shownOnce) {
    window.shownOnce = true;
    window.ApplyClientSize();
    if (position_ == poDesktopCenter) {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (screen) {
        window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                               screen->availableGeometry()));
      }
    }
  }
  window.show();
}

void TForm::Close() {
  window_->close();
}

QWidget* TForm::ClientWidget() const {
  return window_->centralWidget();
}

// ---- TApplication

namespace {
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() = default;

void TApplication::Initialize() {
  if (!QCoreApplication::instance()) {
    throw std::logic_error("a QApplication must exist before Application->Initialize()");
  }
}

void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
  if (form->OnCreate) form->OnCreate(form);
}

void TApplication::Run() {
  TForm* main = MainForm();
  if (!main) throw std::logic_error("Application->Run() without a form");
  QEventLoop loop;
  WindowOf(*main).onClosed = [&loop] { loop.quit(); };
  main->Show();
  if (main->Widget()->isVisible()) loop.exec();
  WindowOf(*main).onClosed = nullptr;
  DestroyForms();
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
  return MessageBoxW(ToQStringForDisplay(text), ToQStringForDisplay(caption), flags);
}

int TApplication::MessageBoxW(const QString& text, const QString& caption, int flags) {
  return Modal().MessageBox(MessageBoxRequest{text, caption, flags});
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TApplication::ShowException(const Exception& e) {
  if (const auto* unusable = dynamic_cast<const EUnusableFileName*>(&e)) {
    MessageBoxW(unusable->Text(), ToQStringForDisplay(Title()), MB_ICONERROR | MB_OK);
    return;
  }
  AnsiString message = e.Message;
  // Compared as unsigned bytes: the Czech letters (0x80 and above) sort above '.' too.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  MessageBox(message, Title(), MB_ICONERROR | MB_OK);
}

void TApplication::HandleMessage(const std::function<void()>& handler) {
  if (busy_) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  // Nothing may leave: the handler runs inside a Qt event handler.
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ShowException(e);
  } catch (const std::exception& e) {
    ShowException(Exception(e.what()));
  } catch (...) {
    ShowException(Exception(AnsiString()));
  }
}

AnsiString TApplication::Title() const {
  // Shown only, never opened: a character outside the code page may become '?'.
  return FromQStringLossy(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    std::unique_ptr<TForm> form(forms_.back());
    forms_.pop_back();
    if (form->OnDestroy) form->OnDestroy(form.get());
  }
}

}  // namespace vcl
