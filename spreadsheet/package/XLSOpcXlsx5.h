#pragma once
#include "spreadsheet/package/XLSOpc5.h"

#include <functional>

// The package of one SpreadsheetML workbook: the workbook part, the parts the
// reader or writer is working on, and one Add and one Open operation per kind of part.
class TOPC_XLSX : public TOPCContainer {
    QUORLANE_CLASS(TOPC_XLSX)
public:
    TOPC_XLSX();

    void OpenRead(QIODevice& stream) override;
    void OpenWrite(QIODevice& stream) override;
    void Close() override;
    void Clear();

    // Writing.
    TOPCItem* AddWorkbook();
    TOPCItem* AddStyles();
    TOPCItem* AddSharedStrings();
    // The operations taking an id give the new relationship that id where it is free.
    TOPCItem* AddConnections(const QString& id = {});
    TOPCItem* AddWorksheet(int n);
    TOPCItem* AddChartsheet(int n);
    TOPCItem* AddDialogsheet(int n);
    TOPCItem* AddTheme(const QByteArray& data, int n);
    TOPCItem* AddExternalLink(int n, const QString& id = {});
    // type: the relationship type as read (such as the one of a missing path); empty is externalLinkPath.
    TOPCItem* AddExternalLinkPath(TOPCItem* part, const QString& path, const QString& id = {},
                                  const QString& type = {});
    TOPCItem* AddPivotCacheDefinition(TOPCItem* part, int n, const QString& id = {});
    TOPCItem* AddPivotCacheRecords(TOPCItem* part, int n, const QString& id = {});
    TOPCItem* AddComments(TOPCItem* part, int n, const QString& id = {});
    TOPCItem* AddVmlDrawing(TOPCItem* part, int n, const QString& id = {});
    TOPCItem* AddDrawing(TOPCItem* part, int n, const QString& id = {});
    TOPCItem* AddChart(const QString& id = {});
    TOPCItem* AddChartColorStyle(TOPCItem* part, const QString& id = {});
    TOPCItem* AddChartStyle(TOPCItem* part, const QString& id = {});
    TOPCItem* AddImage(int n, const QString& extension);
    TOPCItem* AddHyperlink(TOPCItem* part, const QString& url);
    TOPCItem* AddTable(TOPCItem* part, const QString& id = {});
    TOPCItem* AddQueryTable(TOPCItem* part, const QString& id = {});
    // id: the relationship id to take when it is free.
    TOPCItem* AddPivotTable(const QString& id = QString());
    QString AddPrinterSettings(TOPCItem* part, const QByteArray& data, const QString& id = {});

    // Reading: streams over parts; nullptr where the table of parts allows absence.
    std::unique_ptr<QIODevice> OpenWorkbook();
    std::unique_ptr<QIODevice> OpenStyles();
    std::unique_ptr<QIODevice> OpenSharedStrings();
    std::unique_ptr<QIODevice> OpenConnections();
    std::unique_ptr<QIODevice> OpenCoreProperties();
    std::unique_ptr<QIODevice> OpenExtendedProperties();
    std::unique_ptr<QIODevice> OpenWorksheet(const QString& id);
    std::unique_ptr<QIODevice> OpenChartsheet(const QString& id);
    std::unique_ptr<QIODevice> OpenSheetComments(const QString& id);
    std::unique_ptr<QIODevice> OpenDrawing(const QString& id);
    std::unique_ptr<QIODevice> OpenTable(const QString& id);
    std::unique_ptr<QIODevice> OpenQueryTable();
    std::unique_ptr<QIODevice> OpenPivotTable(const QString& id);
    std::unique_ptr<QIODevice> OpenPrinterSettings(const QString& id);
    std::unique_ptr<QIODevice> OpenVmlDrawing(const QString& id);
    std::unique_ptr<QIODevice> OpenImage(const QString& id, QString& target);
    std::unique_ptr<QIODevice> OpenExternalLink(const QString& id);
    std::unique_ptr<QIODevice> OpenPivotCacheDefinition(const QString& id);
    std::unique_ptr<QIODevice> OpenPivotCacheRecords(const QString& definitionId, const QString& recordsId);
    TOPCItem* FindChart(const QString& id);
    std::unique_ptr<QIODevice> OpenChart(const QString& id);
    std::unique_ptr<QIODevice> OpenChartColorStyle(TOPCItem* part, const QString& id);
    std::unique_ptr<QIODevice> OpenChartStyle(TOPCItem* part, const QString& id);

    void CloseSheet();
    void CloseDrawing();
    void CloseTable();

    bool IsChartsheet(const QString& id) const;
    QString GetSheetRelTarget(const QString& sheetId, const QString& relId) const;
    bool GetDrawingImageIds(QStringList& list) const;
    bool GetSheetPivotTableIds(QStringList& list) const;

    TOPCItem* Workbook = nullptr;
    TOPCItem* CurrentSheet = nullptr;
    TOPCItem* CurrentDrawing = nullptr;
    TOPCItem* CurrentTable = nullptr;

    // True for a part name that a counted Add operation passes over (a part
    // written elsewhere, or one still to be written); names already in the
    // archive are passed over without it.
    std::function<bool(const QString& partName)> NameTaken;

    // Content type of an image file extension; empty when unknown.
    static QString ImageContentType(const QString& extension);

private:
    void CheckWorkbook() const;
    std::unique_ptr<QIODevice> StreamAndClose(TOPCItem* part);
    // The counter's next value whose target under parent names a free part;
    // asked: NameTaken is asked too. Pivot tables ask only the archive: the
    // names of the pivot tables read are theirs to take again.
    QString NextTarget(int& counter, const TOPCItem* parent, const char* pattern, bool asked = true) const;
    int FPrinterSettings = 0, FCharts = 0, FTables = 0, FQueryTables = 0, FPivotTables = 0;
};
