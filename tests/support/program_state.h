// The program's globals back to their start, through the program's own
// resets, so that a test finds what a fresh process would give it.
#pragma once

namespace hcy::test {

// Run before every test by the test programs' main (support/test_main.cpp);
// a fixture that touches state no reset here covers clears it itself.
void gf_resetProgramState();

}  // namespace hcy::test
