// Reading long guides: finding a word without case in a 64 MB walkthrough (one that stands
// only at its end, and one that is absent) beside grep -i -F -c of the same word in the same
// text as a file; changing the size or the face of a 10 MB walkthrough on show; reopening a
// 10 MB walkthrough at the place where it was left, beside the same load at its top; and
// Select All with Copy of a 10 MB walkthrough, beside a QPlainTextEdit doing the same.
#include "bench_support.h"
#include "common/app_values.h"
#include "common/text_search.h"
#include "files/dos_path.h"
#include "files/settings_file.h"
#include "files/text_file.h"
#include "main/form1.h"
#include "main/reading_places.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A walkthrough of about `bytes` bytes of CR LF lines, the word "zanzibar" only in its last.
QString writeGuide(qint64 bytes)
{
    const QString path = workDir().filePath(QStringLiteral("guide%1.txt").arg(bytes >> 20));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    const QByteArray line = " Go north, take the brass key, mind the pit and the old stone.\r\n";
    for (qint64 i = 0, written = 0; written + chunk.size() + line.size() + 64 < bytes; ++i) {
        chunk += QByteArray::number(i).rightJustified(7) + line;
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    chunk += "At last you reach Zanzibar.\r\n";
    f.write(chunk);
    return path;
}

const QString& guideText()
{
    static const QString text = files::readAssembledText(files::DosPath(writeGuide(qint64(64) << 20))).text;
    return text;
}

void findWord(benchmark::State& state, const char* word)
{
    const QString& text = guideText();
    if (text.size() < (qint64(60) << 20)) {
        state.SkipWithError("the 64 MB walkthrough was not read");
        return;
    }
    const common::SearchRequest request{QString::fromLatin1(word), false, common::SearchDirection::Forward};
    for (auto _ : state)
        benchmark::DoNotOptimize(common::findIn(text, 0, request));
}

void grepWord(benchmark::State& state, const char* word)
{
    const QString path = writeGuide(qint64(64) << 20);
    for (auto _ : state) {
        // grep exits 1 when it counts nothing; that is still a finished search.
        bench::runQuiet(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("grep -i -F -c %1 %2; true").arg(QLatin1String(word), path)});
    }
}

void BM_FindLastWord(benchmark::State& s) { findWord(s, "ZANZIBAR"); }
void BM_GrepLastWord(benchmark::State& s) { grepWord(s, "ZANZIBAR"); }
void BM_FindAbsentWord(benchmark::State& s) { findWord(s, "quagmire"); }
void BM_GrepAbsentWord(benchmark::State& s) { grepWord(s, "quagmire"); }
BENCHMARK(BM_FindLastWord)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepLastWord)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAbsentWord)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepAbsentWord)->UseRealTime()->Unit(benchmark::kMillisecond);

// The look of a 10 MB walkthrough on show: only the lines on screen are laid out again.
void changeLook(benchmark::State& state, bool face)
{
    static const QString text = files::readAssembledText(files::DosPath(writeGuide(qint64(10) << 20))).text;
    Form1 form;
    form.show();
    form.setText6(text);
    QApplication::processEvents();
    for (auto _ : state) {
        if (face)
            form.toggleFixedFace();
        else
            form.stepTextSize(state.iterations() % 2 ? -1 : +1);
        form.repaint();
    }
}
void BM_TextSize10MB(benchmark::State& s) { changeLook(s, false); }
void BM_TextFace10MB(benchmark::State& s) { changeLook(s, true); }
BENCHMARK(BM_TextSize10MB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFace10MB)->UseRealTime()->Unit(benchmark::kMillisecond);

// A CD of our own with the 10 MB walkthrough under two names (one to reopen at its place,
// one at its top), and settings of our own.
struct ReadingWorld {
    std::unique_ptr<Form1> form;
    ReadingWorld()
    {
        static const bool prepared = [] {
            QDir().mkpath(workDir().filePath(QStringLiteral("cd/walkthru")));
            QDir().mkpath(workDir().filePath(QStringLiteral("config")));
            const QString guide = writeGuide(qint64(10) << 20);
            for (const char* name : {"placed", "top"})
                QFile::copy(
                    guide, workDir().filePath(QStringLiteral("cd/walkthru/%1.txt").arg(QLatin1String(name))));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(workDir().filePath(QStringLiteral("config"))));
            return true;
        }();
        (void)prepared;
        files::DriveMap map;
        map.set(u'D', files::HostPath(workDir().filePath(QStringLiteral("cd"))));
        files::setDriveMap(map);
        common::CdRoot = QStringLiteral("D:\\");
        form = std::make_unique<Form1>();
        form->show();
    }
};

void loadAt(benchmark::State& state, const char* name, int line)
{
    ReadingWorld world;
    const QString document = QStringLiteral("walkthru\\") + QLatin1String(name);
    // The place is left once, before the timing: the reader had scrolled down.
    world.form->LoadTextFile(document);
    world.form->ui.Text6->verticalScrollBar()->setValue(line);
    world.form->setText6(QString());
    for (auto _ : state) {
        state.PauseTiming();
        world.form->setText6(QString());
        state.ResumeTiming();
        world.form->LoadTextFile(document);
    }
    if (world.form->ui.Text6->firstVisibleLine() != line)
        state.SkipWithError("the walkthrough did not open where it was left");
}
void BM_LoadAtItsPlace10MB(benchmark::State& s) { loadAt(s, "placed", 100000); }
void BM_LoadAtTheTop10MB(benchmark::State& s) { loadAt(s, "top", 0); }
BENCHMARK(BM_LoadAtItsPlace10MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadAtTheTop10MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What reopening at the place adds to the load: knowing the file as it stands, finding its
// place and scrolling there.
void BM_RestoreAPlace10MB(benchmark::State& state)
{
    ReadingWorld world;
    const QString document = QStringLiteral("walkthru\\placed");
    world.form->LoadTextFile(document);
    world.form->ui.Text6->verticalScrollBar()->setValue(100000);
    world.form->setText6(QString());
    world.form->LoadTextFile(document);
    ReadingPlaces places;
    places.read(files::SettingsFile::load(files::SettingsFile::defaultPath()));
    qsizetype line = 0;
    for (auto _ : state) {
        const auto known = ReadingPlaces::identify(common::CdRoot + document + QStringLiteral(".txt"));
        line = known ? places.lineOf(*known) : -1;
        world.form->ui.Text6->scrollToLine(line);
    }
    if (line != 100000)
        state.SkipWithError("no place was found");
}
BENCHMARK(BM_RestoreAPlace10MB)->UseRealTime()->Unit(benchmark::kMillisecond);

// Select All, then Copy, from the keys' actions, of the 10 MB walkthrough on show.
void BM_SelectAllAndCopy10MB(benchmark::State& state)
{
    static const QString text = files::readAssembledText(files::DosPath(writeGuide(qint64(10) << 20))).text;
    ReadingWorld world;
    world.form->setText6(text);
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        world.form->ui.Text6->setSelection(0, 0);
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
        world.form->readingActions().selectAll->trigger();
        world.form->readingActions().copy->trigger();
    }
    if (QGuiApplication::clipboard()->text().size() < text.size() / 2)
        state.SkipWithError("nothing was copied");
}
void BM_PlainTextEditSelectAllAndCopy10MB(benchmark::State& state)
{
    static const QString text = files::readAssembledText(files::DosPath(writeGuide(qint64(10) << 20))).text;
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        edit.moveCursor(QTextCursor::Start);
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
        edit.selectAll();
        edit.copy();
    }
}
BENCHMARK(BM_SelectAllAndCopy10MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainTextEditSelectAllAndCopy10MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

const bool compared =
    bench::compare({"find without case, word only at the end of 64 MB", "BM_FindLastWord", "BM_GrepLastWord",
                    "grep -i -F -c", 0, 1.5}) &&
    bench::compare({"find without case, absent word, 64 MB", "BM_FindAbsentWord", "BM_GrepAbsentWord",
                    "grep -i -F -c", 0, 1.5}) &&
    bench::compare({"text size step on a 10 MB walkthrough", "BM_TextSize10MB", "", "", 20, 0}) &&
    bench::compare({"face switch on a 10 MB walkthrough", "BM_TextFace10MB", "", "", 20, 0}) &&
    bench::compare({"10 MB walkthrough reopened at its place", "BM_LoadAtItsPlace10MB", "BM_LoadAtTheTop10MB",
                    "the same load at its top", 0, 0}) &&
    bench::compare({"what reopening at the place adds to that load", "BM_RestoreAPlace10MB",
                    "BM_LoadAtTheTop10MB", "the load itself", 5, 0}) &&
    bench::compare({"Select All and Copy of a 10 MB walkthrough", "BM_SelectAllAndCopy10MB",
                    "BM_PlainTextEditSelectAllAndCopy10MB", "QPlainTextEdit, the same", 100, 0});

} // namespace
