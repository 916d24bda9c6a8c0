// zonalis-convert: turns the public data sets sailors download into the
// files the plug-in reads, one subcommand per source.
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "convert_command.h"
#include "tool_version.h"

namespace zonalis {

using zonalis::convert::Subcommands;

namespace {
void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: zonalis-convert COMMAND [OPTIONS] FILE... --out DIR\n"
      "\n"
      "Converts public climatology and storm-track files into a Zonalis data\n"
      "directory. Each command writes only the files it produces, each to a\n"
      "temporary name first, renamed into place once the whole conversion has\n"
      "succeeded, and prints one summary line per file written.\n"
      "\n"
      "Commands:\n",
      out);
  for (const auto& command : Subcommands())
    std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
  std::fputs(
      "\n"
      "\"zonalis-convert COMMAND --help\" describes one command: the file it\n"
      "expects, where to get it, and what it writes.\n"
      "\n"
      "Exit status: 0 on success, 1 when an input is not what it claims to be\n"
      "(nothing in DIR is changed then), 2 for bad arguments, an unreadable\n"
      "input or an unusable output directory.\n",
      out);
}
}  // namespace

}  // namespace zonalis

int main(int argc, char** argv) {
  using namespace zonalis;
#if defined(__GLIBC__)
  // A conversion allocates blocks of a few hundred kilobytes to a few
  // megabytes (counters, steps, indexes) and ends soon after. Taken from
  // the heap and kept there when freed, they cost no system calls; as
  // mappings of their own, each is unmapped on its own, and every core
  // that ran one of the threads is interrupted to forget it: milliseconds
  // at the end of a short run. Blocks beyond 32 MB are still mapped.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  if (zonalis::AnswerVersion(argc, argv, "zonalis-convert")) return 0;
  if (argc < 2) {
    PrintUsage(stderr);
    return zonalis::convert::kExitUsage;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return zonalis::convert::kExitOk;
  }
  for (const auto& command : Subcommands()) {
    if (name != command.name) continue;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        std::fputs(command.usage, stdout);
        return zonalis::convert::kExitOk;
      }
    }
    return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "zonalis-convert: unknown command \"%s\"\n\n", name.c_str());
  PrintUsage(stderr);
  return zonalis::convert::kExitUsage;
}
