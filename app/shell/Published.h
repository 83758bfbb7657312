// A field of the workspace model that announces its changes: every observer
// is called with the new value just before it takes effect (so an observer
// that reads the field still sees the old one), in the order the observers
// were added. Every set announces, also when the value does not change.
// Main context only, like the model that holds it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace corvelane {

template <typename T>
class Published {
public:
    using Observer = std::function<void(const T& newValue)>;

    Published() = default;
    explicit Published(T value) : value_(std::move(value)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& operator()() const { return value_; }
    const T& get() const { return value_; }

    void set(T value) {
        for (const auto& observer : observers_) observer(value);
        value_ = std::move(value);
    }
    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

private:
    T value_{};
    std::vector<Observer> observers_;
};

}  // namespace corvelane
