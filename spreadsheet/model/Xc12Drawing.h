#pragma once
// A sheet's drawing: its anchors in drawing order. Pictures placed by the
// program are held whole and written from the model; an anchor read from a
// drawing part keeps its content (shapes, pictures, graphic frames, charts,
// client data) as written, with the relationships it names kept by the reader,
// while its position is held by the model.
#include "spreadsheet/model/Xc12KeptContent.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A picture placed on the sheet: its image, the cell of its top left corner
// with offsets, and its size; offsets and size in EMUs (914400 to the inch).
struct TXc12Picture {
    QByteArray Data;
    QString Extension;  // "png", "jpeg", "bmp", "emf", "wmf", "pict" or "tiff"
    QString Name;       // shown by spreadsheet programs; empty gives "Picture n"
    int Col = 0, Row = 0;
    qint64 ColOffset = 0, RowOffset = 0;
    qint64 Width = 0, Height = 0;
    // Anchored at two cells: the cell of the bottom right corner with offsets.
    bool TwoCell = false;
    int Col2 = 0, Row2 = 0;
    qint64 Col2Offset = 0, Row2Offset = 0;
    // A two-cell picture sized with its cells as well as moved with them.
    bool SizeWithCells = false;
    // Held by the drawing records an .xls file was read with, which go back as read.
    bool FromFile = false;
};

enum class TXc12AnchorKind { TwoCell, OneCell, Absolute, Other };

// A cell corner of an anchor; offsets in EMUs.
struct TXc12AnchorMarker {
    int Col = 0, Row = 0;
    qint64 ColOff = 0, RowOff = 0;
};

// A picture inside a group shape read from a part: its shown name, the
// relationship of its image and that image's part name.
struct TXc12GroupPicture {
    QString Name;
    QString ImageRelId;
    QString ImagePart;
};

struct TXc12DrawingAnchor {
    TXc12AnchorKind Kind = TXc12AnchorKind::OneCell;
    TXc12AnchorMarker From, To;  // To: two-cell anchors
    qint64 X = 0, Y = 0;         // absolute anchors
    qint64 Cx = 0, Cy = 0;       // one-cell and absolute anchors
    // Read from a part: the element's qualified name and attributes as
    // written, and what follows its position elements up to its end tag (for
    // an element that is no anchor, such as alternate content: the whole element).
    QByteArray Tag;
    QByteArray Attributes;
    QByteArray Content;
    // A picture read from a part: its shown name, and the relationship of its
    // image and that image's part name (filled by the package reader).
    bool IsPicture = false;
    QString PictureName;
    QString ImageRelId;
    QString ImagePart;
    // The pictures inside a group shape read from a part, in document order;
    // the group itself stays in Content as read.
    std::vector<TXc12GroupPicture> GroupPictures;
    // A picture placed by the program or taken from an .xls file, written from
    // the model; Content is then empty.
    std::unique_ptr<TXc12Picture> Picture;

    bool IsRead() const { return !Tag.isEmpty(); }
};

// Kind 12 of the class factory: the drawing document of a worksheet.
class TXPGDocXLSXDrawing {
public:
    virtual ~TXPGDocXLSXDrawing() = default;

    int Count() const { return int(FAnchors.size()); }
    TXc12DrawingAnchor& Items(int index) { return *FAnchors[size_t(index)]; }
    const TXc12DrawingAnchor& Items(int index) const { return *FAnchors[size_t(index)]; }
    bool IsEmpty() const { return FAnchors.empty(); }
    // A picture placed after the anchors held, one-cell anchored at its corner.
    TXc12DrawingAnchor& AddPicture(const TXc12Picture& picture);
    void Delete(int index);
    void Clear();
    // The pictures held whole (placed by the program or taken from an .xls file).
    std::vector<const TXc12Picture*> Pictures() const;

    // Reads a drawing part; raises naming the part and the byte offset when its
    // XML is damaged or it holds no drawing. What was held before is replaced.
    void LoadFromBytes(const QByteArray& xml, const QString& partName);
    // The drawing part: the root as read (or a new one), each anchor's position
    // from the model; imageRelId names the relationship of a held picture's image.
    QByteArray SaveToBytes(const std::function<QString(const TXc12Picture&, int index)>& imageRelId) const;

    // True after a drawing part was read into it.
    bool Loaded = false;
    // The root element's qualified name and attributes as read.
    QByteArray RootTag;
    QByteArray RootAttributes;
    // The sheet's relationship to the part read, and the reader's record of the
    // relationships its anchors name.
    QString RelId;
    std::shared_ptr<TXc12KeptContent> Kept;

private:
    std::vector<std::unique_ptr<TXc12DrawingAnchor>> FAnchors;
};
