// The reference holder: each reference it holds released exactly once.
#include "handles/Ref.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Counts its references; lives on the test's stack, so the last Release only brings the count to 0.
struct Counted {
    // The count starts at 1, for the reference the test hands to a holder. Release calls are
    // counted separately, so a second release still shows after the count has fallen.
    LONG references = 1;
    int releases = 0;
    ULONG AddRef() { return ++references; }
    ULONG Release() {
        ++releases;
        return --references;
    }
};

TEST(Ref, TakesOverTheCallersReferenceAndReleasesItOnce) {
    Counted object;
    {
        const platform::Ref<Counted> held(&object);
        EXPECT_EQ(object.references, 1) << "taking over adds nothing";
        EXPECT_EQ(held.Get(), &object);
        const platform::Ref<Counted> empty;
        EXPECT_FALSE(empty);
    }
    // The scope's end releases the object exactly once; the empty holder releases nothing.
    EXPECT_EQ(object.references, 0);
    EXPECT_EQ(object.releases, 1);
}

TEST(Ref, CopiesAddAReferenceMovesDoNotAndAssignmentReleasesTheOldObject) {
    Counted object, other;
    {
        platform::Ref<Counted> first(&object);
        platform::Ref<Counted> copy(first);
        EXPECT_EQ(object.references, 2);
        platform::Ref<Counted> moved(std::move(first));
        // The move constructor takes the pointer through Detach, so the count stays at 2.
        EXPECT_EQ(object.references, 2);
        EXPECT_FALSE(first) << "a moved-from holder releases nothing";

        platform::Ref<Counted> assigned(&other);
        // Copy-assignment adds a reference to `object` and then releases `other`: there are now
        // three holders of `object` (copy, moved and assigned), and `other` falls to 0.
        assigned = copy;
        EXPECT_EQ(other.references, 0);
        EXPECT_EQ(object.references, 3);
        // The temporary built from `moved` takes its reference, and the swap hands `assigned`'s
        // old reference to that temporary, which releases it: the count goes from 3 to 2.
        assigned = std::move(moved);
        EXPECT_EQ(object.references, 2) << "the reference assigned over went, the moved one came";
        const platform::Ref<Counted>& same = assigned;
        // Copy-and-swap first adds a reference for the temporary, and the temporary then releases
        // the swapped-out one, so the count ends where it began.
        assigned = same;
        EXPECT_EQ(object.references, 2) << "assigning a holder to itself keeps the object";
    }
    EXPECT_EQ(object.references, 0);
    // `other` was released once, when it was assigned over, and never again.
    EXPECT_EQ(other.releases, 1);
}

TEST(Ref, SharesWithAddRefToAndHandsOverThroughPutAndDetach) {
    Counted kept;
    {
        // AddRefTo adds one reference on top of the one the test stands for (1 to 2); the holder's
        // destruction brings the count back to 1.
        const auto shared = platform::Ref<Counted>::AddRefTo(&kept);
        EXPECT_EQ(kept.references, 2);
    }
    EXPECT_EQ(kept.references, 1) << "the other holder's reference stays";

    Counted made;
    // The holder takes over the last reference `kept` has, so Put releases it (the count reaches
    // 0) and hands out a null slot.
    platform::Ref<Counted> holder(&kept);
    Counted** out = holder.Put();
    EXPECT_EQ(kept.references, 0) << "an out parameter releases what was held";
    EXPECT_EQ(*out, nullptr);
    *out = &made; // as CreateFolder would
    EXPECT_EQ(holder.Detach(), &made);
    EXPECT_FALSE(holder);
    // Detach hands the pointer back without calling Release, so `made` has no releases.
    EXPECT_EQ(made.releases, 0) << "a detached reference is the caller's";
}

} // namespace
