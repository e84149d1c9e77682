#pragma once
// Resource texts through the window layer.

// The loaded resource library (attribute 10038 of the layer).
void pwl_res_set_library(void* handle);
void* pwl_res_get_library();

// Copies text `id` of the resource library into buffer (at most size
// characters and a NUL); returns buffer, or null when the text is missing.
char* pwl_res_get_string(int id, char* buffer, int size);
