#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "common/src/base/UByteScan.h"
#include "common/src/json/qlJSONParserCore.h"

namespace {

// Every run of 0 to 40 bytes, held in memory of exactly its size (so that the
// sanitizer sees a read past it), with one byte looked for at each place or
// none: the scans find what a plain loop finds, and a copy copies every byte.
TEST(ByteScan, ScansAndCopiesFindWhatAPlainLoopFindsAtEveryLengthAndPlace) {
    const char looked[] = {'"', '\\', ',', '\n'};
    for (std::ptrdiff_t n = 0; n <= 40; ++n) {
        for (std::ptrdiff_t at = -1; at < n; ++at) {
            for (const char hit : looked) {
                const std::unique_ptr<char[]> run = std::make_unique<char[]>(size_t(std::max<std::ptrdiff_t>(n, 1)));
                char* const first = run.get();
                for (std::ptrdiff_t i = 0; i < n; ++i)
                    first[i] = char('a' + i % 26);
                if (at >= 0)
                    first[at] = hit;
                const char* const end = first + n;
                const char* expected = std::find_first_of(static_cast<const char*>(first), end, looked, looked + 4);
                EXPECT_EQ(ByteScan::FindAnyOf(first, end, '"', '\\', ',', '\n'), expected) << n << " " << at;
                EXPECT_EQ(ByteScan::HasAnyOf(first, n, '"', '\\', ',', '\n'), expected != end) << n << " " << at;
                // A NUL is a byte like any other.
                EXPECT_EQ(ByteScan::HasAnyOf(first, n, '\0', '\0', '\0', '\0'), false) << n;

                const std::unique_ptr<char[]> copy = std::make_unique<char[]>(size_t(std::max<std::ptrdiff_t>(n, 1)));
                EXPECT_EQ(ByteScan::CopyBytes(copy.get(), first, n), copy.get() + n);
                EXPECT_TRUE(std::equal(static_cast<const char*>(first), end, static_cast<const char*>(copy.get())))
                    << n;
            }
        }
    }
}

// The UTF-16 units of UTF-8 text are those QString decodes, whatever the mix
// of one- to four-byte characters and where the eight-byte steps cut them.
TEST(ByteScan, Utf16UnitsCountWhatQStringDecodes) {
    const QByteArray pieces[] = {"a", "\xC3\xA9", "\xE6\x9D\xB1", "\xF0\x9F\x98\x80", "xyz"};
    for (int seed = 0; seed < 200; ++seed) {
        QByteArray text;
        for (unsigned k = 0, s = unsigned(seed); k < 5 + unsigned(seed) % 23; ++k, s = s * 7 + 3)
            text += pieces[size_t(s % 5)];
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        EXPECT_EQ(qlJSONInternal::Utf16Units(bytes, text.size()), QString::fromUtf8(text).size())
            << text.toHex().toStdString();
    }
}

}  // namespace
