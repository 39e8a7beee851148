// The Jet helper's reading (libmdb and ours around it) on arbitrary bytes. The first byte
// picks the table asked for, the rest is the file, handed to libmdb as a memory file through
// /proc/self/fd. Whatever the helper writes must be a stream the front end can parse, and a
// whole one when it reports success.
//
// libmdb itself is not instrumented: a fault inside it shows as a crash, not as coverage.
#include "catalogue/jet_stream.h"
#include "jethelper/table_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The catalogue's own table, and tables of the kind of files the seed script brings.
constexpr const char* kTables[] = {"tarvolin", "Customers", "DateTest", "Orders", "Employees"};

int memoryFile = -1;
std::string memoryPath;

class Count : public catalogue::jet::StreamSink {
public:
    bool begin(std::string_view, const std::vector<std::string_view>&) override { return true; }
    bool row(const std::vector<catalogue::jet::Cell>&) override { return true; }
};

} // namespace

// libmdb allocates through GLib and leaks on some damaged files (property names in
// mdb_kkd_to_props); the helper reads one table and exits, so those cost nothing. Its frames
// carry no frame pointers, so such a leak shows only as GLib's allocator: GLib is named here,
// and everything our code allocates itself is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    jethelper::setFixedDecoding();
    memoryFile = memfd_create("TARVOLIN.MDB", MFD_CLOEXEC);
    if (memoryFile < 0)
        std::abort();
    memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* table = kTables[data[0] % (sizeof kTables / sizeof *kTables)];
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data + 1, size - 1, 0) != ssize_t(size - 1))
        std::abort();

    char* written = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&written, &length);
    if (!out)
        std::abort();
    const int status = jethelper::streamTable(memoryPath.c_str(), table, out);
    std::fclose(out);

    Count sink;
    catalogue::jet::StreamParser parser(sink);
    parser.feed(std::string_view(written, length));
    std::free(written);
    if (status == jethelper::kOk && !parser.complete())
        std::abort();
    if (status != jethelper::kOk && parser.complete())
        std::abort(); // a failure must never read as a whole table
    return 0;
}
