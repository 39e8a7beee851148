#pragma once
#include "files/paths.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace files {

// The largest text file the program shows; a larger one is refused rather than risking a
// desktop that stops answering while a text box lays out hundreds of megabytes.
constexpr qint64 kMaxTextFileBytes = qint64{64} * 1024 * 1024;

enum class TextRead { Ok, Missing, TooLarge };

struct TextFile {
    TextRead status = TextRead::Missing;
    QString text;
    // Where each CR LF of the text stands, in order: its only line ends, found as it was
    // assembled, so that the text box need not look for them again.
    std::vector<qsizetype> lineBreaks;
};

// Reads a Windows-1252 text file on the CD or the disk and assembles it the way the document
// box shows it: every line preceded by CR LF, nothing after the last line. Lines end at CR LF,
// LF or a lone CR; a file without lines gives "". A Ctrl-Z closing the file is not part of it.
// The bytes are read in pieces and decoded once, straight into the text.
TextFile readAssembledText(const DosPath& path);

// The same assembly kept in the code page's bytes, for a text that is shown rather than worked
// on: every character is one byte at the offset it has in the decoded text, so the text takes
// half the memory and is never decoded as a whole.
struct TextBytes {
    TextRead status = TextRead::Missing;
    QByteArray text; // Windows-1252
    std::vector<qsizetype> lineBreaks;
};
TextBytes readAssembledBytes(const DosPath& path);

// The same assembly straight from Windows-1252 bytes.
QString assembleWindows1252(const QByteArray& bytes);

} // namespace files
