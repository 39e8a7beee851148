/*
 * Checks the translation between DOS paths and host paths, and the drive map it rests on, against
 * real directories, links and files in temporary folders. The first tests build maps from config
 * files, Wine links and mount tables and look only at the map returned. The later ones install a
 * map with setDriveMap(), usually change the working directory too, and then ask for paths in both
 * directions. The map and the working directory belong to the whole process: each test that
 * depends on the map installs its own, and a guard object puts the directory back.
 */
#include "files/dos_path.h"
#include "support/time_limit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>

// Stands in the global namespace, where QString lives, so that GoogleTest finds it by
// argument-dependent lookup. Without it a failure would list the string as single characters.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QChar& c, std::ostream* os) { *os << '\'' << QString(c).toStdString() << '\''; }

namespace {

using files::DriveMap;
namespace fs = files;

// The layer's answers as text, "" where it has none.
QString hostOf(const QString& dos)
{
    // No path becomes a null QString, which compares equal to "", so a test using this helper
    // cannot tell the two apart.
    const std::optional<fs::HostPath> host = fs::hostPath(fs::DosPath(dos));
    return host ? host->path() : QString();
}
QString dosOf(const QString& host) { return fs::dosPath(fs::HostPath(host)).text(); }
QString currentDirectory() { return fs::currentDirectory().text(); }
// Turns the entries into a plain map of strings, so that one comparison covers letters and roots
// and also catches a drive too many.
std::map<QChar, QString> roots(const DriveMap& m)
{
    std::map<QChar, QString> out;
    for (const auto& [letter, root] : m.entries())
        out[letter] = root.path();
    return out;
}
// The order is the order of precedence: the first source that names a letter keeps it. Tests pass
// "" for a source they do not use.
DriveMap fromSources(const QString& drivesConf, const QString& dosdevices, const QString& mounts)
{
    return DriveMap::fromSources({fs::HostPath(drivesConf), fs::HostPath(dosdevices), fs::HostPath(mounts)});
}

// Creates the parent directories as well and overwrites an existing file. A failed ASSERT here
// marks the test as failed but leaves only this helper, and the test goes on.
void makeFile(const QString& path, const QByteArray& content = "x")
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// The target is stored as written and need not exist, which the tests use for relative and
// dangling links. The error_code overload turns a failure into a test message instead of an
// exception.
void makeLink(const QString& target, const QString& link)
{
    std::error_code ec;
    std::filesystem::create_symlink(QFile::encodeName(target).toStdString(),
                                    QFile::encodeName(link).toStdString(), ec);
    ASSERT_FALSE(ec) << link.toStdString() << ": " << ec.message();
}

// Puts the current directory back when a test leaves.
class CurrentDirectory {
public:
    CurrentDirectory() : m_saved(QDir::currentPath()) {}
    // Declare the guard after the QTemporaryDir. Locals are destroyed in reverse order, so the
    // process then leaves the directory before it is deleted.
    ~CurrentDirectory() { QDir::setCurrent(m_saved); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    QString m_saved;
};

// Saves one environment variable and restores it when the scope ends. A variable that was unset is
// removed again, not left behind as an empty one. Only the pointer to the name is kept, so pass a
// string literal.
class Environment {
public:
    explicit Environment(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~Environment()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

// A CD as Linux may show it: names in mixed case, some twins that differ only in case.
void makeCd(const QString& root)
{
    // Needs a file system that tells case apart: on another one, readme.txt and README.TXT, or
    // aBc.txt and ABC.txt, would be a single file.
    makeFile(root + "/Overview/ABC.TXT");
    makeFile(root + "/utility/TOOL/velma.txt");
    makeFile(root + "/Deep/Level1/Level2/file.TXT");
    makeFile(root + "/docs/readme.txt", "lower");
    makeFile(root + "/docs/README.TXT", "upper");
    makeFile(root + "/pick/aBc.txt");
    makeFile(root + "/pick/ABC.txt");
    makeFile(root + "/notes.");
}

// ---------------------------------------------------------------------------------------------
// Drive map sources

TEST(DriveMapSources, FirstSourceWinsEachLetter)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // In the config below, D has blanks around it and a slash at the end, both to be dropped, and
    // the later "d=" must lose to it. E carries a comment behind its path. N has a "~" to expand
    // and a CR to strip. The lines for DD, 1, an empty name, K, L and M give no drive.
    const QString t = tmp.path();

    // A line of the file per line here.
    // clang-format off
    makeFile(t + "/drives.conf",
             "# drives of this desktop\n"
             "  D = " + QFile::encodeName(t) + "/cd/   \n"
             "d=/somewhere/else\n"
             "E=" + QFile::encodeName(t) + "/conf-e   # the second CD\n"
             "\n"
             "garbage line\n"
             "DD=/x\n"
             "1=/x\n"
             "=/x\n"
             "K=relative/path\n"
             "L=\n"
             "#M=/commented/out\n"
             "N=~/games\r\n");
    // clang-format on

    const QString dev = t + "/prefix/dosdevices";
    ASSERT_TRUE(QDir().mkpath(dev));
    ASSERT_TRUE(QDir().mkpath(t + "/prefix/drive_c"));
    // A relative link counts from the directory it lies in, so "../drive_c" in prefix/dosdevices
    // is prefix/drive_c.
    makeLink("../drive_c", dev + "/c:");
    makeLink("/", dev + "/z:");
    // Loses to the E line of drives.conf, which is read first.
    makeLink(t + "/wine-e", dev + "/e:");
    // A link whose target does not exist still gives its drive: X: is expected with the path
    // prefix/missing.
    makeLink("../missing", dev + "/x:");
    // Only a name of one letter and one colon is a drive, so "d::", "com1" and readme.txt add
    // nothing.
    makeLink("/dev/sr0", dev + "/d::");
    makeLink("/dev/null", dev + "/com1");
    makeFile(dev + "/readme.txt");

    // clang-format off
    makeFile(t + "/mounts",
             "sysfs /sys sysfs rw,nosuid 0 0\n"
             "/dev/sda1 / ext4 rw,relatime 0 0\n"
             "/dev/sr0 " + QFile::encodeName(t) + "/My\\040Disc iso9660 ro,nosuid 0 0\n"
             "/dev/sr0 " + QFile::encodeName(t) + "/My\\040Disc iso9660 ro,nosuid 0 0\n"
             "/dev/sr1 " + QFile::encodeName(t) + "/cd udf ro 0 0\n"
             "/dev/sdb1 /media/usb vfat rw 0 0\n"
             "/dev/sr2 /media/dvd udf ro 0 0\n"
             "broken\n");
    // clang-format on

    const DriveMap m = fromSources(t + "/drives.conf", dev, t + "/mounts");
    const std::map<QChar, QString> expected = {
        {u'C', t + "/prefix/drive_c"},
        {u'D', t + "/cd"},
        {u'E', t + "/conf-e"},
        {u'F', t + "/My Disc"}, // mounts start at D:, D and E are taken
        {u'G', "/media/dvd"}, // the udf mount of t/cd already is D:
        {u'N', QDir::cleanPath(QDir::homePath() + "/games")},
        {u'X', t + "/prefix/missing"},
        {u'Z', "/"},
    };
    EXPECT_EQ(roots(m), expected);
    // Lookup takes small letters as well, though the entries are kept under capitals.
    EXPECT_EQ(m.root(u'f').path(), t + "/My Disc");
    EXPECT_TRUE(m.has(u'z'));
    EXPECT_FALSE(m.has(u'K'));
}

TEST(DriveMapSources, MissingSourcesGiveNoDrives)
{
    // Having no source at all and having three that do not exist end the same way, in an empty map
    // and not in an error.
    EXPECT_TRUE(DriveMap::fromSources({}).entries().empty());
    EXPECT_TRUE(
        fromSources("/no/such/drives.conf", "/no/such/dosdevices", "/no/such/mounts").entries().empty());
}

// drives.conf is named from outside: what is no regular file there, or is far too large to be
// one, gives no drives and never a wait.
TEST(DriveMapSources, ADrivesConfThatIsNoRegularFileGivesNoDrives)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString conf = tmp.path() + "/tarvolin/drives.conf";
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/tarvolin"));
    // A valid line, used again at the end in a regular file. There it does give D:, which shows
    // that the kind or size of the file emptied the map before, not its content.
    const QByteArray line = "D=" + QFile::encodeName(tmp.path()) + "\n";
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0); }},
        {"a device", [&] { makeLink("/dev/zero", conf); }},
        {"a directory", [&] { ASSERT_TRUE(QDir().mkpath(conf)); }},
        {"a huge file", [&] { makeFile(conf, line + QByteArray(2 * 1024 * 1024, '#')); }},
    };
    // Opening a pipe that has no writer can block, and /dev/zero never ends, hence the time limit
    // around each call. The huge file starts with the valid line, so reading just its beginning
    // would wrongly yield D:.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry left by the previous case is either a file, pipe or link, or a directory, so
        // one of the two calls clears it and the other does nothing. Removing the link leaves
        // /dev/zero alone.
        QFile::remove(conf);
        QDir().rmdir(conf);
        c.make();
        const DriveMap m = testing_support::withinSeconds(10, std::string("drives.conf as ") + c.what,
                                                          [&] { return fromSources(conf, "", ""); });
        EXPECT_TRUE(m.entries().empty());
    }
    QFile::remove(conf);
    makeFile(conf, line);
    EXPECT_EQ(roots(fromSources(conf, "", "")), (std::map<QChar, QString>{{u'D', tmp.path()}}));
}

TEST(DriveMapSources, MountsRunOutOfLettersQuietly)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QByteArray table;
    for (int i = 0; i < 40; ++i)
        table +=
            "/dev/sr" + QByteArray::number(i) + " /media/cd" + QByteArray::number(i) + " iso9660 ro 0 0\n";
    makeFile(tmp.path() + "/mounts", table);
    const DriveMap m = fromSources("", "", tmp.path() + "/mounts");
    // 26 letters less A, B and C leave 23. Mount 0 gets D: and mount 22 gets Z:, and the other 17
    // of the 40 are dropped.
    EXPECT_EQ(m.entries().size(), 23u); // D: to Z:
    EXPECT_EQ(m.root(u'D').path(), "/media/cd0");
    EXPECT_EQ(m.root(u'Z').path(), "/media/cd22");
}

TEST(DriveMapSources, SystemMapReadsTheUsersPlaces)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString t = tmp.path();
    // Made before the first qputenv(), so that they hold the values the process started with.
    Environment xdg("XDG_CONFIG_HOME"), wine("WINEPREFIX"), home("HOME");

    makeFile(t + "/xdg/tarvolin/drives.conf", "D=" + QFile::encodeName(t) + "/cd\n");
    ASSERT_TRUE(QDir().mkpath(t + "/prefix/dosdevices"));
    makeLink("../drive_c", t + "/prefix/dosdevices/c:");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(t + "/xdg"));
    qputenv("WINEPREFIX", QFile::encodeName(t + "/prefix"));
    DriveMap m = DriveMap::fromSystem();
    EXPECT_EQ(m.root(u'D').path(), t + "/cd");
    EXPECT_EQ(m.root(u'C').path(), t + "/prefix/drive_c");

    // With both variables unset, the places under HOME take over: .config for drives.conf and
    // .wine for the links.
    makeFile(t + "/home/.config/tarvolin/drives.conf", "E=" + QFile::encodeName(t) + "/e\n");
    ASSERT_TRUE(QDir().mkpath(t + "/home/.wine/dosdevices"));
    makeLink("../drive_c", t + "/home/.wine/dosdevices/c:");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("WINEPREFIX");
    qputenv("HOME", QFile::encodeName(t + "/home"));
    m = DriveMap::fromSystem();
    EXPECT_EQ(m.root(u'E').path(), t + "/e");
    EXPECT_EQ(m.root(u'C').path(), t + "/home/.wine/drive_c");
    // Asks only that the earlier root is gone, not that there is no D:, since the system the test
    // runs on may supply one.
    EXPECT_FALSE(m.root(u'D').path() == t + "/cd");

    // A drive map of the program's own stands in for the one under XDG_CONFIG_HOME.
    Environment own("TARVOLIN_DRIVES");
    makeFile(t + "/own.conf", "F=" + QFile::encodeName(t) + "/f\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(t + "/xdg"));
    qputenv("TARVOLIN_DRIVES", QFile::encodeName(t + "/own.conf"));
    m = DriveMap::fromSystem();
    EXPECT_EQ(m.root(u'F').path(), t + "/f");
    EXPECT_NE(m.root(u'D').path(), t + "/cd"); // the drives.conf under XDG_CONFIG_HOME is not read
    // TARVOLIN_DRIVES replaces drives.conf alone; the Wine links are still read, here from HOME
    // because WINEPREFIX is unset.
    EXPECT_EQ(m.root(u'C').path(), t + "/home/.wine/drive_c");
}

// ---------------------------------------------------------------------------------------------
// DOS and host paths to host paths

struct PathCase {
    // Becomes the GoogleTest name of the case, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* input; // "%R" stands for the CD root written with backslashes
    // An empty string stands for the CD root itself, unlike nullptr, which means that there is no
    // path.
    const char* expected; // below the CD root; nullptr: ""
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class HostPathTest : public ::testing::TestWithParam<PathCase> {
protected:
    // One tree serves all the cases, since they only look paths up and change nothing on disk.
    static void SetUpTestSuite()
    {
        s_tmp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_tmp->isValid());
        makeCd(root());
    }
    static void TearDownTestSuite() { s_tmp.reset(); }
    static QString root() { return s_tmp->path() + "/cd"; }

    // The map and the directory are set anew for each case. The relative inputs count from the CD
    // root, so "overview\abc.txt" is found without a drive.
    void SetUp() override
    {
        DriveMap m;
        m.set(u'D', files::HostPath(root()));
        fs::setDriveMap(m);
        ASSERT_TRUE(QDir::setCurrent(root()));
    }

    // A member is constructed before SetUp() runs, so it saves the directory as it was before the
    // change there.
    CurrentDirectory m_cwd;
    static std::unique_ptr<QTemporaryDir> s_tmp;
};
std::unique_ptr<QTemporaryDir> HostPathTest::s_tmp;

TEST_P(HostPathTest, FindsTheRealEntryOrKeepsTheName)
{
    const PathCase& c = GetParam();
    QString input = QString::fromUtf8(c.input);
    // The temporary path is known only at run time, so the table holds "%R" and the root is put in
    // here, with its slashes turned round.
    input.replace("%R", QString(root()).replace(u'/', u'\\'));
    const QString expected =
        !c.expected ? QString() : (*c.expected ? root() + "/" + QString::fromUtf8(c.expected) : root());
    EXPECT_EQ(hostOf(input), expected) << c.input;
}

// Each component is matched by itself: the exact name first, then one that differs in case or in
// trailing dots and blanks. Of the twins aBc.txt and ABC.txt, "abc.txt" must find ABC.txt. Once a
// component is not found, the rest stays as written but loses its trailing dots and blanks:
// "Utility\NewDir  \Sub.\file.txt" becomes utility/NewDir/Sub/file.txt. A ".." after a name that
// does not exist simply takes that name away.
const PathCase kPathCases[] = {
    {"exact", "D:\\Overview\\ABC.TXT", "Overview/ABC.TXT"},
    {"case_at_each_level", "d:\\overview\\abc.txt", "Overview/ABC.TXT"},
    {"case_deep", "D:\\DEEP\\level1\\LEVEL2\\FILE.txt", "Deep/Level1/Level2/file.TXT"},
    {"forward_slashes", "D:/overview/abc.txt", "Overview/ABC.TXT"},
    {"drive_without_backslash", "d:overview\\abc.txt", "Overview/ABC.TXT"},
    {"drive_alone", "D:", ""},
    {"drive_root", "D:\\", ""},
    {"exact_preferred_lower", "D:\\docs\\readme.txt", "docs/readme.txt"},
    {"exact_preferred_upper", "D:\\DOCS\\README.TXT", "docs/README.TXT"},
    {"twins_neither_exact_stable_choice", "D:\\pick\\abc.txt", "pick/ABC.txt"},
    {"trailing_blanks", "D:\\utility\\TOOL  \\velma.txt", "utility/TOOL/velma.txt"},
    {"trailing_dots_blanks_and_case", "D:\\UTILITY\\tool. .\\VELMA.TXT", "utility/TOOL/velma.txt"},
    {"entry_with_trailing_dot", "D:\\NOTES", "notes."},
    {"missing_kept_as_written", "D:\\Utility\\NewDir  \\Sub.\\file.txt", "utility/NewDir/Sub/file.txt"},
    {"missing_last_component", "D:\\overview\\new.txt", "Overview/new.txt"},
    {"dot_and_dotdot", "D:\\overview\\.\\..\\utility\\tool", "utility/TOOL"},
    {"dotdot_after_missing", "D:\\nothere\\..\\overview", "Overview"},
    {"dotdot_stops_at_root", "D:\\..\\..\\overview", "Overview"},
    {"doubled_separators", "D:\\\\overview\\\\\\abc.txt", "Overview/ABC.TXT"},
    {"unmapped_drive", "Q:\\overview\\abc.txt", nullptr},
    {"host_absolute_backslashes", "%R\\OVERVIEW\\abc.txt", "Overview/ABC.TXT"},
    {"host_relative_backslashes", "overview\\abc.txt", "Overview/ABC.TXT"},
    {"host_relative_dot", ".\\Utility\\Tool\\Velma.txt", "utility/TOOL/velma.txt"},
    {"host_relative_parent", "..\\CD\\deep", "Deep"},
    {"host_relative_missing", "overview\\NEW\\x.txt", "Overview/NEW/x.txt"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostPath, LowerCasedStartDirectoryFindsTheRealOne)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString start = tmp.path() + "/Tarvolin/StartUp";
    makeFile(start + "/velmaro.ini");
    CurrentDirectory cwd;
    ASSERT_TRUE(QDir::setCurrent(start));

    // On a drive: the DOS form, lower-cased.
    DriveMap m;
    m.set(u'C', files::HostPath(tmp.path()));
    fs::setDriveMap(m);
    EXPECT_EQ(currentDirectory(), "C:\\Tarvolin\\StartUp");
    // "c:\tarvolin\startup\velmaro.ini" has to lead back to Tarvolin/StartUp, so code that
    // lower-cases its start directory still finds its files.
    EXPECT_EQ(hostOf(currentDirectory().toLower() + "\\velmaro.ini"), start + "/velmaro.ini");

    // On no drive: the host path, lower-cased.
    fs::setDriveMap(DriveMap());
    // Without a drive the current directory is a host path. Lower-casing it also changes any
    // capitals in the temporary folder's name, so the real case must be found at each level from
    // the root down.
    EXPECT_EQ(currentDirectory(), QDir::currentPath());
    EXPECT_EQ(hostOf(currentDirectory().toLower() + "\\velmaro.ini"), start + "/velmaro.ini");
}

// The lower-cased working directory beside a sibling of exactly that name: the answer is the
// working directory's, whatever was asked before, and follows from the map and the directory.
TEST(HostPath, TheWorkingDirectoryNamesItselfWhateverWasAskedBefore)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString start = tmp.path() + "/Tarvolin/StartUp";
    // Differs from start only in case, so the lowered path names this directory exactly.
    const QString twin = tmp.path() + "/tarvolin/startup";
    makeFile(start + "/velmaro.ini");
    makeFile(twin + "/velmaro.ini");
    CurrentDirectory cwd;
    ASSERT_TRUE(QDir::setCurrent(start));
    DriveMap m;
    m.set(u'C', fs::HostPath(tmp.path()));
    fs::setDriveMap(m);

    const QString lowered = "c:\\tarvolin\\startup\\velmaro.ini";
    EXPECT_EQ(hostOf(lowered), start + "/velmaro.ini"); // before anything asked for the directory
    EXPECT_EQ(currentDirectory(), "C:\\Tarvolin\\StartUp");
    EXPECT_EQ(hostOf(lowered), start + "/velmaro.ini");

    // locate() is given the map and the working directory as arguments, so both can be varied
    // without touching the state of the process.
    const auto from = [&](const QString& working) {
        const auto at = fs::locate(fs::DosPath(lowered), m, fs::HostPath(working));
        return at && at->hostPath() ? at->hostPath()->path() : QString();
    };
    EXPECT_EQ(from(start), start + "/velmaro.ini");
    EXPECT_EQ(from(tmp.path()), twin + "/velmaro.ini"); // elsewhere the exact name wins
}

// ---------------------------------------------------------------------------------------------
// Host paths to DOS form

TEST(DosPath, RoundTripsEveryEntryAndLongestRootWins)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/cd";
    makeCd(root);
    // "cdx" begins with the same letters as the root "cd" but lies beside it. Roots must match
    // whole components, or this file would end up on D:.
    makeFile(tmp.path() + "/cdx/other.txt");
    DriveMap m;
    m.set(u'D', files::HostPath(root));
    m.set(u'E', files::HostPath(root + "/utility"));
    fs::setDriveMap(m);

    EXPECT_EQ(dosOf(root), "D:\\");
    EXPECT_EQ(dosOf(root + "/"), "D:\\");
    EXPECT_EQ(dosOf(root + "/Overview/ABC.TXT"), "D:\\Overview\\ABC.TXT");
    EXPECT_EQ(dosOf(root + "/utility/TOOL"), "E:\\TOOL");
    EXPECT_EQ(dosOf(root + "/utility"), "E:\\");
    // A path under no drive comes back unchanged.
    EXPECT_EQ(dosOf(tmp.path() + "/cdx/other.txt"), tmp.path() + "/cdx/other.txt");
    EXPECT_EQ(dosOf("/no/drive/here"), "/no/drive/here");
    {
        CurrentDirectory cwd;
        ASSERT_TRUE(QDir::setCurrent(root));
        EXPECT_EQ(dosOf("Deep/Level1"), "D:\\Deep\\Level1");
    }

    int seen = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString dos = dosOf(p);
        EXPECT_TRUE(dos.startsWith("D:\\") || dos.startsWith("E:\\")) << p.toStdString();
        // Translating there and back must return the exact spelling, also for the twins that
        // differ in case and for "notes." with its trailing dot.
        EXPECT_EQ(hostOf(dos), p) << dos.toStdString();
        ++seen;
    }
    // makeCd() creates 8 directories and 8 files. The count makes sure that the loop really ran
    // and did not pass on an empty tree.
    EXPECT_GE(seen, 15);
}

// ---------------------------------------------------------------------------------------------
// Current directory, current drive, available drives

TEST(CurrentDrive, FollowsTheCurrentDirectoryAndRefusesUnavailableDrives)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/cd";
    makeCd(root);
    makeFile(tmp.path() + "/plain-file");
    CurrentDirectory cwd;
    ASSERT_TRUE(QDir::setCurrent(root + "/Overview"));

    // C: and D: are directories, E: does not exist and F: is a plain file. Being in the map is not
    // enough: a drive is available only if its root is a directory.
    DriveMap m;
    m.set(u'C', files::HostPath(tmp.path() + "/c"));
    m.set(u'D', files::HostPath(root));
    m.set(u'E', files::HostPath(tmp.path() + "/missing"));
    m.set(u'F', files::HostPath(tmp.path() + "/plain-file"));
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/c"));
    fs::setDriveMap(m);

    EXPECT_EQ(currentDirectory(), "D:\\Overview");
    EXPECT_EQ(fs::currentDrive(), u'D');
    EXPECT_TRUE(fs::driveAvailable(u'd'));
    EXPECT_FALSE(fs::driveAvailable(u'E'));
    EXPECT_FALSE(fs::driveAvailable(u'F'));
    EXPECT_FALSE(fs::driveAvailable(u'Q'));

    // A refused change must leave the current drive where it was, which the check for D: after
    // these three confirms.
    EXPECT_FALSE(fs::setCurrentDrive(u'e'));
    EXPECT_FALSE(fs::setCurrentDrive(u'Q'));
    EXPECT_FALSE(fs::setCurrentDrive(u'?'));
    EXPECT_EQ(fs::currentDrive(), u'D');
    EXPECT_TRUE(fs::setCurrentDrive(u'c'));
    EXPECT_EQ(fs::currentDrive(), u'C');

    ASSERT_TRUE(QDir::setCurrent(root));
    // The root of a drive keeps its backslash, while a directory below it, such as D:\Overview,
    // ends without one.
    EXPECT_EQ(currentDirectory(), "D:\\");

    // Outside every drive: the host path, and C: to start with.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    DriveMap onlyD;
    onlyD.set(u'D', files::HostPath(root));
    fs::setDriveMap(onlyD);
    EXPECT_EQ(currentDirectory(), QDir::currentPath());
    EXPECT_EQ(fs::currentDrive(), u'C');
}

TEST(CurrentDrive, RootReachedThroughALinkStillHoldsTheCurrentDirectory)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/cd";
    makeCd(root);
    makeLink(root, tmp.path() + "/link");
    CurrentDirectory cwd;
    ASSERT_TRUE(QDir::setCurrent(tmp.path() + "/link/Overview"));

    DriveMap m;
    m.set(u'D', files::HostPath(tmp.path() + "/link"));
    fs::setDriveMap(m);
    // The system reports the working directory with the link resolved, under cd, while the root of
    // D: is written as link. Comparing the two as text would find no drive, so they must be
    // recognised as the same place.
    EXPECT_EQ(currentDirectory(), "D:\\Overview");
    EXPECT_EQ(fs::currentDrive(), u'D');
    // The answer keeps the root as the map spells it and does not replace the link by its target.
    EXPECT_EQ(hostOf("D:\\overview\\abc.txt"), tmp.path() + "/link/Overview/ABC.TXT");
}

// ---------------------------------------------------------------------------------------------
// Hostile input: every call returns, nothing escapes the drive

QString withNul(const QString& before, const QString& after) { return before + QChar(u'\0') + after; }

TEST(HostileInput, EveryCallReturns)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + "/cd";
    makeCd(root);
    CurrentDirectory cwd;
    ASSERT_TRUE(QDir::setCurrent(root));
    DriveMap m;
    m.set(u'D', files::HostPath(root));
    fs::setDriveMap(m);

    struct Hostile {
        const char* name;
        QString input;
        // Without a value no particular answer is asked for; the call must return, and a path on
        // D: must stay below its root.
        std::optional<QString> expected;
    };
    // Only a letter from A to Z before the colon is a drive, so ":", "1:" and the umlaut are
    // ordinary names under the working directory. The repeated inputs, up to 50000 components,
    // would expose recursion or slow rescanning. Strings with a NUL are built from a QChar,
    // because a plain literal would end there; the part behind it has to survive, so "ABC.TXT",
    // NUL, ".exe" is not taken for ABC.TXT.
    const Hostile cases[] = {
        {"empty", "", QString()},
        {"unmapped_drive_alone", "C:", QString()},
        {"colon_backslash", ":\\", root + "/:"},
        {"separators_only", "\\\\\\\\", "/"},
        {"blanks_and_dots_only", "D:\\ . \\ .. \\   ", root},
        {"parents_of_relative", "..\\..\\..", QDir::cleanPath(root + "/../../..")},
        {"parents_of_drive", "D:\\..\\..\\..", root},
        {"many_parents", "D:" + QString("\\..").repeated(20000), root},
        {"long_component", "D:\\" + QString(100000, u'a'), root + "/" + QString(100000, u'a')},
        {"deep_missing", "D:" + QString("\\ab").repeated(50000), root + QString("/ab").repeated(50000)},
        {"nul_inside_directory", withNul("D:\\Overview", "\\ABC.TXT"),
         withNul(root + "/Overview", "/ABC.TXT")},
        {"nul_after_existing_file", withNul("D:\\Overview\\ABC.TXT", ".exe"),
         withNul(root + "/Overview/ABC.TXT", ".exe")},
        {"nul_alone", QString(QChar(u'\0')), withNul(root + "/", "")},
        {"lone_surrogate", "D:\\" + QString(QChar(0xD800)) + "x", std::nullopt},
        {"wildcards", "D:\\*.*", root + "/*.*"},
        {"digit_before_colon", "1:\\x", root + "/1:/x"},
        {"drive_of_another_alphabet", QString::fromUtf8("\xc3\xa4:\\x"),
         root + QString::fromUtf8("/\xc3\xa4:/x")},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString host = hostOf(c.input);
        if (c.expected) {
            EXPECT_EQ(host, *c.expected);
        }
        if (c.input.startsWith("D:")) {
            // Root itself or root with a slash: comparing with the bare root would also accept a
            // neighbour such as "cdx".
            EXPECT_TRUE(host == root || host.startsWith(root + "/"));
        }
        // The same input is now read as a host path. The working directory is the root of D:, so a
        // relative one may turn into a D: path; otherwise it must come back unchanged.
        const QString dos = dosOf(c.input);
        EXPECT_TRUE(dos == c.input || dos.startsWith("D:\\"));
    }
}

} // namespace
