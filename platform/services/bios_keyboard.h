#pragma once
// The BIOS keyboard buffer and the key services (interrupt 16h). The keyboard interrupt puts each
// keystroke the host reports into the buffer. The buffer holds 15 keystrokes, each a
// character code and a scan code; an extended key (arrows, Home, function keys, Del and the
// like) has character 0 and is read as two codes, 0 and then its scan code. A full buffer drops
// new keys.

#include <cstdint>

#include "platform/host/keyboard/bios_keys.h"

inline constexpr int kKeyboardBufferKeystrokes = 15;

// True when ReadKeyCode would return at once: a keystroke is waiting, the scan code of an
// extended key is held back, or the break key was pressed. Consumes nothing.
bool KeyAvailable();

// Waits for a keystroke and returns its code. For an extended key it returns 0 and holds the scan
// code back for the next call. After the break key it writes "^C", ends the line and ends the
// program with exit code 255.
uint8_t ReadKeyCode();

// Tells the host what the key loop that begins now waits for, so that a host without a keyboard of
// its own can show those keys. It changes nothing of the buffer or of what the loop reads.
void RequestKeys(const KeyRequest& request);

// Puts a keystroke into the buffer as the keyboard interrupt would; false when the buffer is full.
bool PushKeystroke(uint8_t character, uint8_t scanCode);

// Ends the program as the break key does, at once: "^C", a line end, exit code 255.
[[noreturn]] void EndAsWindowClosed();

// Empties the buffer and takes the host's events from the machine from now on.
void ResetKeyboard();

// Whether the program has looked for a key (KeyAvailable or ReadKeyCode) since the reset.
bool KeyboardWasAsked();
