/*
 * Keeps a table of meshes, by address, with the version last seen and the id given, and a table of
 * ids with their content and number of users. Resolve answers from the first table while the
 * version stands; otherwise it gives up the old use through Release and takes a new one through
 * Register. Ids that run out of users inside Resolve wait in _pendingRelease, so a caller learns
 * of them only through Collect.
 */
#include "engine/render/geometry_registry.hpp"

#include <cstring>
#include <span>

#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// The element count goes in after the bytes, so the same run of values split differently hashes
// differently: submeshes of 6 and 0 indices against 3 and 3.
template <typename T>
void HashBytes(std::uint64_t& hash, std::span<const T> values) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t i = 0; i < values.size_bytes(); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ULL;  // FNV-1a
    }
    hash = (hash ^ values.size()) * 1099511628211ULL;
}

// Equal content gives an equal hash but not the reverse, so Register still compares the bytes of
// each candidate.
std::uint64_t ContentHash(const Mesh& mesh) {
    std::uint64_t hash = 14695981039346656037ULL;
    HashBytes(hash, std::span<const Vec3>(mesh.Vertices()));
    HashBytes(hash, std::span<const Vec3>(mesh.Normals()));
    HashBytes(hash, std::span<const Vec2>(mesh.Uvs()));
    for (std::int32_t s = 0; s < mesh.SubMeshCount(); ++s) {
        HashBytes(hash, std::span<const std::uint32_t>(mesh.GetTriangles(s)));
    }
    return hash;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // memcmp must not be given the null pointer an empty vector may return. Comparing bytes also
    // makes 0.0 and -0.0 differ, in line with the hash.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Byte for byte what the renderer uploads: positions, normals, uvs and every submesh's triangles.
bool SameContent(const Mesh& a, const Mesh& b) {
    // Equal submesh counts have to be settled first, as GetTriangles below throws for a submesh b
    // lacks.
    if (a.SubMeshCount() != b.SubMeshCount() || !SameBytes(a.Vertices(), b.Vertices()) ||
        !SameBytes(a.Normals(), b.Normals()) || !SameBytes(a.Uvs(), b.Uvs())) {
        return false;
    }
    for (std::int32_t s = 0; s < a.SubMeshCount(); ++s) {
        if (!SameBytes(a.GetTriangles(s), b.GetTriangles(s))) {
            return false;
        }
    }
    return true;
}

bool Drawable(const Mesh& mesh) {
    if (mesh.Vertices().empty()) {
        return false;
    }
    for (std::int32_t s = 0; s < mesh.SubMeshCount(); ++s) {
        if (!mesh.GetTriangles(s).empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t GeometryRegistry::Resolve(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) {
        return NoGeometry;
    }
    auto found = _meshes.find(mesh.get());
    if (found != _meshes.end()) {
        Known& known = found->second;
        // A new mesh can be allocated at the address of a destroyed one; the expired weak
        // reference tells them apart even when the versions are equal.
        if (!known.Mesh.expired() && known.Version == mesh->Version()) {
            return known.Id;
        }
        const bool sameMesh = !known.Mesh.expired();
        auto geometry = _geometry.find(known.Id);
        // A null Snapshot marks an id made for a large mesh. One that has shrunk to the limit or
        // below, or has nothing to draw, falls through and is resolved like a new mesh.
        if (sameMesh && geometry != _geometry.end() && geometry->second.Snapshot == nullptr && Drawable(*mesh) &&
            mesh->Vertices().size() > DedupeVertexLimit) {
            // A large mesh changed in place keeps its id; its content is new.
            known.Version = mesh->Version();
            geometry->second.Revision += 1;
            geometry->second.LocalBounds = mesh->Bounds();
            return known.Id;
        }
        if (known.Id != NoGeometry) {
            Release(known.Id, &_pendingRelease);
        }
        _meshes.erase(found);
    }
    const std::uint32_t id = Drawable(*mesh) ? Register(mesh) : NoGeometry;
    // Undrawable meshes are remembered too, so they cost no second look until their version
    // changes.
    _meshes[mesh.get()] = Known{mesh, mesh->Version(), id};
    return id;
}

std::uint32_t GeometryRegistry::Register(const std::shared_ptr<Mesh>& mesh) {
    const bool shared = mesh->Vertices().size() <= DedupeVertexLimit;
    std::uint64_t hash = 0;
    if (shared) {
        hash = ContentHash(*mesh);
        auto [begin, end] = _byHash.equal_range(hash);
        for (auto it = begin; it != end; ++it) {
            Geometry& geometry = _geometry.at(it->second);
            if (SameContent(*geometry.Snapshot, *mesh)) {
                ++geometry.Users;
                return it->second;
            }
        }
    }
    const std::uint32_t id = _nextId++;
    Geometry geometry;
    geometry.Hash = hash;
    if (shared) {
        // A copy, because the mesh may be changed in place while others still use this id.
        geometry.Snapshot = mesh->Clone(mesh->Name());
        _byHash.emplace(hash, id);
    } else {
        geometry.Live = mesh;
    }
    geometry.Revision = 1;
    geometry.LocalBounds = mesh->Bounds();
    geometry.Users = 1;
    _geometry.emplace(id, std::move(geometry));
    return id;
}

void GeometryRegistry::Release(std::uint32_t id, std::vector<std::uint32_t>* released) {
    auto found = _geometry.find(id);
    // An unknown id stops before the decrement; with users left, the geometry stays.
    if (found == _geometry.end() || --found->second.Users > 0) {
        return;
    }
    if (found->second.Snapshot) {
        auto [begin, end] = _byHash.equal_range(found->second.Hash);
        for (auto it = begin; it != end; ++it) {
            // Other ids can stand under the same hash, so just the entry of this one goes.
            if (it->second == id) {
                _byHash.erase(it);
                break;
            }
        }
    }
    _geometry.erase(found);
    if (released != nullptr) {
        released->push_back(id);
    }
}

void GeometryRegistry::Collect(std::vector<std::uint32_t>& released) {
    released.insert(released.end(), _pendingRelease.begin(), _pendingRelease.end());
    _pendingRelease.clear();
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.Mesh.expired()) {
            if (it->second.Id != NoGeometry) {
                Release(it->second.Id, &released);
            }
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
}

const Mesh* GeometryRegistry::Content(std::uint32_t id) const {
    auto found = _geometry.find(id);
    if (found == _geometry.end()) {
        return nullptr;
    }
    if (found->second.Snapshot) {
        return found->second.Snapshot.get();
    }
    return found->second.Live.lock().get();  // the mesh's owners keep it; null once it is gone
}

std::uint64_t GeometryRegistry::Revision(std::uint32_t id) const {
    auto found = _geometry.find(id);
    // Live ids start at revision 1, so 0 marks an unknown one.
    return found == _geometry.end() ? 0 : found->second.Revision;
}

Bounds GeometryRegistry::LocalBounds(std::uint32_t id) const {
    auto found = _geometry.find(id);
    return found == _geometry.end() ? Bounds{} : found->second.LocalBounds;
}

std::size_t GeometryRegistry::Users(std::uint32_t id) const {
    auto found = _geometry.find(id);
    return found == _geometry.end() ? 0 : found->second.Users;
}

}  // namespace Quorvane::Pellowick::Engine
