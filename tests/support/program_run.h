// Runs a built program as a user would from a shell, for the tests of the
// command-line tools.
#ifndef ZONALIS_TESTS_SUPPORT_PROGRAM_RUN_H
#define ZONALIS_TESTS_SUPPORT_PROGRAM_RUN_H

#include <string>
#include <vector>

namespace zonalis {

// One argument for a POSIX shell, in single quotes.
std::string Quote(const std::string& s);

struct RunResult {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args (no shell expansion of either), standard output and
// standard error kept apart.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs a shell command line as given, standard error folded into out (err
// stays empty).
RunResult RunShell(const std::string& command);

}  // namespace zonalis

#endif  // ZONALIS_TESTS_SUPPORT_PROGRAM_RUN_H
