// Runs a program built here with standard input from /dev/null and its
// output into out.txt and err.txt of the working folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

// The program's exit code, or -1 when it did not exit by itself.
inline int RunWithoutTerminal(const char* program) {
  const std::string command = std::string("'") + program + "' </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
