#pragma once
// Handlers of the built-in function families (rows of the table in builtins.cpp).
#include "kestrel_lib/builtins.h"

#define ORV_BUILTIN(name) Flag16 name(ValueCell** top, const BuiltinFunctionRec* row)

// Shared and general
ORV_BUILTIN(BiNoArgs);
ORV_BUILTIN(BiNotAvailable);
ORV_BUILTIN(BiServerQeh);
ORV_BUILTIN(BiServerConnect);
ORV_BUILTIN(BiServerExecute);
ORV_BUILTIN(BiServerNumCols);
ORV_BUILTIN(BiServerColumnInfo);
ORV_BUILTIN(BiServerEot);
ORV_BUILTIN(BiServerNumDrivers);
ORV_BUILTIN(BiServerDriverInfo);
ORV_BUILTIN(BiServerConnectInfo);

// Numbers
ORV_BUILTIN(BiMath1);
ORV_BUILTIN(BiMath2);
ORV_BUILTIN(BiRnd);

// Texts
ORV_BUILTIN(BiTextInPlace);  // UCase$ LCase$ Proper$ LTrim$ RTrim$ Asc Val StringToDate TrueFileName$
ORV_BUILTIN(BiChrSpace);
ORV_BUILTIN(BiLeftRight);
ORV_BUILTIN(BiMid);
ORV_BUILTIN(BiFormat);
ORV_BUILTIN(BiInStr);
ORV_BUILTIN(BiStr);
ORV_BUILTIN(BiStringRepeat);
ORV_BUILTIN(BiLen);
ORV_BUILTIN(BiStringCompare);
ORV_BUILTIN(BiDeformatNumber);
ORV_BUILTIN(BiFormatNumber);
ORV_BUILTIN(BiLike);

// Dates
ORV_BUILTIN(BiCurDate);
ORV_BUILTIN(BiDateParts);  // Day Month Year Weekday NumberToDate
ORV_BUILTIN(BiFormatDate);
ORV_BUILTIN(BiDateWindow);
ORV_BUILTIN(BiCommandInfoTime);  // CommandInfo and Time

// Styles
ORV_BUILTIN(BiRgb);
ORV_BUILTIN(BiMakeStyle);  // MakePen MakeBrush MakeSymbol MakeFont MakeCustomSymbol
ORV_BUILTIN(BiMakeFontSymbol);
ORV_BUILTIN(BiStyleAttr);
ORV_BUILTIN(BiPenWidth);  // PenPattern PointsToPenWidth PenWidthToPoints IsPenWidthPixels

// Objects
ORV_BUILTIN(BiMeasure);
ORV_BUILTIN(BiMeasureV1);
ORV_BUILTIN(BiDistance);
ORV_BUILTIN(BiCentroid);    // CentroidX CentroidY Centroid MBR
ORV_BUILTIN(BiObjectOp);    // OverlayNodes IntersectNodes Overlap Erase Combine ProportionOverlap AreaOverlap
                            // ConvexHull
ORV_BUILTIN(BiObjectMove);  // Buffer CartesianBuffer Offset and OffsetXY with their checked forms
ORV_BUILTIN(BiObjectConvert);  // ExtractNodes ConvertToRegion ConvertToPline Rotate RotateAtPoint
ORV_BUILTIN(BiObjectInfo);     // ObjectInfo ObjectGeography
ORV_BUILTIN(BiObjectNode);
ORV_BUILTIN(BiCreate);  // CreatePoint CreateCircle CreateLine
ORV_BUILTIN(BiCreateText);
ORV_BUILTIN(BiTextSize);
ORV_BUILTIN(BiGridRef);  // PointToMGRS$ MGRSToPoint

// Tables
ORV_BUILTIN(BiTableFns);  // EOT NumCols ColumnInfo TableInfo GetMetadata$ GetSeamlessSheet
ORV_BUILTIN(BiSelectionInfo);

// Files
ORV_BUILTIN(BiOpenFile);  // EOF FileAttr Seek LOF
ORV_BUILTIN(BiPathFns);   // PathToDirectory$ PathToFileName$ PathToTableName$ FileExists TempFileName$
ORV_BUILTIN(BiFileDialog);
ORV_BUILTIN(BiFolderFns);  // GetFolderPath$ LocateFile$

// System
ORV_BUILTIN(BiUBound);
ORV_BUILTIN(BiSystemInfo);
ORV_BUILTIN(BiAsk);
ORV_BUILTIN(BiUnitName);
ORV_BUILTIN(BiSessionInfo);
ORV_BUILTIN(BiReadControlValue);
ORV_BUILTIN(BiMenuItemInfo);
ORV_BUILTIN(BiChooseProjection);
