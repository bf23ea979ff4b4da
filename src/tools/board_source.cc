#include "tools/board_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/config_json.h"
#include "host/read_data.h"
#include "tools/board_text.h"
#include "tools/sample_board.h"
#include "tools/whole_file.h"

namespace tolvek {

std::string_view sample_board_description() {
  return kSampleBoardDescription;
}

namespace {
void set_environment(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// On a WWIV 5 board that keeps no CHAIN.TXT in its main directory, the hand-off file the host
// writes for `node`, with the node as WWIV_INSTANCE, as the host starts its chains.
std::optional<std::string> node_handoff(unsigned node) {
  if (system_files().open_host_file("CHAIN.TXT")) return std::nullopt;
  const Expected<std::string> json = read_whole_file("config.json");
  if (!json) return std::nullopt;
  const std::string n = std::to_string(node);
  set_environment("WWIV_INSTANCE", n);
  return node_directory(tempdir_format_from_json(*json).value_or("e/%n/temp"), n) + "/chain.txt";
}
}  // namespace

Expected<HostData> load_board(const BoardChoice& choice) {
  if (choice.dir) {
    std::error_code ec;
    std::filesystem::current_path(*choice.dir, ec);
    if (ec) return Failure{kToolTrouble, *choice.dir + ": " + ec.message()};
    const auto no_user = [&](unsigned n) {
      return Failure{kToolFindings,
                     *choice.dir + ": no user " + std::to_string(n) + " in USER.LST"};
    };
    std::optional<std::string> chain = choice.chain;
    // A node's hand-off file that is not there: nobody is on line.
    bool on_line = true;
    if (!chain) {
      chain = node_handoff(choice.node.value_or(1));
      on_line = !chain || system_files().open_host_file(*chain) != nullptr;
    }
    // Nobody on line: the board as a local log-on of the user would show it.
    HostData local;
    local.usernum = static_cast<std::int16_t>(choice.user.value_or(1));
    local.curspeed = kLocalSpeed;
    Expected<HostData> read =
        on_line ? read_data(chain, system_files())
                : read_board_files(std::move(local), std::nullopt, system_files());
    if (!on_line && !read && read.error().message == run_failure::user_list_corrupted().message)
      return no_user(choice.user.value_or(1));  // no record for the user
    if (!read) {
      const Failure& f = read.error();
      // "* Error opening CONFIG.DAT.\n\n" becomes "BOARDDIR: Error opening CONFIG.DAT."
      std::string why = f.message.substr(2);
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
      // The tools are not bound by the chain's fixed messages: a config.json in the place of
      // CONFIG.DAT says what is wrong with it.
      if (!system_files().open_host_file("CONFIG.DAT")) {
        if (const Expected<std::string> json = read_whole_file("config.json")) {
          if (const Expected<JsonConfig> config = config_from_json(*json); !config)
            why = "config.json: " + config.error().message;
        }
      }
      return Failure{kToolTrouble, *choice.dir + ": " + why};
    }
    HostData& host = *read;
    if (choice.speed) host.curspeed = *choice.speed;
    if (choice.user && on_line) {
      host.usernum = static_cast<std::int16_t>(*choice.user);
      Expected<Record> user =
          read_user(static_cast<std::uint16_t>(*choice.user), host.syscfg, system_files());
      if (!user) return no_user(*choice.user);
      host.thisuser = std::move(*user);
    }
    return std::move(host);
  }
  std::string text(sample_board_description());
  std::string name = "the sample board";
  if (choice.description) {
    name = *choice.description;
    const Expected<std::string> read = read_whole_file(name);
    if (!read) return Failure{kToolTrouble, name + ": " + read.error().message};
    text = *read;
  }
  Board board;
  if (Failure mistakes = parse_board(text, name, board)) return mistakes;
  if (choice.user) {
    if (!board.users.contains(*choice.user))
      return Failure{kToolFindings,
                     name + ": no [user " + std::to_string(*choice.user) + "] section"};
    board.chain_lines[0] = std::to_string(*choice.user);
  }
  if (choice.speed) board.chain_lines[19] = *choice.speed;
  return host_data(board);
}

}  // namespace tolvek
