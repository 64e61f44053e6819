/*
 * Keeps the menu bar and its accelerators in constant arrays and hands them out as spans, which
 * stay valid for the whole run.
 */
#include "resources/menu_resource.h"

#include "resources/resource_ids.h"

namespace kalvestrin {
namespace {

constexpr MenuItemResource kFileItems[] = {{"E&xit", kIdmExit, false}};
constexpr MenuItemResource kViewItems[] = {{"&Colors", kIdmColors, true},
                                           {"&Calibrate", kIdmCalibrate, false}};
constexpr MenuItemResource kHelpItems[] = {{"H&elp", kIdmHelp, false},
                                           {"&About ...", kIdmAbout, false}};

constexpr MenuResource kMainMenu[] = {
    {"&File", kFileItems}, {"&View", kViewItems}, {"&Help", kHelpItems}};

// Both characters open About, so on layouts where they share a key, Shift makes no difference.
constexpr AcceleratorResource kMainAccelerators[] = {{'/', kIdmAbout}, {'?', kIdmAbout}};

}  // namespace

std::span<const MenuResource> MainMenuResource() { return kMainMenu; }

std::span<const AcceleratorResource> MainAcceleratorResource() { return kMainAccelerators; }

}  // namespace kalvestrin
