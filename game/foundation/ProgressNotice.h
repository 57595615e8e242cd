#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class PreferenceStore;
class Text;
}  // namespace engine

// Tells the player, over whatever scene is on, what happened to the saved progress: that a
// damaged save file was replaced at start, and the first time a save fails. The game goes on
// behind it; one message at a time, each until its OK is pressed. Kept for the whole run.
class ProgressNotice : public engine::Component {
  public:
    static constexpr const char* kObjectName = "ProgressNotice";

    // Set by the content that builds it: the box faded in with a message, and its text.
    engine::GameObject* panel = nullptr;
    engine::Text* message = nullptr;

    static std::string SaveFailedText(std::string_view problem);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    // The box's OK: the next message, or the box goes.
    void OnProgressNoticeOkClick();

  private:
    void Tell(std::string text);
    void ShowNext();

    engine::PreferenceStore* store_ = nullptr;
    std::deque<std::string> waiting_;
    bool showing_ = false;
    bool toldSaveFailure_ = false;
};
