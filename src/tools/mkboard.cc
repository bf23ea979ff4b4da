// tolvek-mkboard: writes a board's CONFIG.DAT, STATUS.DAT, USER.LST and CHAIN.TXT from a
// readable description, so templates can be previewed without a caller on line.
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/board_text.h"
#include "tools/board_files.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tolvek-mkboard DESCRIPTION DIRECTORY\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "tolvek-mkboard: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  tolvek::Board board;
  if (std::string error = tolvek::parse_board(text.str(), argv[1], board); !error.empty()) {
    std::cerr << "tolvek-mkboard: " << error << "\n";
    return 1;
  }
  if (std::string error = tolvek::write_board(board, argv[2]); !error.empty()) {
    std::cerr << "tolvek-mkboard: " << error << "\n";
    return 1;
  }
  return 0;
}
