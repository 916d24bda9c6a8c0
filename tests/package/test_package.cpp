// The Debian package as a user gets it: "cpack -G DEB" in the build tree,
// its contents and control fields, lintian, and the programs run from the
// unpacked tree (plug-in, data folder and catalogue found beside them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/data_files.h"
#include "support/program_run.h"

namespace zonalis {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> ProgramNames() {
  std::vector<std::string> names;
  const std::string all = ZONALIS_PROGRAM_FILES;
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string path = all.substr(start, end - start);
    if (!path.empty()) names.push_back(path.substr(path.rfind('/') + 1));
    start = end + 1;
  }
  return names;
}

}  // namespace

TEST(DebianPackage, BuildsListsUnpacksAndItsProgramsRun) {
  ScratchDir dir;
  const std::string arch = Trimmed(RunShell("dpkg --print-architecture").out);
  ASSERT_FALSE(arch.empty());
  const RunResult cpack =
      RunShell("cd " ZONALIS_BINARY_DIR " && cpack -G DEB -B " + dir.path() + "packages");
  ASSERT_EQ(cpack.status, 0) << cpack.out;
  const std::string deb = dir.path() + "packages/zonalis_" ZONALIS_VERSION "_" + arch + ".deb";
  ASSERT_EQ(RunShell("test -f " + deb).status, 0) << cpack.out;

  const RunResult list = RunShell("dpkg-deb --contents " + deb);
  ASSERT_EQ(list.status, 0) << list.out;
  std::vector<std::string> wanted = {
      "./usr/lib/plotara/plugins/libzonalis_pi.so",
      "./usr/share/plotara/plugins/zonalis/data/ZonalisInformation.html",
      "./usr/share/locale/fr/LC_MESSAGES/plotara-zonalis_pi.mo",
      "./usr/lib/zonalis/libplotara_host.so",
      "./usr/share/doc/zonalis/copyright",
      "./usr/share/doc/zonalis/changelog.gz",
  };
  for (const std::string& program : ProgramNames()) {
    wanted.push_back("./usr/bin/" + program);
    wanted.push_back("./usr/share/man/man1/" + program + ".1.gz");
  }
  for (const std::string& path : wanted) EXPECT_TRUE(Contains(list.out, path + "\n")) << path;
  // Nothing of the build's tests comes along.
  EXPECT_FALSE(Contains(list.out, "tiny_pi")) << list.out;
  EXPECT_FALSE(Contains(list.out, "test_")) << list.out;

  const RunResult depends = RunShell("dpkg-deb --field " + deb + " Depends");
  EXPECT_TRUE(Contains(depends.out, "libwxgtk3.2")) << depends.out;
  EXPECT_TRUE(Contains(depends.out, "libc6")) << depends.out;

  // Unpacked into a root of its own, as dpkg would put it under /.
  const std::string root = dir.path() + "root";
  ASSERT_EQ(RunShell("dpkg-deb --extract " + deb + " " + root).status, 0);
  const RunResult copyright = RunShell("cat " + root + "/usr/share/doc/zonalis/copyright");
  EXPECT_TRUE(Contains(copyright.out, "License: GPL-2+")) << copyright.out;
  EXPECT_TRUE(Contains(copyright.out, "Natural Earth")) << copyright.out;
  EXPECT_TRUE(Contains(copyright.out, "public domain")) << copyright.out;

  const RunResult query = RunShell(root + "/usr/bin/zonalis-query --help");
  EXPECT_EQ(query.status, 0) << query.out;
  EXPECT_TRUE(Contains(query.out, "usage: zonalis-query")) << query.out;
  const RunResult version = RunShell(root + "/usr/bin/zonalis-viewer --version");
  EXPECT_EQ(version.out, "zonalis-viewer " ZONALIS_VERSION "\n");

  // The unpacked viewer loads the unpacked plug-in with its defaults, reads
  // data from the unpacked data folder (written by the unpacked tool) and
  // speaks French from the unpacked catalogue.
  const std::string data = root + "/usr/share/plotara/plugins/zonalis/data/";
  const RunResult sample = RunShell(root + "/usr/bin/zonalis-sample-data " + data);
  ASSERT_EQ(sample.status, 0) << sample.out;
  const std::string png = dir.path() + "dialog.png";
  const RunResult viewer = RunShell("env -u LC_ALL -u LANGUAGE -u LC_MESSAGES LANG=fr_FR.UTF-8 " + root +
                              "/usr/bin/zonalis-viewer --act tool --act choose:Juillet "
                              "--act tick:Vent --snapshot-window 'Affichage Zonalis' --snapshot " +
                              png);
  EXPECT_EQ(viewer.status, 0) << viewer.out;
  EXPECT_TRUE(Contains(viewer.out, "snapshot written to")) << viewer.out;
  EXPECT_FALSE(Contains(viewer.out, "dialog: ")) << "data not found:\n" << viewer.out;

  // lintian, Debian's package checker, finds no error.
  if (RunShell("command -v lintian").status != 0) GTEST_SKIP() << "lintian is not installed";
  const RunResult lintian = RunShell("lintian --fail-on error " + deb);
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  EXPECT_FALSE(Contains(lintian.out, "\nE: ")) << lintian.out;
}

}  // namespace zonalis
