// Parses one JSON document into a value tree and keeps it until the end, so
// that the peak memory (/usr/bin/time -v) shows what the tree holds.
// Usage: json_value_bench <file.json>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.json>\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TqlJSONValue> root = TqlJSONValue::ParseFile(QString::fromLocal8Bit(argv[1]));
    std::printf("elements %d, %lld ms\n", TqlJSONValue::SafeElementCount(root.get()),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
