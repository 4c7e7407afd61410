/*
 * Builds the wizards' page forms by type and kind and compares the captions of their named
 * controls with a table of expected texts. For each table row the factory makes a page,
 * ExpectCaptions looks up the controls by object name, and CaptionOf reads the text with the
 * getter that fits the widget's class. Mismatches and missing controls are reported without ending
 * the test, so one run lists the failures of the whole table. Controls that the table does not
 * name are not checked.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <utility>
#include <vector>

#include "framework/ui/UFormClasses.h"
#include "framework/ui/UPageAreas.h"
#include "UiTestSupport.h"

namespace {

using TCaptions = std::vector<std::pair<const char*, const char*>>;

// The caption of a label, button or group box.
QString CaptionOf(const QWidget* w) {
    // The three casts test unrelated Qt classes, so their order does not affect the result.
    // QAbstractButton covers push buttons and check boxes alike, which is why the btn and chk
    // names in the table need no separate case.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    // A widget of another class yields this text instead of an empty string, so the comparison
    // fails with the class name in its message. For a plain QWidget it reads "(no caption:
    // QWidget)".
    return QStringLiteral("(no caption: %1)").arg(QString::fromLatin1(w->metaObject()->className()));
}

// Checks each named control of the page: it exists and shows its caption.
void ExpectCaptions(const QWidget& page, const TCaptions& captions, const QString& what) {
    // The texts are compared exactly, blanks included: "Start At Row " needs its trailing blank
    // and "   Columns Map" its three leading ones.
    for (const auto& [name, caption] : captions) {
        // Reset for each name, so a control found for the previous entry cannot stand in for a
        // missing one.
        const QWidget* found = nullptr;
        // findChildren without arguments descends through all levels, so controls nested in panels
        // or group boxes are found too; the page itself is not among them. Names match without
        // regard to case. The loop does not stop at a match, so if two controls share a name the
        // last one in the list is compared.
        for (const QWidget* w : page.findChildren<QWidget*>())
            if (w->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                found = w;
        // CaptionOf dereferences its argument, so a missing control has to be handled before the
        // comparison. The failure is not fatal and the loop goes on with the next name.
        if (!found) {
            ADD_FAILURE() << what.toStdString() << ": no control " << name;
            continue;
        }
        // The prefix and the control name are added to the message because the two strings alone
        // would not tell which page failed; "..." for example is expected on several buttons.
        EXPECT_EQ(CaptionOf(found), QString::fromUtf8(caption)) << what.toStdString() << ": " << name;
    }
}

// Shared by the Txt and Csv rows of kind Dest in the table below, so a change here alters the
// expectation for both.
const TCaptions kTxtDest = {{"Label3", "Filename:"},
                            {"lblEncoding", "Encoding:"},
                            {"Label4", "Delimiter:"},
                            {"btnDelimiterCustom", "..."},
                            {"Label5", "Quoted By:"},
                            {"btnQuoteCustom", "..."},
                            {"chkHeader", "Field Name In File Header"},
                            {"chkReplaceCRLF", "Replace CRLF With Space"},
                            {"lbl4", "Columns Map"}};

}  // namespace

// Every page form the wizards create by type and kind shows its controls'
// own captions.
TEST(PageCaptions, EveryPageFormShowsItsCaptions) {
    // Comes first because Qt widgets cannot be constructed before the application object exists.
    uitest::App();
    uitest::TProductFactory factory;
    // Type and Kind are the two keys handed to NewDialog. The same type can appear under several
    // kinds, as Csv does under Source and Dest, so only the pair identifies a row.
    struct TCase {
        const char* Type;
        const char* Kind;
        TCaptions Captions;
    };
    // A new page form is covered by adding a row here; the loop below needs no change. A row may
    // list just some of the controls, as the one for SqlSet does with two.
    const TCase cases[] = {
        {"Csv",
         "Source",
         {{"lblDataFile", "Open a file"},
          {"lblFileSize", "File Size:"},
          {"Label2", "Encoding"},
          {"Label3", "Start At Row "},
          {"Label4", "Show Top 100 Rows "},
          {"Label1", "Options:"},
          {"lbl2", "Delimiter"},
          {"btnDelimiterCustom", "..."},
          {"lbl3", "Quoted By"},
          {"btnQuoteCustom", "..."},
          {"chkHeader", "Field Name In File Header"},
          {"chkMultiLine", "Has Multi-Line Record"},
          {"lblFieldCount", "Column Count"}}},
        {"Ini", "Source", {{"lblDataFile", "Open an Ini file"}, {"lbl2", "Section"}}},
        {"Excel",
         "Source",
         {{"lblDataFile", "Open an Excel file"}, {"lbl2", "Sheet"}, {"chkHeader", "Fieldname in Header"}}},
        {"Xml",
         "Source",
         {{"lblDataFile", "Open a XML file"},
          {"Label3", "Show As"},
          {"Label1", "Value Node:"},
          {"Label2", "Records:"},
          {"lblSublevel", "To Sublevel"},
          {"Label4", "Record On"}}},
        {"Json",
         "Source",
         {{"lblDataFile", "Open a JSON file"},
          {"Label3", "Show As"},
          {"Label1", "Value Node:"},
          {"Label2", "Records:"},
          {"lblSublevel", "To Sublevel"},
          {"Label4", "Record On"},
          {"lblArrayData", "Array Data"}}},
        {"Rdf",
         "Source",
         {{"lblDataFile", "Open an RDF file"},
          {"lblDataViewAs", "Data View As"},
          {"lblRdfClassType", "RDF Class Type"}}},
        {"CsvSet",
         "SourceSet",
         {{"lbl1", "Data Folder"},
          {"lbl5", "Filter"},
          {"chkRecursive", "Recursive Folders"},
          {"btnPreview", "Preview"},
          {"lblFileCount", "Files:"},
          {"lblFirstFile", "First File: "},
          {"chkFileNameAsColumn", "FileName As Column"},
          {"chkWithoutExt", "Without File Ext"},
          {"chkMoveFiles", "After Converting, move successful files to another folder"},
          {"lblMoveToFolder", "Move To Folder"}}},
        {"Txt", "Dest", kTxtDest},
        {"Csv", "Dest", kTxtDest},
        {"Excel",
         "Dest",
         {{"Label3", "Filename:"},
          {"lblEncoding", "Encoding:"},
          {"chkNewFile", "Replace Existing File"},
          {"lblSheet", "Sheet Name:"},
          {"btnNewSheet", "New Sheet"},
          {"lblSheetRecords", "Records Per Sheet:"},
          {"lbl4", "   Columns Map"}}},
        {"Xml",
         "Dest",
         {{"Label3", "Filename:"},
          {"lblEncoding", "Encoding:"},
          {"lblRootName", "Root Name:"},
          {"Label1", "Record Name:"},
          {"lblFieldNodeType", "Node Type:"},
          {"lbl4", "Columns Map"}}},
        {"Json",
         "Dest",
         {{"Label3", "Filename:"},
          {"lblEncoding", "Encoding:"},
          {"lblJsonFormat", "JSON Format:"},
          {"lbl4", "Columns Map"}}},
        {"Html", "Dest", {{"Label3", "Filename:"}, {"lblEncoding", "Encoding:"}, {"lbl4", "Columns Map"}}},
        {"Sql",
         "Dest",
         {{"Label3", "Filename:"},
          {"lblEncoding", "Encoding:"},
          {"Label1", "DB Type:"},
          {"Label2", "Table Name:"},
          {"Label4", "Convert Mode: "},
          {"lblUpdateKey", "Update Key:"},
          {"lbl4", "Columns Map"}}},
        {"TxtSet",
         "DestSet",
         {{"Label3", "Data Folder:"},
          {"lblEncoding", "Encoding:"},
          {"Label4", "Delimiter:"},
          {"Label5", "Quoted By:"},
          {"chkHeader", "Field Name In File Header"},
          {"chkReplaceCRLF", "Replace CRLF With Space"}}},
        {"ExcelSet", "DestSet", {{"lbl1", "File Type:"}, {"lblSheetRecords", "Records Per Sheet:"}}},
        {"XmlSet", "DestSet", {{"Label3", "Data Folder:"}, {"lblFieldNodeType", "Node Type:"}}},
        {"JsonSet", "DestSet", {{"Label3", "Data Folder:"}, {"lblJsonFormat", "JSON Format:"}}},
        {"SqlSet", "DestSet", {{"Label3", "Data Folder:"}, {"Label1", "DB Type:"}}},
        {"Txt",
         "Summary",
         {{"lbl1", "Summary"},
          {"lbl2", "Convert Rows "},
          {"lblSkipRows", "Skip Rows"},
          {"lblErrorsToAllow", "Errors to allow"},
          {"Label1", "Log File"}}},
        {"Table", "Summary", {{"lbl1", "Summary"}, {"lbl2", "Convert Rows "}, {"Label2", "Preview"}}},
        {"Txt",
         "Convert",
         {{"btnBack", "Back"},
          {"btnStop", "Stop"},
          {"btnClose", "Close"},
          {"btnSaveConfig", "Save Session"},
          {"btnView", "View"},
          {"lbl1", "Output"}}},
        {"TxtSet", "Convert", {{"btnBack", "Back"}, {"btnSaveConfig", "Save Session"}, {"lbl1", "Output"}}},
    };
    for (const TCase& c : cases) {
        // Names the row in failure messages, for example "Csv/Source".
        const QString what = QString::fromLatin1(c.Type) + u'/' + QString::fromLatin1(c.Kind);
        // The page is owned by this pointer and destroyed at the end of each pass, so no two pages
        // of the table exist at once. It is never shown, as captions can be read from a hidden
        // widget.
        const std::unique_ptr<QWidget> page =
            NewDialog(factory.Factory, QString::fromLatin1(c.Type), QString::fromLatin1(c.Kind));
        ExpectCaptions(*page, c.Captions, what);
    }
    // The areas the wizards put under the destination page and on the Map Items page.
    ExpectCaptions(TFieldMapPageArea(nullptr, true),
                   {{"cbMapColumns", "Map Columns For Similar Files"},
                    {"btnSelectAll", "Select All"},
                    {"btnSelectNone", "Select None"}},
                   QStringLiteral("field map"));
    // The area is a temporary that lives until the call returns, which is long enough because
    // ExpectCaptions keeps no pointer to it.
    ExpectCaptions(TItemMapPageArea(), {{"btnSelectAll", "Select All"}, {"btnSelectNone", "Select None"}},
                   QStringLiteral("item map"));
}
