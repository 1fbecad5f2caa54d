#pragma once
// The entry point every fuzz target defines. libFuzzer calls it in the fuzz
// build; replay_main.cpp calls it for each file of a corpus in the normal
// build, so the corpus doubles as a regression test.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
