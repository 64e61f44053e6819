#pragma once

#include <span>

namespace kalvestrin {

// Dialog templates in dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height.
enum class ControlKind {
  kStaticText,     // left-aligned, no mnemonics
  kDefaultButton,  // the push button that Enter presses
  kIcon,           // shows icon `iconId` at its own size from (x, y)
  kVerticalSlider  // range 0 to 100, minimum at the top, no tick marks; `text` is its name
};

struct ControlTemplate {
  ControlKind kind;
  int id;  // 0 for none
  const char* text;
  int iconId;
  int x, y, width, height;
  bool tabStop;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int x, y, width, height;  // the client area, placed relative to the owner's client area
  const char* fontFace;
  int fontPoints;
  std::span<const ControlTemplate> controls;  // template order, which is also the tab order
};

// Dialog 103 (About), 129 (Help) or 130 (Calibration); nullptr for any other number.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace kalvestrin
