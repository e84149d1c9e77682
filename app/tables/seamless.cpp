#include "tables/seamless.h"

Flag16 TableLinkedInit(TableRec*) {
    return 0;
}

void TableLinkedListClose(TableRec*) {}
