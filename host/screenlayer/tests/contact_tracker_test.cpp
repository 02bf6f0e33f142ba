// One contact of the touch frame's reports followed for a layer: which steps reach it.
#include "ContactTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ScreenLayer::CContactTracker;
using ScreenLayer::ContactShared;
using ScreenLayer::ContactStep;
using ScreenLayer::kContactDown;
using ScreenLayer::kContactMove;
using ScreenLayer::kContactUp;

struct Entry {
    int x, y, flag;
};

// Entry 0 is the frame's summary; contacts follow.
std::vector<Entry> Report(std::initializer_list<Entry> contacts) {
    std::vector<Entry> r{{0, 0, kContactMove}};
    r.insert(r.end(), contacts);
    return r;
}

ContactStep Feed(CContactTracker& t, const std::vector<Entry>& r) {
    return t.Next(r.data(), static_cast<int>(r.size()));
}

}  // namespace

TEST(ContactTracker, FollowsTheFirstContactFromDownToUp) {
    ContactShared shared;
    CContactTracker t(shared);
    // The summary alone, or contacts all up, give nothing.
    EXPECT_EQ(Feed(t, {{5, 5, kContactDown}}).kind, ContactStep::kNone);
    EXPECT_EQ(Feed(t, Report({{1, 1, kContactUp}})).kind, ContactStep::kNone);

    ContactStep s = Feed(t, Report({{1, 1, kContactUp}, {10, 20, kContactDown}}));
    ASSERT_EQ(s.kind, ContactStep::kDown);
    EXPECT_EQ(s.point.x, 10);
    EXPECT_EQ(s.point.y, 20);
    t.AcceptDown(true);
    // A repeated down is no second press.
    EXPECT_EQ(Feed(t, Report({{1, 1, kContactUp}, {10, 20, kContactDown}})).kind, ContactStep::kNone);
    s = Feed(t, Report({{1, 1, kContactDown}, {30, 40, kContactMove}}));
    ASSERT_EQ(s.kind, ContactStep::kMove);
    EXPECT_EQ(s.point.x, 30);
    s = Feed(t, Report({{1, 1, kContactDown}, {31, 41, kContactUp}}));
    ASSERT_EQ(s.kind, ContactStep::kUp);
    EXPECT_EQ(s.point.y, 41);
    EXPECT_EQ(shared.lastState, kContactUp);
    // After the lift the next contact not up is followed: now entry 1.
    s = Feed(t, Report({{7, 8, kContactMove}, {0, 0, kContactUp}}));
    EXPECT_EQ(s.kind, ContactStep::kDown) << "a move after a lift while touch drawing goes on starts anew";
    EXPECT_EQ(s.point.x, 7);
}

TEST(ContactTracker, AShorterReportEndsTheContactWhereItWasLastSeen) {
    ContactShared shared;
    CContactTracker t(shared);
    ASSERT_EQ(Feed(t, Report({{0, 0, kContactUp}, {50, 60, kContactDown}})).kind, ContactStep::kDown);
    t.AcceptDown(false);
    const ContactStep s = Feed(t, Report({{0, 0, kContactUp}}));
    ASSERT_EQ(s.kind, ContactStep::kUp);
    EXPECT_EQ(s.point.x, 50);
    EXPECT_EQ(s.point.y, 60);
    // Nothing more once it is up, and a move without drawing begun is a move.
    EXPECT_EQ(Feed(t, Report({})).kind, ContactStep::kNone);
    EXPECT_FALSE(shared.drawingBegun);
    EXPECT_EQ(Feed(t, Report({{3, 4, kContactMove}})).kind, ContactStep::kMove);
}

TEST(ContactTracker, ARefusedDownLetsTheContactGoAndIsSharedByTheKind) {
    ContactShared shared;
    CContactTracker first(shared), second(shared);
    ASSERT_EQ(Feed(first, Report({{9, 9, kContactDown}})).kind, ContactStep::kDown);
    first.AcceptDown(true);
    EXPECT_TRUE(shared.drawingBegun);
    // The next layer of the same kind sees the contact as already down: no second press.
    EXPECT_EQ(Feed(second, Report({{9, 9, kContactDown}})).kind, ContactStep::kNone);
    EXPECT_EQ(Feed(second, Report({{12, 9, kContactMove}})).kind, ContactStep::kMove);

    ContactShared other;
    CContactTracker third(other);
    ASSERT_EQ(Feed(third, Report({{1, 2, kContactDown}})).kind, ContactStep::kDown);
    third.RefuseDown();
    EXPECT_EQ(other.lastState, kContactUp);
    EXPECT_FALSE(other.drawingBegun);
    EXPECT_EQ(Feed(third, Report({{1, 2, kContactDown}})).kind, ContactStep::kDown) << "offered again";
}
