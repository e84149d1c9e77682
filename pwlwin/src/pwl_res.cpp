#include "pwlwin/src/pwl_res.h"

#include "core/restext.h"

void pwl_res_set_library(void* handle) {
    ResTextSetLibrary(handle);
}

void* pwl_res_get_library() {
    return ResTextLibrary();
}

char* pwl_res_get_string(int id, char* buffer, int size) {
    return ResTextGet(id, buffer, size);
}
