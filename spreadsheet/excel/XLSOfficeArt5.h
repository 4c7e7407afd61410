#pragma once
// The Office Drawing streams that the drawing records of an .xls workbook
// carry (MSODRAWINGGROUP in the globals, MSODRAWING in each sheet): walking
// their records, and building them.
#include "spreadsheet/xls/BIFF_RecordIds5.h"

#include <QByteArray>

#include <functional>

class TBaseRecordStorage;

// One record of an Office Drawing stream: its header fields and body.
struct TArtRecord {
    int Instance = 0;
    int Type = 0;
    bool Container = false;
    QByteArray Body;
};

// Walks the records of a stream between two offsets, containers depth first
// (at most 16 deep); f sees each record with its depth. A record that runs
// past the end stops the walk.
void WalkArt(const QByteArray& s, qsizetype from, qsizetype to, int depth,
             const std::function<void(const TArtRecord&, int)>& f);
// The stream the records of one id hold, one record after another; the
// drawing group's goes on in CONTINUE records.
QByteArray ArtStream(const TBaseRecordStorage& records, uint16_t id);

// One record: version, instance, type and body.
QByteArray Art(int version, int instance, int type, const QByteArray& body);
QByteArray ArtContainer(int type, const QByteArray& children, int instance = 0);
// A shape (FSP) of a shape type with its id and flags.
QByteArray ArtShape(int type, quint32 spid, quint32 flags);
// An OBJ record's body: its ftCmo (object type, id, flags), then the subrecords given.
QByteArray ObjBody(int kind, int id, int flags, const QByteArray& more);
