// Checked references between scene objects. A Ref reads as empty once the object it names
// has been removed, so "if it no longer exists" is a plain check and a stale handle is
// never dereferenced.
#pragma once

#include <memory>

namespace tw {

/// Shared by an object and every Ref to it; cleared when the object is removed.
struct LifeToken {
    bool alive = true;
};

/// Base of everything a Ref can name (game objects and components).
class Referable {
public:
    Referable() : life_(std::make_shared<LifeToken>()) {}
    Referable(const Referable&) = delete;
    Referable& operator=(const Referable&) = delete;
    virtual ~Referable() { life_->alive = false; }

    /// False from the moment the object is removed (end of frame after Destroy).
    bool Alive() const { return life_->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return life_; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<LifeToken> life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->Life() : nullptr) {}
    Ref(T& p) : Ref(&p) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The object, or null once it has been removed.
    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace tw
