// Compiling and linking the layer's GLSL programs (failures written to SDL's log), and their shared GLSL pieces.
#include "d3d9/glprogram.h"

namespace d3d9 {
namespace {

// Builds GLSL programs from source text and logs the driver's message on failure, with 0 standing
// for no object. LinkProgram runs both sources through Compile, links the results and lets go of
// the shader objects on success and failure alike, so the caller is left owning just the program.
// GlslComparison is independent of this and supplies operator text.
GLuint Compile(GLenum stage, const std::string& source, const char* what)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        SDL_Log("d3d9: %s failed to compile: %s\n%s", what, log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint LinkProgram(const std::string& vertexSource, const std::string& fragmentSource, const char* what,
                   const std::function<void(GLuint)>& bindInputs)
{
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, what);
    // Skipped after a vertex failure, so one bad stage gives one log entry.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, what) : 0;
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Attribute locations take effect at link time, so this must come before glLinkProgram.
        if (bindInputs)
            bindInputs(program);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            SDL_Log("d3d9: %s failed to link: %s", what, log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader still attached to a program is only marked here; OpenGL frees it when the program
    // is deleted.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    return program;
}

const char* GlslComparison(BYTE func)
{
    switch (func) {
    case D3DCMP_LESS: return "<";
    case D3DCMP_EQUAL: return "==";
    case D3DCMP_LESSEQUAL: return "<=";
    case D3DCMP_GREATER: return ">";
    case D3DCMP_NOTEQUAL: return "!=";
    case D3DCMP_GREATEREQUAL: return ">=";
    default: return nullptr;
    }
}

} // namespace d3d9
