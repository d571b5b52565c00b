// The second-generation runtime, through a shipped sound-binding gauge, and the
// element-list routines, which no shipped record reaches.
#include <gtest/gtest.h>

#include "instruments/runtime/element_list.h"
#include "support.h"

namespace {

using host::HostCall;
using test::Sound;

// The flag is the 32-bit word directly behind the header800 structure, hence the step of one whole
// structure.
std::uint32_t firstDrawFlag(const host::LoadedGauge& gauge) {
    return *reinterpret_cast<const std::uint32_t*>(&gauge.header800() + 1);
}

TEST(SoundBinding, BindsAndReleasesTheLibraryWhenPresent) {
    auto gauge = test::load("vorn_gear_pos", Sound::Present);
    gauge->sendServiceCode(4);
    ASSERT_EQ(gauge->calls.size(), 3u);
    // The handle is known only at run time, so it is taken from the log. The comparison with
    // itself below proves nothing about its value; the separate check against 0 does.
    const std::uint32_t library = gauge->calls[0].result;
    EXPECT_EQ(gauge->calls[0], (HostCall{"LoadLibraryA", {}, "GaugeSound", library}));
    EXPECT_NE(library, 0u);
    EXPECT_EQ(gauge->calls[1].function, "GetProcAddress");
    EXPECT_EQ(gauge->calls[1].text, "GaugePlaySound");
    EXPECT_EQ(gauge->calls[2].text, "GaugeStopSound");
    EXPECT_NE(gauge->calls[1].result, 0u);
    EXPECT_NE(gauge->calls[2].result, 0u);
    EXPECT_EQ(gauge->loadedLibraries(), 1u);

    gauge->calls.clear();
    gauge->sendServiceCode(12);
    // The handle passed must be the one the load returned, and the 1 is FreeLibrary's success
    // result.
    EXPECT_EQ(gauge->calls, (host::CallLog{{"FreeLibrary", {library}, {}, 1}}));
    EXPECT_EQ(gauge->loadedLibraries(), 0u);

    // Released once: a repeated code 12 frees nothing.
    gauge->calls.clear();
    const auto before = test::snapshot(*gauge);
    gauge->sendServiceCode(12);
    EXPECT_TRUE(gauge->calls.empty());
    EXPECT_EQ(test::snapshot(*gauge), before);
}

// The second code 4 must not load again: a second reference would survive the single code 12 and
// leave the count at 1.
TEST(SoundBinding, RepeatedBindKeepsOneReference) {
    auto gauge = test::load("vorn_gear_pos", Sound::Present);
    gauge->sendServiceCode(4);
    gauge->sendServiceCode(4);
    EXPECT_EQ(std::count(gauge->calls.begin(), gauge->calls.end(),
                         HostCall{"LoadLibraryA", {}, "GaugeSound", gauge->calls[0].result}),
              1);
    gauge->sendServiceCode(12);
    EXPECT_EQ(gauge->loadedLibraries(), 0u);
}

// A failed load does not cut the binding short: both lookups still run with handle 0 and return 0.
// Code 12 then has no handle to free and makes no call.
TEST(SoundBinding, ToleratesAMissingLibrary) {
    auto gauge = test::load("vorn_gear_pos", Sound::Absent);
    gauge->sendServiceCode(4);
    EXPECT_EQ(gauge->calls, (host::CallLog{{"LoadLibraryA", {}, "GaugeSound", 0},
                                           {"GetProcAddress", {0}, "GaugePlaySound", 0},
                                           {"GetProcAddress", {0}, "GaugeStopSound", 0}}));
    gauge->calls.clear();
    gauge->sendServiceCode(12);
    EXPECT_TRUE(gauge->calls.empty());
}

TEST(SoundBinding, TheLifecycleBindsBeforeInitializeAndReleasesBeforeKill) {
    auto gauge = test::load("vorn_gear_pos", Sound::Present);
    gauge->runStep(host::Step::Query);
    gauge->runStep(host::Step::Install);
    // Nothing is bound by query or install; the library arrives with initialize.
    EXPECT_TRUE(gauge->calls.empty());
    gauge->runStep(host::Step::Initialize);
    EXPECT_EQ(gauge->loadedLibraries(), 1u);
    gauge->tick();
    gauge->runStep(host::Step::Kill);
    EXPECT_EQ(gauge->loadedLibraries(), 0u);
}

TEST(GaugeCallback, CodesWithoutWorkChangeNothing) {
    auto gauge = test::load("vorn_gear_pos", Sound::Present);
    // Codes 4, 10 and 12 are left out because they do have work, covered by the other tests. The
    // largest value checks that an out-of-range code is ignored.
    for (std::uint32_t code : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 11u, 13u, 100u, 0xffffffffu}) {
        SCOPED_TRACE(code);
        const auto before = test::snapshot(*gauge);
        gauge->sendServiceCode(code);
        EXPECT_EQ(test::snapshot(*gauge), before);
        EXPECT_TRUE(gauge->calls.empty());
    }
}

TEST(GaugeCallback, FirstDrawFlagIsSetOnceAndStays) {
    auto gauge = test::load("vorn_gear_pos");
    EXPECT_EQ(firstDrawFlag(*gauge), 0u);
    gauge->sendServiceCode(10);
    EXPECT_EQ(firstDrawFlag(*gauge), 1u);
    // The snapshot is taken with the flag already at 1, so a second code 10 that counted up to 2
    // would fail.
    const auto before = test::snapshot(*gauge);
    gauge->sendServiceCode(10);
    EXPECT_EQ(test::snapshot(*gauge), before);
}

// A chain root → a → b, with a sibling of a that is never visited.
struct Chain {
    ElementHeader root{}, a{}, sibling{}, b{};
    // The child lists end with a null pointer. They point at members of the same object, so a
    // copied Chain would still refer to the original's elements.
    ElementHeader* rootChildren[3] = {&a, &sibling, nullptr};
    ElementHeader* aChildren[2] = {&b, nullptr};
    ElementHeader* emptyChildren[1] = {nullptr};
    Chain() {
        root.children = rootChildren;
        a.children = aChildren;
        b.children = emptyChildren;
    }
};

// The index counts steps down through first children: 0 is the starting element, 1 its first
// child, 2 that child's first child. The sibling is therefore never returned.
TEST(ElementList, ElementAtFollowsFirstChildren) {
    Chain chain;
    EXPECT_EQ(elementAt(&chain.root, 0), &chain.root);
    EXPECT_EQ(elementAt(&chain.root, 1), &chain.a);
    EXPECT_EQ(elementAt(&chain.root, 2), &chain.b);
    EXPECT_EQ(elementAt(&chain.root, 3), nullptr);  // b's list is empty
    EXPECT_EQ(elementAt(&chain.a, 2), nullptr);      // from a, b's empty list ends it
    EXPECT_EQ(elementAt(nullptr, 0), nullptr);
    // A null list pointer must end the walk just as an empty list does.
    chain.b.children = nullptr;
    EXPECT_EQ(elementAt(&chain.root, 3), nullptr);
}

TEST(ElementList, FlagRoutinesChangeOnlyTheElementFound) {
    Chain chain;
    // Traced on b: 0x83 | 0x4000 = 0x4083, then clearing 0x82 leaves 0x4001. Bits outside the mask
    // survive both calls.
    chain.b.imageFlags = 0x83;
    setElementFlags(&chain.root, 2, 0x4000);
    EXPECT_EQ(chain.b.imageFlags, 0x4083u);
    clearElementFlags(&chain.root, 2, 0x82);
    EXPECT_EQ(chain.b.imageFlags, 0x4001u);
    setElementFlags(&chain.root, 5, 0xffff);  // past the end: ignored
    clearElementFlags(nullptr, 0, 0xffff);
    // These started at zero, so a flag written to an element passed on the way would show.
    EXPECT_EQ(chain.root.imageFlags, 0u);
    EXPECT_EQ(chain.a.imageFlags, 0u);
    EXPECT_EQ(chain.sibling.imageFlags, 0u);
    EXPECT_EQ(chain.b.imageFlags, 0x4001u);
}

}  // namespace
