#pragma once
#include <string>

#include "common/src/xml/UXmlEncodings.h"
#include "common/src/xml/UxdStreams.h"

class TXmlDocument;

// The stream a document is saved through: it takes the library's UTF-8 text
// and passes it on in the target encoding, in chunks.
class TxdXmlWriter : public TxdBufferWriter {
public:
    TxdXmlWriter(TXmlDocument* document, TxdStream* destination, int32_t chunkSize);

    int64_t Write(const void* buffer, int64_t count) override;

    TxdEncoding TargetEncoding = xeUtf8;
    int CodePage = 0;

private:
    TXmlDocument* FDocument;
};
