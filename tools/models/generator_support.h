// What the store generators (farm, creature and level models) share: making models in memory and writing them all at the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gen {

struct Colour {
    int r, g, b;
};

// Every file is made in memory first, so a failing run writes nothing.
struct Output {
    std::string path;
    std::string bytes;
};

extern std::vector<Output> outputs;
extern std::string storeFolder;

// One description, made in memory, turned into the requested files (KIND[:CLIP]=path under store/models).
void Make(const std::string& name, const std::string& text, const std::vector<std::string>& requests);
// A size x size RGB image as store/textures/<folder>/<name>.png.
void AddTexture(const std::string& folder, const std::string& name, int size, const std::string& rgb);
// The same with an alpha channel: size x size RGBA bytes.
void AddTextureRgba(const std::string& folder, const std::string& name, int size, const std::string& rgba);
// One colour channel v scaled by s, held to 0..255, as the byte an image stores. Through an integer on purpose:
// a float above 127 converted straight to char is undefined, and optimised builds clamp it to 127.
char ShadedChannel(int v, float s);
// The same of one colour, each texel scaled by shade(x, y) and held at 255.
void AddShadedTexture(const std::string& folder, const std::string& name, int size, Colour c,
                      const std::function<float(int x, int y)>& shade);
// One texture for a model's several parts: 2 x 2 cells of 32 texels, cells[i] filling cell (i % 2, i / 2) shaded by
// shade(x, y), a pattern `pattern` texels across (16 or 8). A part's texture coordinates (AtlasArea) cover one
// pattern in the cell's middle, the texture of that colour as it was; the cell's border continues it as the
// repeat wrap would, so neither filtering nor the smaller mipmap levels reach a neighbouring cell.
void AddAtlasTexture(const std::string& folder, const std::string& name, const std::vector<Colour>& cells,
                     const std::function<float(int x, int y)>& shade, int pattern = 16);
// The shape option laying a part's texture coordinates over cell i of such a texture.
std::string AtlasArea(int cell, int pattern = 16);
// The description with all its meshes made one, named after the first and drawing `material`: each shape keeps its
// part's look through the atlas cell that cellOf gives its former mesh's material. One mesh is one draw.
std::string OneMesh(const std::string& description, const std::string& material,
                    const std::function<int(const std::string& material)>& cellOf, int pattern = 16);
// store/models/materials/<file>.mom drawing store/textures/<folder>/<name>.png with the plain or skinned mesh shaders.
void AddMaterial(const std::string& file, const std::string& area, const std::string& folder, const std::string& name,
                 bool skinned);
// The same on the ground shader pair: a soft light that wraps round the surface and no glare, for ground and
// scenery that lie wide and far from the scene's light.
void AddGroundMaterial(const std::string& file, const std::string& area, const std::string& folder,
                       const std::string& name);
// The same unlit (no shader program, fixed-function lighting off): the texture's own colours, with any shading
// painted in, for what the scene's lamp near the ground would leave dark (the clouds' tops).
void AddUnlitMaterial(const std::string& file, const std::string& area, const std::string& folder,
                      const std::string& name);
// store/models/materials/<file>.mom drawing a see-through texture blended over the scene without depth writes
// (light, rainbows: what must never hide what stands behind it). Unlit (no shader program, fixed-function lighting
// off) it shows the texture's own colours wherever the scene's light stands: light shafts and clouds, which the
// scene's lamp would otherwise grey.
void AddBlendMaterial(const std::string& file, const std::string& area, const std::string& folder,
                      const std::string& name, bool lit = true);
// A description with every length in it (pivots, shape centres and sizes, tag positions, the clips' moves and the
// blends' bounds) multiplied by `factor`; angles, counts, times and tag scales stay as they are.
std::string ScaleDescription(const std::string& text, float factor);
// A float as the description parser reads it back.
std::string F(float v);
// The generator's command line: PROGRAM STORE_FOLDER <arguments more> [STAMP]; makeAll fills outputs, then all are written.
int Run(int argc, char** argv, const std::string& program, const std::string& usage, int arguments,
        const std::function<void()>& makeAll);

} // namespace gen
