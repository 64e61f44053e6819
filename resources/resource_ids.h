#pragma once

// The numbers of the program's resources and commands. Menu commands carry these numbers, so
// that a command is the same whether it comes from the menu or from an accelerator.
namespace kalvestrin {

// Strings.
inline constexpr int kIdsAppTitle = 103;
inline constexpr int kIdcKalvestrin = 109;  // the window's class name

// Icons.
inline constexpr int kIdiKalvestrin = 107;  // 32 x 32
inline constexpr int kIdiSmall = 108;       // 16 x 16

// Menu and accelerator table.
inline constexpr int kIdmMainMenu = 109;

// Commands.
inline constexpr int kIdmAbout = 104;
inline constexpr int kIdmExit = 105;
inline constexpr int kIdmHelp = 32772;
inline constexpr int kIdmColors = 32773;
inline constexpr int kIdmCalibrate = 32775;

// Dialogs and their controls.
inline constexpr int kIddAboutBox = 103;
inline constexpr int kIddHelp = 129;
inline constexpr int kIddCalibration = 130;
inline constexpr int kIdOk = 1;
inline constexpr int kIdcSliderCalibration = 1003;

// The frame timer: every frame starts from its tick.
inline constexpr int kCaptureTimerId = 1001;
inline constexpr int kCaptureTimerPeriodMs = 15;

}  // namespace kalvestrin
