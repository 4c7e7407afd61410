/*
 * Converts the two fixed zip headers between their structs and little-endian bytes. Walk lists
 * each record's fields once, in archive order, and TFields turns that list into a reader or a
 * writer, so both directions share one layout. ReadRecord also compares the signature, while
 * RecordBytes puts it first.
 */
#include "spreadsheet/package/XLSZipRecords5.h"

#include <QtEndian>

namespace {

// Reads or writes the fields in the order they stand.
class TFields {
public:
    explicit TFields(const char* p) : FIn(reinterpret_cast<const uchar*>(p)) {}
    explicit TFields(QByteArray& out) : FOut(&out) {}
    template <class T>
    TFields& operator()(T& field) {
        // The constructor used decides the direction: a byte array as target means append, a
        // pointer means read and advance by the field's width.
        if (FOut) {
            char b[sizeof(T)];
            qToLittleEndian(field, b);
            FOut->append(b, sizeof(T));
        } else {
            field = qFromLittleEndian<T>(FIn);
            FIn += sizeof(T);
        }
        return *this;
    }

private:
    const uchar* FIn = nullptr;
    QByteArray* FOut = nullptr;
};

template <class TRecord>
void Walk(TRecord& r, uint32_t& signature, TFields&& f);

template <>
void Walk(TLocalFile& r, uint32_t& signature, TFields&& f) {
    // The widths must add up to FixedSize: 4+2+2+2+4+4+4+4+2+2 = 30.
    f(signature)(r.VersionNeeded)(r.Flags)(r.Method)(r.DosTime)(r.CRC32)(r.CompressedSize)(r.UncompressedSize)(
        r.NameLength)(r.ExtraLength);
}

template <>
void Walk(TCentralDirectoryFile& r, uint32_t& signature, TFields&& f) {
    f(signature)(r.VersionMadeBy)(r.VersionNeeded)(r.Flags)(r.Method)(r.DosTime)(r.CRC32)(r.CompressedSize)(
        r.UncompressedSize)(r.NameLength)(r.ExtraLength)(r.CommentLength)(r.DiskNumberStart)(r.InternalAttributes)(
        r.ExternalAttributes)(r.LocalHeaderOffset);
}

template <class TRecord>
bool ReadRecord(TRecord& r, const char* p) {
    uint32_t signature = 0;
    // Reads FixedSize bytes without a length check, and fills the fields even when the signature
    // then fails to match.
    Walk(r, signature, TFields(p));
    return signature == TRecord::Signature;
}

template <class TRecord>
QByteArray RecordBytes(const TRecord& r) {
    QByteArray out;
    out.reserve(TRecord::FixedSize);
    uint32_t signature = TRecord::Signature;
    // Walk takes a non-const record, hence the copy.
    TRecord copy = r;
    Walk(copy, signature, TFields(out));
    return out;
}

}  // namespace

bool TLocalFile::Read(const char* p) { return ReadRecord(*this, p); }
QByteArray TLocalFile::Bytes() const { return RecordBytes(*this); }
bool TCentralDirectoryFile::Read(const char* p) { return ReadRecord(*this, p); }
QByteArray TCentralDirectoryFile::Bytes() const { return RecordBytes(*this); }
