#include "tests/harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "pkg/archive/archivereader/reader.h"
#include "platform/io/writer.h"
#include "platform/tar/writer.h"
#include "platform/zip/writer.h"

namespace testing_harness {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "acme-migrate-test.XXXXXX")
          .string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

RunResult runTool(const std::vector<std::string>& args,
                  const std::string& cwd) {
  const char* binary = std::getenv("ACME_MIGRATE_BIN");
  if (!binary) throw std::runtime_error("ACME_MIGRATE_BIN is not set");
  TempDir capture;
  std::string outPath = capture.file("stdout"),
              errPath = capture.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult result;
  result.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

std::string fatalMessage(const std::string& err) {
  static const std::regex kLine(
      R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} ([^\n]*)\n$)");
  std::smatch match;
  if (!std::regex_match(err, match, kLine)) return "";
  return match[1];
}

std::string makeTar(const Entries& entries) {
  platform::io::StringWriter out;
  platform::tar::Writer writer(out);
  for (const auto& [name, content] : entries) {
    platform::tar::Header header;
    header.Name = name;
    header.Mode = 0644;
    header.Size = static_cast<int64_t>(content.size());
    header.ModTime = std::chrono::system_clock::now();
    if (writer.WriteHeader(header) || writer.Write(content)) {
      throw std::runtime_error("tar writer failed");
    }
  }
  if (writer.Close()) throw std::runtime_error("tar writer failed");
  return out.Bytes();
}

std::string makeZip(const Entries& entries) {
  platform::io::StringWriter out;
  {
    platform::zip::Writer writer(out);
    for (const auto& [name, content] : entries) {
      if (writer.Add(name, content)) throw std::runtime_error("zip failed");
    }
    if (writer.Close()) throw std::runtime_error("zip writer failed");
  }
  return out.Bytes();
}

std::string makeArchive(const std::string& type, const Entries& entries) {
  return type == "zip" ? makeZip(entries) : makeTar(entries);
}

Entries readArchive(const std::string& type, const std::string& bytes) {
  auto reader = archivereader::New(bytes, type);
  if (!reader) throw std::runtime_error(reader.error().Message());
  Entries entries;
  for (;;) {
    auto entry = (*reader)->ReadNext();
    if (!entry) {
      if (entry.error() == archivereader::EndOfArchive()) break;
      throw std::runtime_error(entry.error().Message());
    }
    entries.emplace_back(entry->name, entry->content);
  }
  return entries;
}

}  // namespace testing_harness

#include <sys/stat.h>

#include <cstdio>

namespace testing_harness {

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (size_t rest = bytes.size() - i) {
    unsigned v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

unsigned fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::pair<int, std::string> shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace testing_harness
