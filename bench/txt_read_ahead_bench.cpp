// Reads a delimited UTF-8 file through the text reader, one line at a time and
// with its records split ahead on threads, touching every value's bytes as a
// conversion does; prints records, seconds and MB/s of each way.
//
//   txt_read_ahead_bench <file> [threads] [encoding]   (default UTF-8; "Ansi"
//   reads the text as UTF-16 and splits it there)
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

#include "common/src/base/UException.h"
#include "formats/txt/UTxtReader.h"

namespace {

void Run(const QString& file, bool ahead, int threads, const QString& encoding) {
    QElapsedTimer timer;
    timer.start();
    TTxtReader r;
    r.InitFile(file);
    r.SetEncodingName(encoding);
    r.SetHeader(true);
    r.SetReadAhead(ahead);
    r.SetReadAheadSizes(0, 0, threads);
    r.Open();
    r.GotoIndex(0);
    qint64 records = 0, bytes = 0;
    const int columns = r.GetColumnCount();
    QString scratch;
    while (r.HasMore()) {
        r.Next();
        ++records;
        for (int i = 0; i < columns; ++i) {
            QByteArrayView v;
            if (r.Utf8ValueRef(i, v))
                bytes += v.size();
            else
                bytes += r.FilteredValueRef(i, scratch).size();
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%-22s records %lld  value bytes %lld  %.3f s  %.0f MB/s\n",
                ahead ? "read ahead" : "one line at a time", static_cast<long long>(records),
                static_cast<long long>(bytes), seconds, double(QFileInfo(file).size()) / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [threads] [encoding]\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    const QString encoding = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("UTF-8");
    try {
        Run(file, false, threads, encoding);
        Run(file, true, threads, encoding);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
