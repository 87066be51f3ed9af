#pragma once

// The PC key codes of the keys without a character of their own, as the keyboard
// delivers them and the console acts on them. Character keys are their code page
// 437 code; the keys named here take the control codes the PC gave them.
namespace ira::platform::key {

inline constexpr int kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6,
                     kDelete = 7, kBackspace = 8, kTab = 9, kCtrlJ = 10, kEnter = 13, kCtrlT = 20,
                     kCtrlU = 21, kInsert = 22, kCtrlEnd = 23, kDown = 24, kCtrlY = 25,
                     kCtrlLeft = 26, kEscape = 27, kF1 = 28, kCtrlHome = 29, kCtrlPgDn = 30,
                     kCtrlPgUp = 31, kPgUp = 18, kLeft = 19;
// F2 to F10 are -1 to -9; Shift, Ctrl and Alt with F1 to F10 are -10 to -39.
// A key without a character that the table does not name: 256 + its scan code.
inline constexpr int kScanBase = 256;

}  // namespace ira::platform::key
