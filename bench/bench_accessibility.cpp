// What a screen reader asks of the document box on a 10 MB walkthrough: the line at an offset
// near the end and the character count, each beside the same answer worked out from a copy of
// the text as shown, which is what a box without line tables would have to build per question.
#include "bench_support.h"
#include "ui/application_setup.h"
#include "ui/document_view.h"

#include <QAccessible>
#include <benchmark/benchmark.h>

namespace {

// About 10 MB in lines of 50 characters, CR LF ended, each line preceded by its break as the
// text loader assembles it.
const QString& walkthrough()
{
    static const QString text = [] {
        QString t;
        t.reserve(10 * 1024 * 1024 + 64);
        for (int i = 0; t.size() < 10 * 1024 * 1024; ++i)
            t += QStringLiteral("\r\n%1 Go north, take the brass key, mind the pit.").arg(i, 7);
        return t;
    }();
    return text;
}

struct Box {
    DocumentView view;
    QAccessibleTextInterface* text = nullptr;
    Box()
    {
        setUpApplication();
        view.resize(608, 218);
        view.show();
        view.setText(walkthrough());
        text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    }
};

// Made once and never destroyed: a widget must not outlive the application that bench_main ends.
Box& box()
{
    static Box* b = new Box;
    return *b;
}

void BM_LineNearTheEnd(benchmark::State& state)
{
    QAccessibleTextInterface* t = box().text;
    const int at = t->characterCount() - 1000;
    int start = 0, end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t->textAtOffset(at, QAccessible::LineBoundary, &start, &end));
    }
    if (end <= start)
        state.SkipWithError("no line found");
}

void BM_LineNearTheEndFromACopy(benchmark::State& state)
{
    const QString& value = walkthrough();
    const int at = box().text->characterCount() - 1000;
    for (auto _ : state) {
        QString shown = value;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const qsizetype from = shown.lastIndexOf(u'\n', at) + 1;
        const qsizetype to = shown.indexOf(u'\n', at);
        benchmark::DoNotOptimize(shown.mid(from, to - from));
    }
}

void BM_CharacterCount(benchmark::State& state)
{
    QAccessibleTextInterface* t = box().text;
    for (auto _ : state)
        benchmark::DoNotOptimize(t->characterCount());
}

void BM_CharacterCountFromTheValue(benchmark::State& state)
{
    const QString& value = walkthrough();
    for (auto _ : state)
        benchmark::DoNotOptimize(value.size() - value.count(QStringLiteral("\r\n")));
}

} // namespace

BENCHMARK(BM_LineNearTheEnd)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineNearTheEndFromACopy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CharacterCount)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterCountFromTheValue)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

static const bool comparedLine =
    bench::compare({"10 MB walkthrough: the line at an offset near the end", "BM_LineNearTheEnd",
                    "BM_LineNearTheEndFromACopy", "the same line from a copy of the shown text", 1.0, 0});
static const bool comparedCount =
    bench::compare({"10 MB walkthrough: the character count", "BM_CharacterCount",
                    "BM_CharacterCountFromTheValue", "counting CR LF pairs in the value", 1.0, 0});
