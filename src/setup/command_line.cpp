/*
 * Sorts the program's arguments into one action with its values, or into an Error with a one-line
 * reason. The argc form decodes the raw arguments and hands them to the list form, which walks
 * them once and returns at the first fault. Qt's options are only recognised and skipped here, so
 * that a misspelt option can be told from one that Qt will take.
 */
#include "setup/command_line.h"

#include <QFile>

#include <initializer_list>

namespace setup {
namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform take them out of the
// arguments themselves); each may also be written with two dashes.
constexpr std::initializer_list<const char*> kQtOptionsWithValue = {"platform",
                                                                    "platformpluginpath",
                                                                    "platformtheme",
                                                                    "plugin",
                                                                    "qwindowgeometry",
                                                                    "geometry",
                                                                    "qwindowicon",
                                                                    "icon",
                                                                    "qwindowtitle",
                                                                    "title",
                                                                    "session",
                                                                    "display",
                                                                    "name",
                                                                    "visual",
                                                                    "style",
                                                                    "stylesheet"};
constexpr std::initializer_list<const char*> kQtFlags = {"reverse", "widgetcount", "testability",
                                                         "nograb",  "dograb",      "sync"};
constexpr std::initializer_list<const char*> kQtJoinedOptions = {"style=", "stylesheet=", "qmljsdebugger="};

bool among(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// A prefix match, because the value is part of the same argument: style=fusion passes through the
// entry "style=". It is asked only after the whole name was found in neither of the other two
// lists.
bool joinedQtOption(const QString& name)
{
    for (const char* n : kQtJoinedOptions)
        if (name.startsWith(QLatin1String(n)))
            return true;
    return false;
}

// Starts from a fresh CommandLine, so nothing collected before the fault reaches the caller.
CommandLine error(const QString& why)
{
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.error = why;
    return c;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine c;
    bool help = false;
    bool version = false;
    bool setup = false;
    bool catalogue = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // "--setup=SOURCE" as well as "--setup SOURCE".
        const qsizetype eq = arg.startsWith(u"--") ? arg.indexOf(u'=') : -1;
        // The split is at the first '=' of a two-dash argument: --setup=/cd=1 gives the option
        // --setup and the value /cd=1. With a single dash eq is -1, so -style=fusion stays whole.
        const QString option = eq < 0 ? arg : arg.left(eq);
        // Fetches the option's value from behind the '=' or else from the next argument. In the
        // second case it moves the loop's own i on, so that the value is not read again as an
        // argument. False when nothing follows or the value is empty, as in "--setup=".
        const auto value = [&](QString* into) {
            if (eq >= 0) {
                *into = arg.mid(eq + 1);
            } else if (i + 1 < arguments.size()) {
                *into = arguments[++i];
            } else {
                return false;
            }
            return !into->isEmpty();
        };
        if (option == u"--help" || option == u"-h") {
            help = true;
        } else if (option == u"--version") {
            version = true;
        } else if (option == u"--setup") {
            if (setup)
                return error(QStringLiteral("--setup is given twice"));
            if (!value(&c.source))
                return error(QStringLiteral("--setup needs a SOURCE: the mounted CD or an image of it"));
            setup = true;
        } else if (option == u"--catalogue") {
            if (catalogue)
                return error(QStringLiteral("--catalogue is given twice"));
            if (!value(&c.catalogue))
                return error(QStringLiteral("--catalogue needs a FILE"));
            catalogue = true;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            // One or two dashes are dropped, so -style and --style look up the same name. A lone
            // dash does not get here: it is too short for an option and is refused as an
            // unexpected argument.
            const QString name = arg.mid(arg.startsWith(u"--") ? 2 : 1);
            if (among(name, kQtOptionsWithValue)) {
                if (i + 1 >= arguments.size())
                    return error(QStringLiteral("%1 needs a value").arg(arg));
                // Steps over the value, which is left for Qt; otherwise the xcb of "-platform xcb"
                // would be refused as an unexpected argument.
                ++i;
            } else if (!among(name, kQtFlags) && !joinedQtOption(name)) {
                return error(QStringLiteral("unknown option %1").arg(arg));
            }
        } else {
            return error(QStringLiteral("unexpected argument %1").arg(arg));
        }
    }
    // Checked after the loop because the two options may come in either order.
    if (catalogue && !setup)
        return error(QStringLiteral("--catalogue goes with --setup"));
    // Help wins over version, and version over setup; with none of them the action stays Run.
    // Faults have returned by now, so --help beside an unknown option still gives the error.
    if (help)
        c.action = CommandLine::Action::Help;
    else if (version)
        c.action = CommandLine::Action::Version;
    else if (setup)
        c.action = CommandLine::Action::Setup;
    return c;
}

// Starts at 1 to leave out the program's name. decodeName is Qt's conversion for file names, which
// is what SOURCE and FILE are.
CommandLine parseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return parseCommandLine(arguments);
}

QString usageText()
{
    return QStringLiteral(
        "Usage: tarvolin [QT-OPTION ...]\n"
        "       tarvolin --setup SOURCE [--catalogue FILE]\n"
        "\n"
        "The Tarvolin CD '96. Started without options, it reads velmaro.ini in the current\n"
        "directory; the menu entry starts it on your own installation, or on the bundled sample.\n"
        "\n"
        "  --setup SOURCE    set the CD up for you, as its installer did: SOURCE is the mounted\n"
        "                    CD (a directory) or an ISO 9660 image of it; then use the menu entry\n"
        "  --catalogue FILE  with --setup: copy this catalogue (TARVOLIN.MDB, Jet or SQLite)\n"
        "                    instead of the one on the CD\n"
        "  -h, --help        show this help and end\n"
        "  --version         show the version and end\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are taken as Qt takes them.\n");
}

// The macro is joined to its neighbours at compile time, so it must be defined as a string
// literal.
QString versionText() { return QStringLiteral("tarvolin " TARVOLIN_VERSION "\n"); }

} // namespace setup
