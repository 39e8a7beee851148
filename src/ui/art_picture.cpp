#include "ui/art_picture.h"

#include <QImage>
#include <QResource>
#include <cstring>

namespace {
// "TVART1", two bytes of padding, then width, height and QImage format as 32-bit values.
constexpr char kMagic[8] = {'T', 'V', 'A', 'R', 'T', '1', 0, 0};
constexpr qsizetype kHeader = 8 + 3 * 4;

quint32 word(const uchar* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

qreal artRatio(qreal screenRatio) { return screenRatio > 1.0 ? 2.0 : 1.0; }

QPixmap artPicture(const char* name, qreal ratio)
{
    const qreal drawn = artRatio(ratio);
    const QResource res(QStringLiteral(":/art/%1%2.art")
                            .arg(QLatin1String(name), drawn > 1.0 ? QStringLiteral("@2x") : QString()));
    const QByteArray bytes = res.uncompressedData();
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < kHeader || std::memcmp(data, kMagic, 8) != 0)
        return {};
    const quint32 width = word(data + 8);
    const quint32 height = word(data + 12);
    const auto format = QImage::Format(word(data + 16));
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) || width > 4096 ||
        height > 4096 || bytes.size() != kHeader + qsizetype(width) * height * 4)
        return {};
    // The pixels are used where the program's own image holds them: a copy would fault in
    // fresh memory a page at a time, a megabyte for the background alone, before the first frame.
    QImage image(data + kHeader, int(width), int(height), qsizetype(width) * 4, format);
    // Inflated pixels last only as long as `bytes`; QImage wants its rows 32-bit aligned.
    if (res.compressionAlgorithm() != QResource::NoCompression ||
        reinterpret_cast<quintptr>(data + kHeader) % 4 != 0)
        image = image.copy();
    image.setDevicePixelRatio(drawn);
    return QPixmap::fromImage(std::move(image));
}

const QPixmap& ArtPixmap::at(qreal screenRatio)
{
    const qreal drawn = artRatio(screenRatio);
    if (drawn != m_ratio) {
        m_pixmap = artPicture(m_name, drawn);
        m_ratio = drawn;
    }
    return m_pixmap;
}
