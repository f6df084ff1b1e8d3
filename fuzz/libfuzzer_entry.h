#pragma once
// The two functions libFuzzer calls, declared with C linkage; a fuzzer's .cpp defines them.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size);
