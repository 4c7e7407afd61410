#include "spreadsheet/xlsx/XLSWritePackage5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"

TXlsxWriterPackage::TXlsxWriterPackage(TXc12FileData* fileData) : FData(fileData) {
    if (!FData) {
        FOwn = std::make_unique<TXc12FileData>();
        FData = FOwn.get();
    }
}

TXlsxWriterPackage::~TXlsxWriterPackage() = default;

void TXlsxWriterPackage::SetCoreProperties(const QByteArray& bytes) {
    TXpgSimpleDOM probe;
    try {
        probe.LoadFromBytes(bytes);
    } catch (const Exception&) {
        return;
    }
    if (!probe.IsEmpty())
        FData->CoreProperties.LoadFromBytes(bytes);
}

void TXlsxWriterPackage::Open(QIODevice& stream, const QDateTime& nowUtc, bool stamp) {
    if (stamp)
        FData->StampCoreTimes(nowUtc);
    FData->WritePackage(stream);
}

TOPC_XLSX& TXlsxWriterPackage::Container() { return FData->Container; }

void TXlsxWriterPackage::WriteDocPropsApp(const QStringList& sheetNames) {
    xpgParseDocPropsApp::TXPGDocDocPropsApp& app = FData->AppProperties;
    app.FillForSheets(sheetNames);
    app.GetProperties().SetText(QStringLiteral("Application"), QStringLiteral("Quorlane"));
    FData->Container.WriteDocPropsApp(app.SaveToBytes());
}

void TXlsxWriterPackage::WriteSavedParts(int sheetIndex, TOPCItem* sheetPart) {
    FData->WriteSavedParts(sheetIndex, sheetPart);
}

void TXlsxWriterPackage::Finish() { FData->FinishWrite(); }

void TXlsxWriterPackage::WriteKept(TOPCItem* parent, const std::vector<TXLSKeptRel>& rels,
                                   const TXLSKeptRelFilter& accept) {
    TXLSKeptParts::Write(FData->Container, parent, rels, FWrittenKept, accept);
}

void TXlsxWriterPackage::SetThemeKept() { FData->ThemeKept = true; }
