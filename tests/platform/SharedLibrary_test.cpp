// Libraries opened on first use instead of at start-up: the errors when one is
// missing, and the first use coming from several threads at once.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <zlib.h>

#include "platform/UHttpClient.h"
#include "platform/USharedLibrary.h"
#include "platform/USqliteLibrary.h"

namespace {

bool Mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Runs body on count threads that start together; the results in thread order.
template <class T, class F>
std::vector<T> OnThreads(int count, F body) {
    std::vector<T> results(size_t(count), T{});
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < count)
                std::this_thread::yield();
            results[size_t(i)] = body();
        });
    for (std::thread& t : threads)
        t.join();
    return results;
}

}  // namespace

TEST(SharedLibrary, MissingLibraryOrFunctionIsNamed) {
    TSharedLibrary none("libquorlane-none.so.0");
    int (*fn)() = nullptr;
    none.Bind(fn, "anything");
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(fn, nullptr);
    EXPECT_TRUE(none.Error().contains(QStringLiteral("libquorlane-none.so.0"))) << none.Error().toStdString();

    TSharedLibrary z("libz.so.1");
    decltype(&zlibVersion) version = nullptr;
    z.Bind(version, "zlibVersion");
    ASSERT_TRUE(z.Ok()) << z.Error().toStdString();
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), zlibVersion());  // the same library the program links
    void (*missing)() = nullptr;
    z.Bind(missing, "quorlane_no_such_function");
    EXPECT_FALSE(z.Ok());
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(z.Error().contains(QStringLiteral("libz.so.1")) &&
                z.Error().contains(QStringLiteral("quorlane_no_such_function")))
        << z.Error().toStdString();
}

namespace {

struct TZlibApi {
    decltype(&zlibVersion) version = nullptr;
    decltype(&crc32) crc = nullptr;
};
std::atomic<int> zlibBinds{0}, zlibSetUps{0};

void BindZlib(TSharedLibrary& library, TZlibApi& api) {
    zlibBinds.fetch_add(1);
    library.Bind(api.version, "zlibVersion");
    library.Bind(api.crc, "crc32");
}

}  // namespace

// The table is filled once, by whichever thread comes first; the others get
// the same table. A failure, of the library, a function or the set-up, is
// kept and given to every caller, and the set-up runs only when all was found.
TEST(SharedLibrary, OnDemandTableIsFilledOnce) {
    zlibBinds = 0;
    zlibSetUps = 0;
    TOnDemandLibrary<TZlibApi> zlib("libz.so.1", BindZlib, [](const TZlibApi& api) {
        zlibSetUps.fetch_add(1);
        return std::strcmp(api.version(), zlibVersion()) == 0 ? QString() : QStringLiteral("another zlib");
    });
    const auto tables = OnThreads<const TZlibApi*>(8, [&] {
        QString error;
        const TZlibApi* api = zlib.Get(error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return api;
    });
    EXPECT_EQ(QSet<const TZlibApi*>(tables.begin(), tables.end()).size(), 1);
    ASSERT_NE(tables.front(), nullptr);
    EXPECT_EQ(tables.front()->crc(0, reinterpret_cast<const Bytef*>("abc"), 3), 0x352441C2u);
    EXPECT_EQ(zlibBinds.load(), 1);
    EXPECT_EQ(zlibSetUps.load(), 1);

    // Each failing case twice: the same error, the set-up run at most once.
    const struct {
        const char* File;
        TOnDemandLibrary<TZlibApi>::TBind Bind;
        const char* Error;
        int SetUps;
    } failures[] = {
        {"libquorlane-none.so.0", BindZlib, "Cannot load libquorlane-none.so.0: ", 0},
        {"libz.so.1", [](TSharedLibrary& library, TZlibApi& api) { library.Bind(api.crc, "quorlane_no_crc"); },
         "Cannot load libz.so.1: it has no function quorlane_no_crc", 0},
        {"libz.so.1", BindZlib, "Cannot set up zlib", 1},
    };
    for (const auto& f : failures) {
        zlibSetUps = 0;
        TOnDemandLibrary<TZlibApi> library(f.File, f.Bind, [](const TZlibApi&) {
            zlibSetUps.fetch_add(1);
            return QStringLiteral("Cannot set up zlib");
        });
        for (int call = 0; call < 2; ++call) {
            QString error;
            EXPECT_EQ(library.Get(error), nullptr) << f.Error;
            EXPECT_TRUE(error.startsWith(QLatin1String(f.Error))) << error.toStdString();
        }
        EXPECT_EQ(zlibSetUps.load(), f.SetUps) << f.Error;
    }
}

// The first transfers start on several threads at once: libcurl is opened and
// set up once, and each transfer reaches the network (here a port that refuses).
TEST(SharedLibrary, HttpClientFirstUsedFromSeveralThreads) {
    // Bound but not listening: a connection is refused, and no other test takes the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/file.csv").arg(ntohs(address.sin_port));

    const auto results = OnThreads<HttpClient::TResult>(8, [&] {
        HttpClient::TRequest request;
        request.Url = url;
        request.ConnectTimeout = 10;
        return HttpClient::Get(request);
    });
    ::close(fd);
    for (const HttpClient::TResult& r : results) {
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Started);
        EXPECT_FALSE(r.Error.isEmpty());
        EXPECT_FALSE(r.Error.contains(QStringLiteral("Cannot"))) << r.Error.toStdString();  // libcurl's own message
    }
    EXPECT_TRUE(Mapped("libcurl.so"));
}

TEST(SharedLibrary, SqliteFirstUsedFromSeveralThreads) {
    const auto apis = OnThreads<const TSqliteApi*>(8, [] { return &Sqlite(); });
    EXPECT_EQ(QSet<const TSqliteApi*>(apis.begin(), apis.end()).size(), 1);
    const TSqliteApi& sqlite = *apis.front();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite.open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite.prepare_v2(db, "select 'a' || 2", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite.step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite.column_text(stmt, 0)), "a2");
    sqlite.finalize(stmt);
    sqlite.close(db);
    EXPECT_TRUE(Mapped("libsqlite3.so"));
}
