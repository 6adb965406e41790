#pragma once

#include "engine/Object.h"

#include <memory>
#include <type_traits>

namespace lumi::engine {

// A handle to an object or component that reads as none once its target is destroyed.
// Hold these, never raw pointers, across frames.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->Life() : nullptr) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The check sits here, not on the class, so a Ref member may name a type declared later.
    T* Get() const {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs T to be an engine Object");
        return life_ && life_->alive ? target_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() {
        target_ = nullptr;
        life_.reset();
    }

private:
    T* target_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace lumi::engine
