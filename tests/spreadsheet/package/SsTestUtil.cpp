/*
 * Runs Python, reads and writes whole files, and turns XML or whole packages into something a test
 * can compare. Failures in the process and file helpers are raised as exceptions, so a test need
 * not check results. The event dump drives a small reader subclass that adds one line per event
 * and joins the lines at the end. The package rewrite holds the parts it copies in memory between
 * closing the source and writing the target, and it depends on the order of its container calls.
 */
#include "SsTestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <algorithm>

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXML.h"

namespace sstest {

QByteArray RunPython(const QStringList& args, int timeoutMs) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    // Starting has its own limit of 30 seconds; the caller's timeout counts from the start of the
    // wait below.
    if (!p.waitForStarted(30000))
        throw Exception(QStringLiteral("/usr/bin/python3 can not be started"));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        throw Exception(QStringLiteral("python3 %1 timed out").arg(args.join(QLatin1Char(' '))));
    }
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(QStringLiteral("python3 %1 failed: %2")
                            .arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
    return p.readAllStandardOutput();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open %1").arg(path));
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure too, not just a file that can not be opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Can not write %1").arg(path));
}

namespace {

QString Esc(QString s) {
    // Backslashes go first: done later, the one in an added \n would be doubled and read as
    // literal text.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

class TDumper : public TXpgReadXML {
public:
    QStringList Lines;
protected:
    void BeginElement() override {
        Lines.append(QStringLiteral("S {%1}%2").arg(GetNamespaceURI(), GetName()));
        QList<QPair<QString, QString>> attrs;
        for (int i = 0; i < FAttributes.GetCount(); ++i) {
            const QString& n = FAttributes.GetAttributes(i);
            // Declarations are left out because names carry their namespace URI: the same document
            // with a prefix or with a default namespace gives the same lines.
            if (n == QLatin1String("xmlns") || n.startsWith(QLatin1String("xmlns:")))
                continue;
            attrs.append({QStringLiteral("{%1}%2").arg(FAttributes.GetNamespaceURI(i), FAttributes.GetLocalName(i)),
                          FAttributes.GetValues(i)});
        }
        // Attribute order has no meaning in XML, so sorting makes two dumps comparable line by
        // line.
        std::sort(attrs.begin(), attrs.end());
        for (const auto& a : attrs)
            Lines.append(QStringLiteral("A ") + a.first + QLatin1Char('=') + Esc(a.second));
        if (HasText()) {
            const QString t = GetText();
            if (!t.isEmpty())
                Lines.append(QStringLiteral("T ") + Esc(t));
        }
    }
    void EndElement() override { Lines.append(QStringLiteral("E")); }
};

}  // namespace

QString EventDump(const QByteArray& xml, bool lenient) {
    TDumper d;
    // Sequences such as _x0041_ stay as written, so the dump shows the text of the document
    // itself.
    d.DecodeXEscapes = false;
    QByteArray copy = xml;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    if (lenient)
        d.LoadFromStreamLenient(b);
    else
        d.LoadFromStream(b);
    return d.Lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList RewritePackage(const QString& source, const QString& target) {
    TXc12FileData fd;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open %1").arg(source));
    fd.Container.DisplayName = source;
    fd.ReadPackage(in);
    TOPC_XLSX& c = fd.Container;
    const QByteArray workbookXml = c.OpenWorkbook()->readAll();
    auto styles = c.OpenStyles();
    const QByteArray stylesXml = styles ? styles->readAll() : QByteArray();
    styles.reset();
    auto sst = c.OpenSharedStrings();
    const QByteArray sstXml = sst ? sst->readAll() : QByteArray();
    sst.reset();

    // The sheets of the workbook part, in order: names and relationship ids.
    TXpgSimpleDOM book;
    book.LoadFromBytes(workbookXml);
    // The DOM's root stands above the document, so its first item is the workbook element.
    TXpgDOMNode* root = book.Root()->GetItems(0);
    QList<TXpgDOMNode*> sheets;
    for (int i = 0; i < root->GetCount(); ++i)
        if (XmlStripPrefix(root->GetItems(i)->Name) == QLatin1String("sheets"))
            for (int k = 0; k < root->GetItems(i)->GetCount(); ++k)
                sheets.append(root->GetItems(i)->GetItems(k));
    // The relationship id attribute of a sheet: the prefixed "id" (its prefix may be declared on the sheet itself).
    auto idName = [](const TXpgDOMNode* s) {
        for (int i = 0; i < s->Attributes.Count(); ++i)
            if (s->Attributes.GetItems(i)->Name.endsWith(QLatin1String(":id")))
                return s->Attributes.GetItems(i)->Name;
        // With no prefixed id on the sheet, the usual name is used for both the lookup and the
        // later SetValue.
        return QStringLiteral("r:id");
    };
    QList<QByteArray> sheetXml;
    QStringList names;
    for (TXpgDOMNode* s : sheets) {
        const QString id = s->Attributes.GetValue(idName(s));
        // Ids are added in workbook order, the order in which WriteSavedParts is given its index
        // below.
        fd.AddSheetId(id);
        sheetXml.append(c.OpenWorksheet(id)->readAll());
        c.CloseSheet();
        names.append(s->Attributes.GetValue(QStringLiteral("name")));
    }
    // The retained parts are gathered while the source is still open; the same container is used
    // for writing afterwards.
    fd.CollectSavedParts();
    c.Close();

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Can not write %1").arg(target));
    fd.WritePackage(out);
    c.AddWorkbook();
    fd.AppProperties.FillForSheets(names);
    c.WriteDocPropsApp(fd.AppProperties.SaveToBytes());
    if (!stylesXml.isEmpty()) {
        TOPCItem* p = c.AddStyles();
        c.WriteItem(p, stylesXml);
        c.CloseItem(p);
    }
    for (int i = 0; i < sheets.size(); ++i) {
        TOPCItem* p = c.AddWorksheet(i + 1);
        fd.WriteSavedParts(i, p);
        QIODevice* s = c.CreateItemStream(p);
        s->write(sheetXml[i]);
        c.CloseItemStream(p, s);
        c.CloseItem(p);
        // The new package gives the sheet its own relationship id, which replaces the old one in
        // the workbook DOM.
        sheets[i]->Attributes.SetValue(idName(sheets[i]), p->GetId());
    }
    if (!sstXml.isEmpty()) {
        TOPCItem* p = c.AddSharedStrings();
        c.WriteItem(p, sstXml);
        c.CloseItem(p);
    }
    // The workbook part is added first but its XML goes last, once the sheets' new ids are in it.
    c.WriteItem(c.Workbook, book.SaveToBytes());
    c.CloseItem(c.Workbook);
    fd.FinishWrite();
    return fd.Warnings;
}

}  // namespace sstest
