#include "catalogue_early.h"

#include "catalogue.h"

#include <thread>

namespace platform {
namespace {

struct EarlyRead {
    QString hostPath;
    std::unique_ptr<Catalogue> catalogue;
    std::thread reader;

    void finish()
    {
        if (reader.joinable())
            reader.join();
    }
    ~EarlyRead() { finish(); }
};

// Used from the main thread only; the reader thread touches nothing but the catalogue, which
// the main thread leaves alone until it has joined it.
EarlyRead& early()
{
    static EarlyRead e;
    return e;
}

} // namespace

void startEarlyRead(const QString& hostPath, const QString& recordSource)
{
    EarlyRead& e = early();
    if (e.catalogue || hostPath.isEmpty())
        return;
    std::unique_ptr<Catalogue> c = Catalogue::open(hostPath);
    if (!c || c->format() != CatalogueFormat::Sqlite)
        return;
    Catalogue* reading = c.get();
    try {
        e.reader = std::thread([reading, recordSource] { reading->run(recordSource); });
    } catch (...) {
        return;  // no thread: the file is opened and read where it always was
    }
    e.hostPath = hostPath;
    e.catalogue = std::move(c);
}

std::unique_ptr<Catalogue> takeEarlyRead(const QString& hostPath)
{
    EarlyRead& e = early();
    if (!e.catalogue)
        return nullptr;
    e.finish();
    std::unique_ptr<Catalogue> c = std::move(e.catalogue);
    const bool same = e.hostPath == hostPath;
    e.hostPath.clear();
    return same ? std::move(c) : nullptr;
}

} // namespace platform
