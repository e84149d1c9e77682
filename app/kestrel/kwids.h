/*
 * Names the numbers that stand for keywords inside a token, so that parsers compare an id with a
 * constant and not a spelling. The scanner finds a word in the keyword table and that entry's id
 * goes into the token, where functions such as TestKeyword match it against these values. Spelling
 * and statement flag come from the table, so each constant has to carry the same number as its
 * table entry.
 */
#pragma once
// Keyword ids that the statement runner, the dispatcher and the clause parsers
// test by value (the ids are fixed: compiled programs carry them).
#include "kestrel/lexer.h"

// A plain enum lets the constants pass straight into the int parameters of TestKeyword and
// KeywordText. Tokens hold the id in 16 bits, so a value must stay below 65536. The groups only
// help a reader: KeywordFlag takes its answer from the keyword table, whatever group a constant
// stands in.
enum : KeywordId {
    // Statement words.
    kIdContinue = 1025, kIdFind = 1039, kIdShade = 1047, kIdAdd = 1050, kIdAlter = 1051, kIdBrowse = 1053,
    kIdClose = 1055, kIdCreate = 1056, kIdDrop = 1061, kIdFetch = 1063, kIdGraph = 1068, kIdInsert = 1072,
    kIdOpen = 1080, kIdRename = 1084, kIdSelect = 1086, kIdSet = 1087, kIdUpdate = 1091, kIdMenu = 1097,
    kIdNote = 1099, kIdLine = 1118, kIdDelete = 1128, kIdShow = 1137, kIdHide = 1138, kIdCommit = 1147,
    kIdRollback = 1148, kIdAutolabel = 1294, kIdRemove = 1306, kIdDim = 1309, kIdMap = 1311, kIdImport = 1320,
    kIdDialog = 1358, kIdEnd = 1360, kIdEvent = 1365, kIdRegister = 1366, kIdLayout = 1369, kIdRedim = 1380,
    kIdUndim = 1381, kIdExport = 1383, kIdRun = 1384, kIdProgressBar = 1386, kIdError = 1404, kIdGet = 1540,
    kIdPut = 1541, kIdInput = 1542, kIdStop = 1549, kIdSave = 1564, kIdDdeExecute = 1575, kIdDdePoke = 1576,
    kIdDdeTerminate = 1577, kIdDdeTerminateAll = 1578, kIdSeek = 1589, kIdPrintWin = 1599, kIdPrint = 1607,
    kIdWrite = 1609, kIdKill = 1610, kIdRandomize = 1611, kIdServer = 1618, kIdTerminate = 1629,
    kIdReload = 1631, kIdDefinition = 1635, kIdStatusBar = 1639, kIdOvDebug = 1660, kIdPack = 1813,
    kIdObjects = 1837, kIdBeep = 1852, kIdBeginMetadata = 1862, kIdUnlink = 1877, kIdMetadata = 1882,
    kIdReproject = 1896, kIdRelief = 2064, kIdWfs = 2138,

    // Second words of Set statements.
    kIdDate = 1058, kIdFile = 1064, kIdNext = 1078, kIdTable = 1089, kIdArea = 1116, kIdWindow = 1127,
    kIdCommand = 1139, kIdNode = 1312, kIdResolution = 1318, kIdLegend = 1335, kIdApplication = 1370,
    kIdDigitizer = 1537, kIdCoordSys = 1558, kIdDistance = 1559, kIdStyle = 1588, kIdPaper = 1600,
    kIdAutopost = 1630, kIdProgressBars = 1633, kIdRedistricter = 1822, kIdFormat = 1829, kIdTarget = 1834,
    // kIdMap3D (2075) shares nothing with kIdMap (1311): a test for one does not accept the other,
    // so a parser that takes both must test both.
    kIdDrag = 1838, kIdHandler = 1853, kIdCartographic = 1919, kIdMap3D = 2075, kIdPrismMap = 2116,

    // Clause words.
    kIdOrvane = 1026, kIdKestrel = 1347, kIdInteractive = 1590, kIdClear = 1407, kIdPass = 1388,
    kIdProcessing = 1616, kIdTimeout = 1815, kIdOn = 1079, kIdOff = 1108, kIdTo = 1121, kIdInfo = 1334,
    kIdRefresh = 1875, kIdString = 1591, kIdDecimal = 1059, kIdInteger = 1073, kIdSmallInt = 1088,
    kIdLogical = 1076, kIdFloat = 1352, kIdAlias = 1579, kIdChar = 1054, kIdType = 1090, kIdSpherical = 1316,
    kIdCartesian = 1317, kIdUnits = 1136, kIdHelp = 1143, kIdMessage = 1536, kIdToolPicker = 1606,
    kIdPenPicker = 1584, kIdSymbolPicker = 1586, kIdRuler = 1351, kIdStatistics = 1350, kIdEarth = 1554,
    kIdNonEarth = 1555, kIdProjection = 1557, kIdAffine = 1909, kIdBounds = 1556, kIdCharset = 1349,
    kIdTitles = 1348, kIdRange = 1280, kIdDelimiter = 1322, kIdDatabase = 1057, kIdVersion = 1319,
    kIdPassword = 1632,
};
