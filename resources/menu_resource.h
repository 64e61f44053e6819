#pragma once

#include <span>

namespace kalvestrin {

// One item of a drop-down menu: its text with the mnemonic marked by '&', and its command.
struct MenuItemResource {
  const char* text;
  int command;
  bool checkable;
};

struct MenuResource {
  const char* title;
  std::span<const MenuItemResource> items;
};

// Menu 109, in the order of the menu bar. No item starts checked.
std::span<const MenuResource> MainMenuResource();

// Accelerator table 109: a character typed with Alt sends the command. Characters, not keys,
// so that "?" works on every keyboard layout that has it.
struct AcceleratorResource {
  char character;
  int command;
};
std::span<const AcceleratorResource> MainAcceleratorResource();

}  // namespace kalvestrin
