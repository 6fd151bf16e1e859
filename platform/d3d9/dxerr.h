// DirectX error texts: the name and a one-line description of each result code the layer returns.
#pragma once

#include "d3d9/com.h"

// Both return static text, never null. An unknown code gets its number as the name
// ("HRESULT 0x88760001", kept per thread until the next unknown code) and a generic description.
const char* DXGetErrorStringA(HRESULT hr);
const char* DXGetErrorDescriptionA(HRESULT hr);

inline const char* DXGetErrorString(HRESULT hr) { return DXGetErrorStringA(hr); }
inline const char* DXGetErrorDescription(HRESULT hr) { return DXGetErrorDescriptionA(hr); }
inline const char* DXGetErrorString9(HRESULT hr) { return DXGetErrorStringA(hr); }
inline const char* DXGetErrorDescription9(HRESULT hr) { return DXGetErrorDescriptionA(hr); }
