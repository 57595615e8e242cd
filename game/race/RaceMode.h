#pragma once

struct track;

// The kind of race, fixed when the race starts: the track's rules and who takes part. Each rule
// that differs between kinds of race is asked here, by what it decides, so that a new kind
// changes this one place.
struct RaceMode {
    enum class Track { LapRace, Derby, BattleRoyal };
    enum class Players { Single, Career, Online };

    // A catalogue track: a battle royal whatever its derby flag says (as the track choice shows
    // it), else a derby or a lap race. No track reads as a derby, the race scene's default.
    static Track TrackOf(const ::track* shown);

    Track track = Track::Derby;
    Players players = Players::Single;

    bool Online() const { return players == Players::Online; }
    bool Career() const { return players == Players::Career; }

    // Computer drivers go for other cars and no laps or checkpoints count: a derby arena or a
    // battle royal.
    bool ChasesCars() const { return track != Track::LapRace; }
    // Dead cars come back after a delay; no ranking runs and no death ends the race.
    bool RespawnsCars() const { return track == Track::BattleRoyal; }
    // The last car standing has won (the results say so even after the player's race).
    bool LastCarStandingWins() const { return track == Track::Derby; }

    // Offline only: computer cars on the grid, a countdown beside the intro flight, and a pause
    // that stops the game.
    bool HasComputerCars() const { return !Online(); }
    bool PauseStopsTime() const { return !Online(); }
    // Online every other car is a player's: its owner brings it back, not this device.
    bool RespawnsComputerCars() const { return RespawnsCars() && !Online(); }
    // In single races the computer drivers take bends a little more gently: their cars carry
    // random tuning, and a player in a stock car who drives well should still get past them.
    bool GentleComputerDrivers() const { return players == Players::Single; }
};
