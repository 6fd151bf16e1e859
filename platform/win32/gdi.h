// Win32 image loading (bitmaps, cursors, icons from files) and the GDI painting the window start uses.
#pragma once

#include "win32/ui_types.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_MONOCHROME = 0x00000001;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_LOADTRANSPARENT = 0x00000020;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_SHARED = 0x00008000;

// Loads an image. With LR_LOADFROMFILE the name is a file, written with "\" or "/" in any letter case
// (platform::ResolvePath); otherwise an integer resource id N stands for "store/resources/N.bmp",
// ".ico" or ".cur". Bitmaps: Windows BMP files (1, 4, 8, 16, 24 and 32 bits, uncompressed or with
// bit fields, either row order); cx/cy other than 0 scale it. Cursors and icons: .cur/.ico files
// with BMP (1, 4, 8, 24, 32 bits with AND mask) or PNG images; the image nearest the asked size is
// taken and scaled to cx x cy (0 with LR_DEFAULTSIZE: 32 x 32; 0 without it: the image's own size);
// the cursor's hotspot comes from the directory entry and is scaled with it. Every size and offset
// is checked against the file: a bad or truncated file gives null (ERROR_BAD_FORMAT).
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Our addition: when the last LoadImage on this thread refused an image for its size (checked before
// anything is decoded), that size and the limit; empty otherwise.
const char* LastImageRefusal();
inline HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    return LoadImageA(instance, name, type, cx, cy, flags);
}

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);

// BITMAP of a bitmap (the file's bit depth and row layout, bmBits the DIB rows as stored, bottom-up).
// Answers the bytes written, or the size needed when buffer is null.
int GetObjectA(HANDLE object, int size, LPVOID buffer);
inline int GetObject(HANDLE object, int size, LPVOID buffer) { return GetObjectA(object, size, buffer); }
// A bitmap still selected into a device context is not deleted.
BOOL DeleteObject(HGDIOBJ object);

// Painting. A window's device context draws with a small OpenGL context of the layer's own on the
// window, made current only while painting; EndPaint (or a BitBlt outside BeginPaint) presents it.
// What was current before is made current again. The first drawing of a paint clears the window
// with the class brush.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Answers the object selected before (a memory context starts with a 1 x 1 stock bitmap).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Copies pixels from a memory context's bitmap to a window context, pixel for pixel, with the
// source clipped to the bitmap. Only SRCCOPY, BLACKNESS and WHITENESS.
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC source, int x1, int y1, DWORD rop);
