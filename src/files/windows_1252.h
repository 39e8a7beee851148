#pragma once
// Text in the CD's code page, Windows-1252: every byte is one character.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace files {

QString decodeWindows1252(QByteArrayView bytes);
// A character the code page has no byte for becomes '?'.
QByteArray encodeWindows1252(const QString& text);

// Upper case as the code page has it, one character for one: a-z, the accented letters, and
// š œ ž ÿ become their capitals; ß and µ, whose capitals the code page lacks, stay as they are,
// and so does every character outside it. Paths and catalogue values are upper-cased this way,
// never by Unicode's rules, which make "Straße" into "STRASSE", a directory that is not there.
QString toUpperWindows1252(QString text);

} // namespace files
