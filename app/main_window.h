#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>

#include "analysis/analyzer_state.h"
#include "app/bar_view.h"
#include "display/pixel_surface.h"

class QAction;

namespace kalvestrin {

// One frame's work on the window's thread: in the program, CaptureTick; in tests, a frame from
// the test's own samples.
using FrameFunction = std::function<void(AnalyzerState& state, PixelSurface& surface)>;

// The main window: title, class name and icon from the resources, menu 109 with its
// accelerators, the bar area, and the 15 ms frame timer. Closing it (File > Exit or the window
// system) ends the event loop with exit status 0.
class MainWindow : public QMainWindow {
 public:
  // `state` must outlive the window. The timer does not run until StartFrameTimer.
  MainWindow(AnalyzerState& state, FrameFunction frame);
  ~MainWindow() override;

  // Shows the window and returns once the window system has had it painted (the menu and the
  // bar area drawn), or after about a second where it never shows it. False when the window was
  // closed meanwhile.
  bool ShowPainted();

  // Starts the 15 ms timer; each tick runs one frame and presents what it changed.
  void StartFrameTimer();
  const QTimer& frameTimer() const { return frameTimer_; }

  // One tick, as the timer runs it: the frame, then what it changed is shown.
  void RunFrame();

  // A menu command by its number (104, 105, 32772, 32773, 32775); other numbers do nothing.
  // The dialogs run modally, so this returns when the dialog is closed.
  void RunCommand(int command);

  // The menu item that sends a command, or nullptr.
  QAction* actionFor(int command) const;
  BarView& barView() { return *barView_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void BuildAccelerators();
  void ShowDialog(int dialogId);
  void ToggleColors();

  AnalyzerState& state_;
  FrameFunction frame_;
  BarView* barView_;
  QTimer frameTimer_;
  std::map<int, QAction*> actions_;
};

}  // namespace kalvestrin
