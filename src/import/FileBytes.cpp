#include "import/FileBytes.h"

#include <fstream>
#include <string>

namespace orlisk {

std::optional<std::vector<uint8_t>> ReadFileBytes(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary | std::ios::ate};
  if (!in) {
    return std::nullopt;
  }
  const std::streamoff length = in.tellg();
  if (length < 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace orlisk
