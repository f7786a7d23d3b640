/*
 * Fits entry names into the ustar header's name and prefix fields and derives names for pax header
 * entries. FitUstarName either splits a name without loss or returns nothing. PaxHeaderName may
 * lose characters: it builds a path, cleans it, drops what is not ASCII and cuts the rest to the
 * name field.
 */
#include "platform/tar/names.h"

#include <algorithm>
#include <vector>

namespace platform::tar {
namespace {

constexpr size_t kNameSize = 100;
constexpr size_t kPrefixSize = 155;

bool IsAsciiWithoutNul(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c != '\0' && static_cast<unsigned char>(c) < 0x80;
  });
}

// The shortest equivalent slash-separated path: no empty or "." elements,
// ".." folded into its parent, no trailing slash.
std::string CleanPath(std::string_view path) {
  bool rooted = path.starts_with('/');
  std::vector<std::string_view> elements;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view()
                                           : path.substr(slash + 1);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // Only a real element can be cancelled: a/../b becomes b, while ../.. stays whole. In a
      // rooted path a surplus .. vanishes, so /.. becomes /.
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
      continue;
    }
    elements.push_back(element);
  }
  std::string cleaned = rooted ? "/" : "";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) cleaned += '/';
    cleaned += elements[i];
  }
  return cleaned.empty() ? "." : cleaned;
}

}  // namespace

std::optional<UstarName> FitUstarName(std::string_view name) {
  if (!IsAsciiWithoutNul(name)) return std::nullopt;
  if (name.size() <= kNameSize) return UstarName{{}, name};
  // The slash itself is not stored, so the prefix may reach 155 bytes only
  // when the slash is the 156th; a final slash would leave no name.
  size_t searched = std::min(name.size(), kPrefixSize + 1);
  if (searched == name.size() && name.ends_with('/')) --searched;
  // Takes the last slash in reach, which makes the prefix as long as possible and the rest as
  // short as possible. If that rest is still over 100 bytes, an earlier slash would only make it
  // longer.
  size_t slash = name.substr(0, searched).rfind('/');
  // A slash at 0 would leave an empty prefix, and the leading slash would be lost.
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string_view prefix = name.substr(0, slash);
  std::string_view rest = name.substr(slash + 1);
  if (rest.empty() || rest.size() > kNameSize || prefix.size() > kPrefixSize) {
    return std::nullopt;
  }
  return UstarName{prefix, rest};
}

// Removes bytes rather than replacing them, so an accented letter disappears whole: résumé becomes
// rsum.
std::string DropNonAscii(std::string_view name) {
  std::string ascii;
  ascii.reserve(name.size());
  for (char c : name) {
    if (c != '\0' && static_cast<unsigned char>(c) < 0x80) ascii += c;
  }
  return ascii;
}

std::string PaxHeaderName(std::string_view entryName) {
  size_t lastSlash = entryName.rfind('/');
  std::string_view dir = lastSlash == std::string_view::npos
                             ? std::string_view()
                             : entryName.substr(0, lastSlash + 1);
  std::string_view base = entryName.substr(dir.size());
  std::string joined;
  // dir still ends in its slash, so this doubles it; CleanPath folds the pair. For acme/version
  // the result is acme/PaxHeaders.0/version.
  if (!dir.empty()) joined.append(dir).append("/");
  joined += "PaxHeaders.0";
  // An entry name that ends in a slash has no base, so acme/ gives acme/PaxHeaders.0.
  if (!base.empty()) joined.append("/").append(base);
  std::string name = DropNonAscii(CleanPath(joined));
  // The cut comes after the non-ASCII bytes are gone, so it cannot split a character. It can end
  // on a slash, which the loop below removes.
  if (name.size() > kNameSize) name.resize(kNameSize);
  while (name.ends_with('/')) name.pop_back();
  return name;
}

}  // namespace platform::tar
