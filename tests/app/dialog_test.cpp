/*
 * Opens each dialog from the main window by its menu command and compares it with its template:
 * caption, texts, font, geometry, default button and starting focus. Further tests close the
 * dialogs by key, check that frames go on while one is open, and compare the About icon with its
 * picture pixel by pixel. The checks run in a callback while the dialog is modal, and results
 * needed later are copied into locals of the test. Expected pixel sizes are derived from the
 * dialog's own font, so they follow whichever face is installed.
 */
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>

#include "app/app_icons.h"
#include "app/dialog_units.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "window_fixture.h"

namespace kalvestrin {
namespace {

// Pixels of a template rectangle with the metrics of the template's font, as the dialog uses it.
QRect Expected(const QDialog& dialog, int x, int y, int w, int h) {
  // Passing the dialog as the paint device makes the metrics use its resolution, as the layout
  // does.
  return DialogUnitsToPixels(BaseUnitsOf(QFontMetrics(dialog.font(), &dialog)), x, y, w, h);
}

struct DialogCase {
  const char* name;
  int command;
  int dialogId;
  const char* caption;
  // Empty for a dialog whose template has no static text.
  QStringList texts;  // the static texts in template order
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogTest : public WindowFixture, public testing::WithParamInterface<DialogCase> {};

TEST_P(DialogTest, ShowsCaptionTextsAndGeometryOfItsTemplate) {
  const DialogCase& c = GetParam();
  const DialogTemplate* t = FindDialogTemplate(c.dialogId);
  ASSERT_NE(t, nullptr);
  QWidget* owner = window_.get();
  WithModalDialog([&] { window_->RunCommand(c.command); },
                  [&](QDialog& dialog) {
                    EXPECT_EQ(dialog.windowTitle(), c.caption);
                    EXPECT_TRUE(dialog.isModal());
                    EXPECT_EQ(dialog.parentWidget(), owner);
                    // family() gives the name asked for, not the face found, so this holds even
                    // where another font stands in for Arial.
                    EXPECT_EQ(dialog.font().family(), "Arial");
                    EXPECT_EQ(dialog.font().pointSize(), 8);
                    EXPECT_EQ(dialog.size(), Expected(dialog, 0, 0, t->width, t->height).size());
                    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
                    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

                    QStringList texts;
                    // children() lists direct children in the order they were added, so the
                    // comparison covers the order of the texts as well as their words. The label
                    // that carries the icon has a pixmap and is left out.
                    for (QObject* child : dialog.children()) {
                      auto* label = qobject_cast<QLabel*>(child);
                      if (label != nullptr && label->pixmap().isNull()) texts << label->text();
                    }
                    EXPECT_EQ(texts, c.texts);

                    const auto buttons = dialog.findChildren<QPushButton*>();
                    // An assert, because the lines below index the first button.
                    ASSERT_EQ(buttons.size(), 1);
                    EXPECT_EQ(buttons[0]->text(), "OK");
                    EXPECT_TRUE(buttons[0]->isDefault());
                    EXPECT_EQ(QApplication::focusWidget(), buttons[0]);
                    // The button stands at its template place.
                    for (const ControlTemplate& control : t->controls) {
                      // Other controls are skipped; the button's expected place comes from the
                      // template and not from the test's table.
                      if (control.kind != ControlKind::kDefaultButton) continue;
                      EXPECT_EQ(buttons[0]->geometry(), Expected(dialog, control.x, control.y,
                                                                 control.width, control.height));
                    }
                  });
}

TEST_P(DialogTest, EscapeClosesIt) {
  // Starts as false, so the test also fails if the callback never gets to run.
  bool closedByEscape = false;
  WithModalDialog([&] { window_->RunCommand(GetParam().command); },
                  [&](QDialog& dialog) {
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                    closedByEscape = !dialog.isVisible();
                  });
  EXPECT_TRUE(closedByEscape);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(DialogTest, EnterPressesOk) {
  int result = -1;
  WithModalDialog([&] { window_->RunCommand(GetParam().command); },
                  [&](QDialog& dialog) {
                    // The key goes to the focused widget, which is the OK button when the dialog
                    // opens, and presses it as a user would.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    // Still -1 if the dialog stayed open, so only a dialog that really closed with
                    // the OK result passes.
                    result = dialog.isVisible() ? -1 : dialog.result();
                  });
  EXPECT_EQ(result, kIdOk);
}

TEST_P(DialogTest, FramesKeepRunningWhileItIsOpen) {
  // Frames must come from the timer here. Calling RunFrames would step them directly and say
  // nothing about the dialog's event loop.
  window_->StartFrameTimer();
  bool ran = false;
  WithModalDialog([&] { window_->RunCommand(GetParam().command); },
                  [&](QDialog&) {
                    const int before = frames_;
                    // qWaitFor keeps handling events until three more frames have run, and gives
                    // up after 10000 milliseconds. It returns as soon as the condition holds, so
                    // the long limit costs time only on failure.
                    ran = QTest::qWaitFor([&] { return frames_ >= before + 3; }, 10000);
                  });
  EXPECT_TRUE(ran);
  EXPECT_GT(state_->frameCounter, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogTest,
    testing::Values(
        DialogCase{"About",
                   kIdmAbout,
                   kIddAboutBox,
                   "About kalvestrin",
                   {"kalvestrin Version 2.1", "Fast Fourier Transform Stereo Spectrum Analyzer"}},
        DialogCase{"Help",
                   kIdmHelp,
                   kIddHelp,
                   "kalvestrin help",
                   {" Start kalvestrin while music is playing", "1",
                    " Wait a few seconds for autocalibration", "2", " or calibrate manually"}},
        DialogCase{"Calibration", kIdmCalibrate, kIddCalibration, "Calibration", {}}),
    [](const testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

using AboutTest = WindowFixture;

TEST_F(AboutTest, ShowsIcon107AtItsOwnSize) {
  WithModalDialog([&] { window_->RunCommand(kIdmAbout); },
                  [&](QDialog& dialog) {
                    int icons = 0;
                    for (QLabel* label : dialog.findChildren<QLabel*>()) {
                      if (label->pixmap().isNull()) continue;
                      ++icons;
                      // The size in logical units, which stays 32 x 32 when the pixmap holds more
                      // device pixels at a higher display scale.
                      EXPECT_EQ(label->pixmap().deviceIndependentSize(), QSizeF(32, 32));
                      // The icon's place is converted from dialog units but its size is not. With
                      // base units of 6 x 13, the place 20, 15 becomes 30, 24, and the label is
                      // still 32 x 32.
                      EXPECT_EQ(label->geometry(),
                                QRect(Expected(dialog, 20, 15, 0, 0).topLeft(), QSize(32, 32)));
                    }
                    EXPECT_EQ(icons, 1);
                  });
}

// Also run at display scales 1.5 and 2 (QT_SCALE_FACTOR): each device pixel of the icon is one of
// the picture's own colors, and at a whole scale each picture pixel is a square of them.
TEST_F(AboutTest, DrawsIcon107PixelForPixelAtTheDisplayScale) {
  WithModalDialog([&] { window_->RunCommand(kIdmAbout); },
                  [&](QDialog& dialog) {
                    const qreal ratio = dialog.devicePixelRatio();
                    // Loaded without a scale, this is the picture's own 32 x 32 pixels, the
                    // reference for both checks.
                    const QImage own = LoadIconResource(kIdiKalvestrin).toImage();
                    auto* icon = dialog.findChild<IconLabel*>();
                    ASSERT_NE(icon, nullptr);
                    // The grab comes back in device pixels, so at scale 1.5 it is 48 x 48.
                    const QImage shown = icon->grab().toImage();
                    ASSERT_EQ(shown.size(), own.size() * ratio);
                    QSet<QRgb> ownColors;
                    for (int y = 0; y < own.height(); ++y) {
                      for (int x = 0; x < own.width(); ++x) ownColors.insert(own.pixel(x, y));
                    }
                    // Cut to a whole number: at scale 1.5 this is 1, which differs from the ratio,
                    // so only the colors are checked. At scale 2 the shown pixel 5, 7 must equal
                    // the picture's pixel 2, 3.
                    const int whole = static_cast<int>(ratio);
                    // Counted and not asserted one by one, so a wrong picture reports two totals
                    // and not a message for each pixel.
                    int blended = 0;
                    int misplaced = 0;
                    for (int y = 0; y < shown.height(); ++y) {
                      for (int x = 0; x < shown.width(); ++x) {
                        blended += ownColors.contains(shown.pixel(x, y)) ? 0 : 1;
                        if (whole == ratio && shown.pixel(x, y) != own.pixel(x / whole, y / whole))
                          ++misplaced;
                      }
                    }
                    EXPECT_EQ(blended, 0) << "at display scale " << ratio;
                    EXPECT_EQ(misplaced, 0) << "at display scale " << ratio;
                  });
}

using CalibrationLayoutTest = WindowFixture;

TEST_F(CalibrationLayoutTest, TabGoesFromOkToTheSlider) {
  WithModalDialog([&] { window_->RunCommand(kIdmCalibrate); },
                  [&](QDialog& dialog) {
                    auto* slider = dialog.findChild<QSlider*>("SliderCalibration");
                    ASSERT_NE(slider, nullptr);
                    EXPECT_EQ(slider->orientation(), Qt::Vertical);
                    EXPECT_EQ(slider->minimum(), 0);
                    EXPECT_EQ(slider->maximum(), 100);
                    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
                    // With base units of 6 x 13 this is x 21, y 29, width 38 and height 125, as
                    // 37.5 rounds up and 125.125 down.
                    EXPECT_EQ(slider->geometry(), Expected(dialog, 14, 18, 25, 77));
                    // Sent to the widget that has the focus on opening, the OK button, so the test
                    // follows the real tab order.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    EXPECT_EQ(QApplication::focusWidget(), slider);
                  });
}

}  // namespace
}  // namespace kalvestrin
