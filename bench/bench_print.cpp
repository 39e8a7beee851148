// Printing on big texts: the line layout of a 10 MB and a 20 MB walkthrough beside
// `fold -s -w 70` of the same file, and whole PrintText runs (progress window and event
// processing included) to a printer that throws the lines away and to the Qt PDF printer.
#include "bench_support.h"
#include "main/form1.h"
#include "main/print_layout.h"
#include "platform/printing.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A walkthrough of `mb` MB with CR LF lines: short lines, and every fourth a paragraph of
// about 300 characters that the layout must wrap.
QString walkthroughPath(int mb)
{
    const QString path = workDir().filePath(QStringLiteral("walk%1.txt").arg(mb));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    const qint64 bytes = qint64(mb) * 1024 * 1024;
    QByteArray chunk;
    for (qint64 i = 0; f.size() + chunk.size() < bytes; ++i) {
        if (i % 4 == 0) {
            for (int w = 0; w < 12; ++w)
                chunk += "Behind the waterfall lies a door; ";
            chunk += "\r\n";
        } else {
            chunk += QByteArray::number(i).rightJustified(7) + " Go north, take the brass key.\r\n";
        }
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

const QString& walkthroughText(int mb)
{
    static std::map<int, QString> texts;
    QString& text = texts[mb];
    if (text.isEmpty()) {
        QFile f(walkthroughPath(mb));
        if (f.open(QIODevice::ReadOnly))
            text = QString::fromLatin1(f.readAll());
    }
    return text;
}

void BM_PrintLayout(benchmark::State& state)
{
    const QString& text = walkthroughText(int(state.range(0)));
    qsizetype lines = 0;
    QString line; // the indented output line, as the printer gets it
    for (auto _ : state) {
        PrintLayout layout(text);
        lines = 0;
        while (layout.longerThanALine()) {
            line.clear();
            line.append(QStringLiteral("     ")).append(layout.nextLine());
            benchmark::DoNotOptimize(line.constData());
            ++lines;
        }
        benchmark::DoNotOptimize(layout.rest().size());
    }
    state.counters["lines"] = double(lines + 1);
}

void BM_Fold(benchmark::State& state)
{
    const QString path = walkthroughPath(int(state.range(0)));
    for (auto _ : state) {
        if (!bench::runQuiet(QStringLiteral("fold"),
                             {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("70"), path}))
            state.SkipWithError("fold failed");
    }
}

BENCHMARK(BM_PrintLayout)
    ->Name("BM_PrintLayout10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Fold)
    ->Name("BM_Fold10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PrintLayout)
    ->Name("BM_PrintLayout20MB")
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Fold)
    ->Name("BM_Fold20MB")
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

const bool comparedLayout10 = bench::compare(
    {"print layout of 10 MB", "BM_PrintLayout10MB", "BM_Fold10MB", "fold -s -w 70 of the same file", 0, 1.0});
const bool comparedLayout20 = bench::compare(
    {"print layout of 20 MB", "BM_PrintLayout20MB", "BM_Fold20MB", "fold -s -w 70 of the same file", 0, 0});
const bool layoutLinear =
    bench::compare({"print layout, 20 MB against 10 MB (linear: <= 2.2x)", "BM_PrintLayout20MB",
                    "BM_PrintLayout10MB", "the 10 MB layout", 0, 2.2});

// Counts the lines and keeps nothing.
class NullPrinter final : public platform::Printer {
public:
    qsizetype lines = 0;
    bool printLine(const QString&) override
    {
        ++lines;
        return true;
    }
    bool endDoc() override { return true; }
    void abortDoc() override {}
    bool finish() override { return true; }
    QString lastError() const override { return {}; }
};

class FixedPrinterDialogs final : public platform::PrintDialogService {
public:
    platform::Printer* chosen = nullptr;
    bool open(platform::PrintDialogRequest&) override { return chosen != nullptr; }
    platform::Printer* printer() override { return chosen; }
};

// The whole run with the real event processing (the platform's pump) and the progress window.
void BM_PrintTextNullPrinter(benchmark::State& state)
{
    const QString& text = walkthroughText(int(state.range(0)));
    NullPrinter printer;
    FixedPrinterDialogs dialogs;
    dialogs.chosen = &printer;
    platform::setPrintDialogs(&dialogs);
    Form1 form;
    form.show();
    for (auto _ : state) {
        printer.lines = 0;
        if (!form.PrintText(text))
            state.SkipWithError("print failed");
    }
    state.counters["lines"] = double(printer.lines);
    platform::setPrintDialogs(nullptr);
}

// The same run into the Qt printer writing a PDF file: the document is drawn when it ends, and
// the file written when the command finishes.
void BM_PrintTextPdf(benchmark::State& state)
{
    const QString& text = walkthroughText(int(state.range(0)));
    std::unique_ptr<platform::Printer> printer =
        platform::pdfFilePrinter(workDir().filePath(QStringLiteral("out.pdf")));
    FixedPrinterDialogs dialogs;
    dialogs.chosen = printer.get();
    platform::setPrintDialogs(&dialogs);
    Form1 form;
    form.show();
    for (auto _ : state) {
        if (!form.PrintText(text) || !printer->finish())
            state.SkipWithError("print failed");
    }
    state.counters["MB"] = double(QFile(workDir().filePath(QStringLiteral("out.pdf"))).size()) / 1e6;
    platform::setPrintDialogs(nullptr);
}

BENCHMARK(BM_PrintTextNullPrinter)
    ->Name("BM_PrintTextNull10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PrintTextNullPrinter)
    ->Name("BM_PrintTextNull20MB")
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PrintTextPdf)
    ->Name("BM_PrintTextPdf10MB")
    ->Arg(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

const bool comparedRun10 =
    bench::compare({"PrintText of 10 MB to a null printer, events included", "BM_PrintTextNull10MB",
                    "BM_Fold10MB", "fold -s -w 70 of the same file", 0, 0});
const bool runLinear =
    bench::compare({"PrintText, 20 MB against 10 MB (linear: <= 2.2x)", "BM_PrintTextNull20MB",
                    "BM_PrintTextNull10MB", "the 10 MB run", 0, 2.2});
const bool comparedPdf =
    bench::compare({"PrintText of 10 MB to a PDF file", "BM_PrintTextPdf10MB", "", "", 0, 0});

} // namespace
