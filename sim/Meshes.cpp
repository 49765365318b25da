/*
 * Builds the five shapes on the CPU as plain triangle lists, then uploads each into a vertex array
 * and buffer of its own. Create has to run before Draw, and Destroy gives the GL objects back. The
 * position of a shape in Create's table is its UnitMesh value, which Draw uses as the index. There
 * are no index buffers, so corners shared by triangles are repeated.
 */
#include "sim/Meshes.h"

#include <cmath>
#include <vector>

#include "engine/Math.h"

namespace keyhole {

namespace {

// Uploaded as raw memory: Create reads p at offset 0 and n at its own offset, so p must stay first
// and both must remain three packed floats.
struct Vertex {
    Vec3 p;
    Vec3 n;
};

// Adds one side of the box, centred half a unit along n, as the triangles a b e and a e d. u and w
// are the unit directions of its edges, and u cross w must equal n, as Y cross Z gives X in the
// first call; swapping them reverses the winding.
void Face(std::vector<Vertex>& v, Vec3 n, Vec3 u, Vec3 w) {
    const Vec3 c = n * 0.5f;
    const Vec3 a = c - u * 0.5f - w * 0.5f, b = c + u * 0.5f - w * 0.5f;
    const Vec3 d = c - u * 0.5f + w * 0.5f, e = c + u * 0.5f + w * 0.5f;
    for (const Vec3& p : {a, b, e, a, e, d})
        v.push_back({p, n});
}

std::vector<Vertex> Box() {
    std::vector<Vertex> v;
    Face(v, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Face(v, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    Face(v, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    Face(v, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    Face(v, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    Face(v, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    return v;
}

std::vector<Vertex> Sphere() {
    std::vector<Vertex> v;
    const int rings = 16, segs = 24;
    // r runs from the top pole to the bottom one and s goes around the Y axis. For r = 8 and s =
    // 0, th is a quarter turn, so the normal is about (1, 0, 0) and the point about (0.5, 0, 0).
    auto at = [&](int r, int s) {
        const float th = static_cast<float>(M_PI) * r / rings;
        const float ph = 2.0f * static_cast<float>(M_PI) * s / segs;
        const Vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
        return Vertex{n * 0.5f, n};
    };
    // Each patch gives two triangles, 16 * 24 * 6 = 2304 vertices in all. At the poles two corners
    // of a patch coincide, so one of its triangles has practically no area.
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segs; ++s) {
            const Vertex a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            for (const Vertex& x : {a, b, c, a, c, d})
                v.push_back(x);
        }
    }
    return v;
}

std::vector<Vertex> Cylinder() {
    std::vector<Vertex> v;
    const int segs = 24;
    for (int s = 0; s < segs; ++s) {
        const float a0 = 2.0f * static_cast<float>(M_PI) * s / segs;
        const float a1 = 2.0f * static_cast<float>(M_PI) * (s + 1) / segs;
        const Vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
        const Vec3 p0 = n0 * 0.5f, p1 = n1 * 0.5f;
        const Vec3 up(0, 0.5f, 0);
        for (const Vertex& x : {Vertex{p0 - up, n0}, Vertex{p1 - up, n1}, Vertex{p1 + up, n1},
                                Vertex{p0 - up, n0}, Vertex{p1 + up, n1}, Vertex{p0 + up, n0}})
            v.push_back(x);
        // The caps repeat the rim points with a straight up or down normal; sharing the side's
        // normals would shade the edge as if it were round.
        for (float y : {0.5f, -0.5f}) {
            const Vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
            for (const Vec3& p : {Vec3(0, y, 0), p0 + Vec3(0, y, 0), p1 + Vec3(0, y, 0)})
                v.push_back({p, n});
        }
    }
    return v;
}

std::vector<Vertex> Plane() {
    std::vector<Vertex> v;
    const Vec3 n(0, 1, 0);
    for (const Vec3& p : {Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, -0.5f), Vec3(0.5f, 0, 0.5f),
                          Vec3(-0.5f, 0, -0.5f), Vec3(0.5f, 0, 0.5f), Vec3(-0.5f, 0, 0.5f)})
        v.push_back({p, n});
    return v;
}

std::vector<Vertex> Quad() {
    std::vector<Vertex> v;
    const Vec3 n(0, 0, -1);
    for (const Vec3& p : {Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0),
                          Vec3(-0.5f, -0.5f, 0), Vec3(0.5f, 0.5f, 0), Vec3(-0.5f, 0.5f, 0)})
        v.push_back({p, n});
    return v;
}

}  // namespace

void MeshLibrary::Create() {
    // Must list the shapes in the order of UnitMesh, since i picks from both. A new shape needs an
    // entry here and one before Count.
    const std::vector<Vertex> data[] = {Box(), Sphere(), Cylinder(), Plane(), Quad()};
    for (int i = 0; i < static_cast<int>(UnitMesh::Count); ++i) {
        Gpu& g = meshes_[i];
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        // Bound before the attribute calls, because the vertex array records them together with
        // the buffer bound at that moment.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data[i].size() * sizeof(Vertex)),
                     data[i].data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(
            1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
            // NOLINTNEXTLINE(performance-no-int-to-ptr): OpenGL takes the offset as a pointer
            reinterpret_cast<const void*>(offsetof(Vertex, n)));
        g.count = static_cast<GLsizei>(data[i].size());
    }
    // Unbound so that later attribute calls elsewhere don't change the last mesh.
    glBindVertexArray(0);
}

void MeshLibrary::Destroy() {
    for (Gpu& g : meshes_) {
        // Clearing the entry afterwards means a second call finds nothing to delete. No destructor
        // does this, so the owner must call Destroy while the GL context is still current.
        if (g.vao) {
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
        }
        g = {};
    }
}

void MeshLibrary::Draw(UnitMesh mesh) const {
    const Gpu& g = meshes_[static_cast<int>(mesh)];
    glBindVertexArray(g.vao);
    glDrawArrays(GL_TRIANGLES, 0, g.count);
}

}  // namespace keyhole
