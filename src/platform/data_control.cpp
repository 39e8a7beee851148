/*
 * Keeps a database name and a record source as plain strings and answers as a result with no rows
 * or columns. Setting either string opens nothing, and refresh() returns false whatever they hold,
 * so a loop that runs until eof() ends before its first pass.
 */
#include "data_control.h"

namespace platform {
struct DataControl::Impl {
    QString databaseName;
    QString recordSource = QStringLiteral("tarvolin");
};
DataControl::DataControl(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because the owning pointer must be able to delete it.
DataControl::~DataControl() = default;
void DataControl::setDatabaseName(const QString& name) { d->databaseName = name; }
QString DataControl::databaseName() const { return d->databaseName; }
void DataControl::setRecordSource(const QString& source) { d->recordSource = source; }
QString DataControl::recordSource() const { return d->recordSource; }
bool DataControl::refresh() { return false; }
bool DataControl::eof() const { return true; }
int DataControl::columnCount() const { return 0; }
qsizetype DataControl::rowCount() const { return 0; }
qsizetype DataControl::position() const { return 0; }
std::optional<QString> DataControl::field(int) const { return std::nullopt; }
std::optional<QString> DataControl::field(const QString&) const { return std::nullopt; }
void DataControl::moveNext() {}
bool DataControl::findFirst(const QString&) { return false; }
} // namespace platform
