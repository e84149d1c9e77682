#pragma once
// Directories and the files named on the command line. A directory is a path
// of at most 260 characters; an empty text stands for the current directory.
// '\' and '/' both separate components; there are no drive letters here, so
// a drive given in a path is ignored.
#include "pwlwin/src/pwl_ctl.h"

PwlFlag pwl_dir_set(const char* directory);                                    // 120
void pwl_app_get_file_args(int16_t* action, int32_t* count);                   // 121
PwlFlag pwl_dir_get_full_path(const char* directory, char* buffer, int size);  // 122
// pwl_no_op (123, 128, 194, 609) lives with the drawing context.
void pwl_dir_get_default(char* directory);  // 124
PwlFlag pwl_dir_get_current(char* buffer);  // 125, 261 bytes
// Entry names of the current directory, sorted without regard to case; type
// "/\1\2\3" asks for directories only.
PwlStringList* pwl_dir_list(const char* type, const char* pattern, int include_directories);  // 126
PwlFileSpec* pwl_app_next_file_arg();                                                         // 127
void pwl_dir_restore();                                                                       // 129
void pwl_dir_save();                                                                          // 130
void pwl_dir_startup();                                                                       // 131
PwlFlag pwl_dir_resolve(const char* directory, char* buffer);  // 132, 261 bytes

PwlFlag pwl_dir_change(const char* directory);
// 0 usable, 1 its last component cannot be entered, 2 it holds wildcards,
// 3 its parent cannot be entered.
int pwl_dir_check(const char* directory);
// The directories-only marker of pwl_dir_list.
extern const char kPwlDirOnlyMarker[5];
