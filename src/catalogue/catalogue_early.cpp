#include "catalogue/catalogue_early.h"

#include "catalogue/catalogue.h"

#include <QCoreApplication>

#include <thread>

namespace catalogue {
namespace {

struct EarlyRead {
    files::HostPath path;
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
// the main thread leaves alone until it has joined the reader.
EarlyRead& early()
{
    static EarlyRead e;
    return e;
}

} // namespace

void startEarlyRead(const files::HostPath& path, const QString& recordSource)
{
    EarlyRead& e = early();
    if (e.reader.joinable() || path.isEmpty())
        return;
    // The file is opened here, on the thread that owns it; SQLite is set up over it and the
    // table read on the reader.
    std::optional<Catalogue::CheckedFile> file = Catalogue::openFile(path);
    if (!file || file->format == CatalogueFormat::None ||
        (file->format != CatalogueFormat::Sqlite && !QCoreApplication::instance()))
        return;
    try {
        e.reader = std::thread([&e, file = std::move(*file), recordSource]() mutable {
            e.catalogue = Catalogue::open(std::move(file));
            if (e.catalogue)
                e.catalogue->run(recordSource);
        });
    } catch (...) {
        return; // no thread: Data1 opens and reads the file itself at its first re-read
    }
    e.path = path;
}

std::unique_ptr<Catalogue> takeEarlyRead(const files::HostPath& path)
{
    EarlyRead& e = early();
    if (!e.reader.joinable())
        return nullptr;
    e.finish();
    std::unique_ptr<Catalogue> c = std::move(e.catalogue);
    const bool same = e.path == path;
    e.path = files::HostPath();
    return same ? std::move(c) : nullptr;
}

} // namespace catalogue
