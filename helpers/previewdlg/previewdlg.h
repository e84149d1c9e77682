#pragma once
// The script open-file dialog (previewdlg.so in the program's library
// folder), which Kestrel programs call through a declared function:
//
//   Declare Function GetOpenFileNameKS Lib "previewdlg.dll" (ofn As OPENFILENAME,
//       ByVal separator As String) As Integer
//
// The filter uses the separator's first character where the parts of the
// list end ("Tables|*.tab|All files|*.*||"). On return the file buffer holds
// the chosen path, or for several files the folder and each name joined by
// the separator. Texts are in the system character set (WindowsLatin1).
//
// The file buffer and the file-title buffer are the program's own text
// variables: the dialog never writes more into them than the text they held
// (a program passes Space$(260) and nMaxFile 260), so a short text cannot be
// overrun whatever nMaxFile says.
#include <cstdint>

// The dialog record, as a Kestrel program's Type of these members lays it out.
struct OPENFILENAMEA {
    std::int32_t lStructSize;
    std::int32_t hwndOwner;  // nonzero: the dialog belongs to the program's active window
    std::int32_t hInstance;
    char* lpstrFilter;
    char* lpstrCustomFilter;
    std::int32_t nMaxCustFilter;
    std::int32_t nFilterIndex;  // from 1; set to the chosen filter
    char* lpstrFile;
    std::int32_t nMaxFile;
    char* lpstrFileTitle;
    std::int32_t nMaxFileTitle;
    char* lpstrInitialDir;
    char* lpstrTitle;
    std::int32_t Flags;
    std::int16_t nFileOffset;     // set: where the (first) file name starts
    std::int16_t nFileExtension;  // set: where its extension starts, 0 without one
    char* lpstrDefExt;
    std::int32_t lCustData;
    std::int32_t lpfnHook;
    char* lpTemplateName;
};

enum : std::int32_t {
    kOfnReadOnly = 0x1,
    kOfnAllowMultiSelect = 0x200,
    kOfnPathMustExist = 0x800,
    kOfnFileMustExist = 0x1000,
    kOfnExplorer = 0x80000,
};

// Nonzero when the user chose a file or files; 0 when the user cancelled, the
// dialog could not be shown (no display), a choice did not fit the buffer or
// an argument is null.
extern "C" std::int32_t GetOpenFileNameKS(OPENFILENAMEA* ofn, const char* separator);
