// GDI bitmaps, brushes and device contexts; a window context paints with a small GL context of its own.
#include "win32/gdi.h"
#include "win32/cursor.h"
#include "win32/messages.h"
#include "win32/native_window.h"
#include "win32/ui_internal.h"
#include "win32/ui_testing.h"
#include "win32/window.h"

#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

using namespace platform_ui;

namespace {

// Keeps bitmaps, brushes and device contexts as objects behind handles and shows bitmaps in
// windows through OpenGL. A loaded bitmap is selected into a memory context, and BitBlt uploads it
// as a texture and draws it into a window context. The first blit of a paint makes the window's
// own GL context current and clears it; EndPaint, or the blit itself outside a paint, swaps the
// buffers and gives back the context that was current before. The paint context and texture belong
// to the window and are reused until DestroyPaintResources.
constexpr size_t kMaxBitmapFile = 256u * 1024u * 1024u;

// Bitmaps and brushes share this object, and type tells which fields count. A bitmap holds its
// picture twice: image has the decoded 32-bit pixels, top row first, that BitBlt draws, while bits
// has the rows that GetObjectA exposes.
struct GdiObject : Object {
    GdiObject()
        : Object(Kind::Gdi)
    {
    }
    enum class Type { Bitmap, Brush } type = Type::Bitmap;
    // Stock objects are shared by all callers: DeleteObject reports success but keeps them, and
    // selecting one does not tie it to a context.
    bool stock = false;
    // bitmap
    Image image;
    int bitCount = 32;
    // Bytes from one row of bits to the next, padding included.
    size_t stride = 0;
    std::vector<uint8_t> bits; // rows as in the file
    // The memory context that holds this bitmap, or null. While set, it blocks deletion and
    // selection into another context.
    HDC selectedInto = nullptr;
    // brush
    COLORREF color = 0;
    bool hollow = false;
};

// Serves both window and memory contexts. Only a memory context holds a bitmap, and only a window
// context draws.
struct DcObject : Object {
    DcObject()
        : Object(Kind::Dc)
    {
    }
    HWND window = nullptr; // null for a memory context
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ brush = nullptr;
    // True from BeginPaint to EndPaint; it keeps BitBlt and ReleaseDC from presenting a
    // half-finished paint.
    bool painting = false;
    // True while the window's GL context is current and holds a frame that has not been swapped
    // yet.
    bool drawing = false;
    bool drewBitmap = false; // this drawing showed a bitmap
    // What was current before BeginDrawing; EndDrawing makes it current again so that other GL
    // code finds its context unchanged.
    SDL_Window* previousWindow = nullptr;
    SDL_GLContext previousContext = nullptr;
};

std::atomic<bool> g_capture { false };
// Set by the first paint that is held, so that later ones do not sleep.
std::atomic<bool> g_paintHeld { false };

// VDR_HOLD_FIRST_PAINT_MS: keeps the first presented bitmap on screen that long (screenshot tests).
long long HoldFirstPaintMs()
{
    // The environment is read once, on the first call. The result is -1 when the variable is
    // absent or is not a plain non-negative number; "500ms" is refused because text remains after
    // the digits.
    static const long long value = [] {
        const char* text = std::getenv("VDR_HOLD_FIRST_PAINT_MS");
        if (!text || !*text)
            return -1LL;
        char* end = nullptr;
        long long ms = std::strtoll(text, &end, 10);
        return (*end == 0 && ms >= 0) ? ms : -1LL;
    }();
    return value;
}

// Guards both the brush table and the stock bitmap handle, since both are filled on first use.
std::mutex g_stockLock;
std::map<int, HGDIOBJ> g_stock;
HGDIOBJ g_stockBitmap = nullptr;

// The 1x1 bitmap that a new memory context starts with. It gives SelectObject an old handle to
// return on the first selection.
HGDIOBJ StockBitmap()
{
    std::lock_guard<std::mutex> guard(g_stockLock);
    if (!g_stockBitmap) {
        auto bitmap = std::make_shared<GdiObject>();
        bitmap->stock = true;
        bitmap->image.width = bitmap->image.height = 1;
        bitmap->image.pixels.assign(1, 0xFF000000u);
        bitmap->bitCount = 1;
        // DIB rows are padded to 4 bytes, so even a single 1-bit pixel takes 4.
        bitmap->stride = 4;
        bitmap->bits.assign(4, 0);
        g_stockBitmap = static_cast<HGDIOBJ>(AddHandle(bitmap));
    }
    return g_stockBitmap;
}

// The few GL 1.x entry points painting needs, fetched through SDL once a context is current. They are
// fetched again for every new paint context: SDL unloads its GL library when its last GL window goes, so
// entry points from before may point into a library no longer mapped. While a paint context lives, its
// window keeps the library loaded.
struct GlApi {
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*Enable)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    void (*MatrixMode)(GLenum) = nullptr;
    void (*LoadIdentity)() = nullptr;
    void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
    void (*GenTextures)(GLsizei, GLuint*) = nullptr;
    void (*DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void (*BindTexture)(GLenum, GLuint) = nullptr;
    void (*TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void (*PixelStorei)(GLenum, GLint) = nullptr;
    void (*Begin)(GLenum) = nullptr;
    void (*End)() = nullptr;
    void (*TexCoord2f)(GLfloat, GLfloat) = nullptr;
    void (*Vertex2f)(GLfloat, GLfloat) = nullptr;
    void (*Color4f)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    // Tells that the lookup was tried, while ok tells that every function was found; a failed
    // lookup is therefore remembered too.
    bool loaded = false;
    bool ok = false;
};
GlApi g_gl;

template <class T> void Load(T& fn, const char* name, bool& ok)
{
    fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    // Once one name is missing, ok stays false through the remaining lookups.
    ok = ok && fn != nullptr;
}

// Needs a current GL context. The answer is cached until BeginDrawing resets loaded after creating
// a context.
bool LoadGl()
{
    if (g_gl.loaded)
        return g_gl.ok;
    g_gl.loaded = true;
    bool ok = true;
    Load(g_gl.Viewport, "glViewport", ok);
    Load(g_gl.ClearColor, "glClearColor", ok);
    Load(g_gl.Clear, "glClear", ok);
    Load(g_gl.Enable, "glEnable", ok);
    Load(g_gl.Disable, "glDisable", ok);
    Load(g_gl.MatrixMode, "glMatrixMode", ok);
    Load(g_gl.LoadIdentity, "glLoadIdentity", ok);
    Load(g_gl.Ortho, "glOrtho", ok);
    Load(g_gl.GenTextures, "glGenTextures", ok);
    Load(g_gl.DeleteTextures, "glDeleteTextures", ok);
    Load(g_gl.BindTexture, "glBindTexture", ok);
    Load(g_gl.TexParameteri, "glTexParameteri", ok);
    Load(g_gl.TexImage2D, "glTexImage2D", ok);
    Load(g_gl.PixelStorei, "glPixelStorei", ok);
    Load(g_gl.Begin, "glBegin", ok);
    Load(g_gl.End, "glEnd", ok);
    Load(g_gl.TexCoord2f, "glTexCoord2f", ok);
    Load(g_gl.Vertex2f, "glVertex2f", ok);
    Load(g_gl.Color4f, "glColor4f", ok);
    Load(g_gl.ReadPixels, "glReadPixels", ok);
    g_gl.ok = ok;
    return ok;
}

// Our context asks for a compatibility profile; the attributes the d3d9 layer set are put back.
SDL_GLContext CreatePaintContext(SDL_Window* window)
{
    const SDL_GLattr attrs[] = { SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
        SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_FLAGS, SDL_GL_SHARE_WITH_CURRENT_CONTEXT };
    int saved[5] = {};
    // SDL keeps these attributes globally and applies them to the next context created, so they
    // are saved here and restored below even if creation fails.
    for (int i = 0; i < 5; ++i)
        SDL_GL_GetAttribute(attrs[i], &saved[i]);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    // Without sharing, the paint texture belongs to this context alone and goes when the context
    // is deleted.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    for (int i = 0; i < 5; ++i)
        SDL_GL_SetAttribute(attrs[i], saved[i]);
    return context;
}

// The clear colour comes from the window class. No class, no brush or a hollow brush gives 0,
// which is black.
COLORREF BackgroundColour(const WindowObject& win)
{
    auto brush = Find<GdiObject>(win.cls ? win.cls->background : nullptr, Kind::Gdi);
    return brush && brush->type == GdiObject::Type::Brush && !brush->hollow ? brush->color : 0;
}

// Makes the window's paint context current and clears the window once per paint.
bool BeginDrawing(DcObject& dc, WindowObject& win)
{
    // Later blits in the same paint stop here and add to the frame; clearing again would wipe out
    // what the earlier ones drew.
    if (dc.drawing)
        return true;
    // A failed context creation is remembered on the window, so it is not tried again at every
    // paint.
    if (!win.sdl || !(SDL_GetWindowFlags(win.sdl) & SDL_WINDOW_OPENGL) || win.paintContextFailed)
        return false;
    // Must be read before the context is created, because SDL makes a new context current at once.
    dc.previousWindow = SDL_GL_GetCurrentWindow();
    dc.previousContext = SDL_GL_GetCurrentContext();
    if (!win.paintContext) {
        win.paintContext = CreatePaintContext(win.sdl);
        if (!win.paintContext) {
            win.paintContextFailed = true;
            return false;
        }
        // The swap interval applies to the current context, so it is set right after creation.
        // Zero keeps a paint from waiting for the display's refresh.
        SDL_GL_SetSwapInterval(0);
        g_gl.loaded = false;
    } else if (SDL_GL_MakeCurrent(win.sdl, static_cast<SDL_GLContext>(win.paintContext)) != 0) {
        return false;
    }
    if (!LoadGl()) {
        // The paint context is already current at this point, so the caller's context has to be
        // put back before giving up.
        SDL_GL_MakeCurrent(dc.previousWindow, dc.previousContext);
        return false;
    }
    int w = 0, h = 0;
    // The size is read for every frame, so a resized window gets a matching viewport and
    // projection.
    SDL_GL_GetDrawableSize(win.sdl, &w, &h);
    g_gl.Viewport(0, 0, w, h);
    g_gl.MatrixMode(GL_PROJECTION);
    g_gl.LoadIdentity();
    g_gl.Ortho(0, w, h, 0, -1, 1); // client pixels, top-left origin
    g_gl.MatrixMode(GL_MODELVIEW);
    g_gl.LoadIdentity();
    COLORREF colour = BackgroundColour(win);
    g_gl.ClearColor(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f, 1.0f);
    g_gl.Clear(GL_COLOR_BUFFER_BIT);
    dc.drawing = true;
    dc.drewBitmap = false;
    return true;
}

void EndDrawing(DcObject& dc, WindowObject& win)
{
    // With no blit since BeginPaint there is no frame to show, and EndPaint changes nothing on
    // screen.
    if (!dc.drawing)
        return;
    dc.drawing = false;
    // The pixels are read before the swap, because the back buffer's contents are undefined
    // afterwards.
    if (g_capture.load()) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(win.sdl, &w, &h);
        std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
        g_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        g_gl.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        win.capture.resize(rows.size());
        // With a height of 3, captured row 0 comes from GL row 2, so the stored picture starts at
        // the top.
        for (int y = 0; y < h; ++y) // GL rows run bottom-up
            std::memcpy(win.capture.data() + static_cast<size_t>(y) * w,
                rows.data() + static_cast<size_t>(h - 1 - y) * w, static_cast<size_t>(w) * 4);
        win.captureW = w;
        win.captureH = h;
    }
    SDL_GL_SwapWindow(win.sdl);
    // Runs after the swap so that the held picture is already visible. The exchange comes last in
    // the test, so a paint without a bitmap does not use up the single hold.
    if (dc.drewBitmap && HoldFirstPaintMs() >= 0 && !g_paintHeld.exchange(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(HoldFirstPaintMs()));
    dc.drewBitmap = false;
    // If no context was current before, the paint context is released, not left current on this
    // thread.
    if (dc.previousContext)
        SDL_GL_MakeCurrent(dc.previousWindow, dc.previousContext);
    else
        SDL_GL_MakeCurrent(win.sdl, nullptr);
}

// Draws with whatever texture and colour the caller has set. The projection has y running down, so
// v0 meets the top edge and the image's first row appears at the top.
void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    g_gl.Begin(GL_QUADS);
    g_gl.TexCoord2f(u0, v0);
    g_gl.Vertex2f(x0, y0);
    g_gl.TexCoord2f(u1, v0);
    g_gl.Vertex2f(x1, y0);
    g_gl.TexCoord2f(u1, v1);
    g_gl.Vertex2f(x1, y1);
    g_gl.TexCoord2f(u0, v1);
    g_gl.Vertex2f(x0, y1);
    g_gl.End();
}

HANDLE LoadByType(const std::string& file, UINT type, int cx, int cy, UINT flags)
{
    switch (type) {
    case IMAGE_BITMAP: return LoadBitmapImage(file.c_str(), cx, cy, flags);
    case IMAGE_ICON: return LoadIconImage(file.c_str(), false, cx, cy, flags);
    case IMAGE_CURSOR: return LoadIconImage(file.c_str(), true, cx, cy, flags);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// Any type other than bitmap or icon gets the cursor extension; LoadByType is what refuses unknown
// types.
const char* ExtensionOf(UINT type) { return type == IMAGE_BITMAP ? "bmp" : type == IMAGE_ICON ? "ico" : "cur"; }

} // namespace

namespace platform_ui {

// A cx or cy of 0 keeps the file's own size in that direction. Each failure sets the last error
// and returns null before a handle exists.
HANDLE LoadBitmapImage(const char* file, int cx, int cy, UINT)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(file, data, kMaxBitmapFile)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    Dib dib;
    if (cx < 0 || cy < 0 || !DecodeBmpFile(data.data(), data.size(), dib)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    auto bitmap = std::make_shared<GdiObject>();
    int width = cx ? cx : dib.width;
    int height = cy ? cy : dib.height;
    if (width != dib.width || height != dib.height) {
        // The product is taken in 64 bits so that two large sides cannot wrap around. The limit of
        // 32M pixels means 128 MiB for each of the two copies.
        if (static_cast<uint64_t>(width) * height > 32u * 1024u * 1024u) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // A resized bitmap is a new 32-bit bottom-up DIB.
        bitmap->image = ScaleImage(dib.image, width, height);
        bitmap->bitCount = 32;
        bitmap->stride = static_cast<size_t>(width) * 4;
        bitmap->bits.resize(bitmap->stride * height);
        // image runs top-down and bits bottom-up, so with a height of 3, image row 0 goes to row 2
        // of bits.
        for (int y = 0; y < height; ++y)
            std::memcpy(bitmap->bits.data() + static_cast<size_t>(height - 1 - y) * bitmap->stride,
                bitmap->image.pixels.data() + static_cast<size_t>(y) * width, bitmap->stride);
    } else {
        bitmap->image = std::move(dib.image);
        bitmap->bitCount = dib.bitCount;
        bitmap->stride = dib.stride;
        // The pixel offset counts from the end of the 14-byte BMP file header, which is added back
        // here. The rows are copied because data is gone when the function returns.
        const uint8_t* rows = data.data() + 14 + dib.bitsOffset;
        bitmap->bits.assign(rows, rows + dib.stride * static_cast<size_t>(dib.height));
    }
    return AddHandle(bitmap);
}

// Creates the lasting context of a window, which GetDC and BeginPaint hand out. Its bitmap stays
// null because SelectObject refuses bitmaps for it.
HDC CreateWindowDc(HWND window)
{
    auto dc = std::make_shared<DcObject>();
    dc->window = window;
    return static_cast<HDC>(AddHandle(dc));
}

// Removes a window's context, which DeleteDC refuses to do.
void DestroyDc(HDC handle) { RemoveHandle(handle); }

// Needs win.sdl to be still alive, since the context is made current on it. Clearing both fields
// makes a second call harmless and lets a later paint start afresh.
void DestroyPaintResources(WindowObject& win)
{
    if (!win.paintContext)
        return;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    auto context = static_cast<SDL_GLContext>(win.paintContext);
    // A texture can be deleted only while its own context is current. If that fails, deleting the
    // context releases it anyway.
    if (SDL_GL_MakeCurrent(win.sdl, context) == 0 && win.paintTexture && g_gl.DeleteTextures)
        g_gl.DeleteTextures(1, &win.paintTexture);
    SDL_GL_DeleteContext(context);
    win.paintContext = nullptr;
    win.paintTexture = 0;
    // If the paint context itself was current, it no longer exists and there is nothing to go back
    // to.
    if (previous && previous != context)
        SDL_GL_MakeCurrent(previousWindow, previous);
}

bool CaptureEnabled() { return g_capture.load(); }

} // namespace platform_ui

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    platform_ui::NoteImageRefusal(std::string());
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & LR_LOADFROMFILE) {
        // A small integer id is not a pointer to text, so it cannot serve as a file path and must
        // not be read as one.
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return LoadByType(name, type, cx, cy, flags);
    }
    // Tested before the resource lookup, because without an instance a numeric cursor id names a
    // system cursor and not a resource file.
    if (!instance && type == IMAGE_CURSOR && IS_INTRESOURCE(name))
        return LoadCursorA(nullptr, name); // a system cursor by its id
    std::string file = ResourceFile(name, ExtensionOf(type));
    if (file.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return LoadByType(file, type, cx, cy, flags);
}

const char* LastImageRefusal() { return platform_ui::ImageRefusal(); }

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    // An integer id travels in the pointer itself, so it is passed on as it is; converting it to
    // UTF-8 would read from a bogus address.
    if (name && IS_INTRESOURCE(name))
        return LoadImageA(instance, reinterpret_cast<LPCSTR>(name), type, cx, cy, flags);
    std::string narrow = Utf16ToUtf8(name);
    // A null name is handed on as null so that LoadImageA reports the invalid parameter.
    return LoadImageA(instance, name ? narrow.c_str() : nullptr, type, cx, cy, flags);
}

// Each stock brush is created on first request and then kept, so repeated calls return the same
// handle. An index outside the brush range gives null.
HGDIOBJ GetStockObject(int index)
{
    static const int kGrey[] = { 255, 192, 128, 64, 0 };
    if (index < WHITE_BRUSH || index > NULL_BRUSH)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_stockLock);
    auto it = g_stock.find(index);
    if (it != g_stock.end())
        return it->second;
    auto brush = std::make_shared<GdiObject>();
    brush->type = GdiObject::Type::Brush;
    brush->stock = true;
    brush->hollow = index == NULL_BRUSH;
    // The grey table has no entry for the hollow brush, so the index is used only for the solid
    // ones.
    if (!brush->hollow)
        brush->color
            = RGB(static_cast<BYTE>(kGrey[index]), static_cast<BYTE>(kGrey[index]), static_cast<BYTE>(kGrey[index]));
    HGDIOBJ handle = static_cast<HGDIOBJ>(AddHandle(brush));
    g_stock[index] = handle;
    return handle;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<GdiObject>();
    brush->type = GdiObject::Type::Brush;
    // Drops the top byte, leaving 8 bits each for blue, green and red.
    brush->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(AddHandle(brush));
}

int GetObjectA(HANDLE object, int size, LPVOID buffer)
{
    auto obj = Find<GdiObject>(object, Kind::Gdi);
    if (!obj || obj->type != GdiObject::Type::Bitmap)
        return 0;
    // A null buffer asks for the size needed, so it is answered before size is checked. Brushes
    // never reach this point and give 0.
    if (!buffer)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP bm {};
    bm.bmType = 0;
    bm.bmWidth = obj->image.width;
    bm.bmHeight = obj->image.height;
    bm.bmWidthBytes = static_cast<LONG>(obj->stride);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(obj->bitCount);
    // Points into the object's own storage, so it is valid only while the bitmap exists. BitBlt
    // draws from image, so changes made through this pointer do not show on screen.
    bm.bmBits = obj->stock ? nullptr : obj->bits.data();
    std::memcpy(buffer, &bm, sizeof(bm));
    return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto obj = Find<GdiObject>(object, Kind::Gdi);
    if (!obj)
        return FALSE;
    if (obj->stock)
        return TRUE;
    // A selected bitmap must first be replaced in its context, or the context deleted. Brushes do
    // not set this field, so selection does not block their deletion.
    if (obj->selectedInto)
        return FALSE;
    RemoveHandle(object);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    auto win = FindWindowObject(window);
    if (!win || !paint)
        return nullptr;
    auto dc = Find<DcObject>(win->dc, Kind::Dc);
    if (!dc)
        return nullptr;
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = win->dc;
    if (win->erase) {
        // Cleared before the message is sent, so that a BeginPaint inside the handler does not
        // send it again.
        win->erase = false;
        // A nonzero answer means the handler erased the background, so fErase becomes FALSE; zero
        // leaves the erasing to the caller.
        paint->fErase = CallProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(win->dc), 0) ? FALSE : TRUE;
    }
    win->invalid = false;
    GetClientRect(window, &paint->rcPaint);
    // From here on, blits collect in one frame until EndPaint shows it.
    dc->painting = true;
    return win->dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*)
{
    auto win = FindWindowObject(window);
    if (!win)
        return FALSE;
    auto dc = Find<DcObject>(win->dc, Kind::Dc);
    if (!dc)
        return FALSE;
    // Cleared before presenting, so that later blits outside a paint show themselves at once.
    dc->painting = false;
    EndDrawing(*dc, *win);
    return TRUE;
}

// Returns the window's one lasting context. Nothing is created or counted, so repeated calls give
// the same handle.
HDC GetDC(HWND window)
{
    auto win = FindWindowObject(window);
    return win ? win->dc : nullptr;
}

int ReleaseDC(HWND window, HDC handle)
{
    auto dc = Find<DcObject>(handle, Kind::Dc);
    auto win = FindWindowObject(window);
    if (!dc || !win || dc->window != window)
        return 0;
    // Inside a paint the frame is left for EndPaint; ending it here would show it early and make
    // the next blit clear the window again.
    if (!dc->painting)
        EndDrawing(*dc, *win);
    return 1;
}

// The given context is not used, since every memory context here works alike.
HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_shared<DcObject>();
    dc->bitmap = StockBitmap();
    return static_cast<HDC>(AddHandle(dc));
}

BOOL DeleteDC(HDC handle)
{
    auto dc = Find<DcObject>(handle, Kind::Dc);
    if (!dc || dc->window)
        return FALSE; // a window's own context is not deleted
    // Frees the bitmap from the context that is going away; otherwise selectedInto would keep it
    // from being deleted or selected elsewhere.
    if (auto bitmap = Find<GdiObject>(dc->bitmap, Kind::Gdi))
        if (bitmap->selectedInto == handle)
            bitmap->selectedInto = nullptr;
    RemoveHandle(handle);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    auto dc = Find<DcObject>(handle, Kind::Dc);
    auto obj = Find<GdiObject>(object, Kind::Gdi);
    if (!dc || !obj)
        return nullptr;
    if (obj->type == GdiObject::Type::Brush) {
        // A context with no brush chosen yet reports the white stock brush, so the caller gets a
        // handle it can select back later.
        HGDIOBJ old = dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
        dc->brush = object;
        return old;
    }
    if (dc->window)
        return nullptr; // bitmaps go into memory contexts only
    if (obj->selectedInto && obj->selectedInto != handle && !obj->stock)
        return nullptr; // a bitmap is selected into one context at a time
    HGDIOBJ old = dc->bitmap;
    // The old bitmap is released before the new one is marked. If both are the same bitmap, the
    // reverse order would leave it unmarked while still selected.
    if (auto previous = Find<GdiObject>(old, Kind::Gdi))
        if (previous->selectedInto == handle)
            previous->selectedInto = nullptr;
    if (!obj->stock)
        obj->selectedInto = handle;
    dc->bitmap = object;
    return old;
}

// Draws only into window contexts: either a copy from a memory context's bitmap or a plain black
// or white fill. Pixels are copied one to one, without scaling.
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC source, int x1, int y1, DWORD rop)
{
    auto dst = Find<DcObject>(dest, Kind::Dc);
    if (!dst || !dst->window || cx < 0 || cy < 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto win = FindWindowObject(dst->window);
    if (!win)
        return FALSE;
    std::shared_ptr<GdiObject> bitmap;
    if (rop == SRCCOPY) {
        auto src = Find<DcObject>(source, Kind::Dc);
        bitmap = src ? Find<GdiObject>(src->bitmap, Kind::Gdi) : nullptr;
        if (!bitmap)
            return FALSE;
        // Clip the source rectangle to the bitmap and move the destination with it.
        if (x1 < 0) {
            // With x = 10, x1 = -4 and cx = 20 this gives x = 14, cx = 16 and x1 = 0, so the
            // visible pixels stay where they would have been.
            x -= x1, cx += x1, x1 = 0;
        }
        if (y1 < 0) {
            y -= y1, cy += y1, y1 = 0;
        }
        // For a bitmap 100 wide with x1 = 90, a cx of 20 becomes 10. A start beyond the edge gives
        // a negative size, which the test below treats as nothing to draw.
        cx = std::min(cx, bitmap->image.width - x1);
        cy = std::min(cy, bitmap->image.height - y1);
    } else if (rop != BLACKNESS && rop != WHITENESS) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // An empty area succeeds without starting a frame, so it neither clears nor swaps the window.
    if (cx <= 0 || cy <= 0)
        return TRUE;
    if (!BeginDrawing(*dst, *win))
        return FALSE;
    if (bitmap) {
        if (!win->paintTexture)
            g_gl.GenTextures(1, &win->paintTexture);
        g_gl.Enable(GL_TEXTURE_2D);
        g_gl.BindTexture(GL_TEXTURE_2D, win->paintTexture);
        // Nearest sampling keeps the pixels exact, and the default minifying filter would need
        // mipmaps that are not supplied.
        g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The whole image is uploaded on each blit, even when only part of it is drawn, so one
        // texture can serve every bitmap the window shows.
        g_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap->image.width, bitmap->image.height, 0, GL_BGRA,
            GL_UNSIGNED_BYTE, bitmap->image.pixels.data());
        // The texture is multiplied by the current colour, which an earlier black fill may have
        // left at zero.
        g_gl.Color4f(1, 1, 1, 1);
        float bw = static_cast<float>(bitmap->image.width), bh = static_cast<float>(bitmap->image.height);
        // Texture coordinates are fractions of the whole bitmap: with a width of 200, x1 = 50 and
        // cx = 100 they run from 0.25 to 0.75.
        DrawQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cx), static_cast<float>(y + cy),
            x1 / bw, y1 / bh, (x1 + cx) / bw, (y1 + cy) / bh);
        g_gl.Disable(GL_TEXTURE_2D);
        dst->drewBitmap = true;
    } else {
        float v = rop == WHITENESS ? 1.0f : 0.0f;
        g_gl.Disable(GL_TEXTURE_2D);
        g_gl.Color4f(v, v, v, 1);
        DrawQuad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cx), static_cast<float>(y + cy),
            0, 0, 0, 0);
    }
    // Outside BeginPaint and EndPaint nobody else would present the frame, so each blit is shown
    // at once.
    if (!dst->painting)
        EndDrawing(*dst, *win);
    return TRUE;
}

namespace platform {

void SetPaintCapture(bool on) { g_capture = on; }

bool PaintCaptureOn() { return g_capture.load(); }

// Stores a picture presented by other means where LastPaint will find it. It replaces the window's
// last capture and should have its top row first, as EndDrawing stores it.
void KeepPresentedPaint(HWND window, int width, int height, std::vector<uint32_t> pixels)
{
    auto win = FindWindowObject(window);
    if (!win)
        return;
    win->capture = std::move(pixels);
    win->captureW = width;
    win->captureH = height;
}

bool LastPaint(HWND window, int& width, int& height, std::vector<uint32_t>& pixels)
{
    auto win = FindWindowObject(window);
    // With nothing captured yet the outputs are left untouched. Otherwise the caller gets its own
    // copy, which later paints do not change.
    if (!win || win->capture.empty())
        return false;
    width = win->captureW;
    height = win->captureH;
    pixels = win->capture;
    return true;
}

} // namespace platform
