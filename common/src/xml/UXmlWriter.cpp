/*
 * Re-encodes the UTF-8 text given to Write and hands the result to BufferBytes of the base class,
 * which gathers it into chunks for the destination. Problems with the encoding are reported
 * through the document, if there is one.
 */
#include "common/src/xml/UXmlWriter.h"

#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlTextUtil.h"

TxdXmlWriter::TxdXmlWriter(TXmlDocument* document, TxdStream* destination, int32_t chunkSize)
    : TxdBufferWriter(destination, chunkSize), FDocument(document) {}

int64_t TxdXmlWriter::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    const std::string_view text(static_cast<const char*>(buffer), size_t(count));
    switch (TargetEncoding) {
    case xeUtf8: return BufferBytes(text.data(), count);
    case xeAnsi: {
        bool defaultUsed = false;
        const std::string bytes = Utf8ToAnsiString(std::string(text), CodePage, &defaultUsed);
        if (defaultUsed && FDocument)
            FDocument->DebugMessage(FDocument, dlWarn, "default char used for codepage substitution");
        BufferBytes(bytes.data(), int64_t(bytes.size()));
        // The count of UTF-8 bytes taken, not of bytes produced: WriteBuffer raises when the
        // result differs from what it passed, and "é" is 2 bytes here but 1 in a Latin code page.
        return count;
    }
    case xeUnicodeFFFE:
    case xeUtf16: {
        const std::vector<uint16_t> units = Utf8DecodeToUnits(text);
        std::string bytes;
        bytes.reserve(units.size() * 2);
        const bool big = TargetEncoding == xeUnicodeFFFE;
        for (uint16_t u : units) {
            // U+00E9 goes out as 00 E9 in big-endian order and as E9 00 otherwise.
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            bytes.push_back(big ? hi : lo);
            bytes.push_back(big ? lo : hi);
        }
        BufferBytes(bytes.data(), int64_t(bytes.size()));
        return count;
    }
    default:
        if (FDocument)
            FDocument->DebugMessage(FDocument, dlFail,
                                    XmlFormat("unsupported encoding (%s)", EncodingName(TargetEncoding)));
        // With 0 returned for a positive count, WriteBuffer raises.
        return 0;
    }
}
