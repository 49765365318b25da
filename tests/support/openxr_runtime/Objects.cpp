// The test runtime's shared objects: poses and their axes, the record, handles, paths and the
// event queue.
#include "Objects.h"

#include <set>

namespace keyhole::xrrt {

// ---------------------------------------------------------------------------------------------
// Poses

bool IsIdentity(const Pose& a) {
    // The comparison is exact on purpose: a pose that is only nearly identity still goes through
    // the arithmetic in Compose and Inverse. So does w = -1, although it is the same rotation.
    return a.q.w == 1.0f && a.q.x == 0.0f && a.q.y == 0.0f && a.q.z == 0.0f && a.p.x == 0.0f &&
           a.p.y == 0.0f && a.p.z == 0.0f;
}

// `b` is rotated by `a` first and then shifted. With `a` at (1, 0, 0) turned +90 degrees about Y,
// and `b` at (0, 0, -1), the result lies at the origin.
Pose Compose(const Pose& a, const Pose& b) {
    if (IsIdentity(a))
        return b;
    if (IsIdentity(b))
        return a;
    // Normalizing keeps rounding errors from building up over chains of poses.
    return {glm::normalize(a.q * b.q), a.p + a.q * b.p};
}

Pose Inverse(const Pose& a) {
    if (IsIdentity(a))
        return a;
    // The conjugate equals the inverse for unit quaternions only, so `a.q` must be normalized.
    const glm::quat c = glm::conjugate(a.q);
    return {c, -(c * a.p)};
}

Pose FromXr(const XrPosef& p) {
    // glm's quaternion constructor takes w first, while XrQuaternionf stores it last.
    return {glm::quat(p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z),
            glm::vec3(p.position.x, p.position.y, p.position.z)};
}

XrPosef ToXr(const Pose& p) {
    XrPosef out;
    out.orientation = {p.q.x, p.q.y, p.q.z, p.q.w};
    out.position = {p.p.x, p.p.y, p.p.z};
    return out;
}

// Mirroring Z turns (1, 2, 3) into (1, 2, -3). Rotations about X and Y change direction under that
// mirror and those about Z do not, hence the signs.
Pose EngineToXr(const glm::vec3& position, const glm::quat& rotation) {
    return {glm::quat(rotation.w, -rotation.x, -rotation.y, rotation.z),
            glm::vec3(position.x, position.y, -position.z)};
}

// ---------------------------------------------------------------------------------------------
// Record

namespace {
// Shared by the whole process and keyed by the path's text; call with Lock held.
std::set<std::string>& OpenedRecords() {
    static std::set<std::string> opened;
    return opened;
}
}  // namespace

bool Record::Open(const std::string& path, std::string& error) {
    Close();
    // The first instance of a process starts the file; later ones add to it.
    const bool first = OpenedRecords().insert(path).second;
    file_ = std::fopen(path.c_str(), first ? "w" : "a");
    if (!file_) {
        error = path + ": cannot write the record (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void Record::Close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void Record::Line(const char* event, int64_t frame, const std::string& rest) {
    // Without an open record this does nothing, so callers need not test for one.
    if (!file_)
        return;
    // `event` and `rest` go in unescaped; text from outside has to pass through Quoted first.
    std::fprintf(file_, "{\"event\": \"%s\", \"frame\": %lld%s}\n", event, static_cast<long long>(frame),
                 rest.c_str());
    std::fflush(file_);
}

std::string Float9(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---------------------------------------------------------------------------------------------
// Handles

namespace {
struct Registry {
    std::mutex lock;
    std::unordered_map<uint64_t, std::unique_ptr<Object>> objects;
    uint64_t next = 0x4b48000000001000ull;  // "KH"; never a small number that a stale handle might be
};
Registry& Objects() {
    static Registry* r = new Registry;  // never destroyed: a late call at exit finds it still there
    return *r;
}
}  // namespace

std::mutex& Lock() {
    return Objects().lock;
}

uint64_t Register(std::unique_ptr<Object> object) {
    Registry& r = Objects();
    const uint64_t h = r.next;
    // Handles are never reused, so a destroyed object's handle finds nothing later.
    r.next += 0x10;
    object->handle = h;
    r.objects.emplace(h, std::move(object));
    return h;
}

void Unregister(uint64_t handle) {
    // Erasing deletes the object, so pointers to it must be out of every list by now. An unknown
    // handle is ignored.
    Objects().objects.erase(handle);
}

Object* Lookup(uint64_t handle, ObjectType type) {
    Registry& r = Objects();
    const auto it = r.objects.find(handle);
    // The type check is what makes the static_cast in Get valid.
    if (it == r.objects.end() || it->second->type != type)
        return nullptr;
    return it->second.get();
}

bool Terminated(const char* s, size_t size) {
    return std::memchr(s, '\0', size) != nullptr;
}

XrResult FillString(uint32_t capacity, uint32_t* count, char* out, const std::string& text) {
    bool fill;
    // The count includes the terminating zero: "abc" reports 4, and a capacity of 3 is
    // insufficient.
    const XrResult r = Room(capacity, count, out, text.size() + 1, fill);
    if (fill)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Paths and events

XrPath Instance::Intern(const std::string& s) {
    const auto it = pathIds.find(s);
    if (it != pathIds.end())
        return it->second;
    paths.push_back(s);
    // The size after the push is the id, so the first path gets 1 and 0 stays XR_NULL_PATH.
    const XrPath id = paths.size();
    pathIds.emplace(s, id);
    return id;
}

const std::string* Instance::PathText(XrPath p) const {
    if (p == XR_NULL_PATH || p > paths.size())
        return nullptr;
    // The pointer holds only until the next Intern, which may move the strings.
    return &paths[p - 1];
}

XrPath Instance::Known(const std::string& s) const {
    const auto it = pathIds.find(s);
    return it == pathIds.end() ? XR_NULL_PATH : it->second;
}

void Instance::Queue(const void* event, size_t size) {
    constexpr size_t kMaxEvents = 256;
    // A full queue drops the new event and keeps the old ones; PollEvent reports the number
    // dropped.
    if (events.size() >= kMaxEvents) {
        ++eventsLost;
        return;
    }
    XrEventDataBuffer b{};
    // `size` must not exceed sizeof(XrEventDataBuffer).
    std::memcpy(&b, event, size);
    events.push_back(b);
}

}  // namespace keyhole::xrrt
