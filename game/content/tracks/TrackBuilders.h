#pragma once

class TrackKit;
struct TrackLayout;

// One builder per track, filling the kit (and its TrackWorld) from the track's layout.
void BuildHarborRing(TrackKit& kit, const TrackLayout& layout);
void BuildRedCanyon(TrackKit& kit, const TrackLayout& layout);
void BuildScrapyardBowl(TrackKit& kit, const TrackLayout& layout);
void BuildThePit(TrackKit& kit, const TrackLayout& layout);
