// tarvolin-jet FILE TABLE
//
// Streams one table of a Jet 3 / Jet 4 database to standard output in the format of
// platform/jet_protocol.h: the table's real name, its column names in file order, then every
// row with its values as UTF-8 text (nulls kept apart from empty texts). Exit status 0 only
// when the whole table was written; anything else means the file could not be read.
//
// A program of its own so that libmdb meeting a damaged file can crash or loop without taking
// the front end with it.
#include "table_stream.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/resource.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TARVOLIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLIN_ASAN 1
#endif
#endif

#ifdef TARVOLIN_ASAN
// AddressSanitizer reserves its shadow memory up front, so its builds are held by their size.
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=4096"; }
#endif

int main(int argc, char** argv)
{
    if (argc != 3)
        return jethelper::kUsage;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
#if !defined(_WIN32) && !defined(TARVOLIN_ASAN)
    // Some damaged files send libmdb round an endless loop that allocates on every turn (a
    // property record of length 0). 4 GB is far more than any catalogue needs, even with a
    // cell at the stream's limit; past it the helper fails at once instead of taking the
    // desktop's memory until the front end's time limit.
    constexpr rlim_t kMaxMemoryBytes = rlim_t(4) << 30;
    const rlimit memory{kMaxMemoryBytes, kMaxMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    jethelper::setFixedDecoding();
    return jethelper::streamTable(argv[1], argv[2], stdout);
}
