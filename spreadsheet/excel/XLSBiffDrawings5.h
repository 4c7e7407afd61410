#pragma once
// What a loaded .xls workbook's kept drawing records hold for the workbook
// interface: the cell notes of a sheet and its pictures with their anchors.
// The records themselves stay as read and are written back unchanged.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class TBaseRecordStorage;

struct TXLSBiffNote {
    int Col = 0, Row = 0;
    QString Author;
    QString Text;
};

struct TXLSBiffPicture {
    int BlipIndex = 0;  // 1-based position in the picture store
    int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
    int Dx1 = 0, Dy1 = 0, Dx2 = 0, Dy2 = 0;  // 1/1024 of a column, 1/256 of a row
};

// One picture of the store: its image type (the BLIP types: 2 EMF, 3 WMF,
// 4 PICT, 5 JPEG, 6 PNG, 7 DIB, 17 TIFF) and the image as a file holds it:
// metafiles inflated, a WMF with its placeable header, a PICT after its
// 512-byte file header, a DIB with its bitmap file header. Empty when the
// record is damaged.
struct TXLSBiffBlip {
    int Type = 0;
    QByteArray Data;
};

// The notes of a sheet's drawing records, their texts joined from the text
// objects; damaged or cut records are skipped.
std::vector<TXLSBiffNote> ReadBiffNotes(const TBaseRecordStorage& objects);
// The shapes of a sheet's drawing records that show a stored picture.
std::vector<TXLSBiffPicture> ReadBiffPictures(const TBaseRecordStorage& objects);
// The picture store of the workbook's drawing group, in store order.
std::vector<TXLSBiffBlip> ReadBiffBlips(const TBaseRecordStorage& group);

// A picture to add to an .xls workbook that has no drawings: its image, its
// sheet and the cells of its corners with offsets.
struct TXLSBiffNewPicture {
    int Sheet = 0;
    QByteArray Data;
    // The blip type: 5 JPEG, 6 PNG, 7 DIB (a bitmap file without its file header).
    uint8_t BlipType = 6;
    TXLSBiffPicture Anchor;
};

// A cell note to add to a sheet without drawings of its own.
struct TXLSBiffNewNote {
    int Sheet = 0;
    int Col = 0, Row = 0;
    QString Author;
    QString Text;
};

// The drawing group record of the pictures' store, and for each sheet with
// pictures or notes its drawing, object and text records and its note
// records, appended to the given storages.
void BuildBiffPictures(const std::vector<TXLSBiffNewPicture>& pictures, TBaseRecordStorage& group,
                       const std::function<TBaseRecordStorage&(int)>& sheetObjects,
                       const std::vector<TXLSBiffNewNote>& notes = {});

// A drop-down arrow of a sheet's filter: the cell it stands on and whether
// its column is filtered.
struct TXLSBiffFilterArrow {
    int Col = 0, Row = 0;
    bool Filtered = false;
    bool operator==(const TXLSBiffFilterArrow&) const = default;
};

// The filter arrows among a sheet's drawing records: the combo box objects of
// the filter kind, in record order.
std::vector<TXLSBiffFilterArrow> ReadBiffFilterArrows(const TBaseRecordStorage& objects);
// Puts the given arrows in place of the filter arrows of a sheet's drawing
// records. The drawing's shape count and last shape id and the drawing
// group's counts and id clusters follow; a sheet without drawing records gets
// a drawing, a workbook without a drawing group gets one. False when nothing
// changed: the arrows are there already, or the drawing records are not of
// the form this can edit or would not hold the arrows where they are put.
bool SetBiffFilterArrows(TBaseRecordStorage& objects, TBaseRecordStorage& group,
                         const std::vector<TXLSBiffFilterArrow>& arrows);
