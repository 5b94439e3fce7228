// Code-page conversions (stringapiset.h, winnls.h). This layer's ANSI code
// page is UTF-8, as on a Windows system set to "Use Unicode UTF-8 for
// worldwide language support", so CP_ACP converts exactly like CP_UTF8.
#pragma once

#include "win32/base_types.h"

#define CP_ACP 0
#define CP_UTF8 65001

#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// Each WCHAR element holds one UTF-16 code unit (a value above 0xFFFF in an
// element is not UTF-16 and counts as an invalid character). With the
// *_ERR_INVALID_CHARS flag an overlong form, a surrogate encoded in UTF-8, an
// unpaired surrogate, a value above U+10FFFF or a truncated sequence fails
// with ERROR_NO_UNICODE_TRANSLATION; without it each is replaced by U+FFFD.
// A length of -1 converts up to and including the terminating null; an
// output size of 0 asks for the size needed.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);
