#pragma once
// ISO 9660 images made from a directory tree with xorriso, for the tests of image drives.
#include <QByteArray>
#include <QString>

namespace testing_support {

enum class ImageKind {
    Level1, // plain ISO 9660 level 1: upper-case 8.3 names with ";1" versions, nothing else
    Joliet, // Joliet and Rock Ridge names beside the plain ones
    RockRidge, // Rock Ridge names beside the plain ones, no Joliet
};

// Empty when xorriso is installed; otherwise the reason to skip.
QString xorrisoMissing();

// Writes an image of tree to image; false (with xorriso's output in *log) when that fails.
bool makeImage(const QString& tree, const QString& image, ImageKind kind, QString* log = nullptr);

// Offset of the first directory record in the image whose name is `name` (as the image
// writes it, e.g. "TC.TXT;1"), or -1.
qint64 directoryRecordOffset(const QByteArray& image, const QByteArray& name);

} // namespace testing_support
