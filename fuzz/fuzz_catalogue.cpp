// The SQLite catalogue opened from arbitrary bytes, read in place through the checked
// descriptor, with the record sources the program runs and one search. The bytes stand in a
// memory file named as the catalogue is; SQLite reads them through that descriptor only.
//
// Inputs recognised as Jet are passed over: they would start the Jet helper, one process per
// input; fuzz_jet_helper reads those.
#include "catalogue/catalogue.h"
#include "catalogue/jet_loader.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace catalogue::jet {
// Never reached: Jet inputs are passed over before a catalogue is opened.
bool loadTable(const QString&, int, const QString&, StreamSink&) { std::abort(); }
} // namespace catalogue::jet

namespace {

int memoryFile = -1;
QString memoryPath;

void visit(catalogue::Catalogue& catalogue, const std::shared_ptr<const catalogue::ResultSet>& rows)
{
    if (!rows)
        return;
    std::size_t seen = 0;
    for (qsizetype r = 0; r < rows->rowCount(); ++r) {
        for (int c = 0; c < rows->columnCount(); ++c) {
            if (const auto v = rows->value(r, c))
                seen += std::size_t(v->size());
        }
    }
    if (rows->value(rows->rowCount(), 0) || rows->value(0, rows->columnCount()))
        std::abort();
    const auto found = catalogue.findFirst(*rows, QStringLiteral("[title] = 'x'"));
    if (found && (*found < 0 || *found >= rows->rowCount()))
        std::abort();
    (void)seen;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    memoryFile = memfd_create("TARVOLIN.MDB", MFD_CLOEXEC);
    if (memoryFile < 0)
        std::abort();
    memoryPath = QStringLiteral("/proc/self/fd/%1").arg(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data, size, 0) != ssize_t(size))
        std::abort();
    const catalogue::CatalogueFormat format = catalogue::detectCatalogueFormat(files::HostPath(memoryPath));
    if (format == catalogue::CatalogueFormat::Jet3 || format == catalogue::CatalogueFormat::Jet4)
        return -1; // kept out of the corpus
    const auto catalogue = catalogue::Catalogue::open(files::HostPath(memoryPath));
    if (!catalogue)
        return 0;
    visit(*catalogue, catalogue->run(QStringLiteral("tarvolin")));
    visit(*catalogue, catalogue->run(QStringLiteral("select* from tarvolin where category='Arcade'")));
    // A second run of the same source is handed out from what was kept.
    visit(*catalogue, catalogue->run(QStringLiteral("tarvolin")));
    return 0;
}
