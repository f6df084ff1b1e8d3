#include "platform/services/bios_keyboard.h"

#include <array>

#include "platform/core/machine.h"
#include "platform/host/host.h"
#include "platform/services/console.h"
#include "platform/services/program.h"

namespace {

// A ring of 15 keystrokes, as the BIOS keeps in its 16-word buffer with one word left free.
struct KeyboardState {
  std::array<Keystroke, kKeyboardBufferKeystrokes> buffer{};
  int head = 0;
  int count = 0;
  bool scanCodeHeld = false;
  uint8_t heldScanCode = 0;
  bool breakPressed = false;
  bool asked = false;  // the program has looked for a key
};

KeyboardState keyboard;

bool ReadWouldReturn() {
  return keyboard.scanCodeHeld || keyboard.count > 0 || keyboard.breakPressed;
}

[[noreturn]] void EndByBreak() {
  ConsoleWrite(ShortText("^C"));
  ConsoleEndLine();
  throw ProgramExit{255, ProgramExit::Way::kBreakKey};
}

}  // namespace

bool KeyAvailable() {
  keyboard.asked = true;
  MachinePoll();
  return ReadWouldReturn();
}

uint8_t ReadKeyCode() {
  keyboard.asked = true;
  if (keyboard.scanCodeHeld && !keyboard.breakPressed) {
    keyboard.scanCodeHeld = false;
    return keyboard.heldScanCode;
  }
  MachineWaitForInput(ReadWouldReturn);
  if (keyboard.breakPressed) EndByBreak();
  if (keyboard.scanCodeHeld) {
    keyboard.scanCodeHeld = false;
    return keyboard.heldScanCode;
  }
  const Keystroke key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyboardBufferKeystrokes;
  --keyboard.count;
  // Only character 0 is an extended key. The enhanced keyboard's own cursor block gives E0h in the
  // BIOS's extended read, but the hosts give every extended key as 0 and its scan code: E0h is
  // always code page 850's "Ó", which could not be typed into a name while it read as a key.
  if (key.character == 0) {
    keyboard.scanCodeHeld = true;
    keyboard.heldScanCode = key.scanCode;
    return 0;
  }
  return key.character;
}

void RequestKeys(const KeyRequest& request) { MachineHost().KeysRequested(request); }

bool PushKeystroke(uint8_t character, uint8_t scanCode) {
  if (keyboard.count == kKeyboardBufferKeystrokes) return false;
  const int tail = (keyboard.head + keyboard.count) % kKeyboardBufferKeystrokes;
  keyboard.buffer[tail] = {character, scanCode};
  ++keyboard.count;
  return true;
}

namespace {

// The keyboard interrupt: a keystroke, the break key, or the window closed.
void AcceptHostEvent(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::Kind::Keystroke: PushKeystroke(event.character, event.scanCode); break;
    case HostEvent::Kind::Break: keyboard.breakPressed = true; break;
    case HostEvent::Kind::Close: EndAsWindowClosed();
    case HostEvent::Kind::Pause:
    case HostEvent::Kind::Resume: break;  // the machine's own, never handed on
  }
}

}  // namespace

void EndAsWindowClosed() { EndByBreak(); }

bool KeyboardWasAsked() { return keyboard.asked; }

void ResetKeyboard() {
  keyboard = KeyboardState{};
  SetHostEventSink(AcceptHostEvent);
}
