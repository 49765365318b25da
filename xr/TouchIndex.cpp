#include "xr/TouchIndex.h"

#include <algorithm>
#include <cmath>

#include "engine/ChangeCount.h"
#include "engine/SceneObject.h"
#include "xr/Interactable.h"

namespace keyhole {

namespace {

constexpr float kCell = 0.5f;           // metres
constexpr float kMaxCoordinate = 1e5f;  // beyond this a box is not hashed
constexpr int kMaxEntryCells = 64;
constexpr int64_t kMaxQueryCells = 4096;

// Padding on every box: far above float rounding of the exact tests at room scale.
Vec3 Pad(const Vec3& v) {
    return Vec3(0.01f) + glm::abs(v) * 1e-4f;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Hashable(const Vec3& lo, const Vec3& hi) {
    return Finite(lo) && Finite(hi) && glm::all(glm::lessThan(glm::abs(lo), Vec3(kMaxCoordinate))) &&
           glm::all(glm::lessThan(glm::abs(hi), Vec3(kMaxCoordinate)));
}

int Cell(float v) {
    return static_cast<int>(std::floor(v / kCell));
}

uint64_t Key(int x, int y, int z) {
    constexpr uint64_t mask = (1u << 21) - 1u;
    return ((static_cast<uint64_t>(x) & mask) << 42) | ((static_cast<uint64_t>(y) & mask) << 21) |
           (static_cast<uint64_t>(z) & mask);
}

uint64_t Hash(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    return key ^ (key >> 29);
}

}  // namespace

void TouchIndex::AddCell(uint64_t key) {
    const size_t mask = table_.size() - 1;
    for (size_t h = Hash(key) & mask; table_[h].end != 0; h = (h + 1) & mask) {
        if (table_[h].key == key) {
            for (uint32_t i = table_[h].begin; i < table_[h].end; ++i)
                AddCandidate(cells_[i].second);
            return;
        }
    }
}

void TouchIndex::Build(const std::vector<Interactable*>& list) {
    cells_.clear();
    always_.clear();
    byPointer_.clear();
    for (uint32_t k = 0; k < list.size(); ++k) {
        const Interactable& target = *list[k];
        Vec3 lo = target.GetTransform().Position(), hi = lo;
        bool finite = true;
        for (const Ref<Collider>& ref : target.colliders) {
            const Collider* c = ref.TryGet();
            if (!c || !c->IsActiveAndEnabled())
                continue;
            const Collider::Bounds b = c->WorldBounds();
            finite = finite && Finite(b.min) && Finite(b.max);
            lo = glm::min(lo, b.min);
            hi = glm::max(hi, b.max);
        }
        lo -= Pad(lo);
        hi += Pad(hi);
        if (!finite || !Hashable(lo, hi)) {
            always_.push_back(k);
            continue;
        }
        const int x0 = Cell(lo.x), y0 = Cell(lo.y), z0 = Cell(lo.z);
        const int x1 = Cell(hi.x), y1 = Cell(hi.y), z1 = Cell(hi.z);
        if (int64_t{x1 - x0 + 1} * (y1 - y0 + 1) * (z1 - z0 + 1) > kMaxEntryCells) {
            always_.push_back(k);
            continue;
        }
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z)
                    cells_.emplace_back(Key(x, y, z), k);
            }
        }
    }
    std::sort(cells_.begin(), cells_.end());
    size_t slots = 16;
    while (slots < cells_.size() * 2)
        slots *= 2;
    table_.assign(slots, Slot{});
    for (size_t b = 0; b < cells_.size();) {
        size_t e = b + 1;
        while (e < cells_.size() && cells_[e].first == cells_[b].first)
            ++e;
        size_t h = Hash(cells_[b].first) & (slots - 1);
        while (table_[h].end != 0)
            h = (h + 1) & (slots - 1);
        table_[h] = Slot{cells_[b].first, static_cast<uint32_t>(b), static_cast<uint32_t>(e)};
        b = e;
    }
    stamps_.assign(list.size(), 0);
    stamp_ = 0;
    data_ = list.data();
    size_ = list.size();
    changeCount_ = ChangeCount::Now();
    built_ = true;
}

void TouchIndex::AddCandidate(uint32_t k) {
    if (stamps_[k] == stamp_)
        return;
    stamps_[k] = stamp_;
    result_.push_back(k);
}

void TouchIndex::Query(const std::vector<Interactable*>& list, const Vec3& qlo, const Vec3& qhi) {
    if (!built_ || changeCount_ != ChangeCount::Now() || data_ != list.data() || size_ != list.size())
        Build(list);
    result_.clear();
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    const Vec3 lo = qlo - Pad(qlo), hi = qhi + Pad(qhi);
    bool all = !Hashable(lo, hi);
    int x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    if (!all) {
        x0 = Cell(lo.x), y0 = Cell(lo.y), z0 = Cell(lo.z);
        x1 = Cell(hi.x), y1 = Cell(hi.y), z1 = Cell(hi.z);
        all = int64_t{x1 - x0 + 1} * (y1 - y0 + 1) * (z1 - z0 + 1) > kMaxQueryCells;
    }
    if (all) {
        for (uint32_t k = 0; k < list.size(); ++k)
            AddCandidate(k);
        return;
    }
    if (x1 >= x0 && y1 >= y0 && z1 >= z0) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z)
                    AddCell(Key(x, y, z));
            }
        }
    }
    for (uint32_t k : always_)
        AddCandidate(k);
    std::sort(result_.begin(), result_.end());
}

void TouchIndex::AddToResult(const Interactable& i) {
    if (byPointer_.empty() && size_ > 0) {
        byPointer_.reserve(size_);
        for (uint32_t k = 0; k < size_; ++k)
            byPointer_.emplace_back(data_[k], k);
        std::sort(byPointer_.begin(), byPointer_.end());
    }
    auto it = std::lower_bound(byPointer_.begin(), byPointer_.end(), std::make_pair(&i, uint32_t{0}));
    if (it == byPointer_.end() || it->first != &i || stamps_[it->second] == stamp_)
        return;
    stamps_[it->second] = stamp_;
    result_.insert(std::upper_bound(result_.begin(), result_.end(), it->second), it->second);
}

}  // namespace keyhole
