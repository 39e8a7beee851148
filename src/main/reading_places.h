#pragma once
// Where the reader left each document on the CD: the line at the top of the text box, kept in
// settings.ini (group Places) for this run and the next. A document is a CD file, known by its
// DOS path with its size and time: a changed file starts at the top again. At most kMost
// places are kept, the least recently left dropped first; an entry that does not read as a
// place is ignored.
#include "files/settings_file.h"

#include <QString>
#include <map>
#include <optional>

class ReadingPlaces {
public:
    static constexpr int kMost = 1000;

    // A CD file as it stands now; nullopt when it names no readable file.
    struct Document {
        QString path; // the DOS path, upper-cased
        qint64 size = 0;
        qint64 modified = 0; // milliseconds since the epoch
    };
    static std::optional<Document> identify(const QString& dosPath);

    // The places the settings hold.
    void read(const files::SettingsFile& settings);
    // Where to reopen the document: 0 (its top) unless it was left further down as it is now.
    qsizetype lineOf(const Document& document) const;
    // The reader leaves the document at this line; what changed is saved to the settings file.
    void leave(const Document& document, qsizetype line, const QString& settingsPath);

private:
    struct Place {
        qsizetype line = 0;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 left = 0; // when it was left, for dropping the oldest
    };
    std::map<QString, Place> m_places; // by settings key
};
