// What the car pictures cost at start: every catalogue car drawn into a fresh library, as
// RegisterGameContent does, and one car on its own.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/graphics/Bitmap.h"
#include "game/content/cars/CarPictures.h"
#include "game/content/cars/CarShapeLibrary.h"
#include "game/foundation/GameConstants.h"

namespace {

CarShapes::Library Shapes() {
    return CarShapes::Library::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/" +
                                            CarShapes::Library::kFileName);
}

void BM_DrawAllCarPictures(benchmark::State& state) {
    const GameConstants catalogue =
        GameConstants::LoadFromFile(std::string(RUSTWING_ASSET_DIR) + "/catalogue.json");
    const CarShapes::Library shapes = Shapes();
    for (auto _ : state) {
        engine::SpriteLibrary library;
        CarPictures::DrawAll(library, catalogue, shapes);
        // The pictures are painted when first looked at: every one of them, here.
        for (const auto& [name, picture] : library.all()) {
            benchmark::DoNotOptimize(picture->bitmap().rgba.data());
        }
    }
}
BENCHMARK(BM_DrawAllCarPictures)->Unit(benchmark::kMillisecond);

void BM_DrawOneCarPicture(benchmark::State& state) {
    const int car = static_cast<int>(state.range(0));
    const CarShapes::Library shapes = Shapes();
    for (auto _ : state) benchmark::DoNotOptimize(CarPictures::Draw(shapes, car).rgba.data());
}
BENCHMARK(BM_DrawOneCarPicture)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
