#pragma once
// Cell formats (XF records) of Excel 5.0/95 (16 bytes) and of BIFF8 (20
// bytes), each made from the other: the reader reads the BIFF8 form, the
// writer makes it. BIFF5 has four text directions for BIFF8's angles, three
// bits of border style for four, and no indent, shrinking or diagonal lines.
#include <QByteArray>

// The BIFF5 body of a BIFF8 one.
QByteArray XFBodyToBiff5(const QByteArray& biff8);
// The BIFF8 body of a BIFF5 one; an empty body for one of another size.
QByteArray XFBodyToBiff8(const QByteArray& biff5);
