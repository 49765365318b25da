#pragma once
// Unit meshes for the drawn shapes, uploaded once: a box of side 1, a sphere of diameter 1,
// a cylinder of diameter 1 and height 1 along +Y, a plane 1 by 1 in XZ and a quad 1 by 1 in XY.
#include <epoxy/gl.h>

namespace keyhole {

enum class UnitMesh { Box, Sphere, Cylinder, Plane, Quad, Count };

class MeshLibrary {
public:
    /// Uploads every mesh; needs a current GL context.
    void Create();
    void Destroy();
    /// Binds the mesh's vertex array and draws it.
    void Draw(UnitMesh mesh) const;

private:
    struct Gpu {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLsizei count = 0;
    };
    Gpu meshes_[static_cast<int>(UnitMesh::Count)];
};

}  // namespace keyhole
