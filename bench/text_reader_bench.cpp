// Reads a text file line by line through TBlockTextReader (or counts its lines
// with the line counter) and prints lines, seconds and lines per second.
//
//   text_reader_bench <file> [encoding] [--count]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "framework/core/UBlockTextReader.h"
#include "common/src/base/UException.h"
#include "framework/core/UTxtFileLineCounter.h"

// Exits with 2 when no file is named, 1 when an Exception is caught and 0 otherwise. The arguments
// after the file may come in any order; each one that is not --count replaces the encoding, so the
// last one wins.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [encoding] [--count]\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QString encoding;
    bool count = false;
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--count")
            count = true;
        else
            encoding = QString::fromLocal8Bit(argv[i]);
    }
    try {
        QElapsedTimer timer;
        // Started before the file is opened, so the seconds cover opening and closing as well as
        // the lines themselves.
        timer.start();
        qint64 lines = 0, chars = 0;
        if (count) {
            // Only the number of lines is taken here; chars stays 0 in the printed result.
            lines = CountFileLines(file)->Count;
        } else {
            TBlockTextReader reader;
            reader.Open(file);
            reader.SetEncoding(encoding);
            reader.SetStartPosition(0);
            while (reader.HasNext()) {
                reader.ReadLine();
                // Adds up line lengths as Line() gives them after each ReadLine().
                chars += reader.Line().size();
                ++lines;
            }
            reader.CloseFile();
        }
        const double secs = timer.nsecsElapsed() / 1e9;
        std::printf("%s lines=%lld chars=%lld seconds=%.3f lines_per_second=%.0f\n", count ? "count" : "read",
                    static_cast<long long>(lines), static_cast<long long>(chars), secs, lines / secs);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
