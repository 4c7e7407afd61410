/*
 * Tells the conversion framework which formats the product reads and writes, and which class
 * names, item map columns and dialogs belong to them. Class names are put together from strings,
 * often a format name joined to the name of a role, so the format lists and the class names have
 * to agree. The item map columns are the same for every format. DialogFor answers from its own
 * tables and leaves everything else to the base class.
 */
#include "framework/model/UQuorlaneSessionObjectFactory.h"

#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileItemMapDestColumnOptions.h"
#include "framework/model/UFileItemMapSourceColumnOptions.h"

const QStringList& TQuorlaneSessionObjectFactory::SourceTypes() {
    // These names are also prefixes of the class names registered below, so renaming one changes
    // the classes that are asked for.
    static const QStringList types = {S("Txt"), S("Ini"), S("Excel"), S("Xml"), S("Json"), S("Rdf")};
    return types;
}

const QStringList& TQuorlaneSessionObjectFactory::DestTypes() {
    static const QStringList types = {S("Txt"), S("Excel"), S("Xml"), S("Json"), S("Html"), S("Sql")};
    return types;
}

void TQuorlaneSessionObjectFactory::RegisterFileExtensions() { RegisterFileExtension(S(".qlx"), S("FileToFile")); }

void TQuorlaneSessionObjectFactory::RegisterSessionFileSettings() {
    // The settings are filed under the same kind name that the .qlx extension is registered with.
    RegisterSessionFileSetting(S("FileToFile"),
                               {S("SessionList"), S("Quorlane Session (*.qlx)|*.qlx"), S("qlx"), S("Convert")});
}

void TQuorlaneSessionObjectFactory::RegisterTypeClasses() {
    for (const QString& t : SourceTypes()) {
        // Reading is specific to the format: "Json" registers JsonSourceUIPackage,
        // JsonSourceOptions and JsonSourceController.
        RegisterSourceClass(t, S("SourceUIPackage"), t + S("SourceUIPackage"));
        RegisterSourceClass(t, S("SourceOptions"), t + S("SourceOptions"));
        RegisterSourceClass(t, S("SourceController"), t + S("SourceController"));
        // Choosing a set of files does not depend on the format, so every source type shares the
        // folder classes.
        RegisterSourceClass(t, S("SourceSetChoiceUIPackage"), S("FolderChoiceUIPackage"));
        RegisterSourceClass(t, S("SourceSetChoiceOptions"), S("FolderChoiceOptions"));
        RegisterSourceClass(t, S("SourceSetChoiceController"), S("FolderChoiceController"));
    }
    for (const QString& t : DestTypes()) {
        const bool excel = t == S("Excel");
        // The destination roles are the same file classes for every format. What differs by format
        // lies in the export roles, where "Sql" gives SqlExportOptions.
        RegisterDestClass(t, S("DestUIPackage"), S("FileDestUIPackage"));
        RegisterDestClass(t, S("DestOptions"), S("FileDestOptions"));
        RegisterDestClass(t, S("DestController"), S("FileDestController"));
        RegisterDestClass(t, S("FileExportUIPackage"), t + S("ExportUIPackage"));
        RegisterDestClass(t, S("FileExportOptions"), t + S("ExportOptions"));
        RegisterDestClass(t, S("FileExportController"), t + S("ExportController"));
        // Excel has container classes of its own; the other formats share the folder ones.
        RegisterDestClass(t, S("DestSetContainUIPackage"),
                          excel ? S("ExcelFolderContainUIPackage") : S("FolderContainUIPackage"));
        RegisterDestClass(t, S("DestSetContainOptions"),
                          excel ? S("ExcelFolderContainOptions") : S("FolderContainOptions"));
        RegisterDestClass(t, S("DestSetContainController"),
                          excel ? S("ExcelFolderContainController") : S("FolderContainController"));
    }
}

std::unique_ptr<TItemMapSourceColumnOptions> TQuorlaneSessionObjectFactory::NewItemMapSourceColumnOptions(
    const QString&) {
    // The type name is ignored, so every source type gets the file variant.
    return std::make_unique<TFileItemMapSourceColumnOptions>();
}

std::unique_ptr<TItemMapDestColumnOptions> TQuorlaneSessionObjectFactory::NewItemMapDestColumnOptions(const QString&) {
    return std::make_unique<TFileItemMapDestColumnOptions>();
}

std::unique_ptr<TObject> TQuorlaneSessionObjectFactory::NewItemMapSourceColumnController(const QString&) const {
    return NewWindowObject(S("FileItemMapSourceColumnController"));
}

std::unique_ptr<TObject> TQuorlaneSessionObjectFactory::NewItemMapDestColumnController(const QString&) const {
    return NewWindowObject(S("FileItemMapDestColumnController"));
}

std::unique_ptr<TObject> TQuorlaneSessionObjectFactory::NewItemMapFieldsConfigColumnController(const QString&) const {
    return NewWindowObject(S("NullItemMapFieldsConfigColumnController"));
}

std::unique_ptr<TObject> TQuorlaneSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions&) const {
    return NewWindowObject(S("FileColumnMapController"));
}

// Finds the dialog class for an item type in a given role. The second part of the result is the
// text format, a file mask or an empty string, depending on the branch. Names are compared with
// exact case, and a set is written as the type name plus "Set". A branch without a match falls
// through to the base class at the end.
TDialogChoice TQuorlaneSessionObjectFactory::DialogFor(const QString& itemType, const QString& dialogKind) const {
    static const QStringList kText = {S("Txt"), S("Csv"), S("Tsv")};
    static const QStringList kOther = {S("Ini"), S("Excel"), S("Xml"), S("Json"), S("Rdf")};
    if (dialogKind == S("Source")) {
        // The text formats share one dialog and pass their own name along: "Csv" gives TOpenTxtDlg
        // with "Csv", while "Json" below gives TOpenJsonDlg with no detail.
        if (kText.contains(itemType))
            return {S("TOpenTxtDlg"), itemType};
        if (kOther.contains(itemType))
            return {S("TOpen") + itemType + S("Dlg"), QString()};
    } else if (dialogKind == S("SourceFirst")) {
        // A set name leads to the dialog for a single file here, so "CsvSet" gives TOpenTxtDlg
        // with "Csv" and "XmlSet" gives TOpenXmlDlg.
        for (const QString& t : kText)
            if (itemType == t + S("Set"))
                return {S("TOpenTxtDlg"), t};
        for (const QString& t : kOther)
            if (itemType == t + S("Set"))
                return {S("TOpen") + t + S("Dlg"), QString()};
    } else if (dialogKind == S("SourceSet")) {
        // All source sets open the same folder dialog and differ only in the mask. Each mask ends
        // in *.*, so files with other extensions can still match.
        static const QList<QPair<QString, QString>> kMasks = {{S("TxtSet"), S("*.txt;*.dat;*.*")},
                                                              {S("CsvSet"), S("*.csv;*.*")},
                                                              {S("TsvSet"), S("*.tsv;*.*")},
                                                              {S("IniSet"), S("*.ini;*.properties;*.*")},
                                                              {S("ExcelSet"), S("*.xls;*.xlsx;*.xlsb;*.xlsm;*.*")},
                                                              {S("XmlSet"), S("*.xml;*.*")},
                                                              {S("JsonSet"), S("*.json;*.dat;*.*")},
                                                              {S("RdfSet"), S("*.ttl;*.nt;*.ntriples;*.*")}};
        for (const auto& m : kMasks)
            if (itemType == m.first)
                return {S("TOpenFolderDlg"), m.second};
    } else if (dialogKind == S("Dest")) {
        if (kText.contains(itemType))
            return {S("TSaveTxtDlg"), itemType};
        // This differs from kOther because Html and Sql are only written, while Ini and Rdf are
        // only read.
        static const QStringList kDest = {S("Excel"), S("Xml"), S("Json"), S("Html"), S("Sql")};
        if (kDest.contains(itemType))
            return {S("TSave") + itemType + S("Dlg"), QString()};
    } else if (dialogKind == S("DestSet")) {
        for (const QString& t : kText)
            if (itemType == t + S("Set"))
                return {S("TSaveTxtSetDlg"), t};
        static const QStringList kDestSet = {S("Excel"), S("Xml"), S("Json"), S("Sql")};
        for (const QString& t : kDestSet)
            if (itemType == t + S("Set"))
                return {S("TSave") + t + S("SetDlg"), QString()};
        // HtmlSet is handled apart from kDestSet because its dialog name is not built from the
        // format name.
        if (itemType == S("HtmlSet"))
            return {S("TSaveFileSetDlg"), QString()};
    }
    // Reached for a kind not handled above, and for a handled kind whose item type matched
    // nothing, such as "Source" with "Html".
    return TConvertSessionObjectFactory::DialogFor(itemType, dialogKind);
}
