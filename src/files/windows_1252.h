#pragma once
// Text in the CD's code page, Windows-1252: every byte is one character.
#include <QByteArray>
#include <QString>

namespace files {

QString decodeWindows1252(const QByteArray& bytes);
// A character the code page has no byte for becomes '?'.
QByteArray encodeWindows1252(const QString& text);

} // namespace files
