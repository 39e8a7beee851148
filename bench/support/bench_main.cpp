/*
 * Runs the registered benchmarks and then prints their times against budgets and peers.
 * Comparisons are queued by static initialisers before main starts; the recorder collects times by
 * function name during the run, and printFigures joins the two by that name. A missed budget
 * changes only the printed verdict, not the exit code.
 */
#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <vector>

namespace bench {
namespace {

// The list lives inside the function so that it is built on first use: compare is called from
// static initialisers of other source files, whose order is not fixed.
std::vector<Comparison>& comparisons()
{
    static std::vector<Comparison> list;
    return list;
}

struct Figure {
    std::string label;
    double value;
    std::string unit;
    double budget;
};

std::vector<Figure>& figures()
{
    static std::vector<Figure> list;
    return list;
}

// Keeps the console output and remembers each benchmark's real time per iteration.
class Recorder : public benchmark::ConsoleReporter {
public:
    // The key is the bare function name without arguments, so repetitions or argument variants of
    // one benchmark overwrite each other and the last one stays.
    std::map<std::string, double> ms;
    std::map<std::string, std::string> skipped; // why a benchmark measured nothing
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                skipped[r.run_name.function_name] = r.error_message;
            // Aggregate runs such as mean and median are passed over, and a failed run leaves no
            // time behind.
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            // The adjusted time is in the benchmark's own unit, so it is brought back to seconds
            // and then to milliseconds: 250000 in microseconds gives 0.25 s, then 250.
            ms[r.run_name.function_name] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
        }
    }
};

const char* verdict(bool ok) { return ok ? "ok" : "OVER BUDGET"; }

void printFigures(const Recorder& recorder)
{
    std::printf("\n");
    for (const Comparison& c : comparisons()) {
        const auto ours = recorder.ms.find(c.ours);
        if (ours == recorder.ms.end()) {
            const auto why = recorder.skipped.find(c.ours);
            std::printf("%s: not measured%s%s%s\n", c.label.c_str(),
                        why == recorder.skipped.end() ? "" : " (",
                        why == recorder.skipped.end() ? "" : why->second.c_str(),
                        why == recorder.skipped.end() ? "" : ")");
            continue;
        }
        std::string budget;
        bool ok = true;
        if (c.maxMs > 0) {
            budget += "<= " + std::to_string(int(c.maxMs)) + " ms";
            ok = ok && ours->second <= c.maxMs;
        }
        // Without a peer time the ratio limit enters neither the verdict nor the budget text.
        const auto peer = c.peer.empty() ? recorder.ms.end() : recorder.ms.find(c.peer);
        if (peer != recorder.ms.end()) {
            const double ratio = ours->second / peer->second;
            if (c.maxRatio > 0) {
                char r[32];
                std::snprintf(r, sizeof r, "%s<= %gx", budget.empty() ? "" : ", ", c.maxRatio);
                budget += r;
                // Both limits must hold: 15 ms against a peer's 8 ms meets a 20 ms budget, but its
                // ratio of 1.88 breaks a limit of 1.5.
                ok = ok && ratio <= c.maxRatio;
            }
            std::printf("%s: ours %.2f ms, peer %.2f ms (%s), ratio %.2f", c.label.c_str(), ours->second,
                        peer->second, c.peerLabel.c_str(), ratio);
        } else if (!c.peer.empty()) {
            std::printf("%s: ours %.2f ms, peer not measured", c.label.c_str(), ours->second);
        } else {
            std::printf("%s: ours %.2f ms", c.label.c_str(), ours->second);
        }
        if (!budget.empty())
            std::printf("  [budget %s: %s]", budget.c_str(), verdict(ok));
        std::printf("\n");
    }
    for (const Figure& f : figures()) {
        std::printf("%s: ours %.1f %s", f.label.c_str(), f.value, f.unit.c_str());
        if (f.budget > 0)
            std::printf("  [budget <= %.0f %s: %s]", f.budget, f.unit.c_str(), verdict(f.value <= f.budget));
        std::printf("\n");
    }
}

} // namespace

bool compare(const Comparison& c)
{
    comparisons().push_back(c);
    return true;
}

void figure(const std::string& label, double value, const std::string& unit, double budget)
{
    figures().push_back({label, value, unit, budget});
}

// Waits without a time limit. A program that cannot start makes the wait fail, and the exit code
// counts only after a normal exit, so a crash is a failure too.
bool runQuiet(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// This is a high-water mark that never falls, so it includes whatever earlier benchmarks in the
// same process used.
double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

QString sharedJetDir()
{
    const QString dir = qEnvironmentVariable("TARVOLIN_SHARED_JET");
    return !dir.isEmpty() && QDir(dir).exists() ? dir : QString();
}

} // namespace bench

int main(int argc, char** argv)
{
    // The platform must be set before the QApplication is constructed, because its constructor
    // loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The folder the build knows, unless the caller named another (as the tests do).
    if (qEnvironmentVariableIsEmpty("TARVOLIN_SHARED_JET"))
        qputenv("TARVOLIN_SHARED_JET", TARVOLIN_SHARED_JET_DEFAULT);
    // Qt goes first and removes the options it knows from argv; the benchmark library then takes
    // its own, and anything left over ends the run with 1.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    bench::printFigures(recorder);
    benchmark::Shutdown();
    return 0;
}
