// Where the tests find the real models of the assimp-testmodels package.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/test_support.h"

// The same path serves the Windows program under Wine, which shows the Unix
// root as a drive.
const char* const kRealModelsDir = "/usr/share/assimp/models/MD2";

std::string realModelPath(const std::string& name) { return std::string(kRealModelsDir) + "/" + name; }

std::vector<std::string> realModels() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kRealModelsDir, error)) {
    if (entry.path().extension() == ".md2") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
