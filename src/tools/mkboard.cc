// tolvek-mkboard: writes a board's CONFIG.DAT, STATUS.DAT, USER.LST and CHAIN.TXT from a
// readable description, so templates can be previewed without a caller on line.
#include <iostream>

#include "tools/board_files.h"
#include "tools/board_text.h"
#include "tools/whole_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tolvek-mkboard DESCRIPTION DIRECTORY\n";
    return 2;
  }
  const std::optional<std::string> text = tolvek::read_whole_file(argv[1]);
  if (!text) {
    std::cerr << "tolvek-mkboard: cannot read " << argv[1] << "\n";
    return 1;
  }
  tolvek::Board board;
  if (std::string error = tolvek::parse_board(*text, argv[1], board); !error.empty()) {
    std::cerr << "tolvek-mkboard: " << error << "\n";
    return 1;
  }
  if (std::string error = tolvek::write_board(board, argv[2]); !error.empty()) {
    std::cerr << "tolvek-mkboard: " << error << "\n";
    return 1;
  }
  return 0;
}
