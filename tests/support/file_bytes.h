// Files written and read back byte for byte, as the tests make and check them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace provendex::testing {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the folders on the way.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace provendex::testing
