#pragma once
// The data contracts shared by every window: record sources, search criteria, and the names of
// the files on the CD and the hard disk. Each is written once, here.
#include <QString>
#include <QStringList>

namespace common {

inline const QString kTable = QStringLiteral("tarvolin");
inline const QString kDatabaseFile = QStringLiteral("TARVOLIN.MDB");
inline const QString kConfigFile = QStringLiteral("\\velmaro.ini");

// The value as an SQL text literal: single quotes around it, every single quote inside doubled.
QString sqlLiteral(const QString& value);

QString rtrim(const QString& s); // trailing blanks removed (blanks only, as RTrim does)
QString trimBlanks(const QString& s); // leading and trailing blanks removed

// Record sources.
QString categorySource(const QString& category);
QString publisherSource(const QString& publisher);
inline const QString kDosSource = QStringLiteral("select* from tarvolin where winordos='DOS'");
inline const QString kWinSource = QStringLiteral("select* from tarvolin where winordos='Win'");

// The search for a game's row by its list entry.
QString titleCriterion(const QString& title);

// Paths below the CD root.
inline const QString kIntroSound = QStringLiteral("intro.wav");
inline const QString kOverviewDir = QStringLiteral("overview\\");
inline const QString kWalkthruDir = QStringLiteral("walkthru\\");
inline const QString kCheatDir = QStringLiteral("cheat\\");
inline const QString kUtilityDir = QStringLiteral("utility\\");
inline const QString kUtilityDescription = QStringLiteral("\\velma");
inline const QString kTextExt = QStringLiteral(".txt");
inline const QString kHexeditDir = QStringLiteral("hexedit\\");
inline const QString kHexReadme = QStringLiteral("hexread.txt");
inline const QString kHelpText = QStringLiteral("help.txt");
inline const QString kVfwSetup = QStringLiteral("vfw11e\\setup.exe");
inline const QString kCatalogProgram = QStringLiteral("catalog.exe");
// The hex-editor kit, in the order it is copied.
inline const QStringList kHexeditFiles = {
    QStringLiteral("hex.cfg"),      QStringLiteral("hex.exe"),    QStringLiteral("hex.hlp"),
    QStringLiteral("howtouse.txt"), QStringLiteral("readme.txt"), QStringLiteral("delete.exe"),
    QStringLiteral("insert.exe"),   QStringLiteral("joiner.exe"), QStringLiteral("splitter.exe"),
};

} // namespace common
