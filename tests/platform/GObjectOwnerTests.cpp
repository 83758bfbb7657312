// The GObject owner drops exactly the one reference it holds, on every way
// out: scope end, reset, move-assignment over a held object; a move leaves
// the source empty so the reference is dropped once; release hands it back.
// Finalization is watched with a weak pointer, which GObject clears.
#include "platform/glib/GObjectOwner.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvelane::platform {
namespace {

// A new plain object and a weak pointer that reads null once it is finalized.
struct Watched {
    GObject* object = nullptr;
    gpointer alive = nullptr;

    Watched() : object(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))), alive(object) {
        g_object_add_weak_pointer(object, &alive);
    }
    ~Watched() {
        if (alive) g_object_remove_weak_pointer(G_OBJECT(alive), &alive);
    }
    bool finalized() const { return alive == nullptr; }
    unsigned references() const { return G_OBJECT(alive)->ref_count; }
};

TEST(GObjectOwner, ScopeEndResetAndAssignmentDropTheHeldReference) {
    Watched scoped;
    { GObjectOwner<GObject> owner(scoped.object); }
    EXPECT_TRUE(scoped.finalized()) << "scope end";

    Watched first, second;
    GObjectOwner<GObject> owner(first.object);
    owner.reset(second.object);
    EXPECT_TRUE(first.finalized()) << "reset to another object";
    EXPECT_FALSE(second.finalized());

    Watched third;
    owner = GObjectOwner<GObject>(third.object);
    EXPECT_TRUE(second.finalized()) << "move-assigned over";
    EXPECT_FALSE(third.finalized());
    owner.reset();
    EXPECT_TRUE(third.finalized()) << "reset to nothing";
    EXPECT_FALSE(owner);
}

TEST(GObjectOwner, AMoveLeavesOneOwnerAndReleaseHandsTheReferenceBack) {
    Watched watched;
    GObjectOwner<GObject> source(watched.object);
    GObjectOwner<GObject> moved(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(moved.get(), watched.object);
    EXPECT_EQ(watched.references(), 1u);

    GObject* released = moved.release();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(watched.finalized()) << "release must not unref";
    g_object_unref(released);
    EXPECT_TRUE(watched.finalized());
}

TEST(GObjectOwner, SinkTakesAReferenceOfItsOwn) {
    Watched watched;
    {
        auto owner = GObjectOwner<GObject>::sink(watched.object);
        EXPECT_EQ(watched.references(), 2u) << "a non-floating object gains a reference";
    }
    EXPECT_EQ(watched.references(), 1u);
    g_object_unref(watched.object);
    EXPECT_TRUE(watched.finalized());
}

}  // namespace
}  // namespace corvelane::platform
