// Loads an SQL script into a SQLite database through the script runner, as the
// program's own database side does.
//   sql_load_bench DATABASE SCRIPT
#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "common/src/base/UException.h"
#include "sql/UDBLogon.h"
#include "sql/UDBObjectFactory.h"
#include "sql/URegisterSql.h"
#include "sql/UUniSqlExecutor.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // Has to run before the factory is made, because it fills the registries that creation by name
    // relies on.
    RegisterSql();
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    // The whole script is read and decoded before the clock starts, so the printed time covers its
    // execution alone.
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    try {
        TDBObjectFactory factory(QStringLiteral("SQLite"));
        // The logon takes its settings as key=value entries, and the database path is the only one
        // given here.
        factory.GetDBLogon()->LogonFromCmdLine({QStringLiteral("database=") + QString::fromLocal8Bit(argv[1])});
        const auto t0 = std::chrono::steady_clock::now();
        factory.GetSqlExecutor()->ExecuteScript(text);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("script of %lld characters run in %.2f s\n", static_cast<long long>(text.size()), s);
    } catch (const Exception& e) {
        // A failing script ends here with status 1 and no timing is printed.
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
