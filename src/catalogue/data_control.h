#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace catalogue {

class Catalogue;

// The data-access control: a database file, a record source (a table name or an SQL select
// text) and the materialised result of the last re-read, with a current row.
class DataControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER m_caption)
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString recordSource READ recordSource WRITE setRecordSource)
    Q_PROPERTY(QString connect MEMBER m_connect)
    Q_PROPERTY(bool exclusive MEMBER m_exclusive)
    // The catalogue is only ever read, whatever a form declares.
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)

public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;

    // A DOS or host path; the file is opened on the next re-read.
    void setDatabaseName(const QString& name);
    QString databaseName() const;
    void setRecordSource(const QString& source);
    QString recordSource() const;
    static constexpr bool readOnly() { return true; }

    // Runs the record source and makes its first row current. False, with an empty result,
    // when the database cannot be opened or the record source does not run.
    bool refresh();

    bool eof() const;
    int columnCount() const;
    qsizetype rowCount() const;
    qsizetype position() const;
    // Null for a null value and past the end.
    std::optional<QString> field(int column) const;
    // Column names match without case.
    std::optional<QString> field(const QString& column) const;
    void moveNext();
    // Makes the first row of the result that satisfies the criterion (an SQL expression such as
    // "[title] = 'Velma''s Revenge'") current. False, position unchanged, when none does.
    bool findFirst(const QString& criterion);

signals:
    // The current row moved (re-read, move next, a successful search).
    void currentChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_caption = QStringLiteral("Data1");
    QString m_connect;
    bool m_exclusive = false;
};

} // namespace catalogue
