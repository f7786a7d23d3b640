#include "platform/io/input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/io/file.h"

namespace platform::io {

namespace errors = platform::errors;

namespace {

// The size of a huge page on x86-64 and arm64 with 4 KiB pages.
constexpr size_t kHugePage = size_t{2} << 20;

size_t roundUp(size_t size, size_t unit) {
  return (size + unit - 1) / unit * unit;
}

// Anonymous memory aligned to a huge page, which the kernel is asked to
// back with huge pages: the first touch of each 2 MiB (by read's copy) is
// then one fault instead of 512.
void* mapAligned(size_t capacity) {
  size_t span = capacity + kHugePage;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(mapped);
  uintptr_t aligned = roundUp(start, kHugePage);
  if (aligned > start) ::munmap(mapped, aligned - start);
  uintptr_t end = aligned + capacity;
  if (start + span > end)
    ::munmap(reinterpret_cast<void*>(end), start + span - end);
  // Only advice: without huge pages the buffer still works. The last 2 MiB,
  // which the file seldom fills, stays in small pages, so that no more
  // memory is touched than the file needs.
  if (capacity > kHugePage) {
    ::madvise(reinterpret_cast<void*>(aligned), capacity - kHugePage,
              MADV_HUGEPAGE);
  }
  return reinterpret_cast<void*>(aligned);
}

// Closes the descriptor on every path.
struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

}  // namespace

InputBytes::InputBytes(InputBytes&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

InputBytes& InputBytes::operator=(InputBytes&& other) noexcept {
  if (this != &other) {
    Release();
    base_ = std::exchange(other.base_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

InputBytes::~InputBytes() { Release(); }

void InputBytes::Release() {
  if (base_ != nullptr) ::munmap(base_, capacity_);
  base_ = nullptr;
  capacity_ = size_ = 0;
}

void InputBytes::Reserve(size_t capacity) {
  capacity = roundUp(capacity, kHugePage);
  if (capacity <= capacity_) return;
  void* grown = mapAligned(capacity);
  if (size_ > 0) std::memcpy(grown, base_, size_);
  size_t size = size_;
  Release();
  base_ = grown;
  capacity_ = capacity;
  size_ = size;
}

errors::Result<InputBytes> ReadInput(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errors::Fail(PathError("open", path, errno));
  Descriptor closeOnReturn{fd};
  InputBytes input;
  struct stat info {};
  size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<size_t>(info.st_size);
  }
  // One byte more than the file's size, so that its end shows as a read of
  // nothing rather than as a full buffer that has to grow.
  input.Reserve(expected + 1);
  for (;;) {
    if (input.size_ == input.capacity_) input.Reserve(2 * input.capacity_);
    ssize_t n = ::read(fd, static_cast<char*>(input.base_) + input.size_,
                       input.capacity_ - input.size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errors::Fail(PathError("read", path, errno));
    if (n == 0) break;
    input.size_ += static_cast<size_t>(n);
  }
  return input;
}

}  // namespace platform::io
