/*
 * Takes a path's extension, without its dot, from the last path element.
 */
#include "pkg/archive/archive.h"

namespace archive {

Type GetExtension(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    // A dot in a folder name, as in a.d/file, does not count.
    if (c == '/') break;
    if (c == '.') return Type(path.substr(i));
  }
  return Type();
}

}  // namespace archive
