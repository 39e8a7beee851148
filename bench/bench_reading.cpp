// Reading long guides: finding a word without case in a 64 MB walkthrough (one that stands
// only at its end, and one that is absent) beside grep -i -F -c of the same word in the same
// text as a file, and changing the size or the face of a 10 MB walkthrough on show.
#include "common/text_search.h"
#include "main/form1.h"
#include "files/text_file.h"
#include "bench_support.h"

#include <QFile>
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
        bench::runQuiet(QStringLiteral("sh"), {QStringLiteral("-c"),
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

const bool compared = bench::compare({"find without case, word only at the end of 64 MB", "BM_FindLastWord",
                                      "BM_GrepLastWord", "grep -i -F -c", 0, 1.5}) &&
                      bench::compare({"find without case, absent word, 64 MB", "BM_FindAbsentWord",
                                      "BM_GrepAbsentWord", "grep -i -F -c", 0, 1.5}) &&
                      bench::compare({"text size step on a 10 MB walkthrough", "BM_TextSize10MB", "", "", 20, 0}) &&
                      bench::compare({"face switch on a 10 MB walkthrough", "BM_TextFace10MB", "", "", 20, 0});

} // namespace
