#pragma once
// The two sequences that interrupt the play loop: the quit question after Esc, with the closing
// report when the player confirms, and the game over when eight spiders are on the floor.

#include <cstdint>

// Freezes the clock and asks "Quer mesmo parar?"; returns only when the player answers "n" or
// "N", with the clock running again. "s" or "S" runs QuitProgram.
void QuitDialog();
// Fades the picture out, prints the closing report in text mode and ends with exit code 1.
[[noreturn]] void QuitProgram();
// Freezes the clock, plays the game-over sound, lowers the curtains with "GAME OVER" between
// them, then runs the high-score table and the ready screen.
void GameOverSequence();
// A curtain of the colour coming down over the visible page with a ragged lower edge.
void Curtain(uint8_t colour);
