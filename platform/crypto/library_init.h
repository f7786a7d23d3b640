// Starts libcrypto on its built-in settings only.
#pragma once

namespace platform::crypto {

// Initializes libcrypto without its configuration file, once per process,
// before anything else of this folder calls it. Otherwise the first call reads
// OPENSSL_CONF (or the host's openssl.cnf), which may load provider modules
// with dlopen or make FIPS-only algorithms the default; the tool must behave
// the same on every host, and the static binary cannot load modules at all.
// The default provider is compiled into libcrypto, so nothing else is needed.
// Every function of this folder that uses libcrypto calls this first; it is
// cheap after the first call.
void InitLibrary();

}  // namespace platform::crypto
