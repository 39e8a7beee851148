/*
 * Keeps a current row over the result of a record source and tells listeners when it may have
 * changed. The setters only store names; refresh() opens the catalogue if the database name has
 * changed, runs the record source and goes to the first row. Field reads, moveNext() and
 * findFirst() then work on that result, and without one they return nothing or do nothing.
 */
#include "catalogue/data_control.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_early.h"
#include "files/dos_path.h"

#include <QHash>

namespace catalogue {

struct DataControl::Impl {
    QString databaseName;
    QString recordSource = QStringLiteral("tarvolin");

    // The catalogue stays loaded while the database name stays the same.
    std::unique_ptr<Catalogue> catalogue;
    // The database name the open catalogue belongs to; databaseName may already differ, until the
    // next refresh().
    QString loadedName;

    std::shared_ptr<const ResultSet> result;
    QString resultSource; // the record source the result was read from
    qsizetype position = 0;

    // Bound labels ask for the same few names on every move; remember where they are.
    mutable QHash<QString, int> columnsByName;

    void clearResult()
    {
        result.reset();
        resultSource.clear();
        position = 0;
        // Column positions hold for one result only, so they go with it.
        columnsByName.clear();
    }

    bool ensureCatalogue()
    {
        if (catalogue && loadedName == databaseName)
            return true;
        catalogue.reset();
        loadedName.clear();
        const std::optional<files::HostPath> host = files::hostPath(files::DosPath(databaseName));
        if (!host)
            return false;
        // Waits for the early read to end if one is under way; one for another path is dropped and
        // the file opened normally.
        catalogue = takeEarlyRead(*host);
        if (!catalogue)
            catalogue = Catalogue::open(*host);
        if (!catalogue)
            return false;
        loadedName = databaseName;
        return true;
    }
};

DataControl::DataControl(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}
DataControl::~DataControl() = default;

void DataControl::setDatabaseName(const QString& name) { d->databaseName = name; }
QString DataControl::databaseName() const { return d->databaseName; }
void DataControl::setRecordSource(const QString& source) { d->recordSource = source; }
QString DataControl::recordSource() const { return d->recordSource; }

bool DataControl::refresh()
{
    bool ok = false;
    // A changed database name forces a new read even when the record source is the same.
    if (d->catalogue && d->loadedName == d->databaseName && d->result && d->resultSource == d->recordSource) {
        // The catalogue is read-only, so the same record source gives the same rows.
        d->position = 0;
        ok = true;
    } else {
        d->clearResult();
        if (d->ensureCatalogue()) {
            d->result = d->catalogue->run(d->recordSource);
            if (d->result) {
                d->resultSource = d->recordSource;
                ok = true;
            }
        }
    }
    // Sent on failure too, since the old result is gone by then and listeners must stop showing
    // its row.
    emit currentChanged();
    return ok;
}

bool DataControl::eof() const { return !d->result || d->position >= d->result->rowCount(); }

int DataControl::columnCount() const { return d->result ? d->result->columnCount() : 0; }

qsizetype DataControl::rowCount() const { return d->result ? d->result->rowCount() : 0; }

qsizetype DataControl::position() const { return d->position; }

std::optional<QString> DataControl::field(int column) const
{
    if (eof())
        return std::nullopt;
    return d->result->value(d->position, column);
}

std::optional<QString> DataControl::field(const QString& column) const
{
    if (!d->result)
        return std::nullopt;
    auto it = d->columnsByName.constFind(column);
    if (it == d->columnsByName.cend()) {
        // A caller passing names it makes up must not grow the cache without end.
        if (d->columnsByName.size() > 4 * d->result->columnCount() + 64)
            d->columnsByName.clear();
        it = d->columnsByName.insert(column, d->result->columnIndex(column));
    }
    return *it < 0 ? std::nullopt : field(*it);
}

void DataControl::moveNext()
{
    if (eof())
        return;
    // May step one past the last row, which is where eof() becomes true.
    ++d->position;
    emit currentChanged();
}

bool DataControl::findFirst(const QString& criterion)
{
    if (!d->result || !d->catalogue)
        return false;
    // Searches from the first row, not from the current one; when nothing matches, the position
    // stays and no signal is sent.
    const std::optional<qsizetype> row = d->catalogue->findFirst(*d->result, criterion);
    if (!row)
        return false;
    d->position = *row;
    emit currentChanged();
    return true;
}

} // namespace catalogue
