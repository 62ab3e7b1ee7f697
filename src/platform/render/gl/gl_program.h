#pragma once
// Shader programs. Sources are written once in the common subset of GLSL 330 core and GLSL ES 3.00
// (explicit attribute and output locations, no built-in outputs, texture() only); the version line and
// the default precision are prepended here, so the phone port changes only this header's source.
#include <string>

namespace engine::gl {

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; on failure returns false with the compiler's log in `error`.
    bool build(const char* name, const char* vertexBody, const char* fragmentBody, std::string* error);
    unsigned id() const { return id_; }
    int uniform(const char* name) const;
    void use() const;
    // Deletes the linked program; build() may make it again.
    void release();
    // Compiles and links to learn whether the driver can, keeping nothing: a start-up check for a
    // program that is built again on first use (each linked one holds a megabyte or so in a software
    // driver, and many are never drawn with).
    static bool check(const char* name, const char* vertexBody, const char* fragmentBody, std::string* error);

private:
    unsigned id_ = 0;
};

// A software driver compiles a program's variant for the state at hand inside the draw call that first
// needs it, with megabytes of scratch that it frees again; what the next compile allocates lands beside
// those holes and keeps them resident, so the process's peak grows with every compile of the frame.
// While this is on, drawn() hands the freed heap back after each draw call, and the pages of the shader
// compiler's own code, which it needs again only at the next compile. The renderer turns it on for the
// first frames after a scene switch, when nearly all compiles happen.
void setReturnMemoryAfterDraws(bool on);
// Called after each draw call.
void drawn();
// Hands the freed heap and the compiler's code back now, as drawn() does while asked to.
void returnMemoryNow();
// How many times memory has been handed back so far, by drawn() or returnMemoryNow().
unsigned long memoryReturnsAfterDraws();

}  // namespace engine::gl
