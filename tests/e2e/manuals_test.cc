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

// A manual's text as it reads: roff's "\-" is a '-'.
std::string manual(const std::string& name) {
  std::string text = read_file(std::filesystem::path(TOLVEK_SOURCE_DIR) / "man" / name);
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

}  // namespace
}  // namespace tolvek::e2e
