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

}  // namespace engine::gl
