#pragma once
// What a connection's server turns out to speak: the tests run once after
// every connect that rename its server kind (DB2 and Informix with the
// spatial extension, Oracle with its spatial schema or option, Autometric
// SQS), and the DB2 extension's session.
#include <cstdint>

#include "core/types.h"

struct SrvConnection;

Flag16 SrvDetectSqs(SrvConnection* connection);
Flag16 SrvDetectOracleSdo(SrvConnection* connection);
Flag16 SrvDetectInformixSpatial(SrvConnection* connection);
Flag16 SrvDetectOracleSpatial(SrvConnection* connection);
Flag16 SrvDb2OpenSession(SrvConnection* connection);
Flag16 SrvDb2CloseSession(SrvConnection* connection);
Flag16 SrvDb2SessionReady(SrvConnection* connection);
Flag16 SrvIsIus(const SrvConnection* connection);
Flag16 SrvIsOracleSpatial(const SrvConnection* connection);

// The extension's column types of an Informix table, one code a column of
// the extension (11 its geometry, 9 and 10 the geocoder's point and line
// results, 0 another), at most room codes; the number of such columns (0,
// with the errors cleared, when the server cannot say).
std::int32_t SrvInformixColumnTypes(const char* tableText, SrvConnection* connection, std::int32_t room,
                                    std::int32_t* codes);
// Whether the table has a column of the extension's geometry type, or of the
// geocoder's point or line result type.
Flag16 SrvHasExtensionColumn11(SrvConnection* connection, const char* tableText);
Flag16 SrvHasExtensionColumn9(SrvConnection* connection, const char* tableText);
Flag16 SrvHasExtensionColumn10(SrvConnection* connection, const char* tableText);

// Whether a server table can be made mappable with one spatial kind: each
// test asks the server (its errors are cleared) and answers 1 or 0.
// table is the qualified reference.
Flag16 SrvTableExistsOrSynonym(SrvConnection* connection, const char* table);  // Oracle HHCODE tables
Flag16 SrvStratavaultOracleProbe(SrvConnection* connection, const char* table);
Flag16 SrvSqsIsSpatial(SrvConnection* connection, const char* table);
Flag16 SrvOracleOrdinateCountProbe(SrvConnection* connection, const char* table);
Flag16 SrvOracleHasGeometryColumn(SrvConnection* connection, const char* table);
// The server kind is the one the Ingres kind names.
Flag16 SrvKindMatchesResource(const SrvConnection* connection);
