// Each program's --help and its manual name the same options.
#include <gtest/gtest.h>

#include <set>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// The long options a text names: "--" and what follows of letters, digits and '-'.
std::set<std::string> long_options(std::string_view text) {
  std::set<std::string> found;
  for (std::size_t at = text.find("--"); at != std::string_view::npos;
       at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
      ++end;
    if (end > at + 2) found.insert(std::string(text.substr(at, end - at)));
    at = end - 2;
  }
  return found;
}

// A manual's text as it reads, as the build made it (the preview's says what this build
// draws): roff's "\-" is a '-'.
std::string manual(const std::string& name) {
  const std::filesystem::path dir = name.ends_with(".in")
                                        ? std::filesystem::path(TOLVEK_SOURCE_DIR) / "man"
                                        : std::filesystem::path(TOLVEK_MAN_DIR);
  std::string text = read_file(dir / name);
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(Manuals, ToolsHelpAndManualNameTheSameOptions) {
  if (kUnderWine) GTEST_SKIP() << "the manuals are the Linux build's";
  TempDir dir;
  for (const char* program : {"tolvek-preview", "tolvek-lint", "tolvek-mkboard"}) {
    const Result r = run(tool(program), dir.path(), {"--help"});
    ASSERT_EQ(r.exit_code, 0) << program;
    std::set<std::string> help = long_options(r.out);
    help.insert({"--help", "--version"});
    std::set<std::string> page = long_options(manual(std::string(program) + ".1"));
    page.insert({"--help", "--version"});
    EXPECT_EQ(help, page) << program;
  }
}

TEST(Manuals, TolvekHelpAndManualNameTheSameOptions) {
  if (kUnderWine) GTEST_SKIP() << "the manuals are the Linux build's";
  TempDir dir;
  const Result r = run_tolvek(dir.path(), {"--help"});
  const std::string page = manual("tolvek.1.in");
  for (const char* option : {"/I:", "/O:", "/C:", "/D", "/F", "/A", "@LISTFILE", "/?", "--help",
                             "--version", "WWIV_INSTANCE", "TOLVEK_DRIVE_C"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " in --help";
    const std::string in_page = std::string(option) == "@LISTFILE" ? "@ listfile" : option;
    EXPECT_NE(page.find(in_page), std::string::npos) << option << " in tolvek(1)";
  }
  // Every option --help shows is one of those.
  for (std::size_t at = r.out.find("\n  /"); at != std::string::npos;
       at = r.out.find("\n  /", at + 1)) {
    const std::string option = r.out.substr(at + 3, r.out[at + 5] == ':' ? 3 : 2);
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
}

// README's commands for designing screens run as written from the checkout's root, after its
// first command: here a directory holding the checkout's examples and this build as build/.
TEST(Manuals, ReadmeDesignCommandsRunAsWritten) {
  if (kUnderWine) GTEST_SKIP() << "the commands are the Linux build's";
  const std::string readme = read_file(std::filesystem::path(TOLVEK_SOURCE_DIR) / "README.md");
  const std::string intro = "From the checkout, after the first command:\n\n```sh\n";
  const std::size_t begin = readme.find(intro);
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = readme.find("```", begin + intro.size());
  std::string block = readme.substr(begin + intro.size(), end - begin - intro.size());
  TempDir dir;
  std::filesystem::create_directory_symlink(std::filesystem::path(TOLVEK_SOURCE_DIR) / "examples",
                                            dir / "examples");
  std::filesystem::create_directory_symlink(std::filesystem::path(kTolvekProgram).parent_path(),
                                            dir / "build");
  const bool draws =
      run(tool("tolvek-preview"), dir.path(), {"--help"}).out.find("--png") != std::string::npos;
  int commands = 0;
  for (std::size_t at = 0, nl; (nl = block.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = block.substr(at, nl - at);
    const std::string command = line.substr(0, line.find("  #"));
    const Result r = run("/bin/sh", dir.path(), {"-c", command + " >/dev/null"});
    ++commands;
    if (!draws && command.find("--png") != std::string::npos) continue;
    // The screen, the picture, or the findings of lint (1): never a usage or file error.
    EXPECT_TRUE(r.exit_code == 0 || (r.exit_code == 1 && command.find("lint") != std::string::npos))
        << command << ": " << r.exit_code << " " << r.err;
    EXPECT_EQ(r.err.find("No such file"), std::string::npos) << command;
  }
  EXPECT_GE(commands, 4);
  EXPECT_EQ(std::filesystem::exists(dir / "shot.png"), draws);
}

}  // namespace
}  // namespace tolvek::e2e
