#pragma once
#include "table_writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace samplegen {

struct Catalogue {
    QStringList columns;
    std::vector<Row> rows;
};

// Reads the CSV: "#" lines are comments, an unquoted empty field is NULL, "" is the empty text.
// False with a message naming the line on malformed input.
bool parseCatalogue(const QString& text, Catalogue& out, QString& error);

// UTF-8 text as the CD holds it: Windows-1252, every line ended by CR LF. False when a
// character has no Windows-1252 form.
bool toCdText(const QString& text, QByteArray& out, QString& error);

// The intro chime: 16-bit mono PCM WAV.
QByteArray introChime();

// The long walkthrough, expanded from its seed text; UTF-8 with LF like the other sources.
bool expandWalkthrough(const QString& seed, QString& out, QString& error);

// The binary level table that one utility directory carries.
QByteArray levelTable();

} // namespace samplegen
