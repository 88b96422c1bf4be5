// waitForKey on a Windows console: key events read from the console's
// input, the prompt on standard error.
#include <windows.h>

#include "platform/wait_for_key.h"

namespace {

bool isConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Keys that change what other keys type and type nothing themselves.
bool isModifier(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL: case VK_APPS:
      return true;
    default:
      return false;
  }
}

void writeError(const char* text, DWORD length) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, length, &written, nullptr);
}

}  // namespace

bool standardInputIsTerminal() { return isConsole(STD_INPUT_HANDLE); }

bool consoleClosesWithProgram() {
  // A console that no other process uses was opened for this program,
  // from Explorer by a double click or a dropped file, and its window goes
  // when the program ends. In a command prompt, a script or a pipe the
  // shell shares the console, or there is none.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void waitForKey() {
  if (!standardInputIsTerminal() || !isConsole(STD_ERROR_HANDLE)) return;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static const char kPrompt[] = "Press a key to exit...";
  writeError(kPrompt, sizeof kPrompt - 1);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  writeError("\n", 1);
}
