/*
 * Turns a track index into a finished world: the index picks a layout and a builder, the builder
 * works on a TrackKit, and the kit's Build runs last, before the world is returned.
 */
#include "game/content/tracks/TrackWorld.h"

#include <iterator>

#include "game/content/TrackLayouts.h"
#include "game/content/tracks/TrackBuilders.h"
#include "game/content/tracks/TrackKit.h"

TrackWorld BuildTrackWorld(engine::Engine& engine, int trackIndex) {
    using Builder = void (*)(TrackKit&, const TrackLayout&);
    struct Entry {
        const char* name;
        Builder build;
    };
    // The track index is the row number, so the rows must stay in catalogue order.
    static const Entry kTracks[] = {{"HarborRing", BuildHarborRing},
                                    {"RedCanyon", BuildRedCanyon},
                                    {"ScrapyardBowl", BuildScrapyardBowl},
                                    {"ThePit", BuildThePit}};
    TrackWorld world;
    const TrackLayout* layout = TrackLayoutFor(trackIndex);
    if (!layout || trackIndex >= static_cast<int>(std::size(kTracks))) return world;
    const Entry& entry = kTracks[trackIndex];
    TrackKit kit(engine, world, entry.name);
    entry.build(kit, *layout);
    kit.Build();
    return world;
}
