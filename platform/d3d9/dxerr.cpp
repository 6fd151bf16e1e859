// The table of result names and descriptions behind DXGetErrorStringA and DXGetErrorDescriptionA.
#include "d3d9/dxerr.h"
#include "d3d9/d3d9types.h"

#include <cstdio>

namespace {

// Both public functions run the same linear search over a constant table that pairs each HRESULT
// with its name and a sentence of text. Find hands back a pointer to the matching row, or null,
// and each function returns one of the row's strings. An unmatched code takes a separate path: the
// name function formats the number into a per-thread buffer, the description function returns a
// fixed sentence. Nothing needs setting up first and no result has to be freed.
struct ErrorText {
    HRESULT code;
    const char* name;
    const char* description;
};

// The # operator takes the argument as spelled, before macro expansion, so E_FAIL yields its value
// for code and the string "E_FAIL" for name. Passing the argument on through another macro would
// expand it first and turn the name into a number.
#define D3D9_ERROR(code, text) {code, #code, text}

// Order matters only if two entries share a value: the search stops at the first.
const ErrorText kErrors[] = {
    D3D9_ERROR(S_OK, "The call succeeded."),
    D3D9_ERROR(S_FALSE, "The call succeeded with nothing to do."),
    D3D9_ERROR(D3DOK_NOAUTOGEN, "The format is usable, but mipmaps cannot be generated automatically for it."),
    D3D9_ERROR(E_NOTIMPL, "The operation is not implemented."),
    D3D9_ERROR(E_NOINTERFACE, "The object does not offer the requested interface."),
    D3D9_ERROR(E_POINTER, "A required pointer argument was null."),
    D3D9_ERROR(E_FAIL, "The operation failed for an unspecified reason."),
    D3D9_ERROR(E_OUTOFMEMORY, "There is not enough system memory for the request."),
    D3D9_ERROR(E_INVALIDARG, "An argument is not valid."),
    D3D9_ERROR(D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture cannot be used with this operation."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDCOLOROPERATION, "The device does not support this colour blending operation."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDCOLORARG, "The device does not support this colour blending argument."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDALPHAOPERATION, "The device does not support this alpha blending operation."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDALPHAARG, "The device does not support this alpha blending argument."),
    D3D9_ERROR(D3DERR_TOOMANYOPERATIONS, "More texture operations were requested than the device supports."),
    D3D9_ERROR(D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDFACTORVALUE, "The device does not support this texture factor value."),
    D3D9_ERROR(D3DERR_CONFLICTINGRENDERSTATE, "The current render states cannot be used together."),
    D3D9_ERROR(D3DERR_UNSUPPORTEDTEXTUREFILTER, "The device does not support this texture filter."),
    D3D9_ERROR(D3DERR_CONFLICTINGTEXTUREPALETTE, "The current textures cannot be used together."),
    D3D9_ERROR(D3DERR_DRIVERINTERNALERROR, "The graphics driver reported an internal error."),
    D3D9_ERROR(D3DERR_NOTFOUND, "The requested item was not found."),
    D3D9_ERROR(D3DERR_MOREDATA, "There is more data than the given buffer can hold."),
    D3D9_ERROR(D3DERR_DEVICELOST, "The device has been lost and cannot be used until it can be reset."),
    D3D9_ERROR(D3DERR_DEVICENOTRESET, "The device has been lost but can be reset now."),
    D3D9_ERROR(D3DERR_NOTAVAILABLE, "The device does not support the queried technique or format."),
    D3D9_ERROR(D3DERR_OUTOFVIDEOMEMORY, "There is not enough video memory for the request."),
    D3D9_ERROR(D3DERR_INVALIDDEVICE, "The requested device type is not valid."),
    D3D9_ERROR(D3DERR_INVALIDCALL, "The method call is invalid: an argument or the device's state does not allow it."),
    D3D9_ERROR(D3DERR_DRIVERINVALIDCALL, "The graphics driver refused the call."),
    D3D9_ERROR(D3DERR_WASSTILLDRAWING, "The resource is still in use by a drawing operation."),
    D3D9_ERROR(D3DERR_DEVICEREMOVED, "The graphics device has been removed."),
};

#undef D3D9_ERROR

const ErrorText* Find(HRESULT hr)
{
    // The whole 32-bit value has to match. Severity and facility are not looked at separately, so
    // a success code outside the table is as unknown as a failure.
    for (const ErrorText& e : kErrors)
        if (e.code == hr)
            return &e;
    return nullptr;
}

} // namespace

const char* DXGetErrorStringA(HRESULT hr)
{
    if (const ErrorText* e = Find(hr))
        return e->name;
    // The buffer outlives the call, and other threads cannot overwrite it. A second unknown code
    // on the same thread does, so copy the first text if both are needed.
    thread_local char unknown[32];
    // The longest text is 10 characters of prefix plus 8 digits and the terminator, 19 bytes of
    // the 32. The cast gives %X the unsigned argument it expects.
    std::snprintf(unknown, sizeof unknown, "HRESULT 0x%08X", static_cast<unsigned>(hr));
    return unknown;
}

const char* DXGetErrorDescriptionA(HRESULT hr)
{
    if (const ErrorText* e = Find(hr))
        return e->description;
    return "The result code is not one this layer knows.";
}
