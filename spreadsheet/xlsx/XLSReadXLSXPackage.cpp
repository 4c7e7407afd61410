// Package side of the XLSX reader: the zip and its relationships, and every
// part parsed through the element classes, streamed where the part is large.
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/package/xpgPErrors.h"

#include <QBuffer>

#include <algorithm>

namespace {

constexpr int MaxCol = 16383;
constexpr int MaxRow = 1048575;

template <class T>
bool Present(const std::unique_ptr<T>& e) {
    return e && e->IsPresent();
}

TXLSXReadColor ColorOf(const TCT_Color& c) {
    TXLSXReadColor r;
    r.Present = true;
    r.Auto = c.Auto;
    r.Indexed = c.Indexed;
    r.Rgb = c.Rgb;
    r.Theme = c.Theme;
    r.Tint = c.Tint;
    return r;
}

TXLSXReadColor ColorOf(const std::unique_ptr<TCT_Color>& c) { return Present(c) ? ColorOf(*c) : TXLSXReadColor(); }

// TCT_Font and the run properties TCT_RPrElt have the same children but the name.
template <class F>
TXLSXReadFont FontOf(const F& f, const std::unique_ptr<TCT_FontName>& name) {
    TXLSXReadFont r;
    if (Present(name))
        r.Name = name->Val;
    if (Present(f.Charset))
        r.Charset = f.Charset->Val;
    if (Present(f.Family))
        r.Family = f.Family->Val;
    const std::unique_ptr<TCT_BooleanProperty>* bits[] = {&f.B,      &f.I,        &f.Strike, &f.Outline,
                                                          &f.Shadow, &f.Condense, &f.Extend};
    for (int i = 0; i < 7; ++i)
        if (Present(*bits[i]) && (*bits[i])->Val)
            r.Style |= uint8_t(1u << i);
    if (Present(f.U))
        r.Underline = f.U->Val >= 4 ? 0 : f.U->Val + 1;
    if (Present(f.VertAlign))
        r.VertAlign = f.VertAlign->Val;
    if (Present(f.Scheme))
        r.Scheme = f.Scheme->Val;
    if (Present(f.Sz))
        r.Size = f.Sz->Val;
    r.Color = ColorOf(f.Color);
    return r;
}

TXLSXReadString StringOf(const TCT_Rst& s) {
    TXLSXReadString r;
    if (s.R && s.R->Count() > 0) {
        for (int i = 0; i < s.R->Count(); ++i) {
            const TCT_RElt* run = s.R->GetItems(i);
            TXLSXReadString::TRun out;
            out.Position = int(r.Text.size());
            if (Present(run->RPr)) {
                out.HasFont = true;
                out.Font = FontOf(*run->RPr, run->RPr->RFont);
            }
            if (run->T)
                r.Text += run->T->Content;
            r.Runs.push_back(std::move(out));
        }
    } else if (s.T) {
        r.Text = s.T->Content;
    }
    return r;
}

TXLSXReadBorderLine LineOf(const std::unique_ptr<TCT_BorderPr>& b) {
    TXLSXReadBorderLine r;
    if (Present(b)) {
        r.Present = true;
        r.Style = b->Style;
        r.Color = ColorOf(b->Color);
    }
    return r;
}

void AlignmentOf(const std::unique_ptr<TCT_CellAlignment>& al, const std::unique_ptr<TCT_CellProtection>& p,
                 TXLSXReadXF& r) {
    if (Present(al)) {
        const TCT_CellAlignment& a = *al;
        r.HasAlignment = true;
        r.Horizontal = a.Horizontal == 255 ? 0 : a.Horizontal;
        r.Vertical = a.Vertical == 255 ? 2 : a.Vertical;
        r.Rotation = int(a.TextRotation);
        r.AlignOptions = uint8_t((a.WrapText ? 1 : 0) | (a.ShrinkToFit ? 2 : 0) | (a.JustifyLastLine ? 4 : 0));
        r.Indent = int(a.Indent);
        r.RelativeIndent = a.RelativeIndent;
        r.ReadingOrder = int(a.ReadingOrder);
    }
    if (Present(p)) {
        r.HasProtection = true;
        r.Protection = uint8_t((p->Locked ? 1 : 0) | (p->Hidden ? 2 : 0));
    }
}

TXLSXReadFill FillOf(const TCT_Fill& f) {
    TXLSXReadFill r;
    if (Present(f.PatternFill)) {
        const TCT_PatternFill& p = *f.PatternFill;
        r.Pattern = true;
        r.PatternGiven = p.Has(TCT_PatternFill::aPatternType);
        r.PatternType = p.PatternType == 255 ? 0 : p.PatternType;
        r.Fg = ColorOf(p.FgColor);
        r.Bg = ColorOf(p.BgColor);
    } else if (Present(f.GradientFill)) {
        const TCT_GradientFill& g = *f.GradientFill;
        r.Gradient = true;
        r.GradientType = g.Type == 255 ? 0 : g.Type;
        r.Degree = g.Degree;
        const bool given[] = {g.Has(TCT_GradientFill::aLeft), g.Has(TCT_GradientFill::aRight),
                              g.Has(TCT_GradientFill::aTop), g.Has(TCT_GradientFill::aBottom)};
        for (int i = 0; i < 4; ++i)
            if (given[i])
                r.Edges |= uint8_t(1u << i);
        r.Left = g.Left;
        r.Right = g.Right;
        r.Top = g.Top;
        r.Bottom = g.Bottom;
        for (int i = 0; i < g.Stop->Count(); ++i)
            r.Stops.emplace_back(g.Stop->GetItems(i)->Position, ColorOf(g.Stop->GetItems(i)->Color));
    }
    return r;
}

TXLSXReadBorder BorderOf(const TCT_Border& b) {
    TXLSXReadBorder r;
    r.Options = uint8_t((b.DiagonalDown ? 1 : 0) | (b.DiagonalUp ? 2 : 0) | (b.Outline ? 4 : 0));
    r.Left = LineOf(Present(b.Left) ? b.Left : b.Start);
    r.Right = LineOf(Present(b.Right) ? b.Right : b.End);
    r.Top = LineOf(b.Top);
    r.Bottom = LineOf(b.Bottom);
    r.Diagonal = LineOf(b.Diagonal);
    r.Vertical = LineOf(b.Vertical);
    r.Horizontal = LineOf(b.Horizontal);
    return r;
}

TXLSXReadDxf DxfOf(const TCT_Dxf& d) {
    TXLSXReadDxf r;
    if (Present(d.Font)) {
        const TCT_Font& f = *d.Font;
        r.HasFont = true;
        r.Font = FontOf(f, f.Name);
        const std::unique_ptr<TCT_BooleanProperty>* bits[] = {&f.B,      &f.I,        &f.Strike, &f.Outline,
                                                              &f.Shadow, &f.Condense, &f.Extend};
        for (int i = 0; i < 7; ++i)
            if (Present(*bits[i]))
                r.FontStyleGiven |= uint8_t(1u << i);
    }
    if (Present(d.NumFmt)) {
        r.HasNumFmt = true;
        r.NumFmtId = int(d.NumFmt->NumFmtId);
        r.FormatCode = d.NumFmt->FormatCode;
    }
    if (Present(d.Fill)) {
        r.HasFill = true;
        r.Fill = FillOf(*d.Fill);
    }
    if (Present(d.Border)) {
        r.HasBorder = true;
        r.Border = BorderOf(*d.Border);
        const TXLSXReadBorderLine* sides[] = {&r.Border.Left,      &r.Border.Right,    &r.Border.Top,
                                              &r.Border.Bottom,    &r.Border.Diagonal, &r.Border.Vertical,
                                              &r.Border.Horizontal};
        for (int i = 0; i < 7; ++i)
            if (sides[i]->Present)
                r.BorderSidesGiven |= uint8_t(1u << i);
        const int attrs[] = {TCT_Border::aDiagonalDown, TCT_Border::aDiagonalUp, TCT_Border::aOutline};
        for (int i = 0; i < 3; ++i)
            if (d.Border->Has(attrs[i]))
                r.BorderOptionsGiven |= uint8_t(1u << i);
    }
    AlignmentOf(d.Alignment, d.Protection, r.Cell);
    return r;
}

TXLSXReadXF XFOf(const TCT_Xf& x) {
    TXLSXReadXF r;
    r.NumFmtId = x.NumFmtId;
    r.FontId = x.FontId;
    r.FillId = x.FillId;
    r.BorderId = x.BorderId;
    r.XfId = x.XfId;
    const bool apply[] = {x.ApplyNumberFormat, x.ApplyFont,      x.ApplyFill,
                          x.ApplyBorder,       x.ApplyAlignment, x.ApplyProtection};
    for (int i = 0; i < 6; ++i)
        if (apply[i])
            r.Apply |= uint8_t(1u << i);
    AlignmentOf(x.Alignment, x.Protection, r);
    r.QuotePrefix = x.QuotePrefix;
    r.PivotButton = x.PivotButton;
    return r;
}

bool AreaOf(const QString& ref, TXLSXReadArea& area) {
    int c1, r1, c2, r2;
    if (AreaStrToColRows(ref, c1, r1, c2, r2)) {
        area = {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
    } else if (RefStrToColRow(ref, c1, r1)) {
        area = {c1, r1, c1, r1};
    } else {
        return false;
    }
    return area.Col1 >= 0 && area.Row1 >= 0 && area.Col2 <= MaxCol && area.Row2 <= MaxRow;
}

// Relationship types whose parts the writer makes from the model.
bool WrittenFromModel(const QString& type) {
    static const char* const made[] = {"/worksheet",        "/chartsheet",      "/dialogsheet",         "/xlMacrosheet",
                                       "/xlIntlMacrosheet", "/styles",          "/sharedStrings",       "/calcChain",
                                       "/officeDocument",   "/core-properties", "/extended-properties", "/hyperlink"};
    for (const char* m : made)
        if (type.endsWith(QLatin1String(m)))
            return true;
    return false;
}

}  // namespace

struct TXLSXPackageReader::TImpl {
    TXc12FileData Data;
    std::shared_ptr<TXLSKeptParts> Kept = std::make_shared<TXLSKeptParts>();
    std::shared_ptr<TXLSXKeptWorkbook> KeptWorkbook = std::make_shared<TXLSXKeptWorkbook>();
    QByteArray Bytes;
    std::unique_ptr<QBuffer> Stream;
    QString DisplayName;
    std::function<void(const QString&)>* OnWarning = nullptr;
    std::function<void(const QString&)>* OnParserWarning = nullptr;
    std::function<void(double)>* OnProgress = nullptr;
    qint64 ProgressTotal = 0;  // unpacked bytes of the shared strings and worksheets
    qint64 ProgressDone = 0;   // of the parts read completely
    unsigned ProgressTicks = 0;

    void Warn(const QString& text) {
        if (OnWarning && *OnWarning)
            (*OnWarning)(text);
    }

    qint64 PartBytes(const QString& partName) const {
        const TXLSZipArchive* zip = Data.Container.Archive();
        if (!zip)
            return 0;
        QString name = partName;
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        const int i = zip->IndexOf(name);
        return i < 0 ? 0 : qint64(zip->GetItems(i)->UncompressedSize);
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
        doc.Errors.SetOnError([this, part](TXpgPErrors& e) {
            const QString text = part + QStringLiteral(": ") + e.LastMessage;
            if (OnParserWarning && *OnParserWarning)
                (*OnParserWarning)(text);
            else
                Warn(text);
        });
        prepare();
        try {
            doc.LoadFromStream(*stream);
        } catch (const EAbort&) {
            throw;  // ended on purpose (a stop)
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Can not read the part \"%1\" of \"%2\": %3").arg(part, DisplayName, e.Message()));
        } catch (const std::bad_alloc&) {
            throw Exception(
                QStringLiteral("Can not read the part \"%1\" of \"%2\": out of memory").arg(part, DisplayName));
        }
    }
};

TXLSXPackageReader::TXLSXPackageReader() : FImpl(std::make_unique<TImpl>()) {
    FImpl->OnWarning = &OnWarning;
    FImpl->OnParserWarning = &OnParserWarning;
    FImpl->OnProgress = &OnProgress;
}

TXLSXPackageReader::~TXLSXPackageReader() = default;

void TXLSXPackageReader::Open(const QByteArray& bytes, const QString& displayName) {
    FImpl->DisplayName = displayName;
    FImpl->Bytes = bytes;
    FImpl->Stream = std::make_unique<QBuffer>(&FImpl->Bytes);
    FImpl->Stream->open(QIODevice::ReadOnly);
    FImpl->Data.Container.DisplayName = displayName;
    try {
        FImpl->Data.ReadPackage(*FImpl->Stream);
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Can not open \"%1\" as an Excel 2007 workbook: %2").arg(displayName, e.Message()));
    }
    for (const QString& w : FImpl->Data.Container.Warnings)
        FImpl->Warn(w);
    FImpl->CountProgressTotal();
}

void TXLSXPackageReader::ForEachImage(
    const std::function<void(const QString&, const QString&, const QByteArray&)>& visit) const {
    FImpl->Kept->ForEach([&](TXLSKeptPart& part) {
        if (part.ContentType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            visit(part.PartName, part.ContentType, part.Data);
    });
}

void TXLSXPackageReader::Close() {
    if (FImpl->Data.Container.State != 0)
        FImpl->Data.Container.Close();
}

bool TXLSXPackageReader::ReadStyles(TXLSXReadStyles& styles) {
    const QString part = FImpl->PartName(QStringLiteral("styles"));
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenStyles(); }, part);
    if (!s)
        return false;
    TXPGDocXLSX doc;
    FImpl->Load(std::move(s), doc, part, [] {});
    if (doc.Root()->Read != TSmlPart::StyleSheet)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" holds no style sheet").arg(part, FImpl->DisplayName));
    const TCT_Stylesheet* ss = doc.GetStyleSheet();
    if (Present(ss->NumFmts))
        for (int i = 0; i < ss->NumFmts->NumFmt->Count(); ++i) {
            const TCT_NumFmt* n = ss->NumFmts->NumFmt->GetItems(i);
            styles.NumFmts.emplace_back(int(n->NumFmtId), n->FormatCode);
        }
    if (Present(ss->Fonts))
        for (int i = 0; i < ss->Fonts->Font->Count(); ++i) {
            const TCT_Font* f = ss->Fonts->Font->GetItems(i);
            styles.Fonts.push_back(FontOf(*f, f->Name));
        }
    if (Present(ss->Fills))
        for (int i = 0; i < ss->Fills->Fill->Count(); ++i) {
            styles.Fills.push_back(FillOf(*ss->Fills->Fill->GetItems(i)));
        }
    if (Present(ss->Borders))
        for (int i = 0; i < ss->Borders->Border->Count(); ++i) {
            styles.Borders.push_back(BorderOf(*ss->Borders->Border->GetItems(i)));
        }
    if (Present(ss->CellStyleXfs))
        for (int i = 0; i < ss->CellStyleXfs->Xf->Count(); ++i)
            styles.StyleXFs.push_back(XFOf(*ss->CellStyleXfs->Xf->GetItems(i)));
    if (Present(ss->CellXfs))
        for (int i = 0; i < ss->CellXfs->Xf->Count(); ++i)
            styles.CellXFs.push_back(XFOf(*ss->CellXfs->Xf->GetItems(i)));
    if (Present(ss->CellStyles))
        for (int i = 0; i < ss->CellStyles->CellStyle->Count(); ++i) {
            const TCT_CellStyle* c = ss->CellStyles->CellStyle->GetItems(i);
            TXLSXReadStyles::TCellStyle r;
            r.Name = c->Name;
            r.BuiltinId = c->Has(TCT_CellStyle::aBuiltinId) ? int(c->BuiltinId) : -1;
            r.XfId = c->XfId;
            r.Hidden = c->Hidden;
            r.CustomBuiltin = c->CustomBuiltin;
            styles.CellStyles.push_back(r);
        }
    if (Present(ss->Colors) && Present(ss->Colors->IndexedColors))
        for (int i = 0; i < ss->Colors->IndexedColors->RgbColor->Count(); ++i)
            styles.IndexedColors.push_back(ss->Colors->IndexedColors->RgbColor->GetItems(i)->Rgb);
    if (Present(ss->Colors) && Present(ss->Colors->MruColors))
        for (int i = 0; i < ss->Colors->MruColors->Color->Count(); ++i)
            styles.MruColors.push_back(ColorOf(*ss->Colors->MruColors->Color->GetItems(i)));
    styles.HasDxfs = Present(ss->Dxfs);
    if (styles.HasDxfs)
        for (int i = 0; i < ss->Dxfs->Dxf->Count(); ++i)
            styles.Dxfs.push_back(DxfOf(*ss->Dxfs->Dxf->GetItems(i)));
    if (Present(ss->TableStyles)) {
        const TCT_TableStyles& ts = *ss->TableStyles;
        styles.DefaultTableStyle = ts.DefaultTableStyle;
        styles.DefaultPivotStyle = ts.DefaultPivotStyle;
        for (int i = 0; i < ts.TableStyle->Count(); ++i) {
            const TCT_TableStyle* t = ts.TableStyle->GetItems(i);
            TXLSXReadTableStyle r;
            r.Name = t->Name;
            r.Pivot = t->Pivot;
            r.Table = t->Table;
            for (int j = 0; j < t->TableStyleElement->Count(); ++j) {
                const TCT_TableStyleElement* e = t->TableStyleElement->GetItems(j);
                r.Elements.push_back(
                    {int(e->Type), e->Size, e->Has(TCT_TableStyleElement::aDxfId) ? int(e->DxfId) : -1});
            }
            styles.TableStyles.push_back(std::move(r));
        }
    }
    // Extensions (such as the later differential formats of slicers) go back as read.
    FImpl->KeptWorkbook->Styles->GetStyleSheet()->ExtLst->Assign(*ss->ExtLst);
    return true;
}

bool TXLSXPackageReader::ReadSharedStrings(const std::function<void(const TXLSXReadString&)>& onString) {
    const QString part = FImpl->PartName(QStringLiteral("sharedStrings"));
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenSharedStrings(); }, part);
    if (!s)
        return false;
    TXPGDocXLSX doc;
    const QIODevice& device = *s;
    const qint64 partBytes = s->size();
    FImpl->Load(std::move(s), doc, part, [&] {
        doc.GetSst()->OnReadItem = [&](TCT_Rst& item) {
            onString(StringOf(item));
            FImpl->Progress(device);
        };
    });
    FImpl->PartDone(partBytes);
    if (doc.Root()->Read != TSmlPart::Sst)
        throw Exception(
            QStringLiteral("The part \"%1\" of \"%2\" holds no shared strings").arg(part, FImpl->DisplayName));
    return true;
}

void TXLSXPackageReader::ReadWorkbook(TXLSXReadWorkbook& workbook) {
    TOPCItem* wbItem = FImpl->Data.Container.Workbook;
    const QString part = wbItem ? wbItem->GetPartName() : QStringLiteral("workbook");
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenWorkbook(); }, part);
    if (!s)
        throw Exception(QStringLiteral("The workbook part of \"%1\" is missing").arg(FImpl->DisplayName));
    TXPGDocXLSX doc;
    FImpl->Load(std::move(s), doc, part, [&] {
        doc.GetWorkbook()->DefinedNames->OnReadName = [&](TCT_DefinedName& n) {
            TXLSXReadWorkbook::TName r;
            r.Name = n.Name;
            r.Content = n.Content;
            r.LocalSheetId = n.Has(TCT_DefinedName::aLocalSheetId) ? int(n.LocalSheetId) : -1;
            r.Hidden = n.Hidden;
            r.Comment = n.Comment;
            r.CustomMenu = n.CustomMenu;
            r.Description = n.Description;
            r.Help = n.Help;
            r.StatusBar = n.StatusBar;
            r.ShortcutKey = n.ShortcutKey;
            r.Function = n.Function;
            r.VbProcedure = n.VbProcedure;
            r.Xlm = n.Xlm;
            r.PublishToServer = n.PublishToServer;
            r.WorkbookParameter = n.WorkbookParameter;
            r.FunctionGroupId = int(std::min<uint32_t>(n.FunctionGroupId, 0x7FFFFFFF));
            workbook.Names.push_back(r);
        };
    });
    const TCT_Workbook* wb = doc.GetWorkbook();
    if (doc.Root()->Read != TSmlPart::Workbook || !wb)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" holds no workbook").arg(part, FImpl->DisplayName));
    if (Present(wb->WorkbookPr))
        workbook.Date1904 = wb->WorkbookPr->Date1904;
    if (workbook.OnRecords)
        workbook.OnRecords(*wb);
    if (Present(wb->BookViews) && wb->BookViews->WorkbookView->Count() > 0)
        workbook.ActiveTab = int(wb->BookViews->WorkbookView->GetItems(0)->ActiveTab);
    TOPCItem* wbPart = FImpl->Data.Container.Workbook;
    if (Present(wb->Sheets))
        for (int i = 0; i < wb->Sheets->Sheet->Count(); ++i) {
            const TCT_Sheet* sh = wb->Sheets->Sheet->GetItems(i);
            TXLSXReadSheet r;
            r.Name = sh->Name;
            r.SheetId = int(sh->SheetId);
            r.State = sh->State;
            r.RelId = sh->R_id;
            const TOPCItem* target = wbPart ? wbPart->FindById(sh->R_id) : nullptr;
            if (target && OPCTypes::SameType(target->RelType, OPCTypes::Office("chartsheet")))
                r.Kind = TXLSXReadSheet::skChartsheet;
            else if (target && OPCTypes::SameType(target->RelType, OPCTypes::Office("dialogsheet")))
                r.Kind = TXLSXReadSheet::skDialogsheet;
            else if (target && !OPCTypes::SameType(target->RelType, OPCTypes::Office("worksheet")))
                r.Kind = TXLSXReadSheet::skOther;
            workbook.Sheets.push_back(r);
        }

    TOPC_XLSX& c = FImpl->Data.Container;
    std::shared_ptr<TXLSXKeptWorkbook> kept = FImpl->KeptWorkbook;
    kept->Parts = FImpl->Kept;
    kept->Doc->Root()->Attributes = doc.Root()->Attributes;
    TCT_Workbook* kw = kept->Doc->GetWorkbook();
    kw->Assign(*wb);
    kw->Sheets->Clear();
    kw->DefinedNames->Clear();
    kw->BookViews->Clear();
    // The lists the model holds; its single records are written over the kept ones.
    kw->FunctionGroups->FunctionGroup->Clear();
    kw->CustomWorkbookViews->CustomWorkbookView->Clear();
    kw->PivotCaches->PivotCache->Clear();
    kw->SmartTagTypes->SmartTagType->Clear();
    kw->FileRecoveryPr->Clear();
    kw->WebPublishObjects->WebPublishObject->Clear();
    auto others = [](const QString& type) { return !WrittenFromModel(type); };
    try {
        kept->RootRels = FImpl->Kept->Keep(c, *c.Root(), others);
        if (wbPart)
            kept->WorkbookRels = FImpl->Kept->Keep(c, *wbPart, others);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not keep the parts of \"%1\": %2").arg(FImpl->DisplayName, e.Message()));
    }
    kw->ExternalReferences->ExternalReference->Clear();
    // The parts the model holds leave the kept relationships; one that can
    // not be read stays among them and is written back as read.
    QSet<QString> modelled;
    ReadConnections(workbook, *kept, modelled);
    ReadPivotCaches(*wb, workbook, modelled);
    if (Present(wb->ExternalReferences) && wbPart)
        for (int i = 0; i < wb->ExternalReferences->ExternalReference->Count(); ++i) {
            const QString id = wb->ExternalReferences->ExternalReference->GetItems(i)->R_id;
            TXLSXReadWorkbook::TExternalLink link;
            link.RelId = id;
            modelled.insert(id);
            // A link that can not be read keeps its place: formulas name links by position.
            try {
                std::unique_ptr<QIODevice> s = c.OpenExternalLink(id);
                link.Data = s->readAll();
            } catch (const Exception& e) {
                FImpl->Warn(QStringLiteral("%1: external link %2 can not be read: %3").arg(part, id, e.Message()));
            }
            if (const TOPCItem* item = wbPart->FindById(id))
                for (int k = 0; k < item->Count(); ++k)
                    link.Targets.push_back({item->GetIdOf(k), item->GetItems(k)->RelType,
                                            item->GetItems(k)->GetTarget(), item->GetItems(k)->IsExternal()});
            workbook.ExternalLinks.push_back(std::move(link));
        }
    std::erase_if(kept->WorkbookRels, [&](const TXLSKeptRel& r) { return modelled.contains(r.Id); });
    workbook.Kept = std::move(kept);
    workbook.CoreProperties = FImpl->Data.CoreProperties.SaveToBytes();
}

void TXLSXPackageReader::ReadConnections(TXLSXReadWorkbook& workbook, TXLSXKeptWorkbook& kept,
                                         QSet<QString>& modelled) {
    TOPCItem* wbPart = FImpl->Data.Container.Workbook;
    for (int i = 0; wbPart && i < wbPart->Count(); ++i) {
        TOPCItem* item = wbPart->GetItems(i);
        if (item->IsExternal() || !OPCTypes::SameType(item->RelType, OPCTypes::Office("connections")))
            continue;
        const QString name = item->GetPartName();
        try {
            std::unique_ptr<QIODevice> s = FImpl->Data.Container.OpenConnections();
            const QByteArray bytes = s ? s->readAll() : QByteArray();
            TXpgSimpleDOM probe;
            probe.LoadFromBytes(bytes);
            if (probe.IsEmpty())
                throw Exception(QStringLiteral("no document element"));
            workbook.Connections = bytes;
            kept.ConnectionsRelId = wbPart->GetIdOf(i);
            modelled.insert(kept.ConnectionsRelId);
        } catch (const Exception& e) {
            FImpl->Warn(QStringLiteral("The connections part \"%1\" of \"%2\" can not be read and is kept as it is: %3")
                            .arg(name, FImpl->DisplayName, e.Message()));
        }
        return;
    }
}

void TXLSXPackageReader::ReadPivotCaches(const TCT_Workbook& wb, TXLSXReadWorkbook& workbook, QSet<QString>& modelled) {
    TOPC_XLSX& c = FImpl->Data.Container;
    if (!Present(wb.PivotCaches) || !c.Workbook)
        return;
    auto caches = std::make_shared<TXLSPivotCacheDefinitions>();
    for (int i = 0; i < wb.PivotCaches->PivotCache->Count(); ++i) {
        const TCT_PivotCache& e = *wb.PivotCaches->PivotCache->GetItems(i);
        const TOPCItem* item = c.Workbook->FindById(e.R_id);
        if (!item || caches->FindByCacheId(e.CacheId))
            continue;
        const QString name = item->GetPartName();
        try {
            const QByteArray bytes = c.OpenPivotCacheDefinition(e.R_id)->readAll();
            TXpgSimpleDOM probe;
            probe.LoadFromBytes(bytes);
            QString recordsId;
            const TXpgDOMNode* root = probe.IsEmpty() ? nullptr : probe.Root()->GetItems(0);
            if (!root)
                throw Exception(QStringLiteral("no document element"));
            for (int k = 0; k < root->Attributes.Count(); ++k)
                if (root->Attributes.GetItems(k)->Name.endsWith(QLatin1String(":id")))
                    recordsId = root->Attributes.GetItems(k)->Value;
            QByteArray records;
            QString recordsName;
            if (!recordsId.isEmpty()) {
                records = c.OpenPivotCacheRecords(e.R_id, recordsId)->readAll();
                recordsName = item->FindById(recordsId)->GetPartName();
            }
            TXLSPivotCacheDefinition* d = caches->Add();
            d->CacheId = e.CacheId;
            // Shared items keep their line breaks and tabs.
            d->Xml.NormalizeAttributes = false;
            d->Xml.LoadFromBytes(bytes);
            d->PartName = name;
            d->Records.Stream = records;
            d->RecordsPartName = recordsName;
            modelled.insert(e.R_id);
        } catch (const Exception& x) {
            FImpl->Warn(QStringLiteral("The pivot cache \"%1\" of \"%2\" can not be read and is kept as it is: %3")
                            .arg(name, FImpl->DisplayName, x.Message()));
        }
    }
    workbook.PivotCaches = std::move(caches);
}

std::shared_ptr<TXc12KeptContent> TXLSXPackageReader::ReadSheetRoot(const QString& relId) {
    TOPC_XLSX& c = FImpl->Data.Container;
    TOPCItem* item = c.Workbook ? c.Workbook->FindById(relId) : nullptr;
    const bool chart = item && OPCTypes::SameType(item->RelType, OPCTypes::Office("chartsheet"));
    if (!item || (!chart && !OPCTypes::SameType(item->RelType, OPCTypes::Office("dialogsheet"))))
        throw Exception(QStringLiteral("The sheet \"%1\" named by the workbook of \"%2\" is missing")
                            .arg(relId, FImpl->DisplayName));
    const QString part = item->GetPartName();
    const int entry = c.EntryIndexOf(part);
    if (entry < 0)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" is missing").arg(part, FImpl->DisplayName));
    auto kept = std::make_shared<TXLSXKeptSheet>();
    kept->Parts = FImpl->Kept;
    FImpl->Load(c.Archive()->OpenEntry(entry), *kept->Doc, part, [] {});
    const TSmlPart want = chart ? TSmlPart::Chartsheet : TSmlPart::Dialogsheet;
    if (kept->Doc->Root()->Read != want)
        throw Exception(
            QStringLiteral("The part \"%1\" of \"%2\" holds no %3")
                .arg(part, FImpl->DisplayName, chart ? QStringLiteral("chart sheet") : QStringLiteral("dialog sheet")));
    try {
        kept->Rels = FImpl->Kept->Keep(c, *item, [](const QString& type) { return !WrittenFromModel(type); });
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not keep the parts of \"%1\" of \"%2\": %3")
                            .arg(part, FImpl->DisplayName, e.Message()));
    }
    return kept;
}

void TXLSXPackageReader::ReadWorksheet(const QString& relId, TXLSXSheetEvents& events) {
    TOPC_XLSX& c = FImpl->Data.Container;
    const TOPCItem* item = c.Workbook ? c.Workbook->FindById(relId) : nullptr;
    if (!item || !OPCTypes::SameType(item->RelType, OPCTypes::Office("worksheet")))
        throw Exception(QStringLiteral("The worksheet \"%1\" named by the workbook of \"%2\" is missing")
                            .arg(relId, FImpl->DisplayName));
    const QString part = item->GetPartName();
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return c.OpenWorksheet(relId); }, part);
    struct TCloser {
        TOPC_XLSX& C;
        ~TCloser() { C.CloseSheet(); }
    } closer{c};

    if (!s)
        throw Exception(QStringLiteral("Can not open the part \"%1\" of \"%2\"").arg(part, FImpl->DisplayName));
    const QIODevice& device = *s;
    const qint64 partBytes = s->size();

    TXPGDocXLSX doc;
    TCT_Worksheet* ws = doc.GetWorksheet();
    TCT_Row& rowElement = *ws->SheetData->Row;
    // Rows and cells without a reference follow the one before them.
    bool rowOpen = false, anyCell = false;
    int nextRow = 0, curRow = 0, lastCol = -1;
    TXLSXReadCell cell;
    auto fail = [&](const QString& text) {
        throw Exception(QStringLiteral("%1 in the part \"%2\" of \"%3\"").arg(text, part, FImpl->DisplayName));
    };
    auto openRow = [&] {
        if (rowOpen)
            return;
        curRow = rowElement.R > 0 ? int(std::min<uint32_t>(rowElement.R, uint32_t(MaxRow) + 2)) - 1 : nextRow;
        if (curRow > MaxRow)
            fail(QStringLiteral("Row %1 lies outside the sheet").arg(rowElement.R));
        lastCol = -1;
        rowOpen = true;
    };
    FImpl->Load(std::move(s), doc, part, [&] {
        rowElement.OnReadCell = [&](TCT_Cell& e) {
            if (!anyCell) {
                anyCell = true;
                TXLSXReadArea declared;
                if (Present(ws->Dimension) && !AreaOf(ws->Dimension->Ref, declared))
                    declared = TXLSXReadArea();
                if (events.OnFirstCell)
                    events.OnFirstCell(declared);
            }
            openRow();
            if (!e.R.isEmpty()) {
                if (!RefStrToColRow(e.R, cell.Col, cell.Row) || cell.Col < 0 || cell.Row < 0 || cell.Col > MaxCol ||
                    cell.Row > MaxRow)
                    fail(QStringLiteral("The cell reference \"%1\" is not a cell of the sheet").arg(e.R));
            } else {
                cell.Col = lastCol + 1;
                cell.Row = curRow;
                if (cell.Col > MaxCol)
                    fail(QStringLiteral("Row %1 has more cells than the sheet has columns").arg(curRow + 1));
            }
            lastCol = cell.Col;
            cell.Style = e.S;
            cell.Type = e.T;
            cell.Value = e.V;
            cell.HasValue = e.VPresent;
            cell.Inline = Present(e.Is) ? StringOf(*e.Is) : TXLSXReadString();
            cell.HasFormula = Present(e.F);
            if (cell.HasFormula) {
                const TCT_CellFormula& f = *e.F;
                cell.FormulaType = f.T;
                cell.Formula = f.Content;
                cell.Ref = f.Ref;
                cell.SharedIndex = f.Si;
                cell.HasSharedIndex = f.Has(TCT_CellFormula::aSi);
                cell.CalcFlags = uint8_t((f.Aca ? 1 : 0) | (f.Bx ? 2 : 0) | (f.Ca ? 4 : 0));
                cell.TableFlags =
                    uint8_t((f.Dtr ? 0x04 : 0) | (f.Dt2D ? 0x08 : 0) | (f.Del1 ? 0x10 : 0) | (f.Del2 ? 0x20 : 0));
                cell.R1 = f.R1;
                cell.R2 = f.R2;
            } else {
                cell.Formula.clear();
                cell.Ref.clear();
            }
            if (events.OnCell)
                events.OnCell(cell);
            FImpl->Progress(device);
        };
        ws->SheetData->OnReadRow = [&](TCT_Row& e) {
            openRow();
            TXLSXReadRow r;
            r.Row = curRow;
            r.HasStyle = e.CustomFormat || e.S != 0;
            r.Style = e.S;
            r.Height = e.Ht;
            r.Flags = uint8_t((e.Hidden ? 1 : 0) | (e.CustomHeight ? 2 : 0) | (e.Collapsed ? 4 : 0) |
                              (e.ThickTop ? 8 : 0) | (e.ThickBot ? 16 : 0) | (e.Ph ? 32 : 0));
            r.OutlineLevel = int(e.OutlineLevel & 0xFF);
            if (events.OnRow)
                events.OnRow(r);
            nextRow = curRow + 1;
            rowOpen = false;
            FImpl->Progress(device);
        };
        doc.OnReadCol = [&](TCT_Col& e) {
            if (e.Min < 1 || e.Max < e.Min || e.Min > uint32_t(MaxCol) + 1) {
                FImpl->Warn(QStringLiteral("%1: column record %2 to %3 ignored").arg(part).arg(e.Min).arg(e.Max));
                return;
            }
            TXLSXReadCol r;
            r.First = int(e.Min) - 1;
            r.Last = int(std::min<uint32_t>(e.Max, uint32_t(MaxCol) + 1)) - 1;
            r.Width = e.Width;
            r.Style = e.Style;
            r.Flags = uint8_t((e.Hidden ? 1 : 0) | (e.BestFit ? 2 : 0) | (e.CustomWidth ? 4 : 0) |
                              (e.Phonetic ? 8 : 0) | (e.Collapsed ? 16 : 0));
            r.OutlineLevel = int(e.OutlineLevel & 0xFF);
            if (events.OnCol)
                events.OnCol(r);
        };
        ws->MergeCells->OnReadMergeCell = [&](TCT_MergeCell& e) {
            TXLSXReadArea a;
            if (!AreaOf(e.Ref, a)) {
                FImpl->Warn(QStringLiteral("%1: merged cells \"%2\" ignored").arg(part, e.Ref));
                return;
            }
            if (events.OnMergedCell)
                events.OnMergedCell(a);
        };
        ws->Hyperlinks->OnReadHyperlink = [&](TCT_Hyperlink& e) {
            TXLSXReadHyperlink h;
            if (!AreaOf(e.Ref, h.Area)) {
                FImpl->Warn(QStringLiteral("%1: hyperlink at \"%2\" ignored").arg(part, e.Ref));
                return;
            }
            h.RelId = e.R_id;
            h.Location = e.Location;
            h.Display = e.Display;
            h.Tooltip = e.Tooltip;
            h.Address = e.Location;
            if (!e.R_id.isEmpty()) {
                const TOPCItem* link = item->FindById(e.R_id);
                if (link)
                    h.Address = link->GetTarget();
            }
            if (events.OnHyperlink)
                events.OnHyperlink(h);
        };
    });
    FImpl->PartDone(partBytes);
    if (doc.Root()->Read != TSmlPart::Worksheet)
        fail(QStringLiteral("No worksheet"));
    TXLSXReadArea dim;
    if (Present(ws->Dimension) && !AreaOf(ws->Dimension->Ref, dim))
        dim = TXLSXReadArea();
    if (events.OnDimension)
        events.OnDimension(dim);
    if (!events.KeepParts)
        return;

    auto kept = std::make_shared<TXLSXKeptSheet>();
    kept->Parts = FImpl->Kept;
    kept->Doc->Root()->Attributes = doc.Root()->Attributes;
    TCT_Worksheet* kw = kept->Doc->GetWorksheet();
    kw->Assign(*ws);
    kw->Dimension->Clear();
    kw->Cols->Clear();
    kw->SheetData->Clear();
    kw->MergeCells->Clear();
    kw->Hyperlinks->Clear();
    try {
        kept->Rels = FImpl->Kept->Keep(c, *item, [](const QString& type) { return !WrittenFromModel(type); });
    } catch (const Exception& e) {
        fail(QStringLiteral("Can not keep the parts of the sheet: %1").arg(e.Message()));
    }
    events.Kept = std::move(kept);
}
