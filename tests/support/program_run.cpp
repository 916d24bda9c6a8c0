/*
 * Runs commands through popen and collects their output and exit status. A popen stream carries
 * only one output, so RunShell merges standard error into it, while RunProgram sends standard
 * error to a temporary file and reads that after the command has ended.
 */
#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zonalis {

std::string Quote(const std::string& s) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, given \' and
  // reopened: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {
// Everything the command writes to the pipe, and how it ended.
void ReadPipe(const std::string& command, RunResult* result) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result->out.append(buffer, n);
  const int status = pclose(pipe);
  result->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

RunResult RunShell(const std::string& command) {
  RunResult result;
  ReadPipe(command + " 2>&1", &result);
  return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  // The process id separates parallel test programs, and the counter separates successive calls
  // within one.
  static int counter = 0;
  const std::string errFile =
      (fs::temp_directory_path() /
       ("zonalis_test_err_" + std::to_string(getpid()) + "_" + std::to_string(++counter)))
          .string();
  std::string command = Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>" + Quote(errFile);
  RunResult result;
  ReadPipe(command, &result);
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  fs::remove(errFile);
  return result;
}

}  // namespace zonalis
