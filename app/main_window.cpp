/*
 * Builds the main window and routes its input: menu items and accelerators both end in RunCommand,
 * which toggles the colors, opens a dialog or closes the window. A timer drives RunFrame, which
 * lets the frame function draw on the bar view's surface and then has the view present the
 * changes. The analyzer state is borrowed, and the frames, the color command, the bar view and the
 * calibration slider share it.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QString>

#include "app/app_icons.h"
#include "app/calibration_slider.h"
#include "app/dialog_builder.h"
#include "display/color_mode.h"
#include "resources/dialog_templates.h"
#include "resources/menu_resource.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"

namespace kalvestrin {
namespace {

QString ResourceString(int id) {
  const std::string_view text = LoadResourceString(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Ends a loop at the first paint of the object it watches; the paint itself goes on.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

// The bar view is a child of the window, so Qt deletes it; the plain pointer owns nothing.
MainWindow::MainWindow(AnalyzerState& state, FrameFunction frame)
    : state_(state), frame_(std::move(frame)), barView_(new BarView(state, this)) {
  setObjectName(ResourceString(kIdcKalvestrin));
  setWindowTitle(ResourceString(kIdsAppTitle));
  setWindowIcon(WindowIcon());
  setCentralWidget(barView_);
  BuildMenu();
  BuildAccelerators();
  // The bar area, not the window, starts at its initial size.
  resize(BarView::kInitialWidth, BarView::kInitialHeight + menuBar()->sizeHint().height());

  frameTimer_.setObjectName(QStringLiteral("Timer%1").arg(kCaptureTimerId));
  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(kCaptureTimerPeriodMs);
  connect(&frameTimer_, &QTimer::timeout, this, &MainWindow::RunFrame);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenu() {
  for (const MenuResource& menuResource : MainMenuResource()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuResource.title));
    for (const MenuItemResource& item : menuResource.items) {
      QAction* action = menu->addAction(QString::fromUtf8(item.text));
      action->setData(item.command);
      action->setCheckable(item.checkable);
      action->setChecked(false);
      connect(action, &QAction::triggered, this,
              [this, command = item.command] { RunCommand(command); });
      actions_[item.command] = action;
    }
  }
}

// Letters in the accelerator table have to be capitals, as Qt's letter key codes are: 'A' is 0x41.
void MainWindow::BuildAccelerators() {
  for (const AcceleratorResource& accelerator : MainAcceleratorResource()) {
    // For ASCII characters Qt's key code is the character itself.
    const QKeySequence keys(QKeyCombination(Qt::AltModifier, Qt::Key(accelerator.character)));
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this,
            [this, command = accelerator.command] { RunCommand(command); });
  }
}

bool MainWindow::ShowPainted() {
  constexpr int kLongestWaitMs = 1000;
  QEventLoop untilPainted;
  FirstPaint watcher(untilPainted);
  // Installed before show(), so that the first paint cannot slip past the watcher.
  barView_->installEventFilter(&watcher);
  // The loop is the timer's context object, so a timer still pending when this method returns is
  // dropped along with it.
  QTimer::singleShot(kLongestWaitMs, &untilPainted, &QEventLoop::quit);
  show();
  untilPainted.exec();
  barView_->removeEventFilter(&watcher);
  // A close during the wait also ends the loop, through closeEvent's exit(0), and leaves the
  // window hidden.
  return isVisible();
}

void MainWindow::StartFrameTimer() { frameTimer_.start(); }

void MainWindow::RunFrame() {
  if (frame_) frame_(state_, barView_->surface());
  barView_->PresentChanges();
}

void MainWindow::RunCommand(int command) {
  switch (command) {
    case kIdmAbout:
      ShowDialog(kIddAboutBox);
      return;
    case kIdmExit:
      close();
      return;
    case kIdmHelp:
      ShowDialog(kIddHelp);
      return;
    case kIdmColors:
      ToggleColors();
      return;
    case kIdmCalibrate:
      ShowDialog(kIddCalibration);
      return;
  }
}

QAction* MainWindow::actionFor(int command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::ToggleColors() {
  ToggleColorMode(state_, barView_->surface());
  // Picking a checkable menu item has already flipped its mark, an accelerator has not; copying
  // the state's mode suits both. setChecked does not emit triggered, so the command does not run a
  // second time.
  if (QAction* colors = actionFor(kIdmColors)) colors->setChecked(state_.colorMode);
  barView_->PresentChanges();
}

void MainWindow::ShowDialog(int dialogId) {
  const DialogTemplate* dialogTemplate = FindDialogTemplate(dialogId);
  if (dialogTemplate == nullptr) return;
  const std::unique_ptr<QDialog> dialog = BuildDialog(*dialogTemplate, this, barView_);
  // Joined before exec(), which returns when the dialog has closed.
  if (dialogId == kIddCalibration) JoinCalibrationSlider(*dialog, state_);
  // The dialog's own event loop keeps the frame timer running.
  dialog->exec();
}

// Stopping the timer ends the ticks; exit(0) then ends the running event loops, a modal dialog's
// or ShowPainted's included.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  frameTimer_.stop();
  QCoreApplication::exit(0);
}

}  // namespace kalvestrin
