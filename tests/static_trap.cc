// Linked into a copy of the static binary in place of the glibc functions
// that a statically linked program can only run with the shared libraries of
// the glibc it was built with (name service modules, dlopen). libcrypto
// references them for network addresses and provider modules, which the tool
// never uses: a run that reaches one of them stops here, loudly.
#include <netdb.h>
#include <unistd.h>

#include <cstring>

namespace {

[[noreturn]] void Reached(const char* name) {
  constexpr const char kPrefix[] = "static binary reached ";
  // Plain writes: nothing here may depend on the state of the program.
  (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  (void)!write(STDERR_FILENO, name, std::strlen(name));
  (void)!write(STDERR_FILENO, "\n", 1);
  _exit(70);
}

}  // namespace

extern "C" {

void* __wrap_dlopen(const char*, int) { Reached("dlopen"); }

int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
  Reached("getaddrinfo");
}

hostent* __wrap_gethostbyname(const char*) { Reached("gethostbyname"); }

}  // extern "C"
