#include "simlink/connection.h"

void* hSimConnect = nullptr;
bool simrunning = false;
bool simpaused = false;
bool metarrequest = false;
bool metarreceived = false;
char metaricao[256];

// No simulator backend is linked in yet: the connection attempt finds no simulator, exactly as
// when the simulator is not running, and the tick tries again next time.
void checksimconnect() {}

void dispatch_simconnect() {}
