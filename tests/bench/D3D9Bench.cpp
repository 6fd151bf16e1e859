// The cost of the Direct3D layer: one frame of 1,000 indexed draws of 200 triangles, each after a new
// world matrix, through the layer and straight through OpenGL on the same window (offscreen, llvmpipe).
#include "d3d9/d3d9.h"
#include "win32/native_window.h"

#ifndef GL_GLEXT_PROTOTYPES
// Draws the same coloured grid 1,000 times a frame by two routes and times whole frames, so the
// gap between the figures is the layer's own cost. One Scene, built on first use and shared by
// both benchmarks, holds the window, the layer's device and buffers, and a second OpenGL context
// with its own objects. Both routes take geometry from Grid and positions from World, and both end
// in glFinish so that rendering is counted. The direct route borrows the window for a frame, then
// makes the layer's context current again. If setup stops early, ok stays false and both
// benchmarks skip.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Width and height of the window, the back buffer and the direct path's framebuffer, so both
// routes draw at the same resolution.
constexpr int kSize = 256;
// Equals the 40 x 25 positions World hands out, so no two draws of a frame land on the same spot.
constexpr int kDraws = 1000;
constexpr int kGrid = 10; // 10 x 10 quads: 200 triangles, 121 vertices

// The position starts at offset 0 and the colour at 12. This layout must agree with the FVF flags
// given to the layer and with the attribute offsets in MakeDirect.
struct Vertex {
    float x, y, z;
    DWORD color;
};

// Appends 11 x 11 vertices row by row, then six indices for each of the 100 quads. A z of 0.5 lies
// inside both Direct3D's 0 to 1 and OpenGL's -1 to 1 clip range, so one set of vertices serves
// both routes.
void Grid(std::vector<Vertex>& vertices, std::vector<WORD>& indices)
{
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x)
            vertices.push_back({x * 0.01f, y * 0.01f, 0.5f, 0xFF000000u | static_cast<DWORD>(x * 20 << 8 | y * 20)});
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // Corners a and b lie on row y, c and d one row up. For x = 2, y = 1 they are 13, 14,
            // 24 and 25.
            const WORD a = static_cast<WORD>(y * (kGrid + 1) + x), b = static_cast<WORD>(a + 1),
                       c = static_cast<WORD>(a + kGrid + 1), d = static_cast<WORD>(c + 1);
            // Clockwise on screen (y up in clip space), so Direct3D's default culling keeps them.
            const WORD quad[6] = {c, d, a, d, b, a};
            indices.insert(indices.end(), quad, quad + 6);
        }
}

// The world matrix of draw i: moves the grid about the target.
D3DMATRIX World(int i)
{
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    // The translation sits in the fourth row because Direct3D multiplies row vectors. Draw 85 is
    // column 5 of row 2, so it moves by -0.7, -0.76. The steps are smaller than the grid's 0.1
    // width, so neighbours overlap at equal depth.
    m._41 = -0.9f + 0.04f * static_cast<float>(i % 40);
    m._42 = -0.9f + 0.07f * static_cast<float>(i / 40 % 25);
    return m;
}

// The result is written while a and b are still being read, so out must be a different matrix from
// both.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// One window, a layer device on it, and a second OpenGL context for the direct path.
struct Scene {
    SDL_Window* window = nullptr;
    // Only its address is used, as a window handle unique to this scene.
    int token = 0;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    D3DMATRIX view, projection;

    SDL_GLContext direct = nullptr;
    SDL_GLContext layerContext = nullptr;
    GLuint program = 0, vertexArray = 0, buffers[2] = {}, framebuffer = 0, color = 0, depth = 0;
    GLint matrixLocation = -1;
    // Set as the last step of the constructor; the handles above start null so the destructor can
    // tell how far setup got.
    bool ok = false;

    Scene()
    {
        // The final 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        window = SDL_CreateWindow("bench", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return;
        const HWND hwnd = reinterpret_cast<HWND>(&token);
        platform::RegisterNativeWindow(hwnd, window);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d)
            return;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hwnd;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
            return;
        // Saved before the second context is created, because SDL_GL_CreateContext replaces the
        // current one.
        layerContext = SDL_GL_GetCurrentContext();
        std::vector<Vertex> vertices;
        std::vector<WORD> indices;
        Grid(vertices, indices);
        void* data = nullptr;
        device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY,
                                   D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vertexBuffer, nullptr);
        vertexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vertexBuffer->Unlock();
        device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                  D3DPOOL_MANAGED, &indexBuffer, nullptr);
        indexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        indexBuffer->Unlock();
        // With identity view and projection, the position after World is already the clip-space
        // position.
        std::memset(&view, 0, sizeof view);
        view._11 = view._22 = view._33 = view._44 = 1.0f;
        projection = view;
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // Lighting is on by default in Direct3D; left on, it would keep the plain vertex colours
        // from reaching the target unchanged.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);

        direct = SDL_GL_CreateContext(window);
        if (!direct)
            return;
        // Relies on SDL_GL_CreateContext having left the new context current.
        MakeDirect(vertices, indices);
        ok = true;
    }

    void MakeDirect(const std::vector<Vertex>& vertices, const std::vector<WORD>& indices)
    {
        const char* vs = "#version 450 core\n"
                         "layout(location = 0) in vec4 position;\n"
                         "layout(location = 4) in vec4 color;\n"
                         "uniform mat4 matrix;\n"
                         "out vec4 vColor;\n"
                         "void main() { gl_Position = matrix * vec4(position.xyz, 1.0); vColor = color; }\n";
        const char* fs = "#version 450 core\n"
                         "in vec4 vColor;\n"
                         "out vec4 oColor;\n"
                         "void main() { oColor = vColor; }\n";
        program = glCreateProgram();
        // A deleted shader that is still attached is only marked, and goes away with the program,
        // so no shader handles need keeping.
        for (const auto& [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        matrixLocation = glGetUniformLocation(program, "matrix");
        glCreateBuffers(2, buffers);
        // Storage made with flags 0 cannot be mapped or updated from client memory later, so the
        // contents are supplied here.
        glNamedBufferStorage(buffers[0], static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), 0);
        glNamedBufferStorage(buffers[1], static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), 0);
        glCreateVertexArrays(1, &vertexArray);
        glEnableVertexArrayAttrib(vertexArray, 0);
        glVertexArrayAttribFormat(vertexArray, 0, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vertexArray, 0, 0);
        glEnableVertexArrayAttrib(vertexArray, 4);
        // A Direct3D colour is 0xAARRGGBB, stored in memory as B, G, R, A; GL_BGRA restores the
        // channel order. OpenGL requires normalized values with it, and 12 skips the three
        // position floats.
        glVertexArrayAttribFormat(vertexArray, 4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
        glVertexArrayAttribBinding(vertexArray, 4, 0);
        glVertexArrayVertexBuffer(vertexArray, 0, buffers[0], 0, sizeof(Vertex));
        glVertexArrayElementBuffer(vertexArray, buffers[1]);
        glCreateTextures(GL_TEXTURE_2D, 1, &color);
        // Eight bits per colour channel without alpha, and 24 bits of depth below, match the
        // formats requested for the layer's device.
        glTextureStorage2D(color, 1, GL_RGB8, kSize, kSize);
        glCreateRenderbuffers(1, &depth);
        glNamedRenderbufferStorage(depth, GL_DEPTH_COMPONENT24, kSize, kSize);
        glCreateFramebuffers(1, &framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, color, 0);
        glNamedFramebufferRenderbuffer(framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    ~Scene()
    {
        if (direct) {
            // OpenGL deletes objects of the current context, so the direct one must be current
            // before its names are freed.
            SDL_GL_MakeCurrent(window, direct);
            glDeleteProgram(program);
            glDeleteVertexArrays(1, &vertexArray);
            glDeleteBuffers(2, buffers);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteTextures(1, &color);
            glDeleteRenderbuffers(1, &depth);
            SDL_GL_DeleteContext(direct);
            // Makes the layer's context current again before the layer's own objects are released
            // below.
            SDL_GL_MakeCurrent(window, layerContext);
        }
        if (vertexBuffer)
            vertexBuffer->Release();
        if (indexBuffer)
            indexBuffer->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        if (window) {
            platform::UnregisterNativeWindow(reinterpret_cast<HWND>(&token));
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void LayerFrame()
    {
        // A count of 0 with no rectangles clears the whole target. A depth of 1.0 lets the first
        // grid pass.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, vertexBuffer, 0, sizeof(Vertex));
        device->SetIndices(indexBuffer);
        for (int i = 0; i < kDraws; ++i) {
            const D3DMATRIX world = World(i);
            // Changed before each draw, so the layer has to bring a new matrix to the GPU 1,000
            // times a frame.
            device->SetTransform(D3DTS_WORLD, &world);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (kGrid + 1) * (kGrid + 1), 0, kGrid * kGrid * 2);
        }
        glFinish(); // the layer's context is current: wait until the frame is drawn
    }

    void DirectFrame()
    {
        SDL_GL_MakeCurrent(window, direct);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        // Overlapping grids share one depth, so equal values must pass for later draws to cover
        // earlier ones; this is also Direct3D's default test.
        glDepthFunc(GL_LEQUAL);
        // The grid is clockwise in OpenGL's lower-left window space: keep those faces, as the layer does.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        const GLfloat black[4] = {0, 0, 0, 1};
        const GLfloat one = 1.0f;
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, black);
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &one);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        D3DMATRIX worldView, all;
        for (int i = 0; i < kDraws; ++i) {
            const D3DMATRIX world = World(i);
            // Multiplying by view and projection, though both are identity, makes this route pay
            // for combining the three matrices on every draw too.
            Multiply(world, view, worldView);
            Multiply(worldView, projection, all);
            // No transpose is needed: OpenGL reads the rows as columns, which turns Direct3D's
            // row-vector matrix into the column-vector form the shader multiplies by.
            glUniformMatrix4fv(matrixLocation, 1, GL_FALSE, &all.m[0][0]);
            glDrawElements(GL_TRIANGLES, kGrid * kGrid * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // Waits for the drawing before the context switch, so its time falls inside this
        // iteration.
        glFinish();
        SDL_GL_MakeCurrent(window, layerContext);
    }
};

// Setup runs once, on the first call, outside the timed loops. A failed setup is not retried.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_D3D9Frame_Layer(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no OpenGL 4.5 device");
        return;
    }
    for (auto _ : state)
        scene.LayerFrame();
    // Counting draws as items makes the reported rate draws per second, directly comparable
    // between the two routes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}
BENCHMARK(BM_D3D9Frame_Layer)->Unit(benchmark::kMillisecond);

void BM_D3D9Frame_OpenGL(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.ok) {
        state.SkipWithError("no OpenGL 4.5 device");
        return;
    }
    for (auto _ : state)
        scene.DirectFrame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}
BENCHMARK(BM_D3D9Frame_OpenGL)->Unit(benchmark::kMillisecond);

} // namespace
