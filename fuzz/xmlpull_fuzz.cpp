// XML pull reader (strict and lenient), small DOM and the relationships and
// content-types vocabularies.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"
#include "spreadsheet/package/xpgParseContentType.h"
#include "spreadsheet/package/xpgParseDocPropsApp.h"
#include "spreadsheet/package/xpgParseOPC.h"

namespace {
// Exception is how the readers refuse malformed input, so it ends only the block passed in.
// Anything else thrown leaves the target and stops the run as a finding.
template <class F>
void Guard(F f) {
    try {
        f();
    } catch (const Exception&) {
    }
}
}  // namespace

// Each parser gets its own Guard block, so bytes that one refuses still reach the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A new buffer at position 0 for each load, over the same bytes. The temporary it returns
    // lives until the end of the load call it is passed to.
    auto stream = [&] {
        auto b = std::make_unique<QBuffer>(&bytes);
        b->open(QIODevice::ReadOnly);
        return b;
    };
    Guard([&] {
        TXpgSimpleDOM dom;
        dom.LoadFromStream(*stream());
        dom.SaveToBytes();
        if (!dom.IsEmpty())
            dom.Root()->GetItems(0)->Clone();
    });
    Guard([&] {
        TXpgSimpleDOM dom;
        dom.LoadFromStreamLenient(*stream());
        dom.SaveToBytes();
    });
    Guard([&] {
        xpgParseOPC::TXPGDocOPC doc;
        doc.LoadFromStream(*stream());
        // The saved bytes are dropped; the save runs only to exercise the writer on whatever the
        // loader accepted.
        QByteArray out;
        QBuffer o(&out);
        o.open(QIODevice::WriteOnly);
        doc.SaveToStream(o);
    });
    Guard([&] {
        xpgParseContentType::TXPGDocContentType doc;
        doc.LoadFromStream(*stream());
    });
    Guard([&] {
        xpgParseDocPropsApp::TXPGDocDocPropsApp doc;
        doc.LoadFromStream(*stream());
        doc.SaveToBytes();
    });
    return 0;
}
