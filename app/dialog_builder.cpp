/*
 * Turns a dialog template into a modal QDialog. The font is set before anything is measured,
 * because the base units taken from it convert the template's rectangles to pixels. Each control
 * is then built as a child of the dialog, in template order, and linked into the tab chain if it
 * is a tab stop; sizing and placing the dialog come last.
 */
#include "app/dialog_builder.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include "app/app_icons.h"
#include "app/dialog_placement.h"
#include "app/dialog_units.h"

namespace kalvestrin {
namespace {

constexpr int kSliderMinimum = 0;
constexpr int kSliderMaximum = 100;
// A fifth of the range, as a trackbar pages by default.
constexpr int kSliderPageStep = (kSliderMaximum - kSliderMinimum) / 5;

QWidget* BuildControl(const ControlTemplate& control, QDialog& dialog, const QRect& place) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case ControlKind::kStaticText: {
      auto* label = new QLabel(text, &dialog);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      label->setGeometry(place);
      return label;
    }
    case ControlKind::kDefaultButton: {
      auto* button = new QPushButton(text, &dialog);
      button->setDefault(true);
      button->setGeometry(place);
      // The id is copied into the handler, so a click does not depend on the template still
      // existing; done() closes the dialog with that id as its result.
      QObject::connect(button, &QPushButton::clicked, &dialog,
                       [&dialog, id = control.id] { dialog.done(id); });
      return button;
    }
    case ControlKind::kIcon: {
      // An icon control takes the icon's own size.
      auto* label = new IconLabel(control.iconId, &dialog);
      label->setGeometry(QRect(place.topLeft(), LoadIconResource(control.iconId).size()));
      return label;
    }
    case ControlKind::kVerticalSlider: {
      auto* slider = new QSlider(Qt::Vertical, &dialog);
      // A slider shows no text, so the template's text becomes the object name by which
      // JoinCalibrationSlider finds it.
      slider->setObjectName(text);
      slider->setRange(kSliderMinimum, kSliderMaximum);
      slider->setPageStep(kSliderPageStep);
      // The minimum at the top, and the arrow keys move the thumb the way they point.
      slider->setInvertedAppearance(true);
      slider->setInvertedControls(true);
      slider->setTickPosition(QSlider::NoTicks);
      slider->setGeometry(place);
      return slider;
    }
  }
  // Reached only by a kind without a case above; BuildDialog then skips the control.
  return nullptr;
}

}  // namespace

// The dialog is also a Qt child of `owner`, so a non-null owner must outlive the returned pointer,
// or the dialog would be deleted twice.
std::unique_ptr<QDialog> BuildDialog(const DialogTemplate& dialogTemplate, QWidget* owner,
                                     const QWidget* ownerClient) {
  auto dialog =
      std::make_unique<QDialog>(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog->setObjectName(QStringLiteral("Dialog%1").arg(dialogTemplate.id));
  dialog->setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
  dialog->setModal(true);
  QFont font(QString::fromUtf8(dialogTemplate.fontFace));
  font.setPointSize(dialogTemplate.fontPoints);
  dialog->setFont(font);
  const DialogBaseUnits base = BaseUnitsOf(QFontMetrics(dialog->font(), dialog.get()));

  QWidget* previousStop = nullptr;
  QWidget* firstStop = nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    const QRect place =
        DialogUnitsToPixels(base, control.x, control.y, control.width, control.height);
    QWidget* widget = BuildControl(control, *dialog, place);
    if (widget == nullptr) continue;
    // A control that is no tab stop takes no focus by click either, and the chain passes over it.
    if (!control.tabStop) {
      widget->setFocusPolicy(Qt::NoFocus);
      continue;
    }
    widget->setFocusPolicy(Qt::StrongFocus);
    // Linking each stop to the one before it makes Tab follow the template's order.
    if (previousStop != nullptr) QWidget::setTabOrder(previousStop, widget);
    if (firstStop == nullptr) firstStop = widget;
    previousStop = widget;
  }
  if (firstStop != nullptr) firstStop->setFocus();

  const QRect frame = DialogUnitsToPixels(base, dialogTemplate.x, dialogTemplate.y,
                                          dialogTemplate.width, dialogTemplate.height);
  dialog->setFixedSize(frame.size());
  // Without a client widget the template's x and y go unused and the position is left to Qt.
  if (ownerClient != nullptr) PlaceDialog(*dialog, *ownerClient, frame.topLeft());
  return dialog;
}

}  // namespace kalvestrin
