// The race screen's track map: the track selection's drawing without its caption band, and the
// projection that puts the cars' dots on it. A dot must land on the road the map shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/content/TrackLayouts.h"
#include "game/content/garage/TrackPictures.h"
#include "game/foundation/GameConstants.h"

namespace {

GameConstants Catalogue() {
    return GameConstants::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/catalogue.json");
}

}  // namespace

TEST(TrackMapTest, EveryPointOfTheRoadOrTheWallLandsOnWhatTheMapDrawsThere) {
    const GameConstants catalogue = Catalogue();
    ASSERT_FALSE(catalogue.tracks.empty());
    for (size_t i = 0; i < catalogue.tracks.size(); ++i) {
        SCOPED_TRACE(catalogue.tracks[i].name);
        const TrackLayout* layout = TrackLayoutFor(static_cast<int>(i));
        ASSERT_TRUE(layout);
        const engine::Bitmap map = TrackPictures::DrawMap(catalogue.tracks[i], layout);
        ASSERT_EQ(map.width, TrackPictures::kMapWidth);
        ASSERT_EQ(map.height, TrackPictures::kMapHeight);
        const TrackPictures::MapProjection project = TrackPictures::MapProjectionOf(layout);
        const std::vector<engine::Vector2> points =
            layout->kind == TrackLayout::Kind::Circuit ? layout->Centreline() : layout->wall;
        engine::Vector2 low(1.0f), high(0.0f);
        for (engine::Vector2 p : points) {
            // Layout y is north, the world's z.
            const engine::Vector2 uv = project(p.x, p.y);
            low = glm::min(low, uv);
            high = glm::max(high, uv);
            const int x = static_cast<int>(uv.x * map.width);
            const int y = static_cast<int>(uv.y * map.height);
            ASSERT_TRUE(x >= 0 && x < map.width && y >= 0 && y < map.height)
                << uv.x << ", " << uv.y;
            // The road and the wall are drawn opaque over the see-through ground.
            EXPECT_GT(map.At(x, y).a, 0.95f) << "at " << x << ", " << y;
        }
        // The track fills the map: one way across, it spans all but the margins and the road's
        // own width.
        EXPECT_TRUE(high.x - low.x > 0.7f || high.y - low.y > 0.7f)
            << high.x - low.x << " by " << high.y - low.y;
    }
    // The ground between is see-through, so the race shows under the map.
    const engine::Bitmap map = TrackPictures::DrawMap(catalogue.tracks[0], TrackLayoutFor(0));
    EXPECT_LT(map.At(2, 2).a, 0.7f);
}
