// Writes the benchmarks' catalogue for the start-up run: write_catalogue PATH [ROWS]
#include "bench_support.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_catalogue PATH [ROWS]\n");
        return 2;
    }
    bench::CatalogueShape shape;
    if (argc > 2)
        shape.rows = QByteArray(argv[2]).toInt();
    return bench::writeCatalogue(QString::fromLocal8Bit(argv[1]), shape) ? 0 : 1;
}
