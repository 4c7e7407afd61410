// Reading a session costs memory in proportion to its size: a session ten
// times longer takes about ten times the memory (never a hundred), and a few
// times its own size at most. Measured with the sanitizer's allocation hooks,
// relative to a smaller session, never by the clock.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <memory>

#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORLANE_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLANE_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef QUORLANE_ALLOCATION_HOOKS
// From the sanitizer runtime (its header comes with clang only).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// The heap in use and its peak while counting is on.
std::atomic<bool> Counting{false};
std::atomic<long long> InUse{0};
std::atomic<long long> Peak{0};
std::atomic<long long> Allocated{0};

void OnMalloc(const volatile void*, size_t size) {
    if (!Counting.load(std::memory_order_relaxed))
        return;
    Allocated += (long long)size;
    const long long now = InUse += (long long)size;
    long long peak = Peak.load();
    while (now > peak && !Peak.compare_exchange_weak(peak, now)) {
    }
}

void OnFree(const volatile void* p) {
    if (Counting.load(std::memory_order_relaxed) && p)
        InUse -= (long long)__sanitizer_get_allocated_size(p);
}

struct TCost {
    long long Peak = 0;       // the most heap in use at once, above the start
    long long Allocated = 0;  // everything allocated
};

struct TFactory {
    TQuorlaneSessionObjectFactory Factory;
    TSessionObjectFactory* Saved = SessionObjectFactory;
    TFactory() {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    ~TFactory() {
        SessionObjectFactory = Saved;
        SetCurrentConvertTypeOptions(nullptr);
    }
};

// A CSV-to-CSV session whose Fields value names this many fields, each
// followed by the item's tail ("***" or "**yyyy-mm-dd*").
QByteArray SessionWithFields(const QString& source, const QString& dest, int fields, const QByteArray& tail) {
    QByteArray text =
        "[Convert]\r\nConvertType=FileToFile\r\nSourceType=Csv\r\nDestType=Csv\r\nSourceFile=" + source.toUtf8() +
        "\r\nSourceEncodingName=UTF-8\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\n" + "DestFile=" + dest.toUtf8() +
        "\r\nEncoding=UTF-8\r\nFields=";
    for (int i = 0; i < fields; ++i)
        text += (i ? "|field" : "field") + QByteArray::number(i) + tail;
    return text + "\r\n";
}

TCost LoadCost(TFactory& f, const QString& session, qsizetype& fieldCount) {
    InUse = 0;
    Peak = 0;
    Allocated = 0;
    Counting = true;
    {
        std::unique_ptr<TTaskSession> loaded = f.Factory.LoadSession(session);
        auto* s = dynamic_cast<TConvertSession*>(loaded.get());
        fieldCount = s ? s->DestSetOptions()->DestOptions()->GetFieldCount() : -1;
    }
    Counting = false;
    return {Peak.load(), Allocated.load()};
}

}  // namespace

TEST(SessionReading, MemoryStaysInProportionToTheSession) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(installed);
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir.File("in.csv"), "Id,Name\r\n1,Ann\r\n");
    TFactory f;
    for (const QByteArray& tail : {QByteArray("***"), QByteArray("**yyyy-mm-dd*")}) {
        SCOPED_TRACE(tail.toStdString());
        struct TRun {
            int Fields;
            qint64 Size;
            TCost Cost;
        } runs[] = {{10000, 0, {}}, {100000, 0, {}}};
        for (TRun& run : runs) {
            const QString session = dir.File(QStringLiteral("s%1.qlx").arg(run.Fields));
            const QByteArray text = SessionWithFields(dir.File("in.csv"), dir.File("out.csv"), run.Fields, tail);
            testsupport::WriteBytes(session, text);
            run.Size = text.size();
            qsizetype fields = 0;
            run.Cost = LoadCost(f, session, fields);
            ASSERT_EQ(fields, run.Fields);
        }
        const TRun& small = runs[0];
        const TRun& large = runs[1];
        // Ten times the session: about ten times the memory, not a hundred.
        EXPECT_LT(large.Cost.Peak, 15 * small.Cost.Peak) << small.Cost.Peak << " -> " << large.Cost.Peak;
        EXPECT_LT(large.Cost.Allocated, 15 * small.Cost.Allocated)
            << small.Cost.Allocated << " -> " << large.Cost.Allocated;
        // The file is read once, not once for every options object; its text
        // is UTF-16 (two bytes a character) and every field name a string of
        // its own, so the model alone takes some times the bytes of the file.
        EXPECT_LT(large.Cost.Allocated, 30 * large.Size) << large.Cost.Allocated << " for " << large.Size;
        EXPECT_LT(large.Cost.Peak, 16 * large.Size) << large.Cost.Peak << " for " << large.Size;
    }
}

#else

TEST(SessionReading, MemoryStaysInProportionToTheSession) {
    GTEST_SKIP() << "the allocation hooks come with AddressSanitizer (the test build)";
}

#endif
