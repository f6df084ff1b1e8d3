#pragma once
// Blocking helpers around the key services: dropping keys typed ahead, waiting for Enter, and
// waiting for one key out of a set.

#include <cstdint>

#include "platform/services/short_text.h"

// Drops every keystroke waiting, both codes of an extended key included.
void FlushKeys();
// Drops the keys typed ahead, then waits for Enter (13).
void WaitEnter();
// Returns the first key read that equals one of the first 50 characters of the set, as read.
uint8_t WaitKeyFrom(const ShortText& set);
