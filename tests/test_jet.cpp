// Jet catalogues: the helper's stream format, the front end's handling of a helper that
// misbehaves, and the real helper on reference files written by Access.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_early.h"
#include "catalogue/data_control.h"
#include "catalogue/jet_loader.h"
#include "catalogue/jet_protocol.h"
#include "catalogue/jet_stream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using catalogue::DataControl;
namespace jet = catalogue::jet;
namespace proto = catalogue::jet::protocol;

namespace {

using Row = std::vector<std::optional<std::string>>;

struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<Row> rows;
};

std::string encode(const Table& t)
{
    std::string out(proto::kMagic);
    proto::appendText(out, t.name);
    proto::appendU32(out, std::uint32_t(t.columns.size()));
    for (const auto& c : t.columns)
        proto::appendText(out, c);
    for (const Row& r : t.rows) {
        out += proto::kRowTag;
        for (const auto& cell : r) {
            if (cell)
                proto::appendText(out, *cell);
            else
                proto::appendNull(out);
        }
    }
    out += proto::kEndTag;
    proto::appendU64(out, t.rows.size());
    return out;
}

class Collect : public jet::StreamSink {
public:
    Table got;
    bool refuse = false;
    bool begin(std::string_view table, const std::vector<std::string_view>& columns) override
    {
        got.name = table;
        for (auto c : columns)
            got.columns.emplace_back(c);
        return !refuse;
    }
    bool row(const std::vector<jet::Cell>& cells) override
    {
        Row r;
        for (const auto& c : cells)
            r.push_back(c ? std::optional<std::string>(std::string(*c)) : std::nullopt);
        got.rows.push_back(std::move(r));
        return true;
    }
};

const Table kSample = {
    "Games",
    {"Title", "Publisher", "Notes"},
    {
        {"Harbour Lights", "Quillon Soft", std::nullopt},
        {"Velma's Revenge", std::nullopt, std::string("a\0b\r\nc", 6)},
        {"", "México Soft", std::string(70000, 'x')},
    },
};

bool operator==(const Table& a, const Table& b)
{
    return a.name == b.name && a.columns == b.columns && a.rows == b.rows;
}

TEST(JetStream, ReadsAWholeStreamInPiecesOfAnySize)
{
    const std::string bytes = encode(kSample);
    for (std::size_t piece : {bytes.size(), std::size_t(1), std::size_t(3), std::size_t(4096)}) {
        Collect sink;
        jet::StreamParser parser(sink);
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            ASSERT_TRUE(parser.feed(std::string_view(bytes).substr(i, piece))) << piece;
        EXPECT_TRUE(parser.complete()) << piece;
        EXPECT_EQ(parser.rows(), 3u);
        EXPECT_TRUE(sink.got == kSample) << piece;
    }
}

TEST(JetStream, AStreamCutAnywhereIsNotComplete)
{
    const std::string bytes = encode(kSample);
    for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 200 ? 1 : 997)) {
        Collect sink;
        jet::StreamParser parser(sink);
        EXPECT_TRUE(parser.feed(std::string_view(bytes).substr(0, cut))) << cut;
        EXPECT_FALSE(parser.complete()) << cut;
    }
}

TEST(JetStream, GarbageIsRefused)
{
    const auto header = [](std::string table, std::vector<std::string> cols) {
        std::string out(proto::kMagic);
        proto::appendText(out, table);
        proto::appendU32(out, std::uint32_t(cols.size()));
        for (const auto& c : cols)
            proto::appendText(out, c);
        return out;
    };
    const std::string good = encode(kSample);
    std::string tooManyColumns(proto::kMagic);
    proto::appendText(tooManyColumns, "t");
    proto::appendU32(tooManyColumns, proto::kMaxColumns + 1);
    std::string longName(proto::kMagic);
    proto::appendU32(longName, proto::kMaxNameBytes + 1);
    std::string hugeCell = header("t", {"a"}) + proto::kRowTag;
    proto::appendU32(hugeCell, proto::kMaxCellBytes + 1);
    std::string wrongCount = header("t", {"a"}) + proto::kEndTag;
    proto::appendU64(wrongCount, 1);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"wrong start", "TVJ2" + good.substr(4)},
        {"text instead", "CustomerID,CompanyName\r\n"},
        {"no columns", header("t", {})},
        {"too many columns", tooManyColumns},
        {"name too long", longName},
        {"empty table name", header("", {"a"})},
        {"empty column name", header("t", {"a", ""})},
        {"NUL in a name", header("t", {std::string("a\0b", 3)})},
        {"cell too long", hugeCell},
        {"unknown record", header("t", {"a"}) + "X"},
        {"end count wrong", wrongCount},
        {"bytes after the end", good + "R"},
        {"a second stream after the end", good + good},
    };
    for (const Case& c : cases) {
        Collect sink;
        jet::StreamParser parser(sink);
        EXPECT_FALSE(parser.feed(c.bytes)) << c.name;
        EXPECT_TRUE(parser.failed()) << c.name;
        EXPECT_FALSE(parser.complete()) << c.name;
        EXPECT_FALSE(parser.feed(good)) << c.name; // failure sticks
    }
    Collect refusing;
    refusing.refuse = true;
    jet::StreamParser parser(refusing);
    EXPECT_FALSE(parser.feed(good));
    EXPECT_TRUE(refusing.got.rows.empty());
}

// A file that passes as Jet 4 by its first page: enough to make the data control start the
// helper, which the stand-ins below replace.
QByteArray jetLookalike()
{
    QByteArray b(3 * 4096, '\0');
    b[1] = 1;
    b.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
    b[0x14] = 1;
    return b;
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !executable ||
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class HelperStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = jet::helperSettings();
        m_db = m_dir.filePath(QStringLiteral("TARVOLIN.MDB"));
        ASSERT_TRUE(writeFile(m_db, jetLookalike()));
        m_stream = m_dir.filePath(QStringLiteral("stream.bin"));
        ASSERT_TRUE(writeFile(m_stream, QByteArray::fromStdString(encode(kSample))));
    }
    void TearDown() override { jet::setHelperSettings(m_saved); }

    // Makes a shell script the helper; it is started with the file and the table name.
    void useHelper(const QByteArray& script, int idleMs = 400)
    {
        const QString path = m_dir.filePath(QStringLiteral("helper%1.sh").arg(++m_scripts));
        ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + script + "\n", true));
        jet::HelperSettings s = m_saved;
        s.program = path;
        s.idleTimeoutMs = idleMs;
        s.totalTimeoutMs = 5000;
        jet::setHelperSettings(s);
    }

    QByteArray stream() const { return QFile::encodeName(m_stream); }

    QTemporaryDir m_dir;
    jet::HelperSettings m_saved;
    QString m_db, m_stream;
    int m_scripts = 0;
};

TEST_F(HelperStandIn, AWholeStreamBecomesTheTable)
{
    useHelper("[ \"$2\" = games ] || exit 3\ncat '" + stream() + "'");
    DataControl data;
    data.setDatabaseName(m_db);
    data.setRecordSource(QStringLiteral("games"));
    ASSERT_TRUE(data.refresh());
    ASSERT_EQ(data.rowCount(), 3);
    ASSERT_EQ(data.columnCount(), 3);
    EXPECT_EQ(data.field(QStringLiteral("title")), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(data.field(2), std::nullopt);
    data.moveNext();
    EXPECT_EQ(data.field(1), std::nullopt);
    EXPECT_EQ(data.field(2), QString::fromUtf8("a\0b\r\nc", 6));
    data.moveNext();
    EXPECT_EQ(data.field(0), QString());
    EXPECT_EQ(data.field(1), QStringLiteral("México Soft"));
    EXPECT_EQ(data.field(2)->size(), 70000);
    ASSERT_TRUE(data.findFirst(QStringLiteral("[title] = 'VELMA''S REVENGE'")));
    EXPECT_EQ(data.position(), 1);
}

TEST_F(HelperStandIn, AnEarlyReadStartsTheHelperOnceForTheFileOpenedFirst)
{
    // Read at start-up beside the windows being built: the data control that opens the same
    // file takes the table over and starts no helper of its own; one that opens another file
    // reads that one.
    const QString starts = m_dir.filePath(QStringLiteral("starts"));
    useHelper("echo \"$1\" >> '" + QFile::encodeName(starts) + "'\ncat '" + stream() + "'");
    const auto startCount = [&] {
        QFile f(starts);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    };
    const QString other = m_dir.filePath(QStringLiteral("OTHER.MDB"));
    ASSERT_TRUE(writeFile(other, jetLookalike()));
    const struct {
        const char* name;
        QString opened;
        int helpers;
    } cases[] = {{"the same file", m_db, 1}, {"another file", other, 2}};
    for (const auto& c : cases) {
        QFile::remove(starts);
        catalogue::startEarlyRead(files::HostPath(m_db), QStringLiteral("games"));
        // Started before any data control asks for the table.
        QElapsedTimer waited;
        waited.start();
        while (startCount() == 0 && waited.elapsed() < 10000)
            QThread::msleep(5);
        ASSERT_EQ(startCount(), 1) << c.name;
        DataControl data;
        data.setDatabaseName(c.opened);
        data.setRecordSource(QStringLiteral("games"));
        ASSERT_TRUE(data.refresh()) << c.name;
        EXPECT_EQ(data.rowCount(), 3) << c.name;
        EXPECT_EQ(data.field(QStringLiteral("title")), QStringLiteral("Harbour Lights")) << c.name;
        EXPECT_EQ(startCount(), c.helpers) << c.name;
        EXPECT_EQ(catalogue::takeEarlyRead(files::HostPath(m_db)), nullptr) << c.name;
    }
}

TEST_F(HelperStandIn, AHelperThatMisbehavesMeansNoCatalogue)
{
    struct Case {
        const char* name;
        QByteArray script;
    };
    const Case cases[] = {
        {"exits non-zero after a whole stream", "cat '" + stream() + "'; exit 1"},
        {"crashes", "kill -SEGV $$"},
        {"crashes after part of the stream", "head -c 100 '" + stream() + "'; kill -SEGV $$"},
        {"sends a cut stream", "head -c 70100 '" + stream() + "'"},
        {"sends garbage", "echo 'CustomerID,CompanyName'"},
        {"sends nothing", "exit 0"},
        {"sends more after the end", "cat '" + stream() + "' '" + stream() + "'"},
        {"hangs before writing", "exec sleep 30"},
        {"hangs after part of the stream", "head -c 100 '" + stream() + "'; exec sleep 30"},
        {"cannot be started", ""},
    };
    for (const Case& c : cases) {
        useHelper(c.script);
        if (c.script.isEmpty()) {
            jet::HelperSettings s = jet::helperSettings();
            s.program = m_dir.filePath(QStringLiteral("no-such-helper"));
            jet::setHelperSettings(s);
        }
        DataControl data;
        data.setDatabaseName(m_db);
        data.setRecordSource(QStringLiteral("games"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(data.refresh()) << c.name;
        EXPECT_LT(clock.elapsed(), 4000) << c.name; // killed at the idle limit, not waited for
        EXPECT_TRUE(data.eof()) << c.name;
        EXPECT_EQ(data.rowCount(), 0) << c.name;
    }
}

TEST_F(HelperStandIn, AHelperThatNeverStopsTalkingIsCut)
{
    useHelper("head -c 200 '" + stream() + "'; exec cat /dev/zero");
    jet::HelperSettings s = jet::helperSettings();
    s.maxStreamBytes = 1 << 20;
    jet::setHelperSettings(s);
    DataControl data;
    data.setDatabaseName(m_db);
    data.setRecordSource(QStringLiteral("games"));
    EXPECT_FALSE(data.refresh());
}

// ---------------------------------------------------------------------------------------
// The real helper on files written by Access.

class ReferenceJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray dir = qgetenv("TARVOLIN_SHARED_JET");
        if (dir.isEmpty() || !QDir(QString::fromLocal8Bit(dir)).exists())
            GTEST_SKIP() << "TARVOLIN_SHARED_JET is not set or missing: no reference Jet files";
        m_shared = QDir(QString::fromLocal8Bit(dir));
        ASSERT_TRUE(m_temp.isValid());
    }
    QString shared(const char* name) const { return m_shared.filePath(QString::fromLatin1(name)); }

    QDir m_shared;
    QTemporaryDir m_temp;
};

TEST_F(ReferenceJet, Jet3CustomersByNameInOtherCase)
{
    DataControl data;
    data.setDatabaseName(shared("nwind.mdb"));
    data.setRecordSource(QStringLiteral("customers"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 91);
    ASSERT_EQ(data.columnCount(), 11);
    EXPECT_EQ(data.field(0), QStringLiteral("ALFKI"));
    EXPECT_EQ(data.field(QStringLiteral("customerid")), QStringLiteral("ALFKI"));
    EXPECT_EQ(data.field(9), QStringLiteral("030-0074321")); // the tenth column, Phone
    EXPECT_EQ(data.field(QStringLiteral("PHONE")), QStringLiteral("030-0074321"));
    EXPECT_EQ(data.field(QStringLiteral("Region")), std::nullopt);
    EXPECT_EQ(data.field(QStringLiteral("Fax")), QStringLiteral("030-0076545"));
    data.moveNext();
    EXPECT_EQ(data.field(QStringLiteral("City")), QString::fromUtf8("México D.F."));
    EXPECT_EQ(data.field(QStringLiteral("Address")), QString::fromUtf8("Avda. de la Constitución 2222"));
    data.moveNext();
    EXPECT_EQ(data.field(QStringLiteral("CompanyName")), QString::fromUtf8("Antonio Moreno Taquería"));
    EXPECT_EQ(data.field(QStringLiteral("Fax")), std::nullopt);

    int regions = 0, faxes = 0;
    ASSERT_TRUE(data.refresh());
    for (; !data.eof(); data.moveNext()) {
        regions += !data.field(QStringLiteral("Region"));
        faxes += !data.field(QStringLiteral("Fax"));
    }
    EXPECT_GT(regions, 0);
    EXPECT_GT(faxes, 0);

    // The copy answers SQL and searches like a SQLite catalogue.
    ASSERT_TRUE(data.refresh());
    ASSERT_TRUE(data.findFirst(QString::fromUtf8("[city] = 'México D.F.'")));
    EXPECT_EQ(data.field(0), QStringLiteral("ANATR"));
    ASSERT_TRUE(data.findFirst(QStringLiteral("[companyname] = 'ALFREDS FUTTERKISTE'")));
    EXPECT_EQ(data.position(), 0);
    data.setRecordSource(QStringLiteral("select* from customers where country='mexico'"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 5);
    // A second table, with a name beyond ASCII in other case, loads on first use.
    data.setRecordSource(QString::fromUtf8("UMSÄTZE"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(data.rowCount(), 830);
}

TEST_F(ReferenceJet, Jet4DateTestWithMemoAndNonTextColumns)
{
    DataControl data;
    data.setDatabaseName(shared("DateTestDatabase.mdb"));
    data.setRecordSource(QStringLiteral("DATETEST"));
    ASSERT_TRUE(data.refresh());
    ASSERT_EQ(data.columnCount(), 6);
    EXPECT_EQ(data.rowCount(), 6);
    EXPECT_EQ(data.field(QStringLiteral("IDCol")), QStringLiteral("1"));
    EXPECT_EQ(data.field(QStringLiteral("DateTimeCol")), QStringLiteral("2021-12-02 00:00:00"));
    EXPECT_EQ(data.field(QStringLiteral("LongTextCol")), QStringLiteral("Hello"));
    EXPECT_EQ(data.field(QStringLiteral("ShortTextCol")), QStringLiteral("Hello"));
    ASSERT_TRUE(data.findFirst(QStringLiteral("[IDCol] = '6'")));
    EXPECT_EQ(data.field(QStringLiteral("longtextcol")), QStringLiteral("New line\r\nin field"));
    EXPECT_EQ(data.field(QStringLiteral("shorttextcol")), QStringLiteral("No new line"));
}

TEST_F(ReferenceJet, NothingIsWrittenBesideTheFile)
{
    const QString copy = m_temp.filePath(QStringLiteral("TARVOLIN.MDB"));
    ASSERT_TRUE(QFile::copy(shared("nwind.mdb"), copy));
    const QStringList before =
        QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    DataControl data;
    data.setDatabaseName(copy);
    data.setRecordSource(QStringLiteral("select* from customers where country='Germany'"));
    ASSERT_TRUE(data.refresh());
    EXPECT_EQ(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(ReferenceJet, AMissingTableMeansNoResult)
{
    DataControl data;
    data.setDatabaseName(shared("nwind.mdb"));
    data.setRecordSource(QStringLiteral("tarvolin"));
    EXPECT_FALSE(data.refresh());
    EXPECT_TRUE(data.eof());
}

// Damaged copies: cut short, or bytes turned over in the parts of the file that hold the
// table. Access files carry no checksums, so damage inside a text stays unseen; damage to the
// file's structure must make the load fail, and no damage may crash or hang it.
TEST_F(ReferenceJet, DamagedCopiesFailWithoutACrashOrAHang)
{
    QFile in(shared("nwind.mdb"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    const qsizetype page = 2048;
    const auto flipped = [&](qsizetype from, qsizetype count) {
        QByteArray b = good;
        for (qsizetype i = from; i < from + count; ++i)
            b[i] = char(~b[i]);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut to 10%", good.left(good.size() / 10)},
        {"cut in half on a page", good.left(good.size() / 2 / page * page)},
        {"cut by one byte", good.left(good.size() - 1)},
        {"cut inside the table's rows", good.left(80 * page + 100)},
        {"version byte",
         [&] {
             QByteArray b = good;
             b[0x14] = 7;
             return b;
         }()},
        {"header page", flipped(0x18, 64)},
        {"catalogue page", flipped(2 * page, 64)},
        // In this file Customers is defined on page 77 and its rows start on page 79.
        {"table definition", flipped(77 * page, 16)},
        {"first data page", flipped(79 * page, 16)},
    };
    for (const Case& c : cases) {
        const QString path =
            m_temp.filePath(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".mdb"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        DataControl data;
        data.setDatabaseName(path);
        data.setRecordSource(QStringLiteral("Customers"));
        EXPECT_FALSE(data.refresh()) << c.name;
        EXPECT_TRUE(data.eof()) << c.name;
    }

    // Turned-over bytes anywhere: each load ends, and what does load has the table's shape.
    QRandomGenerator rng(1996);
    for (int i = 0; i < 24; ++i) {
        const qsizetype at = rng.bounded(qsizetype(200) * page); // the part that holds Customers
        const QString path = m_temp.filePath(QStringLiteral("flip%1.mdb").arg(i));
        ASSERT_TRUE(writeFile(path, flipped(at, 8)));
        DataControl data;
        data.setDatabaseName(path);
        data.setRecordSource(QStringLiteral("Customers"));
        if (data.refresh()) {
            EXPECT_EQ(data.columnCount(), 11) << at;
        } else {
            EXPECT_TRUE(data.eof()) << at;
        }
    }
}

// libmdb itself loops for ever on a property record of length 0: mdb_kkd_to_props adds the
// length to its position and never moves on. It meets such a record while reading the
// catalogue, before any row; on the names record it only spins, on a values record it takes
// memory on every turn. The helper runs apart for faults like these: the front end ends the
// spinning one at its time limit, the other ends at its own memory limit, and either way the
// program has no catalogue and goes on.
TEST_F(ReferenceJet, AnEndlessLoopInsideLibmdbMeansNoCatalogue)
{
    QFile in(shared("nwind.mdb"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    // The property block of one of the tables, as MSysObjects holds it: "KKD", then records
    // that each begin with their length.
    constexpr qsizetype kProperties = 1484874;
    ASSERT_EQ(good.mid(kProperties, 4), QByteArray("KKD\0", 4));
    const qsizetype names = kProperties + 4;
    const qsizetype values = names + qFromLittleEndian<quint32>(good.constData() + names);
    const auto zeroLength = [&](qsizetype record) {
        QByteArray b = good;
        b.replace(record, 4, QByteArray(4, '\0'));
        return b;
    };
    const QString spinning = m_temp.filePath(QStringLiteral("spinning.mdb"));
    const QString growing = m_temp.filePath(QStringLiteral("growing.mdb"));
    ASSERT_TRUE(writeFile(spinning, zeroLength(names)));
    ASSERT_TRUE(writeFile(growing, zeroLength(values)));

    // Left alone, the growing one ends by itself, long before the front end would stop it.
    QProcess helper;
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(jet::helperProgram(), {growing, QStringLiteral("Customers")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper took memory for a minute";
    }
    EXPECT_TRUE(helper.exitStatus() == QProcess::CrashExit || helper.exitCode() != 0);

    struct Restore {
        jet::HelperSettings saved = jet::helperSettings();
        ~Restore() { jet::setHelperSettings(saved); }
    } restore;
    jet::HelperSettings s = restore.saved;
    s.idleTimeoutMs = 3000;
    jet::setHelperSettings(s);
    for (const QString& path : {spinning, growing}) {
        DataControl data;
        data.setDatabaseName(path);
        data.setRecordSource(QStringLiteral("Customers"));
        EXPECT_FALSE(data.refresh()) << path.toStdString();
        EXPECT_TRUE(data.eof()) << path.toStdString();
    }
}

// libmdb reads a property name as long as the length before it says, without looking where
// its buffer ends (mdb_read_props_list, called from mdb_kkd_to_props): here 2,050 bytes where
// the field name "Required Date" stood, in a property block near the end of what it read.
// What it meets past its buffer decides whether the helper goes on or falls over; either way
// the program goes on, and what it loads is the whole table.
TEST_F(ReferenceJet, AReadPastLibmdbsBufferNeverTakesTheProgramDown)
{
    QFile in(shared("nwind.mdb"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    constexpr qsizetype kNameLength = 1724181;
    ASSERT_EQ(bytes.mid(kNameLength, 15), QByteArray("\x0d\x00Required Date", 15));
    QByteArray damage;
    for (int i = 0; i < 6; ++i)
        damage += QByteArray("\x02\x08\x20\x80\x00", 5);
    bytes.replace(kNameLength, 29, damage.left(29));
    const QString path = m_temp.filePath(QStringLiteral("overread.mdb"));
    ASSERT_TRUE(writeFile(path, bytes));
    DataControl data;
    data.setDatabaseName(path);
    data.setRecordSource(QStringLiteral("Customers"));
    if (data.refresh()) {
        EXPECT_EQ(data.rowCount(), 91);
        EXPECT_EQ(data.columnCount(), 11);
    } else {
        EXPECT_TRUE(data.eof());
    }
}

} // namespace
