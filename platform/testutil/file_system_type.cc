#include "platform/testutil/file_system_type.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::testutil {

namespace {

// Mount points escape space, tab, line feed and backslash as \ooo.
std::string unescape(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

bool contains(const std::string& mountPoint, const std::string& path) {
  if (mountPoint == "/") return true;
  return path == mountPoint || path.starts_with(mountPoint + "/");
}

}  // namespace

std::string FileSystemType(const std::string& path) {
  std::error_code error;
  const std::string resolved = std::filesystem::canonical(path, error).string();
  if (error) return {};
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, type;
  size_t longest = 0;
  // Fields: id, parent, device, root, mount point, options, optional
  // fields up to "-", then the type.
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, field;
    fields >> id >> parent >> device >> root >> mountPoint;
    mountPoint = unescape(mountPoint);
    while (fields >> field && field != "-") {
    }
    std::string mountType;
    fields >> mountType;
    // A later mount over the same point hides the earlier one.
    if (!mountType.empty() && contains(mountPoint, resolved) &&
        mountPoint.size() >= longest) {
      longest = mountPoint.size();
      type = mountType;
    }
  }
  return type;
}

}  // namespace platform::testutil
