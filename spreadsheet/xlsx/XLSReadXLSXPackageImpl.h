#pragma once
// What the source files of the package side of the XLSX reader share: the
// reader's state and the records made from the element classes.
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPErrors.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include <algorithm>

namespace XLSXReadPackage {
// The parts below the current sheet, each read through the package's
// operation for its kind and kept as read, with whatever hangs below them.
void KeepSheetParts(TXLSKeptParts& parts, TOPC_XLSX& c);
// The comments part of the worksheet named by relId, read once the sheet is closed.
void KeepSheetComments(TXLSKeptParts& parts, TOPC_XLSX& c, const QString& relId);
}  // namespace XLSXReadPackage

struct TXLSXPackageReader::TImpl {
    explicit TImpl(TXc12FileData* data)
        : Own(data ? nullptr : std::make_unique<TXc12FileData>()), Data(data ? *data : *Own) {}
    // The workbook's file data outlives the read: its container is closed
    // before the stream it reads goes.
    ~TImpl() {
        if (Data.Container.State != 0)
            try {
                Data.Container.Close();
            } catch (const Exception&) {
            }
    }
    std::unique_ptr<TXc12FileData> Own;
    TXc12FileData& Data;
    std::shared_ptr<TXLSKeptParts> Kept = std::make_shared<TXLSKeptParts>();
    std::shared_ptr<TXLSXKeptWorkbook> KeptWorkbook = std::make_shared<TXLSXKeptWorkbook>();
    QByteArray Bytes;
    std::unique_ptr<QIODevice> Stream;
    QString DisplayName;
    std::function<void(const QString&)>* OnWarning = nullptr;
    std::function<void(const QString&)>* OnParserWarning = nullptr;
    std::function<void(double)>* OnProgress = nullptr;
    qint64 ProgressTotal = 0;  // unpacked bytes of the shared strings and worksheets
    qint64 ProgressDone = 0;   // of the parts read completely
    unsigned ProgressTicks = 0;

    // A sheet read again after its byte-level read gave up repeats the
    // warnings that read gave: those are not given twice.
    int WarningsGiven = 0;
    int WarningsToSkip = 0;
    bool TakeWarning() {
        ++WarningsGiven;
        if (WarningsToSkip > 0) {
            --WarningsToSkip;
            return false;
        }
        return true;
    }

    void Warn(const QString& text) {
        if (OnWarning && *OnWarning && TakeWarning())
            (*OnWarning)(text);
    }
    // The package's warnings from the one at position from on.
    void WarnFromContainer(qsizetype from) {
        const QStringList& warnings = Data.Container.Warnings;
        for (qsizetype i = from; i < warnings.size(); ++i)
            Warn(warnings[i]);
    }
    // The file data's warnings (document properties, unreached entries) from
    // the one at position from on.
    void WarnFromFileData(qsizetype from) {
        for (qsizetype i = from; i < Data.Warnings.size(); ++i)
            Warn(Data.Warnings[i]);
    }

    qint64 PartBytes(const QString& partName) const {
        const TXLSZipArchiveIntf* zip = Data.Container.Archive();
        if (!zip)
            return 0;
        QString name = partName;
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        const int i = zip->IndexOf(name);
        return i < 0 ? 0 : zip->EntrySize(i);
    }

    void CountProgressTotal() {
        ProgressDone = 0;
        ProgressTotal = 0;
        TOPCItem* wb = Data.Container.Workbook;
        if (!wb)
            return;
        for (int i = 0; i < wb->Count(); ++i) {
            const TOPCItem* child = wb->GetItems(i);
            if (child && !child->IsExternal() &&
                (OPCTypes::SameType(child->RelType, OPCTypes::Office("worksheet")) ||
                 OPCTypes::SameType(child->RelType, OPCTypes::Office("sharedStrings"))))
                ProgressTotal += PartBytes(child->GetPartName());
        }
    }

    // The part being read stands at the bytes its stream has handed out.
    void Progress(const QIODevice& part, bool force = false) {
        if (!OnProgress || !*OnProgress || ProgressTotal <= 0 || (!force && (++ProgressTicks & 1023) != 0))
            return;
        const qint64 read = std::max<qint64>(0, part.size() - part.bytesAvailable());
        (*OnProgress)(std::clamp(double(ProgressDone + read) / double(ProgressTotal), 0.0, 1.0));
    }

    // A part read completely; its stream is gone by then.
    void PartDone(qint64 partBytes) {
        ProgressDone += std::max<qint64>(0, partBytes);
        if (OnProgress && *OnProgress && ProgressTotal > 0)
            (*OnProgress)(std::clamp(double(ProgressDone) / double(ProgressTotal), 0.0, 1.0));
    }

    QString PartName(const QString& type) const {
        TOPCItem* wb = Data.Container.Workbook;
        TOPCItem* p = wb ? wb->FindSingleChildOfType(OPCTypes::Office(type.toLatin1().constData())) : nullptr;
        return p ? p->GetPartName() : type;
    }

    template <class F>
    std::unique_ptr<QIODevice> Open(F open, const QString& part) {
        try {
            return open();
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Can not open the part \"%1\" of \"%2\": %3").arg(part, DisplayName, e.Message()));
        }
    }

    // Parses one part; failures name the file and the part.
    template <class Prepare>
    void Load(std::unique_ptr<QIODevice> stream, TXPGDocXLSX& doc, const QString& part, Prepare prepare) {
        Load(*stream, doc, part, prepare);
    }

    template <class Prepare>
    void Load(QIODevice& stream, TXPGDocXLSX& doc, const QString& part, Prepare prepare) {
        doc.Errors.SetOnError([this, part](TXpgPErrors& e) {
            if (OnParserWarning && *OnParserWarning) {
                if (TakeWarning())
                    (*OnParserWarning)(e.LastMessage);
            } else {
                Warn(part + QStringLiteral(": ") + e.LastMessage);
            }
        });
        prepare();
        try {
            doc.LoadFromStream(stream);
        } catch (const EAbort&) {
            throw;  // ended on purpose (a stop)
        } catch (const Exception& e) {
            // The parser's text first, then the part it is about.
            throw Exception(QStringLiteral("%1 in the part \"%2\" of \"%3\"").arg(e.Message(), part, DisplayName));
        } catch (const std::bad_alloc&) {
            throw Exception(
                QStringLiteral("Can not read the part \"%1\" of \"%2\": out of memory").arg(part, DisplayName));
        }
    }
};
