#include "spreadsheet/xlsx/XLSReadXLSX.h"

#include "common/src/base/UException.h"
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/xlsx/XLSReadXLSXData.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"
#include "spreadsheet/xlsx/XLSXSheetParts5.h"
#include "spreadsheet/xlsx/XLSXSheetSettings5.h"
#include "spreadsheet/xlsx/XLSXWorkbookRecords5.h"

#include <QDateTime>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Ends the read of a sheet whose read-cell handler asked to skip the rest.
struct TSkipSheet {};

TXc12Color ModelColor(const TXLSXReadColor& c) {
    TXc12Color r;
    if (c.Auto) {
        MakeXc12ColorAuto(r, 0);
    } else if (c.Theme >= 0) {
        MakeXc12ColorTheme(r, c.Theme > 255 ? 255 : c.Theme, c.Tint);
    } else if (c.Indexed < 0) {
        MakeXc12ColorRGB(r, c.Rgb);
    } else {
        MakeXc12ColorIndexed(r, c.Indexed & 0xFF);
    }
    r.Tint = c.Tint;
    r.Value = Xc12ColorToRGB(r);
    return r;
}

void FillFont(TXc12Font& f, const TXLSXReadFont& s) {
    f.Clear();
    f.SetCharset(s.Charset);
    TXc12Color auto_;
    MakeXc12ColorAuto(auto_, 0);
    f.SetColor(s.Color.Present ? ModelColor(s.Color) : auto_);
    if (s.Family >= 0)
        f.SetFamily(s.Family);
    f.SetName(s.Name);
    if (s.Scheme >= 0)
        f.SetScheme(uint8_t(s.Scheme));
    f.SetUnderline(TXc12Underline(s.Underline));
    if (s.VertAlign >= 0 && s.VertAlign <= 2)
        f.SetSubSuperscript(TXc12SubSuperscript(s.VertAlign));
    f.SetSize(s.Size);
    f.SetStyle(s.Style);
}

// A colour a differential format leaves out stays out (kind 4).
TXc12Color GivenColor(const TXLSXReadColor& c, bool differential) {
    if (differential && !c.Present) {
        TXc12Color none;
        none.Kind = 4;
        return none;
    }
    return ModelColor(c);
}

// A line without a colour is drawn in the automatic colour, not in white.
void FillBorderLine(TXc12BorderPr& line, const TXLSXReadBorderLine& s, bool differential) {
    line.Style = TXc12CellBorderStyle(s.Style <= cbsSlantedDashDot ? s.Style : 0);
    if (s.Color.Present || differential)
        line.Color = GivenColor(s.Color, differential);
    else
        MakeXc12ColorAuto(line.Color, 0);
}

void FillBorder(TXc12Border& b, const TXLSXReadBorder& r, bool differential) {
    b.Clear();
    b.SetOptions(r.Options);
    FillBorderLine(b.GetLine(TXc12Border::Left), r.Left, differential);
    FillBorderLine(b.GetLine(TXc12Border::Right), r.Right, differential);
    FillBorderLine(b.GetLine(TXc12Border::Top), r.Top, differential);
    FillBorderLine(b.GetLine(TXc12Border::Bottom), r.Bottom, differential);
    FillBorderLine(b.GetLine(TXc12Border::Diagonal), r.Diagonal, differential);
    FillBorderLine(b.GetLine(TXc12Border::Vertical), r.Vertical, differential);
    FillBorderLine(b.GetLine(TXc12Border::Horizontal), r.Horizontal, differential);
}

void FillFill(TXc12Fill& f, const TXLSXReadFill& s, bool differential) {
    f.Clear();
    if (s.Gradient) {
        f.SetIsGradient(true);
        TXc12GradientFill& g = *f.GetGradientFill();
        for (const auto& [position, color] : s.Stops)
            g.GetStops().AddStop(ModelColor(color), position);
        g.SetType(uint8_t(s.GradientType == 1 ? 1 : 0));
        g.SetDegree(s.Degree);
        if (s.Edges & 1)
            g.SetLeft(s.Left);
        if (s.Edges & 2)
            g.SetRight(s.Right);
        if (s.Edges & 4)
            g.SetTop(s.Top);
        if (s.Edges & 8)
            g.SetBottom(s.Bottom);
    } else if (s.Pattern) {
        f.SetPatternType(TXc12FillPattern(s.PatternType <= efpGray0625 ? s.PatternType : 0));
        f.SetFgColor(GivenColor(s.Fg, differential));
        f.SetBgColor(GivenColor(s.Bg, differential));
    }
}

// Days from the epoch of the date system to a calendar date; in the 1900
// system the serials before March 1900 count the day that never was.
double DateSerial(const QDate& d, bool date1904) {
    if (date1904)
        return double(QDate(1904, 1, 1).daysTo(d));
    const qint64 n = QDate(1899, 12, 30).daysTo(d);
    return double(n < 61 ? n - 1 : n);
}

}  // namespace

TXLSReadXLSX::TXLSReadXLSX(TXc12Manager& manager)
    : FManager(manager), FPackage(std::make_unique<TXLSXPackageReader>()) {}

TXLSReadXLSX::~TXLSReadXLSX() = default;

void TXLSReadXLSX::Warn(int code, const QString& text) {
    if (OnWarning)
        OnWarning(code, text);
    else
        FManager.Warning(text, code);
}

void TXLSReadXLSX::Read(const QByteArray& bytes, const QString& displayName, bool keepOpen) {
    ReadPackage([&] { FPackage->Open(bytes, displayName); }, displayName, keepOpen);
}

void TXLSReadXLSX::Read(std::unique_ptr<QIODevice> device, const QString& displayName, bool keepOpen) {
    ReadPackage([&] { FPackage->Open(std::move(device), displayName); }, displayName, keepOpen);
}

void TXLSReadXLSX::ReadPackage(const std::function<void()>& open, const QString& displayName, bool keepOpen) {
    FPackage->OnWarning = [this](const QString& text) { Warn(xrwPackage, text); };
    FPackage->OnParserWarning = [this](const QString& text) { Warn(xrwParser, text); };
    // The manager counts the share read in millionths.
    constexpr int ProgressSteps = 1000000;
    FPackage->OnProgress = [this](double done) { FManager.Progress(int(done * ProgressSteps)); };
    struct TCloser {
        TXLSXPackageReader& P;
        bool Keep = false;
        ~TCloser() {
            if (!Keep)
                P.Close();
        }
    } closer{*FPackage};
    FManager.BeginProgress(xptReadFile, ProgressSteps);
    open();

    TXLSXReadStyles styles;
    if (FPackage->ReadStyles(styles))
        ReadStyles(styles);
    FPackage->ReadSharedStrings([this](const TXLSXReadString& s) { ReadString(s); });
    ReadSheets(displayName);
    // The drawings' images, each read once, make the workbook's image list.
    TXc12GraphicImages& images = FManager.GraphicManager().Images();
    FPackage->ForEachImage([&images](const QString& name, const QString& type, const QByteArray& data) {
        TXc12GraphicImage* image = images.Add();
        image->Name = name;
        image->ContentType = type;
        image->Data = data;
    });
    FManager.EndProgress();
    FPackage->OnProgress = nullptr;
    closer.Keep = keepOpen;
}

void TXLSReadXLSX::ReadSheetCells(int sheetIndex) {
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    FSheet = nullptr;
    for (int i = 0; i < sheets.Count() && !FSheet; ++i)
        if (sheets.GetItems(i)->Index == sheetIndex)
            FSheet = sheets.GetItems(i);
    if (!FSheet || FSheet->IsChartsheet || FSheet->IsDialogsheet) {
        FSheet = nullptr;
        return;
    }
    struct TReset {
        TXLSReadXLSX& R;
        ~TReset() { R.FSheet = nullptr; }
    } reset{*this};
    TXLSXSheetEvents ev;
    DirectCellEvents(ev);
    ev.CellsOnly = true;
    ReadSheetData(ev);
}

void TXLSReadXLSX::ReadSheetData(TXLSXSheetEvents& ev, const std::function<void()>& then) {
    FSharedFormulas.Clear();
    FFormulaAreas.clear();
    FBadStyles = 0;
    try {
        FPackage->ReadWorksheet(FSheet->RelId, ev);
        if (then)
            then();
    } catch (const TSkipSheet&) {
        FManager.EventCell().SkipSheet = false;
        return;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Sheet \"%1\": %2").arg(FSheet->Name, e.Message()));
    }
    WarnBadStyles();
}

void TXLSReadXLSX::WarnBadStyles() {
    if (FBadStyles > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("Sheet \"%1\": %2 cells name a cell format that does not exist; the default format is used")
                 .arg(FSheet->Name)
                 .arg(FBadStyles));
}

void TXLSReadXLSX::DirectCellEvents(TXLSXSheetEvents& ev) {
    TXLSEventCell& event = FManager.EventCell();
    ev.OnCell = [this, &event](const TXLSXReadCell& c) {
        ReadCellEvent(c);
        if (event.SkipSheet)
            throw TSkipSheet();
    };
    ev.OnFirstCell = [&event](const TXLSXReadArea& a) {
        event.DeclaredLastRow = a.Row2;
        event.DeclaredLastCol = a.Col2;
    };
    event.SheetIndex = FSheet->Index;
    event.SheetName = FSheet->Name;
    event.DeclaredLastRow = event.DeclaredLastCol = -1;
    event.SkipSheet = false;
}

void TXLSReadXLSX::ReadStyles(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    // The file's palette replaces the default one for this workbook.
    if (!s.IndexedColors.empty()) {
        TXc12IndexColorObjs& palette = ss.IndexedColors();
        while (palette.Count() > 0)
            palette.RemoveAt(palette.Count() - 1);
        for (size_t i = 0; i < s.IndexedColors.size() && i < 64; ++i) {
            const uint32_t argb = s.IndexedColors[i];
            TXc12IndexColorObj* c = palette.Add();
            c->SetRGB(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
            c->SetAlpha(uint8_t(argb >> 24));
        }
    }
    for (const auto& [id, code] : s.NumFmts) {
        if (id < 0 || id > 0xFFFF) {
            Warn(xrwStyleIndex, QStringLiteral("Number format %1 ignored").arg(id));
            continue;
        }
        ss.NumFmts().SetFormatAt(code, id);
    }
    TXc12Fonts& fonts = ss.Fonts();
    const int keptFonts = fonts.GetLockedCount();
    for (size_t i = 0; i < s.Fonts.size(); ++i)
        FillFont(int(i) < keptFonts ? *fonts.GetItems(int(i)) : *fonts.Add(), s.Fonts[i]);
    TXc12Fills& fills = ss.Fills();
    const int keptFills = fills.GetLockedCount();
    for (size_t i = 0; i < s.Fills.size(); ++i) {
        FillFill(int(i) < keptFills ? *fills.GetItems(int(i)) : *fills.Add(), s.Fills[i], false);
    }
    TXc12Borders& borders = ss.Borders();
    const int keptBorders = borders.GetLockedCount();
    for (size_t i = 0; i < s.Borders.size(); ++i) {
        FillBorder(int(i) < keptBorders ? *borders.GetItems(int(i)) : *borders.Add(), s.Borders[i], false);
    }

    // The records read stay through a write: cell style formats and the runs
    // of rich text point at them without counting as their users.
    for (int i = 0; i < fonts.Count(); ++i)
        if (auto* r = fonts.GetItems(i))
            r->SetKept(true);
    for (int i = 0; i < fills.Count(); ++i)
        if (auto* r = fills.GetItems(i))
            r->SetKept(true);
    for (int i = 0; i < borders.Count(); ++i)
        if (auto* r = borders.GetItems(i))
            r->SetKept(true);

    // An index that names no entry falls back to the first entry (a missing
    // font gets a default font of its own), with a warning.
    int bad = 0;
    auto readXFs = [&](TXc12XFs& list, const std::vector<TXLSXReadXF>& items, TXc12XFs* styleXFs) {
        const int kept = list.GetLockedCount();
        for (size_t i = 0; i < items.size(); ++i) {
            const TXLSXReadXF& x = items[i];
            TXc12XF* xf = int(i) < kept ? list.GetItems(int(i)) : list.Add();
            xf->SetApply(x.Apply);
            if (x.FillId < uint32_t(fills.Count()))
                xf->SetFill(fills.GetItems(int(x.FillId)));
            else
                ++bad, xf->SetFill(fills.GetItems(0));
            if (x.BorderId < uint32_t(borders.Count()))
                xf->SetBorder(borders.GetItems(int(x.BorderId)));
            else
                ++bad, xf->SetBorder(borders.GetItems(0));
            if (x.FontId < uint32_t(fonts.Count())) {
                xf->SetFont(fonts.GetItems(int(x.FontId)));
            } else {
                ++bad;
                TXc12Font* f = fonts.Add();
                f->Assign(*fonts.GetItems(0));
                xf->SetFont(f);
            }
            TXc12NumberFormats& nf = ss.NumFmts();
            if (x.NumFmtId < uint32_t(nf.Count()) && nf.GetItems(int(x.NumFmtId)))
                xf->SetNumberFormat(nf.GetItems(int(x.NumFmtId)));
            else
                ++bad, xf->SetNumberFormat(nf.GetItems(0));
            if (styleXFs && styleXFs->Count() > 0)
                xf->SetStyleXF(styleXFs->GetItems(x.XfId < uint32_t(styleXFs->Count()) ? int(x.XfId) : 0));
            if (x.HasAlignment) {
                TXc12CellAlignment& a = xf->GetAlignment();
                a.SetHorizAlignment(uint8_t(x.Horizontal));
                a.SetVertAlignment(uint8_t(x.Vertical));
                a.SetRotation(x.Rotation);
                a.SetOptions(x.AlignOptions);
                a.SetIndent(x.Indent);
                a.SetRelativeIndent(x.RelativeIndent);
                a.SetReadingOrder(uint8_t(x.ReadingOrder));
            }
            if (x.HasProtection)
                xf->SetProtection(x.Protection);
            xf->SetQuotePrefix(x.QuotePrefix);
            xf->SetPivotButton(x.PivotButton);
        }
    };
    readXFs(ss.StyleXFs(), s.StyleXFs, nullptr);
    readXFs(ss.XFs(), s.CellXFs, &ss.StyleXFs());
    for (const auto& c : s.CellStyles) {
        TXc12CellStyle* cs = ss.CellStyles().FindOrAdd(c.Name);
        if (c.BuiltinId >= 0)
            cs->SetBuiltinId(c.BuiltinId);
        cs->SetCustomBuiltin(c.CustomBuiltin);
        cs->SetHidden(c.Hidden);
        if (ss.StyleXFs().Count() > 0)
            cs->SetXF(ss.StyleXFs().GetItems(c.XfId < uint32_t(ss.StyleXFs().Count()) ? int(c.XfId) : 0));
    }
    ReadDxfs(s);
    for (const TXLSXReadColor& c : s.MruColors)
        ss.MruColors().AddColor(ModelColor(c));
    if (bad > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("%1 style references name no entry of the style sheet; the first entry is used").arg(bad));
}

// Rules, filters and tables name differential formats by their position, so
// every one read keeps its place; table styles name them the same way.
void TXLSReadXLSX::ReadDxfs(const TXLSXReadStyles& s) {
    TXc12DataStyleSheet& ss = FManager.StyleSheet();
    ss.DXFs().Given = s.HasDxfs;
    for (const TXLSXReadDxf& r : s.Dxfs) {
        TXc12DXF* d = ss.DXFs().Add();
        if (r.HasFont) {
            TXc12Font& f = *d->CreateFont();
            FillFont(f, r.Font);
            if (!r.Font.Color.Present)
                f.SetColor(GivenColor(r.Font.Color, true));
            d->SetFontStyleGiven(r.FontStyleGiven);
        }
        if (r.HasNumFmt) {
            TXc12NumberFormat* n = d->CreateNumberFormat();
            n->SetFormatCode(r.FormatCode);
            n->Index = r.NumFmtId;
        }
        if (r.HasFill) {
            FillFill(*d->CreateFill(), r.Fill, true);
            d->SetFillPatternGiven(r.Fill.Gradient || r.Fill.PatternGiven);
        }
        if (r.Cell.HasAlignment) {
            TXc12CellAlignment& a = *d->CreateAlignment();
            a.SetHorizAlignment(uint8_t(r.Cell.Horizontal));
            a.SetVertAlignment(uint8_t(r.Cell.Vertical));
            a.SetRotation(r.Cell.Rotation);
            a.SetOptions(r.Cell.AlignOptions);
            a.SetIndent(r.Cell.Indent);
            a.SetRelativeIndent(r.Cell.RelativeIndent);
            a.SetReadingOrder(uint8_t(r.Cell.ReadingOrder));
        }
        if (r.HasBorder) {
            FillBorder(*d->CreateBorder(), r.Border, true);
            d->SetBorderSidesGiven(r.BorderSidesGiven);
            d->SetBorderOptionsGiven(r.BorderOptionsGiven);
        }
        if (r.Cell.HasProtection)
            d->SetProtection(r.Cell.Protection);
    }
    TXc12TableStyles& styles = ss.TableStyles();
    styles.DefaultTableStyle = s.DefaultTableStyle;
    styles.DefaultPivotStyle = s.DefaultPivotStyle;
    int bad = 0;
    for (const TXLSXReadTableStyle& r : s.TableStyles) {
        TXc12TableStyle* t = styles.Add();
        t->SetName(r.Name);
        t->SetPivot(r.Pivot);
        t->SetTable(r.Table);
        for (const auto& e : r.Elements) {
            TXc12TableStyleElement* m = t->GetElements().Add();
            m->SetType(uint8_t(e.Type));
            m->SetSize(int(e.Size));
            if (e.DxfId >= ss.DXFs().Count())
                ++bad;
            else if (e.DxfId >= 0)
                m->SetDXF(ss.DXFs().GetItems(e.DxfId));
        }
    }
    if (bad > 0)
        Warn(xrwStyleIndex,
             QStringLiteral("%1 table style elements name no differential format; they are read without one").arg(bad));
}

TXc12Font* TXLSReadXLSX::RunFont(const TXLSXReadFont& s) {
    TXc12Font probe;
    FillFont(probe, s);
    TXc12Fonts& fonts = FManager.StyleSheet().Fonts();
    if (TXc12Font* f = fonts.Find(probe))
        return f;
    // A run font the style sheet lacks joins it instead of failing the read.
    TXc12Font* f = fonts.Add();
    f->Assign(probe);
    f->SetKept(true);
    return f;
}

void TXLSReadXLSX::ReadString(const TXLSXReadString& s) {
    const QString text = s.Text.left(TXc12DataSST::MaxTextLength);
    if (s.Runs.empty()) {
        FManager.SST().AddString(text);
        return;
    }
    std::vector<TXc12FontRun> runs;
    runs.reserve(s.Runs.size());
    for (const auto& r : s.Runs) {
        if (!r.HasFont || r.Position >= text.size())
            continue;
        TXc12FontRun run;
        run.Index = r.Position;
        run.Font = RunFont(r.Font);
        runs.push_back(run);
    }
    if (runs.empty())
        FManager.SST().AddString(text);
    else
        FManager.SST().AddRichString(text, runs.data(), int(runs.size()));
}

void TXLSReadXLSX::ReadSheets(const QString& displayName) {
    TXLSXReadWorkbook wb;
    wb.OnRecords = [this](const TCT_Workbook& e) { XLSXReadWorkbookRecords(e, FManager.Workbook()); };
    FPackage->ReadWorkbook(wb);
    FManager.Workbook().WorkbookPr.Date1904 = wb.Date1904;
    FManager.Workbook().Kept = wb.Kept;
    FManager.DocProps().Load(wb.CoreProperties);
    if (!wb.Connections.isEmpty())
        FManager.Workbook().Connections.LoadFromBytes(wb.Connections);
    FManager.Workbook().PivotCacheDefinitions = wb.PivotCaches;
    for (const TXLSXReadWorkbook::TExternalLink& x : wb.ExternalLinks) {
        TXc12ExternalLink& link = *FManager.XLinks().Add();
        link.RelId = x.RelId;
        auto doc = std::make_shared<TXPGDocXLink>();
        try {
            doc->LoadFromBytes(x.Data);
            if (!doc->Root())
                throw Exception(QStringLiteral("the part is empty"));
        } catch (const Exception& e) {
            // Kept as read, in its place, for the formulas that name it by position.
            Warn(xrwPackage, QStringLiteral("The external link %1 of \"%2\" can not be read and is kept as it is: %3")
                                 .arg(x.RelId, displayName, e.Message()));
            auto raw = std::make_shared<TXLSXKeptRawXLink>();
            raw->Data = x.Data;
            for (const TXLSXReadWorkbook::TRel& r : x.Targets)
                raw->Rels.push_back({r.Id, r.Type, r.Target, r.External});
            link.Kept = std::move(raw);
            continue;
        }
        auto target = [&x](const QString& id) {
            for (const TXLSXReadWorkbook::TRel& r : x.Targets)
                if (r.Id == id)
                    return QUrl::fromPercentEncoding(r.Target.toUtf8());
            return QString();
        };
        doc->CopyTo(link, target, [this](const QString& text) { Warn(xrwPackage, text); });
        for (const TXLSXReadWorkbook::TRel& r : x.Targets)
            if (r.Id == link.PathRelId) {
                link.PathRelType = r.Type;
                link.PathTarget = r.Target;
            }
        link.Kept = std::move(doc);
    }
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    std::vector<const TXLSXReadSheet*> kept;
    for (const TXLSXReadSheet& e : wb.Sheets) {
        if (e.Kind == TXLSXReadSheet::skOther) {
            Warn(xrwSkippedSheet,
                 QStringLiteral("The sheet \"%1\" of \"%2\" is neither a worksheet nor a chart sheet and is skipped")
                     .arg(e.Name, displayName));
            continue;
        }
        TXc12DataWorksheet* ws = sheets.Add(e.SheetId - 1);
        ws->Name = e.Name;
        ws->RelId = e.RelId;
        ws->IsChartsheet = e.Kind == TXLSXReadSheet::skChartsheet;
        ws->IsDialogsheet = e.Kind == TXLSXReadSheet::skDialogsheet;
        TXc12Sheet* ms = FManager.Workbook().Sheets.Add();
        ms->Name = e.Name;
        ms->SheetId = e.SheetId;
        ms->State = uint8_t(e.State);
        ms->RelId = e.RelId;
        kept.push_back(&e);
    }
    for (const TXLSXReadWorkbook::TName& n : wb.Names) {
        TXc12DefinedName* d = FManager.Workbook().DefinedNames().Add(n.Name, n.LocalSheetId);
        d->SetContent(n.Content);
        d->Hidden = n.Hidden;
        d->Comment = n.Comment;
        d->CustomMenu = n.CustomMenu;
        d->Description = n.Description;
        d->Help = n.Help;
        d->StatusBar = n.StatusBar;
        d->ShortcutKey = n.ShortcutKey;
        d->Function = n.Function;
        d->VbProcedure = n.VbProcedure;
        d->Xlm = n.Xlm;
        d->PublishToServer = n.PublishToServer;
        d->WorkbookParameter = n.WorkbookParameter;
        d->FunctionGroupId = n.FunctionGroupId;
    }

    for (size_t i = 0; i < kept.size(); ++i) {
        FSheet = sheets.GetItems(int(i));
        if (FSheet->IsChartsheet || FSheet->IsDialogsheet) {
            FSheet->Kept = FPackage->ReadSheetRoot(FSheet->RelId);
            auto* root = dynamic_cast<TXLSXKeptSheet*>(FSheet->Kept.get());
            if (FSheet->IsChartsheet && root && root->Doc)
                XLSXSheetSettings::ReadChartsheet(*root->Doc->GetChartsheet(), *FSheet);
            ReadSheetRootDrawing(*FSheet);
            continue;
        }
        TXLSXSheetEvents ev;
        if (FManager.DirectRead) {
            DirectCellEvents(ev);
        } else {
            ev.OnCell = [this](const TXLSXReadCell& c) { ReadCell(c); };
        }
        ev.OnRow = [this](const TXLSXReadRow& r) {
            if (FManager.DirectRead)
                return;
            if (!r.HasStyle && r.Height <= 0 && r.Flags == 0 && r.OutlineLevel == 0)
                return;
            uint8_t* rec = FSheet->Cells().SetRow(r.Row, r.HasStyle ? CellXF(r.Style) : 0);
            TXLSRowRecord rr = ReadRowRecord(rec);
            rr.Flags = r.Flags;
            rr.OutlineLevel = uint8_t(r.OutlineLevel);
            const double h = std::nearbyint(r.Height * 20);
            rr.Height = r.Height > 0 && std::isfinite(h) ? uint16_t(std::min(h, 8191.0)) : uint16_t(0xFFFF);
            WriteRowRecord(rec, rr);
        };
        ev.OnCol = [this](const TXLSXReadCol& c) {
            if (FManager.DirectRead)
                return;
            TXc12Column* col = FSheet->Columns().Add(FManager.StyleSheet().XFs().GetItems(CellXF(c.Style)));
            col->Min = c.First;
            col->Max = c.Last;
            col->Width = c.Width;
            col->OutlineLevel = c.OutlineLevel;
            col->Flags = c.Flags;
        };
        ev.OnMergedCell = [this](const TXLSXReadArea& a) {
            FSheet->MergedCells().AddMerged(MakeCellArea(a.Col1, a.Row1, a.Col2, a.Row2));
        };
        ev.OnHyperlink = [this](const TXLSXReadHyperlink& h) {
            TXc12Hyperlink* link = FSheet->Hyperlinks().AddHyperlink();
            link->Assign(h.Area.Col1, h.Area.Row1, h.Area.Col2, h.Area.Row2);
            link->SetAddress(h.Address);
            // Without a relationship the address is the location: a place in
            // this workbook, written back as a location, not as a link to a file.
            if (h.RelId.isEmpty() && !h.Address.isEmpty())
                link->Type = 4;
            link->Location = h.Location;
            link->Display = h.Display;
            link->Tooltip = h.Tooltip;
            link->RelId = h.RelId;
        };
        ev.OnDimension = [this](const TXLSXReadArea& a) {
            FSheet->SetDimension(MakeCellArea(a.Col1, a.Row1, a.Col2, a.Row2));
        };
        ReadSheetData(ev, [&] {
            FSheet->Kept = std::move(ev.Kept);
            ReadSheetParts(*FSheet);
        });
    }
    FSheet = nullptr;
    // Each pivot table refers to the cache its cacheId names.
    if (const auto& caches = FManager.Workbook().PivotCacheDefinitions)
        for (int i = 0; i < sheets.Count(); ++i)
            sheets.GetItems(i)->PivotTables().LinkCaches(*caches);
}

TXLSSharedFormula& TXLSSharedFormulaList::Add(uint32_t si, int masterRow, int masterCol, const QString& formula,
                                              bool hasArea, int col1, int row1, int col2, int row2) {
    TXLSSharedFormula& f = FItems[si];
    f.MasterCol = masterCol;
    f.MasterRow = masterRow;
    if (hasArea) {
        f.Col1 = std::min(col1, col2), f.Row1 = std::min(row1, row2), f.Col2 = std::max(col1, col2),
        f.Row2 = std::max(row1, row2);
    } else {
        f.Col1 = f.Col2 = masterCol, f.Row1 = f.Row2 = masterRow;
    }
    f.Formula = formula;
    return f;
}

const TXLSSharedFormula* TXLSSharedFormulaList::GetItems(uint32_t si) const {
    const auto it = FItems.find(si);
    return it == FItems.end() ? nullptr : &it->second;
}

int TXLSReadXLSX::CellXF(uint32_t s) {
    if (s < uint32_t(FManager.StyleSheet().XFs().Count()))
        return int(s);
    ++FBadStyles;
    return 0;
}

// Locale-free; text that is no number gives 0, a number beyond the doubles
// the largest double of its sign, one too small to tell from 0 gives 0.
double TXLSReadXLSX::Number(const QString& text) const {
    // The usual short value is read from a copy on the stack; a character
    // beyond ASCII is no part of a number, as '?' is not.
    char small[64];
    const QStringView t = QStringView(text).trimmed();
    if (t.size() < qsizetype(sizeof small)) {
        qsizetype n = 0;
        for (const QChar ch : t)
            small[n++] = ch.unicode() < 0x80 ? char(ch.unicode()) : '?';
        const char* begin = small;
        const char* end = small + n;
        if (begin != end && *begin == '+')
            ++begin;
        double v = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, v);
        if (ec == std::errc() && ptr == end)
            return std::isfinite(v) ? v : 0.0;
    }
    QByteArray s = text.trimmed().toLatin1();
    if (s.startsWith('+'))
        s.remove(0, 1);
    double v = 0;
    const char* end = s.constData() + s.size();
    const auto [ptr, ec] = std::from_chars(s.constData(), end, v);
    if (ptr != end)
        return 0.0;
    if (ec == std::errc::result_out_of_range) {
        const qsizetype e = std::max(s.lastIndexOf('e'), s.lastIndexOf('E'));
        const bool huge = e >= 0 && s.mid(e + 1).toLongLong() > 0;
        return huge ? (s.startsWith('-') ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max())
                    : 0.0;
    }
    return ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

bool TXLSReadXLSX::IsoToSerial(const QString& text, bool date1904, double& serial) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (!t.contains(u'-')) {
        const QTime tm = QTime::fromString(t, Qt::ISODateWithMs);
        if (!tm.isValid())
            return false;
        serial = tm.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return false;
        serial = DateSerial(d, date1904);
        return true;
    }
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toUTC();
    serial = DateSerial(dt.date(), date1904) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    return true;
}

void TXLSReadXLSX::ReadCell(const TXLSXReadCell& c) {
    TXLSCellMMU& cells = FSheet->Cells();
    const int xf = CellXF(c.Style);
    if (c.HasFormula) {
        StoreFormula(c, xf);
        return;
    }
    for (const TFormulaArea& a : FFormulaAreas)
        if (c.Col >= a.Col1 && c.Col <= a.Col2 && c.Row >= a.Row1 && c.Row <= a.Row2 &&
            (c.Col != a.AnchorCol || c.Row != a.AnchorRow)) {
            TXLSFormulaHelper& h = cells.FormulaHelper();
            h.Clear();
            h.Col = c.Col;
            h.Row = c.Row;
            h.Style = xf;
            h.AnchorCol = a.AnchorCol;
            h.AnchorRow = a.AnchorRow;
            h.Form = a.DataTable ? xcftDataTableChild : xcftArrayChild;
            SetCachedResult(c);
            cells.StoreFormula();
            return;
        }
    if (c.Type == 6) {  // inline string
        cells.StoreString(
            c.Col, c.Row, xf,
            (c.Inline.Text.isEmpty() && c.HasValue ? c.Value : c.Inline.Text).left(TXc12DataSST::MaxTextLength));
        return;
    }
    if (!c.HasValue || c.Value.isEmpty()) {
        if (c.Type == 5 && c.HasValue)
            cells.StoreString(c.Col, c.Row, xf, QString());
        else
            cells.SetBlank(c.Col, c.Row, xf);
        return;
    }
    switch (c.Type) {
    case 0: {
        const QString v = c.Value.trimmed().toLower();
        cells.SetBoolean(c.Col, c.Row, xf,
                         v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            cells.StoreFloat(c.Col, c.Row, xf, serial);
        else
            cells.StoreString(c.Col, c.Row, xf, c.Value.left(TXc12DataSST::MaxTextLength));
        break;
    }
    case 3: cells.SetError(c.Col, c.Row, xf, ErrorTextToCellError(c.Value.trimmed())); break;
    case 4: {
        bool ok = false;
        const int index = c.Value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        cells.StoreSSTIndex(c.Col, c.Row, xf, index);
        break;
    }
    case 5: cells.StoreString(c.Col, c.Row, xf, c.Value.left(TXc12DataSST::MaxTextLength)); break;
    default: cells.StoreFloat(c.Col, c.Row, xf, Number(c.Value)); break;
    }
}

// The values are those the cell store would hold; a cell without a value
// (a blank) is not handed over.
void TXLSReadXLSX::ReadCellEvent(const TXLSXReadCell& c) {
    TXLSEventCell& e = FManager.EventCell();
    e.Reset();
    e.SheetIndex = FSheet->Index;
    e.SheetName = FSheet->Name;
    e.Col = c.Col;
    e.Row = c.Row;
    e.Style = FManager.StyleSheet().XFs().GetItems(CellXF(c.Style));
    const bool empty = !c.HasValue || c.Value.isEmpty();
    if (c.HasFormula) {
        const QString text = EventFormulaText(c);
        if (!text.isEmpty())
            e.SetFormula(text);
        if (empty && c.Type != 6) {
            e.SetString(QString());
            FManager.DoReadCellEvent();
            return;
        }
    } else if (c.Type == 6) {
        e.SetString(
            (c.Inline.Text.isEmpty() && c.HasValue ? c.Value : c.Inline.Text).left(TXc12DataSST::MaxTextLength));
        FManager.DoReadCellEvent();
        return;
    } else if (empty) {
        if (c.Type != 5 || !c.HasValue)
            return;
        e.SetString(QString());
        FManager.DoReadCellEvent();
        return;
    }
    switch (c.Type) {
    case 0: {
        if (c.Value.size() == 1) {
            const char16_t v = c.Value[0].unicode();
            e.SetBoolean(v == u'1' || v == u't' || v == u'T');
            break;
        }
        const QString v = c.Value.trimmed().toLower();
        e.SetBoolean(v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            e.SetFloat(serial);
        else
            e.SetString(c.Value.left(TXc12DataSST::MaxTextLength));
        break;
    }
    case 3: {
        const TXc12CellError err = ErrorTextToCellError(c.Value.trimmed());
        if (c.HasFormula && err == errUnknown)
            throw Exception(QStringLiteral("Invalid error value \"%1\" in cell %2")
                                .arg(c.Value.left(40), ColRowToRefStr(c.Col, c.Row)));
        e.SetError(err);
        break;
    }
    case 4: {
        bool ok = false;
        const int index = QStringView(c.Value).trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        if (FSharedTexts.size() <= size_t(index))
            FSharedTexts.resize(size_t(FManager.SST().Count()));
        QString& text = FSharedTexts[size_t(index)];
        if (text.isNull())
            text = FManager.SST().GetItemText(index);
        e.SetString(text);
        break;
    }
    case 5: e.SetString(c.Value.left(TXc12DataSST::MaxTextLength)); break;
    case 6: e.SetString((c.Inline.Text.isEmpty() ? c.Value : c.Inline.Text).left(TXc12DataSST::MaxTextLength)); break;
    default: e.SetFloat(Number(c.Value)); break;
    }
    FManager.DoReadCellEvent();
}

// A shared formula's dependent gets its master's text moved to it.
QString TXLSReadXLSX::EventFormulaText(const TXLSXReadCell& c) {
    if (c.FormulaType != 3)
        return c.Formula;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const bool hasRef = !c.Ref.isEmpty() && (AreaStrToColRows(c.Ref, c1, r1, c2, r2) ||
                                             (RefStrToColRow(c.Ref, c1, r1) && (c2 = c1, r2 = r1, true)));
    if (!c.Formula.isEmpty()) {
        FSharedFormulas.Add(c.SharedIndex, c.Row, c.Col, c.Formula, hasRef, c1, r1, c2, r2);
        return c.Formula;
    }
    const TXLSSharedFormula* sf = FSharedFormulas.GetItems(c.SharedIndex);
    if (!sf || !sf->Covers(c.Col, c.Row))
        return QString();
    return ShiftFormula(sf->Formula, c.Col - sf->MasterCol, c.Row - sf->MasterRow);
}

// A cell that names a shared string the table lacks has no text to show:
// the read fails (the sheet's name is added by the caller).
void TXLSReadXLSX::BadSharedString(const TXLSXReadCell& c) {
    throw Exception(QStringLiteral("Cell %1 names shared string \"%2\", but the shared strings table has %3 entries")
                        .arg(ColRowToRefStr(c.Col, c.Row), c.Value.trimmed().left(40))
                        .arg(FManager.SST().Count()));
}

void TXLSReadXLSX::SetCachedResult(const TXLSXReadCell& c) {
    TXLSFormulaHelper& h = FSheet->Cells().FormulaHelper();
    // A formula never calculated has no value to show: an empty text, not a made-up 0.
    if ((!c.HasValue || c.Value.isEmpty()) && c.Type != 6) {
        h.SetStringResult(QString());
        return;
    }
    switch (c.Type) {
    case 0: {
        const QString v = c.Value.trimmed().toLower();
        h.SetBooleanResult(v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("t"));
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(c.Value, FManager.Date1904(), serial))
            h.SetFloatResult(serial);
        else
            h.SetStringResult(c.Value.left(TXc12DataSST::MaxTextLength));
        break;
    }
    case 3: {
        const TXc12CellError e = ErrorTextToCellError(c.Value.trimmed());
        if (e == errUnknown)
            throw Exception(QStringLiteral("Invalid error value \"%1\" in cell %2")
                                .arg(c.Value.left(40), ColRowToRefStr(c.Col, c.Row)));
        h.SetErrorResult(e);
        break;
    }
    case 4: {  // a shared string as the cached text
        bool ok = false;
        const int index = c.Value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= FManager.SST().Count() || !FManager.SST().GetItems(index))
            BadSharedString(c);
        h.SetStringResult(FManager.SST().GetItemText(index));
        break;
    }
    case 5: h.SetStringResult(c.Value.left(TXc12DataSST::MaxTextLength)); break;
    case 6:
        h.SetStringResult((c.Inline.Text.isEmpty() ? c.Value : c.Inline.Text).left(TXc12DataSST::MaxTextLength));
        break;
    default: h.SetFloatResult(Number(c.Value)); break;
    }
}

void TXLSReadXLSX::StoreFormula(const TXLSXReadCell& c, int xf) {
    TXLSFormulaHelper& h = FSheet->Cells().FormulaHelper();
    h.Clear();
    h.Col = c.Col;
    h.Row = c.Row;
    h.Style = xf;
    h.CalcFlags = c.CalcFlags;
    QString text = c.Formula;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    const bool hasRef = !c.Ref.isEmpty() && (AreaStrToColRows(c.Ref, c1, r1, c2, r2) ||
                                             (RefStrToColRow(c.Ref, c1, r1) && (c2 = c1, r2 = r1, true)));
    switch (c.FormulaType) {
    case 1:
    case 2:
        h.Form = c.FormulaType == 1 ? xcftArray : xcftDataTable;
        if (c.FormulaType == 2) {
            int col = 0, row = 0;
            h.DataTableFlags = c.TableFlags;
            if (RefStrToColRow(c.R1, col, row))
                h.SetR1(col, row);
            if (RefStrToColRow(c.R2, col, row))
                h.SetR2(col, row);
        }
        if (hasRef) {
            h.SetRef(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
            h.HasRef = true;
            FFormulaAreas.push_back({std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2), c.Col,
                                     c.Row, c.FormulaType == 2});
        }
        break;
    case 3:
        if (!c.Formula.isEmpty()) {
            // The master; a later master with the same index replaces it.
            const TXLSSharedFormula& sf =
                FSharedFormulas.Add(c.SharedIndex, c.Row, c.Col, c.Formula, hasRef, c1, r1, c2, r2);
            // Kept with its area and index, to be written back as the master.
            h.SetRef(sf.Col1, sf.Row1, sf.Col2, sf.Row2);
            h.HasRef = true;
            h.SharedIndex = int32_t(std::min<uint32_t>(c.SharedIndex, 0x7FFFFFFF));
        } else {
            // A dependent gets the master's formula moved to it; one outside
            // the master's area, or without a master, keeps its value only.
            const TXLSSharedFormula* sf = FSharedFormulas.GetItems(c.SharedIndex);
            text.clear();
            if (sf && sf->Covers(c.Col, c.Row)) {
                text = ShiftFormula(sf->Formula, c.Col - sf->MasterCol, c.Row - sf->MasterRow);
                h.SharedIndex = int32_t(std::min<uint32_t>(c.SharedIndex, 0x7FFFFFFF));
            }
        }
        h.Form = xcftNormal;
        break;
    default: h.Form = xcftNormal; break;
    }
    h.Formula = text;
    SetCachedResult(c);
    FSheet->Cells().StoreFormula();
}

QString TXLSReadXLSX::ShiftFormula(const QString& formula, int dCol, int dRow) {
    if (dCol == 0 && dRow == 0)
        return formula;
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    auto isWord = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = formula[i];
        if (ch == u'"' || ch == u'\'') {
            // String literals and quoted sheet names pass unchanged ("" and '' escape).
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == ch) {
                    if (j + 1 < n && formula[j + 1] == ch) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (ch == u'[') {  // structured references pass unchanged
            const qsizetype j = formula.indexOf(u']', i);
            const qsizetype end = j < 0 ? n : j + 1;
            out += formula.mid(i, end - i);
            i = end;
            continue;
        }
        if (!(ch == u'$' || ch.isLetter()) || (i > 0 && isWord(formula[i - 1]))) {
            out += ch;
            ++i;
            continue;
        }
        // A word: a cell reference when it is [$]letters[$]digits and no function name follows.
        qsizetype j = i;
        while (j < n && (isWord(formula[j]) || formula[j] == u'$'))
            ++j;
        const QString word = formula.mid(i, j - i);
        qsizetype k = 0;
        const bool absCol = k < word.size() && word[k] == u'$';
        if (absCol)
            ++k;
        const qsizetype colStart = k;
        while (k < word.size() && word[k].isLetter() && word[k].unicode() < 128)
            ++k;
        const qsizetype colLen = k - colStart;
        const bool absRow = k < word.size() && word[k] == u'$';
        if (absRow)
            ++k;
        const qsizetype rowStart = k;
        while (k < word.size() && word[k].isDigit() && word[k].unicode() < 128)
            ++k;
        const bool isRef = colLen >= 1 && colLen <= 3 && k > rowStart && k == word.size() &&
                           !(j < n && formula[j] == u'(') && !(j < n && formula[j] == u'!');
        int col = 0, row = 0;
        if (isRef) {
            for (qsizetype p = colStart; p < colStart + colLen; ++p)
                col = col * 26 + (word[p].toUpper().unicode() - 'A' + 1);
            bool ok = false;
            row = word.mid(rowStart, k - rowStart).toInt(&ok);
            if (!ok || col > 16384 || row < 1 || row > 1048576) {
                out += word;
                i = j;
                continue;
            }
            if (!absCol)
                col += dCol;
            if (!absRow)
                row += dRow;
            if (col < 1 || col > 16384 || row < 1 || row > 1048576) {
                out += QStringLiteral("#REF!");
            } else {
                QString letters;
                for (int v = col; v > 0; v = (v - 1) / 26)
                    letters.prepend(QChar(u'A' + (v - 1) % 26));
                out += (absCol ? QStringLiteral("$") : QString()) + letters +
                       (absRow ? QStringLiteral("$") : QString()) + QString::number(row);
            }
        } else {
            out += word;
        }
        i = j;
    }
    return out;
}
