#pragma once
// What a connection's server turns out to speak: the tests run once after
// every connect that rename its server kind (DB2 and Informix with the
// spatial extension, Oracle with its spatial schema or option, Autometric
// SQS), and the DB2 extension's session.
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
