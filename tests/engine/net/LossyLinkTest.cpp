#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/engine/net/NetTestSupport.h"
#include "tests/engine/net/NumberedCars.h"

namespace engine::net::testing {
namespace {

// The server's test link at a tenth of the updates lost and the rest 100 ms late (plus up to
// 30 ms, so some overtake one another).
class LossyLinkTest : public NetTest {
  protected:
    void Configure(ServerSettings& settings) override {
        settings.testLink.dropPercent = 10.0;
        settings.testLink.delayMs = 100.0;
        settings.testLink.jitterMs = 30.0;
    }
};

TEST_F(LossyLinkTest, CopiesFollowTheirOwnersAndNeverSeeABrokenUpdate) {
    TestClient& a = Creator("Alice", "R");
    TestClient& b = Joiner("Bob", "R");
    const int32_t car =
        a.client.NetworkedCreate("car1prefabSkylink", {}, engine::IdentityRotation(), 0);
    DrivingCar owner;
    CarCopy copy;
    a.client.Observe(car, &owner);
    ASSERT_TRUE(PumpUntil([&] { return b.client.Object(car) != nullptr; }));
    b.client.Observe(car, &copy);
    const int32_t firstSent = owner.next;
    // Four seconds of driving at 20 updates a second.
    ASSERT_TRUE(PumpUntil([&] { return owner.next >= firstSent + 80; }, 10.0));
    const int32_t lastSent = owner.next - 1;

    ASSERT_FALSE(copy.read.empty());
    int32_t last = 0, longestGap = 0;
    for (const List& values : copy.read) {
        ASSERT_EQ(values.size(), 68u);
        const int32_t k = values[kCounterSlot].As<int32_t>();
        ASSERT_GT(k, last) << "an older update came after a newer one";
        ASSERT_TRUE(owner.written.count(k));
        const List& sent = owner.written[k];
        for (size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(values[i], StreamCanonical(sent[i])) << "update " << k << ", value " << i;
        }
        if (k >= firstSent && last >= firstSent) longestGap = std::max(longestGap, k - last);
        last = k;
    }
    const int32_t readInWindow =
        static_cast<int32_t>(std::count_if(copy.read.begin(), copy.read.end(), [&](const List& v) {
            return v[kCounterSlot].As<int32_t>() >= firstSent;
        }));
    // Most updates come through; a lost keyframe (two a second) holds a copy half a second.
    EXPECT_GE(readInWindow, 50) << "of 80 sent";
    EXPECT_LE(longestGap, 30) << "a copy stood still for more than a second and a half";
    // And the copy is where its owner was a moment ago: 130 ms on the way, a frame or two more.
    EXPECT_GE(last, lastSent - 10);

    const ServerStats stats = server->Stats();
    EXPECT_GT(stats.streamUpdatesDropped, 0u) << "the link dropped nothing";
    // Reliable messages are not the link's business.
    int heard = 0;
    b.client.AddRemoteCallHandler("ChatMessage",
                                  [&](const List&, const RemoteCallInfo&) { ++heard; });
    for (int i = 0; i < 20; ++i) a.client.RemoteCall("ChatMessage", CallTarget::Others, {Value(i)});
    ASSERT_TRUE(PumpUntil([&] { return heard == 20; }));
}

}  // namespace
}  // namespace engine::net::testing
