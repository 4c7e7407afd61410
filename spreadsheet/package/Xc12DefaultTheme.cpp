// The default DrawingML theme written when a workbook has none of its own.
#include "spreadsheet/package/Xc12FileData5.h"

#include <QByteArray>

namespace {

// The theme up to its font scheme.
const char* const ThemeHead =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">\r"
    "\t<a:themeElements>\r"
    "\t\t<a:clrScheme name=\"Office\">\r"
    "\t\t\t<a:dk1>\r"
    "\t\t\t\t<a:sysClr val=\"windowText\" lastClr=\"000000\"/>\r"
    "\t\t\t</a:dk1>\r"
    "\t\t\t<a:lt1>\r"
    "\t\t\t\t<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>\r"
    "\t\t\t</a:lt1>\r"
    "\t\t\t<a:dk2>\r"
    "\t\t\t\t<a:srgbClr val=\"1F497D\"/>\r"
    "\t\t\t</a:dk2>\r"
    "\t\t\t<a:lt2>\r"
    "\t\t\t\t<a:srgbClr val=\"EEECE1\"/>\r"
    "\t\t\t</a:lt2>\r"
    "\t\t\t<a:accent1>\r"
    "\t\t\t\t<a:srgbClr val=\"4F81BD\"/>\r"
    "\t\t\t</a:accent1>\r"
    "\t\t\t<a:accent2>\r"
    "\t\t\t\t<a:srgbClr val=\"C0504D\"/>\r"
    "\t\t\t</a:accent2>\r"
    "\t\t\t<a:accent3>\r"
    "\t\t\t\t<a:srgbClr val=\"9BBB59\"/>\r"
    "\t\t\t</a:accent3>\r"
    "\t\t\t<a:accent4>\r"
    "\t\t\t\t<a:srgbClr val=\"8064A2\"/>\r"
    "\t\t\t</a:accent4>\r"
    "\t\t\t<a:accent5>\r"
    "\t\t\t\t<a:srgbClr val=\"4BACC6\"/>\r"
    "\t\t\t</a:accent5>\r"
    "\t\t\t<a:accent6>\r"
    "\t\t\t\t<a:srgbClr val=\"F79646\"/>\r"
    "\t\t\t</a:accent6>\r"
    "\t\t\t<a:hlink>\r"
    "\t\t\t\t<a:srgbClr val=\"0000FF\"/>\r"
    "\t\t\t</a:hlink>\r"
    "\t\t\t<a:folHlink>\r"
    "\t\t\t\t<a:srgbClr val=\"800080\"/>\r"
    "\t\t\t</a:folHlink>\r"
    "\t\t</a:clrScheme>\r"
    "\t\t<a:fontScheme name=\"Office\">\r";

// The font scheme: each script's typeface among the major (heading) and the minor (body) fonts.
struct TScriptFont {
    // The four-letter script code, written as it stands into the script attribute of a font
    // element.
    const char* Script;
    // Chosen when AppendFonts is called with major true, as for the heading fonts.
    const char* Major;
    // Chosen when major is false. It is stored separately because a script may use another face
    // for body text, as Khmr does with DaunPenh against MoolBoran for headings.
    const char* Minor;
};
// The rows are written in this order, once into each of the two font lists, so a row added here
// appears in both. The texts go into attribute values without escaping: a name holding a quote, an
// ampersand or an angle bracket would break the XML.
const TScriptFont ScriptFonts[] = {
    {"Jpan", "?? ?????", "?? ?????"},
    {"Hang", "?? ??", "?? ??"},
    {"Hans", "??", "??"},
    {"Hant", "????", "????"},
    {"Arab", "Times New Roman", "Arial"},
    {"Hebr", "Times New Roman", "Arial"},
    {"Thai", "Tahoma", "Tahoma"},
    {"Ethi", "Nyala", "Nyala"},
    {"Beng", "Vrinda", "Vrinda"},
    {"Gujr", "Shruti", "Shruti"},
    {"Khmr", "MoolBoran", "DaunPenh"},
    {"Knda", "Tunga", "Tunga"},
    {"Guru", "Raavi", "Raavi"},
    {"Cans", "Euphemia", "Euphemia"},
    {"Cher", "Plantagenet Cherokee", "Plantagenet Cherokee"},
    {"Yiii", "Microsoft Yi Baiti", "Microsoft Yi Baiti"},
    {"Tibt", "Microsoft Himalaya", "Microsoft Himalaya"},
    {"Thaa", "MV Boli", "MV Boli"},
    {"Deva", "Mangal", "Mangal"},
    {"Telu", "Gautami", "Gautami"},
    {"Taml", "Latha", "Latha"},
    {"Syrc", "Estrangelo Edessa", "Estrangelo Edessa"},
    {"Orya", "Kalinga", "Kalinga"},
    {"Mlym", "Kartika", "Kartika"},
    {"Laoo", "DokChampa", "DokChampa"},
    {"Sinh", "Iskoola Pota", "Iskoola Pota"},
    {"Mong", "Mongolian Baiti", "Mongolian Baiti"},
    {"Viet", "Times New Roman", "Arial"},
    {"Uigh", "Microsoft Uighur", "Microsoft Uighur"},
};

// The theme from the end of its font scheme to its effect styles.
const char* const ThemeFormatHead =
    "\t\t</a:fontScheme>\r"
    "\t\t<a:fmtScheme name=\"Office\">\r"
    "\t\t\t<a:fillStyleLst>\r"
    "\t\t\t\t<a:solidFill>\r"
    "\t\t\t\t\t<a:schemeClr val=\"phClr\"/>\r"
    "\t\t\t\t</a:solidFill>\r"
    "\t\t\t\t<a:gradFill rotWithShape=\"1\">\r"
    "\t\t\t\t\t<a:gsLst>\r"
    "\t\t\t\t\t\t<a:gs pos=\"0\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"50000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"300000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"35000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"37000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"300000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"100000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"15000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"350000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t</a:gsLst>\r"
    "\t\t\t\t\t<a:lin ang=\"16200000\" scaled=\"1\"/>\r"
    "\t\t\t\t</a:gradFill>\r"
    "\t\t\t\t<a:gradFill rotWithShape=\"1\">\r"
    "\t\t\t\t\t<a:gsLst>\r"
    "\t\t\t\t\t\t<a:gs pos=\"0\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"51000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"130000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"80000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"93000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"130000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"100000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"94000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"135000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t</a:gsLst>\r"
    "\t\t\t\t\t<a:lin ang=\"16200000\" scaled=\"0\"/>\r"
    "\t\t\t\t</a:gradFill>\r"
    "\t\t\t</a:fillStyleLst>\r"
    "\t\t\t<a:lnStyleLst>\r"
    "\t\t\t\t<a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">\r"
    "\t\t\t\t\t<a:solidFill>\r"
    "\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t<a:shade val=\"95000\"/>\r"
    "\t\t\t\t\t\t\t<a:satMod val=\"105000\"/>\r"
    "\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t</a:solidFill>\r"
    "\t\t\t\t\t<a:prstDash val=\"solid\"/>\r"
    "\t\t\t\t</a:ln>\r"
    "\t\t\t\t<a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">\r"
    "\t\t\t\t\t<a:solidFill>\r"
    "\t\t\t\t\t\t<a:schemeClr val=\"phClr\"/>\r"
    "\t\t\t\t\t</a:solidFill>\r"
    "\t\t\t\t\t<a:prstDash val=\"solid\"/>\r"
    "\t\t\t\t</a:ln>\r"
    "\t\t\t\t<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">\r"
    "\t\t\t\t\t<a:solidFill>\r"
    "\t\t\t\t\t\t<a:schemeClr val=\"phClr\"/>\r"
    "\t\t\t\t\t</a:solidFill>\r"
    "\t\t\t\t\t<a:prstDash val=\"solid\"/>\r"
    "\t\t\t\t</a:ln>\r"
    "\t\t\t</a:lnStyleLst>\r"
    "\t\t\t<a:effectStyleLst>\r";

// The third effect style's scene and bevel.
const char* const ThemeScene3d =
    "\t\t\t\t\t<a:scene3d>\r"
    "\t\t\t\t\t\t<a:camera prst=\"orthographicFront\">\r"
    "\t\t\t\t\t\t\t<a:rot lat=\"0\" lon=\"0\" rev=\"0\"/>\r"
    "\t\t\t\t\t\t</a:camera>\r"
    "\t\t\t\t\t\t<a:lightRig rig=\"threePt\" dir=\"t\">\r"
    "\t\t\t\t\t\t\t<a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/>\r"
    "\t\t\t\t\t\t</a:lightRig>\r"
    "\t\t\t\t\t</a:scene3d>\r"
    "\t\t\t\t\t<a:sp3d>\r"
    "\t\t\t\t\t\t<a:bevelT w=\"63500\" h=\"25400\"/>\r"
    "\t\t\t\t\t</a:sp3d>\r";

// The theme after its effect styles.
const char* const ThemeTail =
    "\t\t\t</a:effectStyleLst>\r"
    "\t\t\t<a:bgFillStyleLst>\r"
    "\t\t\t\t<a:solidFill>\r"
    "\t\t\t\t\t<a:schemeClr val=\"phClr\"/>\r"
    "\t\t\t\t</a:solidFill>\r"
    "\t\t\t\t<a:gradFill rotWithShape=\"1\">\r"
    "\t\t\t\t\t<a:gsLst>\r"
    "\t\t\t\t\t\t<a:gs pos=\"0\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"40000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"350000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"40000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"45000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"99000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"350000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"100000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"20000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"255000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t</a:gsLst>\r"
    "\t\t\t\t\t<a:path path=\"circle\">\r"
    "\t\t\t\t\t\t<a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\"/>\r"
    "\t\t\t\t\t</a:path>\r"
    "\t\t\t\t</a:gradFill>\r"
    "\t\t\t\t<a:gradFill rotWithShape=\"1\">\r"
    "\t\t\t\t\t<a:gsLst>\r"
    "\t\t\t\t\t\t<a:gs pos=\"0\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:tint val=\"80000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"300000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t\t<a:gs pos=\"100000\">\r"
    "\t\t\t\t\t\t\t<a:schemeClr val=\"phClr\">\r"
    "\t\t\t\t\t\t\t\t<a:shade val=\"30000\"/>\r"
    "\t\t\t\t\t\t\t\t<a:satMod val=\"200000\"/>\r"
    "\t\t\t\t\t\t\t</a:schemeClr>\r"
    "\t\t\t\t\t\t</a:gs>\r"
    "\t\t\t\t\t</a:gsLst>\r"
    "\t\t\t\t\t<a:path path=\"circle\">\r"
    "\t\t\t\t\t\t<a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/>\r"
    "\t\t\t\t\t</a:path>\r"
    "\t\t\t\t</a:gradFill>\r"
    "\t\t\t</a:bgFillStyleLst>\r"
    "\t\t</a:fmtScheme>\r"
    "\t</a:themeElements>\r"
    "\t<a:objectDefaults/>\r"
    "\t<a:extraClrSchemeLst/>\r"
    "</a:theme>";

// Appends one complete font collection to out. The element name is used for both the opening and
// the closing tag, so the two cannot differ. The flag major only selects the column of
// ScriptFonts; it is not derived from element, so a caller has to pass a pair that agrees, such as
// majorFont with true.
void AppendFonts(QByteArray& out, const char* element, const char* latin, bool major) {
    // The QByteArray around the first literal makes each plus a concatenation; two plain char
    // pointers cannot be added in C++.
    out += QByteArray("\t\t\t<a:") + element + ">\r";
    // The schema fixes the order in a font collection: latin, ea, cs, then the fonts by script.
    // Moving these lines or the loop below would make the theme invalid.
    out += QByteArray("\t\t\t\t<a:latin typeface=\"") + latin + "\"/>\r";
    out += "\t\t\t\t<a:ea typeface=\"\"/>\r";
    out += "\t\t\t\t<a:cs typeface=\"\"/>\r";
    // One font line for each row. For the Khmr row the typeface is MoolBoran in the major list and
    // DaunPenh in the minor one. The parentheses around the choice are needed, since plus binds
    // tighter than the conditional operator.
    for (const TScriptFont& f : ScriptFonts)
        out += QByteArray("\t\t\t\t<a:font script=\"") + f.Script + "\" typeface=\"" + (major ? f.Major : f.Minor) +
               "\"/>\r";
    // Closes what the first line opened, at the same indent of three tabs; the font scheme around
    // it stays open for the next collection.
    out += QByteArray("\t\t\t</a:") + element + ">\r";
}

// One effect style: an outer shadow of the distance and opacity, and what follows it.
void AppendEffectStyle(QByteArray& out, const char* dist, const char* alpha, const char* more) {
    // The values arrive as text and are inserted unchanged, so callers pass them already in
    // DrawingML units. The tabs continue the depth at which ThemeFormatHead leaves the effect
    // style list open.
    out += "\t\t\t\t<a:effectStyle>\r";
    out += "\t\t\t\t\t<a:effectLst>\r";
    // Distances are in EMU, 12700 to the point: the blur radius of 40000 is about 3.15 pt and a
    // dist of 20000 about 1.57 pt. Angles count 60000ths of a degree, so 5400000 is 90 degrees,
    // which casts the shadow straight down.
    out += QByteArray("\t\t\t\t\t\t<a:outerShdw blurRad=\"40000\" dist=\"") + dist +
           "\" dir=\"5400000\" rotWithShape=\"0\">\r";
    out += "\t\t\t\t\t\t\t<a:srgbClr val=\"000000\">\r";
    // Opacity in thousandths of a percent: 38000 leaves the black shadow 38% opaque. The element
    // has to stand inside the colour it modifies.
    out += QByteArray("\t\t\t\t\t\t\t\t<a:alpha val=\"") + alpha + "\"/>\r";
    out += "\t\t\t\t\t\t\t</a:srgbClr>\r";
    out += "\t\t\t\t\t\t</a:outerShdw>\r";
    out += "\t\t\t\t\t</a:effectLst>\r";
    // Goes in after the effect list has closed and before the style does, because the schema wants
    // the scene and the shape bevel as later siblings of the effect list. The text has to be
    // well-formed and bring its own indentation and line ends.
    out += more;
    out += "\t\t\t\t</a:effectStyle>\r";
}

}  // namespace

// Builds the theme by joining fixed text with generated parts, strictly in document order. The
// constant pieces are not well-formed alone: each opens elements that a later one closes, so no
// step can be dropped or moved by itself. The result starts at the theme element, without an XML
// declaration, and its lines end in a bare carriage return, apart from the last, which has no line
// end.
QByteArray Xc12DefaultThemeXml() {
    // Leaves three elements open: the theme, its themeElements and the font scheme.
    QByteArray out(ThemeHead);
    // The major collection has to come before the minor one in a font scheme. Cambria becomes the
    // latin heading face; the other scripts take theirs from the table.
    AppendFonts(out, "majorFont", "Cambria", true);
    AppendFonts(out, "minorFont", "Calibri", false);
    // Closes the font scheme, then writes the fill and line styles whole and stops just inside the
    // effect style list.
    out += ThemeFormatHead;
    // The schema asks for at least three effect styles, and shapes refer to them by position, so
    // both the number and the order of these calls matter.
    AppendEffectStyle(out, "20000", "38000", "");
    AppendEffectStyle(out, "23000", "35000", "");
    // Has the same shadow as the second style, 23000 EMU or about 1.81 pt away and 35% opaque; the
    // camera, light rig and bevel set it apart.
    AppendEffectStyle(out, "23000", "35000", ThemeScene3d);
    // Closes the effect style list first, then adds the background fills and ends the remaining
    // open elements.
    out += ThemeTail;
    return out;
}
