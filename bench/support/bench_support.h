#pragma once
// Shared by every bench_*.cpp: a Qt application exists before any benchmark runs (offscreen
// unless QT_QPA_PLATFORM says otherwise), and figures are printed after the run, each of ours
// beside its peer's from the same run.
//
//   BENCHMARK(BM_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
//   BENCHMARK(BM_Peer)->UseRealTime()->Unit(benchmark::kMillisecond);
//   static const bool compared = bench::compare({"All Games fill", "BM_Ours", "BM_Peer",
//                                                "sqlite3 shell", 150, 3.0});
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <string>

namespace bench {

struct Comparison {
    std::string label;
    std::string ours; // benchmark function names
    std::string peer; // empty: a figure of ours alone
    std::string peerLabel; // what the peer is, for the reader
    double maxMs = 0; // budget on our time (0: none)
    double maxRatio = 0; // budget on ours / peer (0: none)
};

// Printed in the order registered, after all benchmarks ran. Returns true (for a static).
bool compare(const Comparison& c);

// A figure measured outside the timing loop, such as peak memory.
void figure(const std::string& label, double value, const std::string& unit, double budget);

// Runs a program to its end with its output thrown away; false when it fails.
bool runQuiet(const QString& program, const QStringList& arguments);

// Peak resident memory of this process so far, in MB.
double peakResidentMb();

// The catalogue every benchmark reads: table "tarvolin", twelve text columns (Title first,
// Publisher tenth) with texts of the lengths a real catalogue has, nine categories in turn.
struct CatalogueShape {
    int rows = 100000;
    QString overview; // every row's Overview; empty: a file name of its own per row
};
bool writeCatalogue(const QString& path, const CatalogueShape& shape = {});
// The title of row 1..rows; the last one is "Velma's Revenge <rows>".
QString catalogueTitle(int row, int rows);

// The folder of the reference Jet files, found as the tests find it: $TARVOLIN_SHARED_JET,
// else the folder the build was configured with. Empty when it does not exist.
QString sharedJetDir();

} // namespace bench
