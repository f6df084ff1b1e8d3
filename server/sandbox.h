#pragma once
// What the verifier's child may still do once it has read its replay and the data file: compute,
// take and give back memory, write its verdict to standard output and end. Every other system
// call (opening, removing or renaming a file, a socket, starting a program) ends the process at
// once, so that a replay which found a fault in the game's code could still do nothing with it
// but give a wrong verdict, which the server reads with care.

#include <string>

// Whether the program is built with AddressSanitizer, whose run-time reserves terabytes of address
// space for its shadow and makes system calls of its own: its verifier is neither limited in
// memory nor confined.
#if defined(__SANITIZE_ADDRESS__)
#define SPINDROPPER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDROPPER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef SPINDROPPER_ADDRESS_SANITIZER
#define SPINDROPPER_ADDRESS_SANITIZER 0
#endif
inline constexpr bool kBuiltWithAddressSanitizer = SPINDROPPER_ADDRESS_SANITIZER;

// Confines this process by a seccomp filter, for good; false with the reason where the system
// cannot (another architecture, an old kernel), and the process is then as it was.
bool ConfineToComputing(std::string* why);
