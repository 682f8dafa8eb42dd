/*
 * mkdtemp fills in the name in place and creates the folder; on failure path_ stays empty and the
 * destructor removes nothing.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <string>

namespace game_server_test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "game-server-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) {
    path_ = pattern;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) {
    std::filesystem::remove_all(path_, ignored);
  }
}

}  // namespace game_server_test
