/*
 * Reads and writes the cell grid of a SpreadsheetML worksheet as a stream, with one row object and
 * one cell object for all rows and cells. On reading, sheetData hands out its row, the row hands
 * out its cell, and the AfterElement methods pass each finished object to a callback before it is
 * used again. On writing, callbacks fill the same objects until they report no more. CountAssigned
 * has to run before an object is written, because it refreshes the flags the writing code tests. A
 * callback that wants to keep a row or cell has to copy it, for which the Assign methods serve.
 */
#include "spreadsheet/sml/SmlSheetData.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/sml/SmlExtension.h"
#include "spreadsheet/package/xpgPWriteXML.h"

TCT_Cell::TCT_Cell(TXPGDocBase* owner)
    : TXPGSmlBase(owner), F(std::make_unique<TCT_CellFormula>(owner)), Is(std::make_unique<TCT_Rst>(owner)) {
    ElementCount = 4;
    AttributeCount = 6;
}

TCT_Cell::~TCT_Cell() = default;

// An attribute counts when it was marked on reading or when its field differs from the default. So
// s="0" found in a file counts although S is 0, and S = 5 set by a callback counts without a mark.
// WriteAttributes repeats these conditions, so a change to one has to be made in both.
int TCT_Cell::CountAssigned() {
    int a = 0;
    if (AttributeSet(aR) || !R.isEmpty())
        ++a;
    if (AttributeSet(aS) || S != 0)
        ++a;
    if (AttributeSet(aT) || T != kCellTypeNumber)
        ++a;
    if (AttributeSet(aCm) || Cm != 0)
        ++a;
    if (AttributeSet(aVm) || Vm != 0)
        ++a;
    if (AttributeSet(aPh) || Ph)
        ++a;
    // The value counts as one child if a v element was read, even an empty one, or if V holds
    // text. The formula and the inline string add their own counts.
    const int c = F->CountAssigned() + ((VPresent || !V.isEmpty()) ? 1 : 0) + Is->CountAssigned();
    return Counted(a, c, 0);
}

// A v is taken in completely here, text and attribute, so Ignore is returned instead of an object
// to fill; f and is go to their own objects. Neither F nor Is is cleared at this point, which
// relies on the cell having been cleared before it is read, as TCT_Row::HandleElement does.
TXPGBase* TCT_Cell::HandleElement(TXPGReader& reader) {
    if (IsSmlElement(reader)) {
        // The first letter first; the value element is then told by its whole name.
        if (reader.TagStartsWithV() && reader.NameIs("v")) {
            V = reader.GetText();
            // Remembers that the element was there, so that an empty v is written back although V
            // is empty.
            VPresent = true;
            const int space = reader.Attributes().IndexOf(QStringLiteral("space"),
                                                          QStringLiteral("http://www.w3.org/XML/1998/namespace"));
            if (space >= 0)
                VSpace = reader.Attributes().GetValues(space);
            return TXPGBase::Ignore();
        }
        if (reader.NameIs("f")) {
            F->Content = reader.GetText();
            return F.get();
        }
        if (reader.NameIs("is"))
            return Is.get();
    }
    return UnknownElement(reader);
}

void TCT_Cell::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& ln = attributes.GetLocalName(i);
        const QString& v = attributes.GetValues(i);
        // The namespace is tested first because the names below are compared without their prefix:
        // an x:r has the local name r and would otherwise overwrite R.
        if (!attributes.GetNamespaceURI(i).isEmpty())
            KeepAttribute(attributes, i);
        else if (ln == QLatin1String("r")) {
            R = v;
            MarkAttribute(aR);
        } else if (ln == QLatin1String("s")) {
            S = SmlStrToUInt(v);
            MarkAttribute(aS);
        } else if (ln == QLatin1String("t")) {
            T = uint8_t(StrToEnum(TSmlEnum::ST_CellType, v));
            MarkAttribute(aT);
        } else if (ln == QLatin1String("cm")) {
            Cm = SmlStrToUInt(v);
            MarkAttribute(aCm);
        } else if (ln == QLatin1String("vm")) {
            Vm = SmlStrToUInt(v);
            MarkAttribute(aVm);
        } else if (ln == QLatin1String("ph")) {
            Ph = SmlStrToBool(v);
            MarkAttribute(aPh);
        } else
            KeepAttribute(attributes, i);
    }
}

void TCT_Cell::WriteAttributes(TXpgWriteXML& writer) {
    if (AttributeSet(aR) || !R.isEmpty())
        writer.AddAttribute(QStringLiteral("r"), R);
    if (AttributeSet(aS) || S != 0)
        writer.AddAttribute(QStringLiteral("s"), XmlIntToStr(S));
    if (AttributeSet(aT) || T != kCellTypeNumber) {
        // An ordinal without a name gives an empty text, and t is then left out rather than
        // written empty.
        const QString t = TXPGBase::EnumToStr(TSmlEnum::ST_CellType, T);
        if (!t.isEmpty())
            writer.AddAttribute(QStringLiteral("t"), t);
    }
    if (AttributeSet(aCm) || Cm != 0)
        writer.AddAttribute(QStringLiteral("cm"), XmlIntToStr(Cm));
    if (AttributeSet(aVm) || Vm != 0)
        writer.AddAttribute(QStringLiteral("vm"), XmlIntToStr(Vm));
    if (AttributeSet(aPh) || Ph)
        writer.AddAttribute(QStringLiteral("ph"), XmlBoolToStr(Ph));
    WriteKeptAttributes(writer);
}

// The children go out in the order f, v, is, which the schema prescribes.
void TCT_Cell::WriteElements(TXpgWriteXML& writer) {
    TXPGBase::WriteChild(writer, *F, QStringLiteral("f"), F->Content);
    if (VPresent || !V.isEmpty()) {
        // The attribute is added before the tag it belongs to. An empty value takes the empty tag
        // only when no xml:space goes with it.
        if (!VSpace.isEmpty())
            writer.AddAttribute(QStringLiteral("xml:space"), VSpace);
        if (V.isEmpty() && VSpace.isEmpty())
            writer.WriteEmptyTag(QStringLiteral("v"));
        else
            writer.WriteTextTag(QStringLiteral("v"), V);
    }
    TXPGBase::WriteChild(writer, *Is, QStringLiteral("is"));
}

void TCT_Cell::Clear() {
    TXPGSmlBase::Clear();
    F->Clear();
    V.clear();
    VPresent = false;
    VSpace.clear();
    Is->Clear();
    R.clear();
    S = 0;
    // Back to 1, not 0: with 0 the test against kCellTypeNumber would succeed and every cleared
    // cell would count as having a t attribute.
    T = kCellTypeNumber;
    Cm = 0;
    Vm = 0;
    Ph = false;
}

// F and Is remain this cell's own objects and take over the contents of the source's. The copy
// therefore does not depend on the source cell, which is cleared and filled again for the next c.
void TCT_Cell::Assign(const TCT_Cell& source) {
    AssignBase(source);
    R = source.R;
    S = source.S;
    T = source.T;
    Cm = source.Cm;
    Vm = source.Vm;
    Ph = source.Ph;
    F->Assign(*source.F);
    V = source.V;
    VPresent = source.VPresent;
    VSpace = source.VSpace;
    Is->Assign(*source.Is);
}

TCT_Row::TCT_Row(TXPGDocBase* owner)
    : TXPGSmlBase(owner), Cell(std::make_unique<TCT_Cell>(owner)), ExtLst(std::make_unique<TCT_ExtensionList>(owner)) {
    ElementCount = 2;
    AttributeCount = 12;
}

TCT_Row::~TCT_Row() = default;

// Cell stands for the one cell held at this moment. Cells that OnWriteCell would still supply are
// not counted, so a row without attributes or other content of its own counts as unassigned, and
// TCT_SheetData::WriteElements skips it without asking for its cells. Setting R is enough to avoid
// that.
int TCT_Row::CountAssigned() {
    int a = 0;
    if (AttributeSet(aR) || R != 0)
        ++a;
    if (AttributeSet(aSpans) || !Spans.isEmpty())
        ++a;
    if (AttributeSet(aS) || S != 0)
        ++a;
    if (AttributeSet(aCustomFormat) || CustomFormat)
        ++a;
    if (AttributeSet(aHt) || Ht != 0.0)
        ++a;
    if (AttributeSet(aHidden) || Hidden)
        ++a;
    if (AttributeSet(aCustomHeight) || CustomHeight)
        ++a;
    if (AttributeSet(aOutlineLevel) || OutlineLevel != 0)
        ++a;
    if (AttributeSet(aCollapsed) || Collapsed)
        ++a;
    if (AttributeSet(aThickTop) || ThickTop)
        ++a;
    if (AttributeSet(aThickBot) || ThickBot)
        ++a;
    if (AttributeSet(aPh) || Ph)
        ++a;
    return Counted(a, Cell->CountAssigned() + ExtLst->CountAssigned(), 0);
}

TXPGBase* TCT_Row::HandleElement(TXPGReader& reader) {
    // The test of the first letter spares other tags the comparison of namespace and name. The
    // cell is cleared before it is handed out, so that an attribute missing from this c cannot
    // keep the value of the previous cell.
    if (reader.TagStartsWithC() && IsSmlElement(reader) && reader.NameIs("c")) {
        Cell->Clear();
        return Cell.get();
    }
    return UnknownElement(reader);
}

void TCT_Row::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i) {
        const QString& ln = attributes.GetLocalName(i);
        const QString& v = attributes.GetValues(i);
        if (!attributes.GetNamespaceURI(i).isEmpty())
            KeepAttribute(attributes, i);
        else if (ln == QLatin1String("r")) {
            R = SmlStrToUInt(v);
            MarkAttribute(aR);
        } else if (ln == QLatin1String("spans")) {
            // The attribute is a list of column ranges such as 1:3 5:8. Each range becomes one
            // string, and WriteAttributes joins them again.
            Spans = SmlSplitList(v);
            MarkAttribute(aSpans);
        } else if (ln == QLatin1String("s")) {
            S = SmlStrToUInt(v);
            MarkAttribute(aS);
        } else if (ln == QLatin1String("customFormat")) {
            CustomFormat = SmlStrToBool(v);
            MarkAttribute(aCustomFormat);
        } else if (ln == QLatin1String("ht")) {
            Ht = SmlStrToFloat(v);
            MarkAttribute(aHt);
        } else if (ln == QLatin1String("hidden")) {
            Hidden = SmlStrToBool(v);
            MarkAttribute(aHidden);
        } else if (ln == QLatin1String("customHeight")) {
            CustomHeight = SmlStrToBool(v);
            MarkAttribute(aCustomHeight);
        } else if (ln == QLatin1String("outlineLevel")) {
            OutlineLevel = SmlStrToUInt(v);
            MarkAttribute(aOutlineLevel);
        } else if (ln == QLatin1String("collapsed")) {
            Collapsed = SmlStrToBool(v);
            MarkAttribute(aCollapsed);
        } else if (ln == QLatin1String("thickTop")) {
            ThickTop = SmlStrToBool(v);
            MarkAttribute(aThickTop);
        } else if (ln == QLatin1String("thickBot")) {
            ThickBot = SmlStrToBool(v);
            MarkAttribute(aThickBot);
        } else if (ln == QLatin1String("ph")) {
            Ph = SmlStrToBool(v);
            MarkAttribute(aPh);
        } else
            KeepAttribute(attributes, i);
    }
}

// Nonzero flags mean that a cell has just been read. Setting them to zero keeps a following child
// of another kind from reporting the same cell a second time. Without a callback the cell is
// dropped, and HandleElement clears its leftovers before the next one.
void TCT_Row::AfterElement() {
    if (Cell->AssignedFlags != 0 && OnReadCell) {
        OnReadCell(*Cell);
        Cell->Clear();
    }
    Cell->AssignedFlags = 0;
}

void TCT_Row::WriteAttributes(TXpgWriteXML& writer) {
    if (AttributeSet(aR) || R != 0)
        writer.AddAttribute(QStringLiteral("r"), XmlIntToStr(R));
    if (AttributeSet(aSpans) || !Spans.isEmpty())
        writer.AddAttribute(QStringLiteral("spans"), SmlJoinList(Spans));
    if (AttributeSet(aS) || S != 0)
        writer.AddAttribute(QStringLiteral("s"), XmlIntToStr(S));
    if (AttributeSet(aCustomFormat) || CustomFormat)
        writer.AddAttribute(QStringLiteral("customFormat"), XmlBoolToStr(CustomFormat));
    if (AttributeSet(aHt) || Ht != 0.0)
        writer.AddAttribute(QStringLiteral("ht"), XmlFloatToStr(Ht));
    if (AttributeSet(aHidden) || Hidden)
        writer.AddAttribute(QStringLiteral("hidden"), XmlBoolToStr(Hidden));
    if (AttributeSet(aCustomHeight) || CustomHeight)
        writer.AddAttribute(QStringLiteral("customHeight"), XmlBoolToStr(CustomHeight));
    if (AttributeSet(aOutlineLevel) || OutlineLevel != 0)
        writer.AddAttribute(QStringLiteral("outlineLevel"), XmlIntToStr(OutlineLevel));
    if (AttributeSet(aCollapsed) || Collapsed)
        writer.AddAttribute(QStringLiteral("collapsed"), XmlBoolToStr(Collapsed));
    if (AttributeSet(aThickTop) || ThickTop)
        writer.AddAttribute(QStringLiteral("thickTop"), XmlBoolToStr(ThickTop));
    if (AttributeSet(aThickBot) || ThickBot)
        writer.AddAttribute(QStringLiteral("thickBot"), XmlBoolToStr(ThickBot));
    if (AttributeSet(aPh) || Ph)
        writer.AddAttribute(QStringLiteral("ph"), XmlBoolToStr(Ph));
    WriteKeptAttributes(writer);
}

// Pulls cells until the callback leaves more false; what it puts in the cell during that last call
// is not written. A cell that comes back unassigned is skipped without ending the loop, so a cell
// after such a gap needs its R to keep its column.
void TCT_Row::WriteElements(TXpgWriteXML& writer) {
    if (OnWriteCell) {
        for (;;) {
            bool more = false;
            OnWriteCell(*Cell, more);
            if (!more)
                break;
            // Refreshes the flags that IsAssigned looks at from the fields the callback has just
            // set.
            Cell->CountAssigned();
            if (!Cell->IsAssigned())
                continue;
            TXPGBase::WriteChild(writer, *Cell, QStringLiteral("c"));
            Cell->Clear();
        }
    }
    TXPGBase::WriteChild(writer, *ExtLst, QStringLiteral("extLst"));
}

void TCT_Row::Clear() {
    TXPGSmlBase::Clear();
    Cell->Clear();
    ExtLst->Clear();
    R = 0;
    Spans.clear();
    S = 0;
    CustomFormat = false;
    Ht = 0.0;
    Hidden = false;
    CustomHeight = false;
    OutlineLevel = 0;
    Collapsed = false;
    ThickTop = false;
    ThickBot = false;
    Ph = false;
}

// Copies the row's own data and its extensions. The cell in passing and the two callbacks of the
// target stay as they are.
void TCT_Row::Assign(const TCT_Row& source) {
    AssignBase(source);
    R = source.R;
    Spans = source.Spans;
    S = source.S;
    CustomFormat = source.CustomFormat;
    Ht = source.Ht;
    Hidden = source.Hidden;
    CustomHeight = source.CustomHeight;
    OutlineLevel = source.OutlineLevel;
    Collapsed = source.Collapsed;
    ThickTop = source.ThickTop;
    ThickBot = source.ThickBot;
    Ph = source.Ph;
    ExtLst->Assign(*source.ExtLst);
}

TCT_SheetData::TCT_SheetData(TXPGDocBase* owner) : TXPGSmlBase(owner), Row(std::make_unique<TCT_Row>(owner)) {
    ElementCount = 1;
}

TCT_SheetData::~TCT_SheetData() = default;

// Returns 1 whatever the callbacks are, so that an empty sheet still gets its element. Counted is
// called for its effect on the flags, not for its result.
int TCT_SheetData::CountAssigned() {
    Counted(0, 1, 0);
    return 1;
}

TXPGBase* TCT_SheetData::HandleElement(TXPGReader& reader) {
    if (IsSmlElement(reader) && reader.NameIs("row")) {
        Row->Clear();
        return Row.get();
    }
    return UnknownElement(reader);
}

void TCT_SheetData::HandleAttributes(TXpgXMLAttributeList& attributes) {
    for (int i = 0; i < attributes.GetCount(); ++i)
        KeepAttribute(attributes, i);
}

// When a row is reported here, its cells have already gone out one by one through the row's own
// OnReadCell. The row keeps its contents after the callback; HandleElement clears it before the
// next one.
void TCT_SheetData::AfterElement() {
    if (Row->AssignedFlags != 0 && OnReadRow)
        OnReadRow(*Row);
    Row->AssignedFlags = 0;
}

void TCT_SheetData::WriteElements(TXpgWriteXML& writer) {
    if (OnWriteRows) {
        OnWriteRows(writer);
        return;
    }
    if (!OnWriteRow)
        return;
    for (;;) {
        bool more = false;
        OnWriteRow(*Row, more);
        if (!more)
            break;
        Row->CountAssigned();
        if (!Row->IsAssigned())
            continue;
        // The attributes are added before the tag is begun, as the writer attaches them to the
        // next tag. Begin and end tags are used even for a row that turns out empty, because its
        // cells are pulled only inside Row->WriteElements.
        Row->WriteAttributes(writer);
        writer.BeginTag(QStringLiteral("row"));
        Row->WriteElements(writer);
        writer.EndTag();
    }
}

void TCT_SheetData::Clear() {
    TXPGSmlBase::Clear();
    Row->Clear();
}

void TCT_SheetData::Assign(const TCT_SheetData& source) {
    AssignBase(source);
    Row->Assign(*source.Row);
}
