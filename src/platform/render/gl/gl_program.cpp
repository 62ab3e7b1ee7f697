#include "platform/render/gl/gl_program.h"

#include <epoxy/gl.h>

#include "platform/core/memory.h"

namespace engine::gl {

namespace {

constexpr const char* kVertexPrelude = "#version 330 core\n";
// Desktop GLSL accepts and ignores the precision statement; ES needs it.
constexpr const char* kFragmentPrelude = "#version 330 core\nprecision highp float;\n";

GLuint compile(GLenum kind, const char* prelude, const char* body, std::string* error) {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {prelude, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::string log(size_t(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        if (error) *error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Program::~Program() { release(); }

void Program::release() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
}

bool Program::check(const char* name, const char* vertexBody, const char* fragmentBody, std::string* error) {
    Program p;
    return p.build(name, vertexBody, fragmentBody, error);
}

bool Program::build(const char* name, const char* vertexBody, const char* fragmentBody, std::string* error) {
    std::string why;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexPrelude, vertexBody, &why);
    if (!vs) {
        if (error) *error = std::string(name) + " vertex shader: " + why;
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentPrelude, fragmentBody, &why);
    if (!fs) {
        glDeleteShader(vs);
        if (error) *error = std::string(name) + " fragment shader: " + why;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string log(size_t(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        if (error) *error = std::string(name) + " link: " + log;
        glDeleteProgram(p);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = p;
    return true;
}

int Program::uniform(const char* name) const { return glGetUniformLocation(id_, name); }

void Program::use() const { glUseProgram(id_); }

namespace {
bool returnMemoryAfterDraws = false;
unsigned long memoryReturns = 0;
// Mesa's software rasteriser compiles its shaders with LLVM, as some of its GPU drivers do: tens of
// megabytes of compiler code that run only while a compile does.
constexpr const char* kShaderCompilerLibrary = "libLLVM";
}  // namespace

void setReturnMemoryAfterDraws(bool on) { returnMemoryAfterDraws = on; }

void returnMemoryNow() {
    returnFreedMemory();
    // The compiler's code is loaded again, page by page, by the next compile that needs it; kept
    // resident it would sit under every compile's scratch at the peak and stay for the whole run.
    releaseLibraryCode(kShaderCompilerLibrary);
    ++memoryReturns;
}

void drawn() {
    if (returnMemoryAfterDraws) returnMemoryNow();
}

unsigned long memoryReturnsAfterDraws() { return memoryReturns; }

}  // namespace engine::gl
