// Makes the bundled sample:
//   tarvolin-samplegen <catalogue.csv> <CD sources> <walkthrough seed> <output directory>
// writes <output>/TARVOLIN.MDB, the CD tree <output>/cd/ and <output>/sample.stamp last. Every
// source text is UTF-8 with LF in git and leaves here as Windows-1252 with CR LF, as on the CD.
#include "samplegen.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <cstdio>

namespace {

// Where the generated files go in the CD tree; the sources already hold these directories.
const QString kIntro = QStringLiteral("intro.wav");
// Both this path and the other two are relative to the tree root, and makeCd writes them after the
// copied sources, so a source at the same path is replaced by the generated file.
const QString kLongWalkthrough = QStringLiteral("Walkthru/THORNKEP.TXT");
const QString kLevelTable = QStringLiteral("Utility/TOOL/LEVELS.DAT");

// Returning false each time lets a caller print the message and leave with a single "return
// fail(...)".
bool fail(const QString& message)
{
    std::fprintf(stderr, "tarvolin-samplegen: %s\n", qPrintable(message));
    return false;
}

bool readUtf8(const QString& path, QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    // Stateless treats the input as complete, so a multi-byte character cut off at the end of the
    // file counts as an error and is not held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding itself happens in this assignment, so hasError() has a meaning only after it.
    text = utf8(f.readAll());
    if (utf8.hasError())
        return fail(QStringLiteral("%1 is not UTF-8").arg(path));
    // A byte order mark is no part of the text, and U+FEFF has no Windows-1252 form, so one left
    // here would make toCdText fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail(QStringLiteral("cannot make the directory of %1").arg(path));
    QFile f(path);
    // QFile buffers, so write() can accept every byte while the disk is full; flush() brings that
    // failure out while it can still be reported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

bool writeCdText(const QString& path, const QString& text, const QString& source)
{
    QByteArray bytes;
    QString error;
    // A character that cannot be converted is reported against the source file, a failed write
    // against the output path.
    if (!samplegen::toCdText(text, bytes, error))
        return fail(source + QStringLiteral(", ") + error);
    return writeFile(path, bytes);
}

bool makeCatalogue(const QString& csvPath, const QString& databasePath)
{
    QString text, error;
    samplegen::Catalogue catalogue;
    if (!readUtf8(csvPath, text))
        return false;
    if (!samplegen::parseCatalogue(text, catalogue, error))
        return fail(csvPath + QStringLiteral(", ") + error);
    if (!samplegen::writeTable(
            databasePath, catalogue.columns, catalogue.rows.size(),
            [&](std::size_t r) { return catalogue.rows[r]; }, error))
        return fail(databasePath + QStringLiteral(": ") + error);
    return true;
}

bool makeCd(const QString& sources, const QString& seedPath, const QString& cd)
{
    // Built beside the old tree and swapped in, so a failed run leaves no half-made CD.
    QDir partial(cd + QStringLiteral(".partial"));
    // A tree left by a failed run goes first, or its stale files would end up in the new CD.
    if ((partial.exists() && !partial.removeRecursively()) || !QDir().mkpath(partial.path()))
        return fail(QStringLiteral("cannot make %1").arg(partial.path()));

    QDirIterator it(sources, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        QString text;
        // The path below the sources is kept: <sources>/Utility/A.TXT becomes
        // <cd>.partial/Utility/A.TXT. Each file found is taken as text, so one that is not UTF-8
        // stops the run.
        if (!readUtf8(source, text) ||
            !writeCdText(partial.filePath(QDir(sources).relativeFilePath(source)), text, source))
            return false;
        ++count;
    }
    // The iterator also yields nothing for a directory that does not exist, so this catches a
    // mistyped path too.
    if (count == 0)
        return fail(QStringLiteral("no CD sources in %1").arg(sources));

    QString seed, walkthrough, error;
    if (!readUtf8(seedPath, seed))
        return false;
    if (!samplegen::expandWalkthrough(seed, walkthrough, error))
        return fail(seedPath + QStringLiteral(", ") + error);
    // Only the walkthrough goes through the text conversion; the chime and the level table are
    // binary, and converting them would change their bytes.
    if (!writeCdText(partial.filePath(kLongWalkthrough), walkthrough, seedPath) ||
        !writeFile(partial.filePath(kIntro), samplegen::introChime()) ||
        !writeFile(partial.filePath(kLevelTable), samplegen::levelTable()))
        return false;

    QDir old(cd);
    // The old tree has to be gone before the rename, which does not replace an existing directory.
    // If the rename then fails, the finished tree is still in the .partial directory, but the next
    // run rebuilds it.
    if (old.exists() && !old.removeRecursively())
        return fail(QStringLiteral("cannot remove the old %1").arg(cd));
    if (!QDir().rename(partial.path(), cd))
        return fail(QStringLiteral("cannot move %1 to %2").arg(partial.path(), cd));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as args[0], so four arguments make five entries.
    if (args.size() != 5) {
        std::fprintf(
            stderr,
            "usage: tarvolin-samplegen <catalogue.csv> <CD sources> <walkthrough seed> <output directory>\n");
        return 2;
    }
    const QDir out(args[4]);
    if (!QDir().mkpath(out.path())) {
        fail(QStringLiteral("cannot make %1").arg(out.path()));
        return 1;
    }
    const QString stamp = out.filePath(QStringLiteral("sample.stamp"));
    // The old stamp goes before any output changes, so it cannot vouch for a mixture of old and
    // new files.
    QFile::remove(stamp);
    // The && chain runs in order and stops at the first failure. If makeCd fails, the new database
    // is already in place, but no stamp is written.
    const bool ok = makeCatalogue(args[1], out.filePath(QStringLiteral("TARVOLIN.MDB"))) &&
                    makeCd(args[2], args[3], out.filePath(QStringLiteral("cd"))) &&
                    writeFile(stamp, QByteArray("sample made\n"));
    return ok ? 0 : 1;
}
