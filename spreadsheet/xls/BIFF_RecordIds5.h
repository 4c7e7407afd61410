#pragma once
// The numbers of the BIFF record stream, each named once: record ids of
// Excel 2.1 to 97-2003 files (BIFF2 to BIFF8, chart records included), the
// substream types of a BOF record, the kinds of SUPBOOK records, the subrecords and object types of an OBJ
// record, the value types of AUTOFILTER and CRN records, a few formula
// tokens, and the record types
// of the Office Drawing streams that MSODRAWINGGROUP and MSODRAWING records
// carry. Readers and writers switch on these names, never on bare numbers.
//
// A record whose id changed between versions has one name per id: the name
// alone is the id of BIFF5 and BIFF8, a digit after it the first version of
// an older id (FORMULA3 is the FORMULA record of BIFF3).
#include <cstdint>

enum TBiffRecordId : uint16_t {
    // Substreams and the stream itself.
    ridBOF2 = 0x0009,
    ridBOF3 = 0x0209,
    ridBOF4 = 0x0409,
    ridBOF = 0x0809,
    ridEOF = 0x000A,
    ridCONTINUE = 0x003C,
    ridFILEPASS = 0x002F,
    ridINTERFACEHDR = 0x00E1,
    ridMMS = 0x00C1,
    ridINTERFACEEND = 0x00E2,
    ridFILESHARING = 0x005B,
    ridWRITEACCESS = 0x005C,
    ridCODEPAGE = 0x0042,
    ridDSF = 0x0161,
    ridTABID = 0x013D,
    ridFNGROUPCOUNT = 0x009C,
    ridOBPROJ = 0x00D3,
    ridUSREXCL = 0x0194,
    ridFILELOCK = 0x0195,
    ridRRDINFO = 0x0196,
    ridRRDHEAD = 0x0138,

    // Workbook globals.
    ridWINDOWPROTECT = 0x0019,
    ridPROTECT = 0x0012,
    ridPASSWORD = 0x0013,
    ridPROT4REV = 0x01AF,
    ridPROT4REVPASS = 0x01BC,
    ridWINDOW1 = 0x003D,
    ridBACKUP = 0x0040,
    ridHIDEOBJ = 0x008D,
    ridDATEMODE = 0x0022,
    ridPRECISION = 0x000E,
    ridREFRESHALL = 0x01B7,
    ridBOOKBOOL = 0x00DA,
    ridUSESELFS = 0x0160,
    ridCOUNTRY = 0x008C,
    ridRECALCID = 0x01C1,
    ridBOUNDSHEET = 0x0085,
    ridBUNDLESHEET = 0x008E,  // Excel 4.0 workbooks: a sheet with its BOF position
    ridPALETTE = 0x0092,
    ridSST = 0x00FC,
    ridEXTSST = 0x00FF,
    ridUSERBVIEW = 0x01A9,
    ridUSERSVIEWBEGIN = 0x01AA,
    ridUSERSVIEWEND = 0x01AB,
    ridBOOKEXT = 0x0863,
    ridCOMPAT12 = 0x088C,
    ridTABLESTYLES = 0x088E,
    ridTHEME = 0x0896,
    ridMTRSETTINGS = 0x089A,
    ridCOMPRESSPICTURES = 0x089B,
    ridFORCEFULLCALCULATION = 0x08A3,

    // Formatting.
    ridFONT = 0x0031,  // also BIFF2
    ridFONT3 = 0x0231,
    ridFORMAT2 = 0x001E,
    ridFORMAT = 0x041E,  // also BIFF4
    ridXF2 = 0x0043,
    ridXF3 = 0x0243,
    ridXF4 = 0x0443,
    ridXF = 0x00E0,
    ridIXFE = 0x0044,  // BIFF2: the XF index of the next cell
    ridSTYLE = 0x0293,
    ridSTYLEEXT = 0x0892,
    ridXFCRC = 0x087C,
    ridXFEXT = 0x087D,

    // Defined names and references to other workbooks.
    ridNAME = 0x0018,  // also BIFF2
    ridNAME3 = 0x0218,
    ridEXTERNCOUNT = 0x0016,
    ridEXTERNSHEET = 0x0017,
    ridEXTERNNAME = 0x0023,  // also BIFF2
    ridEXTERNNAME3 = 0x0223,
    ridSUPBOOK = 0x01AE,
    ridXCT = 0x0059,
    ridCRN = 0x005A,

    // Cells.
    ridDIMENSIONS = 0x0200,
    ridROW = 0x0208,
    ridINDEX = 0x020B,
    ridDBCELL = 0x00D7,
    ridBLANK2 = 0x0001,
    ridBLANK = 0x0201,
    ridMULBLANK = 0x00BE,
    ridINTEGER = 0x0002,  // BIFF2 only
    ridNUMBER2 = 0x0003,
    ridNUMBER = 0x0203,
    ridRK = 0x027E,
    ridMULRK = 0x00BD,
    ridLABEL2 = 0x0004,
    ridLABEL = 0x0204,
    ridRSTRING = 0x00D6,
    ridLABELSST = 0x00FD,
    ridBOOLERR2 = 0x0005,
    ridBOOLERR = 0x0205,
    ridFORMULA = 0x0006,  // also BIFF2
    ridFORMULA3 = 0x0206,
    ridFORMULA4 = 0x0406,
    ridSTRING2 = 0x0007,
    ridSTRING = 0x0207,
    ridSHRFMLA5 = 0x00BC,  // the older id of SHRFMLA
    ridSHRFMLA = 0x04BC,
    ridARRAY = 0x0221,
    ridTABLE = 0x0236,

    // Worksheet settings.
    ridCALCCOUNT = 0x000C,
    ridCALCMODE = 0x000D,
    ridREFMODE = 0x000F,
    ridDELTA = 0x0010,
    ridITERATION = 0x0011,
    ridSAVERECALC = 0x005F,
    ridPRINTHEADERS = 0x002A,
    ridPRINTGRIDLINES = 0x002B,
    ridGRIDSET = 0x0082,
    ridGUTS = 0x0080,
    ridDEFAULTROWHEIGHT = 0x0225,
    ridWSBOOL = 0x0081,
    ridHORIZONTALPAGEBREAKS = 0x001B,
    ridVERTICALPAGEBREAKS = 0x001A,
    ridHEADER = 0x0014,
    ridFOOTER = 0x0015,
    ridHCENTER = 0x0083,
    ridVCENTER = 0x0084,
    ridLEFTMARGIN = 0x0026,
    ridRIGHTMARGIN = 0x0027,
    ridTOPMARGIN = 0x0028,
    ridBOTTOMMARGIN = 0x0029,
    ridSETUP = 0x00A1,
    ridDEFCOLWIDTH = 0x0055,
    ridCOLINFO = 0x007D,
    ridWINDOW2 = 0x023E,
    ridPANE = 0x0041,
    ridSELECTION = 0x001D,
    ridMERGEDCELLS = 0x00E5,
    ridCONDFMT = 0x01B0,
    ridCF = 0x01B1,
    ridDVAL = 0x01B2,
    ridDV = 0x01BE,
    ridHLINK = 0x01B8,
    ridHLINKTOOLTIP = 0x0800,
    ridFILTERMODE = 0x009B,
    ridAUTOFILTERINFO = 0x009D,
    ridAUTOFILTER = 0x009E,

    // Drawings, objects and notes.
    ridMSODRAWINGGROUP = 0x00EB,
    ridMSODRAWING = 0x00EC,
    ridMSODRAWINGSELECTION = 0x00ED,
    ridOBJ = 0x005D,
    ridTXO = 0x01B6,
    ridNOTE = 0x001C,

    // Charts.
    ridUNITS = 0x1001,
    ridCHART = 0x1002,
    ridSERIES = 0x1003,
    ridDATAFORMAT = 0x1006,
    ridLINEFORMAT = 0x1007,
    ridMARKERFORMAT = 0x1009,
    ridAREAFORMAT = 0x100A,
    ridPIEFORMAT = 0x100B,
    ridATTACHEDLABEL = 0x100C,
    ridSERIESTEXT = 0x100D,
    ridCHARTFORMAT = 0x1014,
    ridLEGEND = 0x1015,
    ridSERIESLIST = 0x1016,
    ridBAR = 0x1017,
    ridLINE = 0x1018,
    ridPIE = 0x1019,
    ridAREA = 0x101A,
    ridSCATTER = 0x101B,
    ridCHARTLINE = 0x101C,
    ridAXIS = 0x101D,
    ridTICK = 0x101E,
    ridVALUERANGE = 0x101F,
    ridCATSERRANGE = 0x1020,
    ridAXISLINEFORMAT = 0x1021,
    ridDEFAULTTEXT = 0x1024,
    ridTEXT = 0x1025,
    ridFONTX = 0x1026,
    ridOBJECTLINK = 0x1027,
    ridFRAME = 0x1032,
    ridBEGIN = 0x1033,
    ridEND = 0x1034,
    ridPLOTAREA = 0x1035,
    ridAXISPARENT = 0x1041,
    ridSHTPROPS = 0x1044,
    ridAXESUSED = 0x1046,
    ridAI = 0x1051,  // a series' link: its formula references sheets and names
};

// The BOF of each version (BIFF2, 3, 4, 5 and 8); no other record opens a
// substream, whatever its low byte (a chart's 0x1009 is a marker format).
constexpr bool IsBofId(uint16_t id) { return id == ridBOF2 || id == ridBOF3 || id == ridBOF4 || id == ridBOF; }

// The ROW record's option bits (32 bits from offset 12) and the cell store's
// row flags they stand for; the reader and the writer both walk the table.
constexpr uint32_t RowOutlineLevelBits = 0x00000007;
constexpr uint32_t RowFormattedBit = 0x00000080;
constexpr uint32_t RowReservedBit = 0x00000100;  // always set
struct TBiffRowFlag {
    uint32_t Option;
    uint8_t StoreFlag;
};
inline constexpr TBiffRowFlag BiffRowFlags[] = {
    {0x00000020, 0x01},  // zero height (hidden)
    {0x00000040, 0x02},  // custom height
    {0x00000010, 0x04},  // collapsed
    {0x10000000, 0x08},  // thick top border
    {0x20000000, 0x10},  // thick bottom border
    {0x40000000, 0x20},  // phonetic guide shown
};
// The cell store's row flag of a height taken from a ROW record as it stands,
// not set by the user: written back as read (a row without it, and without a
// custom height, gets the sheet's default height).
constexpr uint8_t RowFlagHeightRead = 0x40;

// The version and substream type of a BOF record.
enum TBiffBof : uint16_t {
    bofBiff5 = 0x0500,
    bofBiff8 = 0x0600,
    bofWorkbookGlobals = 0x0005,
    bofVisualBasic = 0x0006,
    bofWorksheet = 0x0010,
    bofChart = 0x0020,
    bofMacroSheet = 0x0040,
    bofWorkspace = 0x0100,  // an Excel 4.0 workbook
};

// What a SUPBOOK record holds in place of its count of sheets when it is no
// other workbook's.
enum TBiffSupBookKind : uint16_t {
    sbSelf = 0x0401,   // this workbook
    sbAddIn = 0x3A01,  // add-in functions
};

// The subrecords of an OBJ record.
enum TBiffObjSubrecord : uint16_t {
    ftEnd = 0x00,
    ftCf = 0x07,
    ftPioGrbit = 0x08,
    ftSbs = 0x0C,
    ftNts = 0x0D,
    ftLbsData = 0x13,
    ftCmo = 0x15,
};

// The object types of an OBJ record's ftCmo.
enum TBiffObjectType : uint16_t {
    otGroup = 0x00,
    otLine = 0x01,
    otRectangle = 0x02,
    otOval = 0x03,
    otArc = 0x04,
    otChart = 0x05,
    otText = 0x06,
    otButton = 0x07,
    otPicture = 0x08,
    otPolygon = 0x09,
    otCheckBox = 0x0B,
    otOptionButton = 0x0C,
    otEditBox = 0x0D,
    otLabel = 0x0E,
    otDialogBox = 0x0F,
    otSpinner = 0x10,
    otScrollBar = 0x11,
    otListBox = 0x12,
    otGroupBox = 0x13,
    otComboBox = 0x14,
    otNote = 0x19,
    otOfficeArt = 0x1E,
};

// The value types of an AUTOFILTER record's conditions (DOPER).
enum TBiffDoperType : uint8_t {
    vtNone = 0x00,
    vtRk = 0x02,
    vtNumber = 0x04,
    vtString = 0x06,
    vtBoolErr = 0x08,
    vtBlanks = 0x0C,
    vtNonBlanks = 0x0E,
};

// The value types of a CRN record's cached values.
enum TBiffCachedType : uint8_t {
    cvEmpty = 0x00,
    cvNumber = 0x01,
    cvString = 0x02,
    cvBoolean = 0x04,
    cvError = 0x10,
};

// The record types of an Office Drawing stream.
enum TOfficeArtType : uint16_t {
    oaDggContainer = 0xF000,
    oaBStoreContainer = 0xF001,
    oaDgContainer = 0xF002,
    oaSpgrContainer = 0xF003,
    oaSpContainer = 0xF004,
    oaFDGGBlock = 0xF006,
    oaFBSE = 0xF007,
    oaFDG = 0xF008,
    oaFSPGR = 0xF009,
    oaFSP = 0xF00A,
    oaFOPT = 0xF00B,
    oaClientTextbox = 0xF00D,
    oaClientAnchor = 0xF010,
    oaClientData = 0xF011,
    oaBlipFirst = 0xF018,  // a blip's type is oaBlipFirst + its BLIP type
    oaBlipEMF = 0xF01A,
    oaBlipWMF = 0xF01B,
    oaBlipPICT = 0xF01C,
    oaBlipJPEG = 0xF01D,
    oaBlipPNG = 0xF01E,
    oaBlipDIB = 0xF01F,
    oaBlipTIFF = 0xF029,
    oaBlipJPEGCMYK = 0xF02A,
    oaBlipLast = 0xF117,
};
