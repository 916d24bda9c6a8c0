// Every installed program answers --version with the project's version and
// --help with its usage, neither needing a display, and has a manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zonalis {

namespace {

// Runs each program through the shell and compares its exit status and standard output with what
// the build defines. The colon-separated list in ZONALIS_PROGRAM_FILES drives both tests, and the
// last part of each path serves as the name expected in the output and in the manual page's file
// name.
struct Output {
  int status = -1;
  std::string out;  // standard output only
};

// The status stays -1 when the pipe cannot be opened or the command does not exit normally.
Output Shell(const std::string& command) {
  Output run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Programs() {
  std::vector<std::string> programs;
  std::string all = ZONALIS_PROGRAM_FILES;
  // For "a:b" the ends are 1 and 3, and start = 4 stops the loop. Without the min, npos + 1 would
  // wrap to 0 and the loop would never finish.
  for (size_t start = 0; start <= all.size();) {
    const size_t end = std::min(all.find(':', start), all.size());
    if (end > start) programs.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return programs;
}

// Without a slash, npos + 1 wraps to 0 and the whole path is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

TEST(Programs, AnswerVersionAndHelpWithoutADisplay) {
  const std::vector<std::string> programs = Programs();
  // An empty list would let the loop pass without checking anything.
  ASSERT_GE(programs.size(), 4u);
  for (const std::string& path : programs) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(name);
    const Output version = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + path + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, name + " " ZONALIS_VERSION "\n");
    const Output help = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + path + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(name), std::string::npos) << help.out;
  }
}

TEST(Programs, EachHasAManualPageMadeFromItsHelp) {
  for (const std::string& path : Programs()) {
    const std::string name = BaseName(path);
    SCOPED_TRACE(name);
    const Output page = Shell("gzip -dc " ZONALIS_BINARY_DIR "/man/" + name + ".1.gz");
    ASSERT_EQ(page.status, 0);
    EXPECT_NE(page.out.find(".SH NAME"), std::string::npos) << page.out;
    EXPECT_NE(page.out.find(" " ZONALIS_VERSION "\""), std::string::npos) << page.out;
    // The page is the program's --help text.
    const Output help = Shell(path + " --help");
    const std::string firstWord = help.out.substr(0, help.out.find_first_of(" :\n"));
    // An empty word would be found in any page, making the next check meaningless.
    EXPECT_FALSE(firstWord.empty());
    EXPECT_NE(page.out.find(firstWord), std::string::npos) << page.out;
  }
}

}  // namespace zonalis
