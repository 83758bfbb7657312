// Owns one reference to a GObject (a web view, a print operation, a poppler
// page, ...) and drops it when the owner goes, on every path out of a scope,
// so that no call site writes its own g_object_unref. Move-only: a reference
// has exactly one owner. An empty owner holds nothing.
//
// Takes over the reference a "transfer full" call returns; sink() is for a
// constructor that may return a floating reference (widgets, web views),
// which the owner then holds as a real one. The owner itself keeps no lock;
// it follows the thread rule of the object it holds (GTK and WebKit objects:
// the main context only).
#pragma once

#include <glib-object.h>

#include <utility>

namespace corvelane::platform {

template <typename T>
class GObjectOwner {
public:
    GObjectOwner() noexcept = default;
    explicit GObjectOwner(T* object) noexcept : object_(object) {}
    // Makes a floating reference real (or adds one to an object that has
    // none floating) and owns it.
    static GObjectOwner sink(T* object) noexcept {
        if (object) g_object_ref_sink(object);
        return GObjectOwner(object);
    }

    GObjectOwner(GObjectOwner&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectOwner& operator=(GObjectOwner&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    GObjectOwner(const GObjectOwner&) = delete;
    GObjectOwner& operator=(const GObjectOwner&) = delete;
    ~GObjectOwner() { reset(); }

    T* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Drops the held reference and holds `object` (whose reference it takes).
    void reset(T* object = nullptr) noexcept {
        T* previous = std::exchange(object_, object);
        if (previous) g_object_unref(previous);
    }
    // Gives the reference up to the caller, leaving the owner empty.
    [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

}  // namespace corvelane::platform
