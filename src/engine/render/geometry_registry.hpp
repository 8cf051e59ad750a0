#pragma once

// Gives every mesh drawn a geometry id, the same for meshes of equal content:
// fixtures built from many copies of one primitive (every AddBoxPart makes its
// own unit box) share one id, so a renderer can upload that geometry once and
// draw all of them in one instanced batch. Meshes of at most DedupeVertexLimit
// vertices are compared by content (a hash, then every byte of positions,
// normals, uvs and triangles, against a snapshot taken when the id was made);
// larger ones get an id of their own. A mesh changed in place (a new Version)
// is resolved again. Ids of meshes that are gone are released by Collect.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/bounds.hpp"

namespace Quorvane::Pellowick::Engine {

class Mesh;

class GeometryRegistry {
public:
    static constexpr std::size_t DedupeVertexLimit = 4096;
    // Never a geometry id.
    static constexpr std::uint32_t NoGeometry = 0;

    GeometryRegistry() = default;
    GeometryRegistry(const GeometryRegistry&) = delete;
    GeometryRegistry& operator=(const GeometryRegistry&) = delete;

    // The id of the mesh's current content; NoGeometry for a null mesh or one
    // without vertices or triangles. Cheap once the mesh is known at its version.
    std::uint32_t Resolve(const std::shared_ptr<Mesh>& mesh);

    // The content of a live id: a snapshot for shared small meshes, else the
    // mesh itself; null for an unknown or released id.
    const Mesh* Content(std::uint32_t id) const;
    // Raised whenever the content of `id` changes (a large mesh changed in place).
    std::uint64_t Revision(std::uint32_t id) const;
    // The box around the content's vertices, in the mesh's own frame.
    Bounds LocalBounds(std::uint32_t id) const;
    // The number of meshes using `id` (0 once released).
    std::size_t Users(std::uint32_t id) const;

    // Forgets meshes that no longer exist; ids no mesh uses any more are
    // released and appended to `released` (a renderer frees their buffers).
    void Collect(std::vector<std::uint32_t>& released);

private:
    struct Geometry {
        std::uint64_t Hash = 0;
        std::shared_ptr<const Mesh> Snapshot;  // small meshes
        std::weak_ptr<const Mesh> Live;        // large meshes
        std::uint64_t Revision = 0;
        Bounds LocalBounds;
        std::size_t Users = 0;
    };
    struct Known {
        std::weak_ptr<const Engine::Mesh> Mesh;
        std::uint64_t Version = 0;
        std::uint32_t Id = NoGeometry;
    };

    std::uint32_t Register(const std::shared_ptr<Mesh>& mesh);
    void Release(std::uint32_t id, std::vector<std::uint32_t>* released);

    std::unordered_map<const Mesh*, Known> _meshes;
    std::unordered_map<std::uint32_t, Geometry> _geometry;
    std::unordered_multimap<std::uint64_t, std::uint32_t> _byHash;
    std::vector<std::uint32_t> _pendingRelease;
    std::uint32_t _nextId = 1;
};

}  // namespace Quorvane::Pellowick::Engine
