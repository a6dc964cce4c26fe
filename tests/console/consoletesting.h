// What the console's test files share: the two kinds of program the console
// serves, the exit code an action ends the program with, standard output
// caught in a file, and the fixture that turns the program's end into an
// exception.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "host.h"
#include "scratch.h"
#include "testconsole.h"

// The fixture of the console's tests, one class for every test file.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEndHook(ThrowProgramEnded); }
  void TearDown() override {
    OpenMemoryConsole();
    SetEndHook(nullptr);
  }
};

// In each test file's own namespace, as the tests are, so the options'
// names stand before the console's internal calls of the same names.
namespace {

// One that writes on the normal screen at any size and reads no keys, and a
// full-screen one of 80x25 with raw keys on the alternate screen. Neither
// names exit codes: the console's own are in force.
constexpr ConsoleOptions Flowing = {false, false, 0, 0, nullptr};
constexpr ConsoleOptions FullScreen = {true, true, 80, 25, "MUSTERLY Config"};

// Runs the action and returns the exit code it ended the program with (-1: it did not).
template <typename Action>
int EndCode(Action action) {
  try {
    action();
  } catch (const ProgramEnded& ended) {
    return ended.Code;
  }
  return -1;
}

// Standard output goes to a file in a scratch folder while this lives.
struct StdoutInScratch {
  ScratchFolder Folder;
  StdoutToFile Redirect{"stdout.txt"};
  std::string Text() const { return ReadFileBytes(Folder.Path + "/stdout.txt"); }
};

}  // namespace
