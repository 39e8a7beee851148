// The CD-image reader on arbitrary bytes: opening, listing every directory it can reach and
// reading every file must end, within the image, without a fault the sanitizers see. The
// input is the image from its volume descriptors on (sector 16); the system area before them
// is never read, so the target writes it as zeros and mutations land where they matter.
#include "files/iso_image.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using files::IsoImage;

struct Walk {
    explicit Walk(const IsoImage& i) : image(i) {}
    const IsoImage& image;
    std::set<quint32> seen;
    int budget = 2000; // entries visited per input, so an input of many directories stays quick
    void dir(const IsoImage::Entry& d, int depth)
    {
        if (depth > 8 || !seen.insert(d.lsn).second)
            return;
        const auto entries = image.list(d);
        if (!entries)
            return;
        for (const IsoImage::Entry& e : *entries) {
            if (--budget < 0)
                return;
            if (qint64(e.lsn) * 2048 + e.size > image.imageSize() || e.name.isEmpty())
                std::abort(); // the reader promised to drop such entries
            if (e.isDir) {
                dir(e, depth + 1);
            } else {
                char buf[4096];
                const qint64 got = image.read(e, e.size > 10 ? e.size - 10 : 0, buf, sizeof buf);
                if (got < 0 || got > qint64(e.size))
                    std::abort();
            }
            // Unicode's special casings (U+0130) need not come back through a simple fold.
            bool ascii = true;
            for (const QChar c : e.name)
                ascii = ascii && c.unicode() < 0x80;
            if (!image.find(d, ascii ? e.name.toLower() : e.name)) {
                std::fprintf(stderr, "not found again: '%s'\n", e.name.toUtf8().constData());
                std::abort();
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("iso", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    static const QByteArray systemArea(16 * 2048, '\0');
    if (write(fd, systemArea.constData(), systemArea.size()) != ssize_t(systemArea.size()) ||
        (size > 0 && write(fd, data, size) != ssize_t(size))) {
        close(fd);
        return 0;
    }
    {
        const auto image = IsoImage::open(files::HostPath(QStringLiteral("/proc/self/fd/%1").arg(fd)));
        if (image) {
            Walk walk(*image);
            walk.dir(image->root(), 0);
        }
    }
    close(fd);
    return 0;
}
