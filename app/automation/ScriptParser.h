#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"

// Reading automation scripts: one command a line, `#` starts a comment, names and texts with
// spaces in double quotes (\" and \\ are the escapes). The whole script is parsed before any of
// it runs, so a malformed script runs nothing.
//
//   frames N | wait SECONDS | load SCENE | quit
//   click PATH | tap X Y | type PATH TEXT | slide PATH VALUE | toggle PATH on|off
//   drive THROTTLE STEER [BRAKE [HANDBRAKE]] | autopilot on|off | key NAME down|up
//   set pref KEY int|float|text VALUE
//   expect EXPECTATION | until SECONDS EXPECTATION
//   print scene | print text PATH | print pref KEY | print log | print tree [PATH]
//   screenshot FILE
//   ad finished|skipped|failed [SECONDS]   (how the next advertisement ends, and after how long)
// where EXPECTATION is one of
//   scene NAME | text PATH TEXT | text~ PATH REGEX | active PATH yes|no
//   interactable PATH yes|no | alpha PATH VALUE | pos PATH X Y Z
//   pref KEY [= != < <= > >=] VALUE | nopref KEY | log LINE
namespace automation {

struct Token {
    std::string text;
};

// Splits one line into words. A `#` at the start of a word outside quotes ends the line.
// Returns false with the reason when a quote is not closed.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error,
              std::string_view* withoutComment = nullptr);

// Numbers as scripts write them (locale-independent, finite; an int fits 32 bits).
bool ParseNumber(std::string_view text, double& value);
bool ParseInt(std::string_view text, int& value);

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
std::optional<CompareOp> ParseCompareOp(std::string_view text);

enum class PrefKind { Int, Float, Text };

enum class ExpectKind {
    Scene,
    Text,
    TextMatch,
    Active,
    Interactable,
    Alpha,
    Pos,
    Pref,
    NoPref,
    Log
};

// The checked arguments of a command or an expectation, in the order written.
struct Arguments {
    std::vector<std::string> words;  // names, paths, texts, keys, files, unquoted
    std::vector<double> numbers;     // frames, seconds, values, coordinates
    bool flag = false;               // on/off, yes/no, down/up
};

// One checkable condition: the body of `expect` and of `until`.
struct Expectation : Arguments {
    ExpectKind kind = ExpectKind::Scene;
    CompareOp op = CompareOp::Equal;            // pref
    std::shared_ptr<const std::regex> pattern;  // text~
};

enum class CommandKind {
    Frames,
    Wait,
    Load,
    Quit,
    Click,
    Tap,
    Type,
    Slide,
    Toggle,
    Drive,
    Autopilot,
    Key,
    SetPref,
    Expect,
    Until,
    PrintScene,
    PrintText,
    PrintPref,
    PrintLog,
    PrintTree,
    Screenshot,
    Ad,
};

struct Command : Arguments {
    CommandKind kind = CommandKind::Quit;
    int line = 0;
    std::string source;                 // the line as written, trimmed, without its comment
    PrefKind prefKind = PrefKind::Int;  // set pref
    engine::ShowResult adResult = engine::ShowResult::Finished;  // ad
    Expectation expectation;            // expect, until
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct ParsedScript {
    std::vector<Command> commands;
    std::optional<ParseError> error;  // the first malformed line; commands is empty then
};

ParsedScript ParseScript(std::istream& script);

}  // namespace automation
