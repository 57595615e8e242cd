/*
 * Turns a script into a list of checked commands, or into the error of its first bad line.
 * ParseScript feeds each line to Tokenize and the tokens to ParseCommand, which picks a parser by
 * the first word: a hand-written one where the grammar is irregular, else a row of a signature
 * table that ReadArgs follows. ReadArg checks single arguments and appends them to the words,
 * numbers or flag of the command or expectation, so their order there is the order in the script.
 * A parser that fails returns false with a message in error and may leave its output half filled.
 */
#include "app/automation/ScriptParser.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "app/automation/PathResolver.h"
#include "app/common/ParseNumber.h"

namespace automation {
namespace {

// Long enough for any scenario, short enough that a frame count never overflows.
constexpr double kMaxSeconds = 1.0e6;

// Counting '\r' as a blank lets scripts with CRLF line ends work, since std::getline leaves it on
// the line. The bytes of non-ASCII UTF-8 letters match none of these, so such names are not split.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters and lasts no longer than they do.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// For error messages: unlike QuoteText it escapes nothing, so the user sees the token's text as it
// was understood.
std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Going through ParseInt limits the value to the range of int, and a double holds each int
// exactly, so nothing is lost when it joins the other numbers. On failure value keeps what it had.
bool ParseWholeNumber(std::string_view text, double& value) {
    int parsed = 0;
    if (!ParseInt(text, parsed)) return false;
    value = parsed;
    return true;
}

// In the order of the engine's GamepadAxis and GamepadButton.
constexpr const char* kAxisNames[] = {"leftx",  "lefty",       "rightx",
                                      "righty", "lefttrigger", "righttrigger"};
// A name's position is what ends up in gamepadIndex: "a" gives 0, "back" 4 and "dpadright" 14.
// Inserting or moving a name shifts the ones after it.
constexpr const char* kButtonNames[] = {"a",
                                        "b",
                                        "x",
                                        "y",
                                        "back",
                                        "guide",
                                        "start",
                                        "leftstick",
                                        "rightstick",
                                        "leftshoulder",
                                        "rightshoulder",
                                        "dpadup",
                                        "dpaddown",
                                        "dpadleft",
                                        "dpadright"};

// Pairs the script's word with its enum value, so the rows below may stand in any order, unlike
// the gamepad name arrays.
struct NamedQuantity {
    const char* name;
    BodyQuantity quantity;
};
// ParseBodyExpectation spells these names out again in its usage and error texts; a new row has to
// be added there as well.
constexpr NamedQuantity kBodyQuantities[] = {
    {"speed", BodyQuantity::Speed},       {"forward", BodyQuantity::Forward},
    {"sideways", BodyQuantity::Sideways}, {"moved", BodyQuantity::Moved},
    {"turned", BodyQuantity::Turned},     {"gained", BodyQuantity::Gained}};

// Takes the array by reference so that N comes from its type and the loop cannot run past the end.
// The match is exact and case-sensitive; callers test for a negative result.
template <size_t N>
int IndexOf(const char* const (&names)[N], std::string_view name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) return static_cast<int>(i);
    }
    return -1;
}

// The first piece is made a std::string because adding two plain char pointers would not compile.
template <size_t N>
std::string Listed(const char* const (&names)[N]) {
    std::string list;
    for (const char* name : names) list += std::string(list.empty() ? "" : " ") + name;
    return list;
}

// What an argument must look like.
enum class Arg { Path, Word, Text, Number, Count, Players, Seconds, OnOff, YesNo, DownUp, Regex };

// One row of a table: the word that selects it, the enum value to store and the arguments in
// order. Kind is a template parameter so that commands, net commands, expectations and net
// expectations share Lookup, Names and ReadArgs.
template <class Kind>
struct Signature {
    const char* name;
    Kind kind;
    std::vector<Arg> args;
    const char* usage;
    // Counted from the end of args: `drive` lists five with 3 optional, so it takes two to five.
    // An optional argument can't stand before a required one.
    size_t optional = 0;  // how many of the last args may be left out
};

// The table is built on the first call and lives until the program ends, so the row pointers
// Lookup returns stay valid. Words that ParseCommand tests before it comes here, such as `net` or
// `finger`, would not be reached as rows.
const std::vector<Signature<CommandKind>>& Commands() {
    using K = CommandKind;
    static const std::vector<Signature<CommandKind>> table = {
        {"frames", K::Frames, {Arg::Count}, "frames N"},
        {"wait", K::Wait, {Arg::Seconds}, "wait SECONDS"},
        {"load", K::Load, {Arg::Word}, "load SCENE"},
        {"quit", K::Quit, {}, "quit"},
        {"click", K::Click, {Arg::Path}, "click PATH"},
        {"tap", K::Tap, {Arg::Number, Arg::Number}, "tap X Y"},
        {"type", K::Type, {Arg::Path, Arg::Text}, "type PATH TEXT"},
        {"slide", K::Slide, {Arg::Path, Arg::Number}, "slide PATH VALUE"},
        {"toggle", K::Toggle, {Arg::Path, Arg::OnOff}, "toggle PATH on|off"},
        {"drive",
         K::Drive,
         {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number},
         "drive THROTTLE STEER [BRAKE [HANDBRAKE [BOOST]]]",
         3},
        {"autopilot", K::Autopilot, {Arg::OnOff}, "autopilot on|off"},
        {"key", K::Key, {Arg::Word, Arg::DownUp}, "key NAME down|up"},
        {"tilt", K::Tilt, {Arg::Number, Arg::Number, Arg::Number}, "tilt X Y Z"},
        {"mark", K::Mark, {Arg::Path}, "mark PATH"},
        {"screenshot", K::Screenshot, {Arg::Word}, "screenshot FILE"},
    };
    return table;
}

// Rows are found by the word after `print`, so "text" and "scene" here don't clash with the
// expectations of the same name.
const std::vector<Signature<CommandKind>>& PrintCommands() {
    using K = CommandKind;
    static const std::vector<Signature<CommandKind>> table = {
        {"scene", K::PrintScene, {}, "print scene"},
        {"text", K::PrintText, {Arg::Path}, "print text PATH"},
        {"pref", K::PrintPref, {Arg::Word}, "print pref KEY"},
        {"log", K::PrintLog, {}, "print log"},
        {"tree", K::PrintTree, {Arg::Path}, "print tree [PATH]", 1},
        {"body", K::PrintBody, {Arg::Path}, "print body PATH"},
        {"pos", K::PrintPos, {Arg::Path}, "print pos PATH"},
        {"net", K::PrintNet, {}, "print net"},
    };
    return table;
}

// `net setprop` is read by ParseSetProp: its value is typed by the word before it.
const std::vector<Signature<NetAction>>& NetCommands() {
    using A = NetAction;
    // Room names are Arg::Text and may be empty when written as ""; the key of `sharepos` is
    // Arg::Word and may not.
    static const std::vector<Signature<NetAction>> table = {
        {"connect", A::Connect, {}, "net connect"},
        {"disconnect", A::Disconnect, {}, "net disconnect"},
        {"joinlobby", A::JoinLobby, {}, "net joinlobby"},
        {"create", A::Create, {Arg::Text, Arg::Players}, "net create NAME [MAXPLAYERS]", 1},
        {"join", A::Join, {Arg::Text}, "net join NAME"},
        {"leave", A::Leave, {}, "net leave"},
        {"sharepos", A::SharePos, {Arg::Path, Arg::Word}, "net sharepos PATH KEY"},
        {"loaddelay", A::LoadDelay, {Arg::Seconds}, "net loaddelay SECONDS"},
    };
    return table;
}

// `players` and `rooms` are read by ParseNetCount: OP N.
const std::vector<Signature<NetQuery>>& NetExpectations() {
    using Q = NetQuery;
    // Yes and no go to the flag and the rest to words: `net listed Race yes` gives words {"Race"}
    // and a true flag, while `net prop` fills words with nickname, key and value in that order.
    static const std::vector<Signature<NetQuery>> table = {
        {"state",
         Q::State,
         {Arg::Word},
         "net state disconnected|connecting|connected|disconnecting"},
        {"inlobby", Q::InLobby, {Arg::YesNo}, "net inlobby yes|no"},
        {"inroom", Q::InRoom, {Arg::YesNo}, "net inroom yes|no"},
        {"room", Q::Room, {Arg::Text}, "net room NAME"},
        {"master", Q::Master, {Arg::YesNo}, "net master yes|no"},
        {"prop", Q::Prop, {Arg::Word, Arg::Word, Arg::Text}, "net prop NICKNAME KEY VALUE"},
        {"listed", Q::Listed, {Arg::Text, Arg::YesNo}, "net listed NAME yes|no"},
    };
    return table;
}

// Compared while parsing, so that a misspelt state is reported with its line number instead of
// becoming an expectation that can't come true.
constexpr const char* kNetStates[] = {"disconnected", "connecting", "connected", "disconnecting"};

// `pref` is read by ParsePrefExpectation: its operator is optional in the middle.
const std::vector<Signature<ExpectKind>>& Expectations() {
    using K = ExpectKind;
    // `text~` is the one row in all the tables with Arg::Regex. ReadArg stores the regex through
    // its pattern pointer, and just the ReadArgs call for this table passes one; the others pass
    // nullptr, so a regex argument elsewhere needs that pointer too.
    static const std::vector<Signature<ExpectKind>> table = {
        {"scene", K::Scene, {Arg::Word}, "scene NAME"},
        {"text", K::Text, {Arg::Path, Arg::Text}, "text PATH TEXT"},
        {"text~", K::TextMatch, {Arg::Path, Arg::Regex}, "text~ PATH REGEX"},
        {"active", K::Active, {Arg::Path, Arg::YesNo}, "active PATH yes|no"},
        {"interactable", K::Interactable, {Arg::Path, Arg::YesNo}, "interactable PATH yes|no"},
        {"alpha", K::Alpha, {Arg::Path, Arg::Number}, "alpha PATH VALUE"},
        {"pos", K::Pos, {Arg::Path, Arg::Number, Arg::Number, Arg::Number}, "pos PATH X Y Z"},
        {"nopref", K::NoPref, {Arg::Word}, "nopref KEY"},
        {"log", K::Log, {Arg::Text}, "log \"LINE\""},
        {"skin", K::Skin, {Arg::Path, Arg::Word}, "skin PATH PICTURE"},
    };
    return table;
}

// Searches from the top for an exact match, so the first of two rows with the same name would win.
// The pointer refers into the table itself; nullptr means no such word.
template <class Kind>
const Signature<Kind>* Lookup(const std::vector<Signature<Kind>>& table, std::string_view name) {
    for (const auto& signature : table) {
        if (name == signature.name) return &signature;
    }
    return nullptr;
}

// Makes the list of choices for error messages. Words read by hand are not in the tables, so
// callers append them, such as ", players, rooms".
template <class Kind>
std::string Names(const std::vector<Signature<Kind>>& table) {
    std::string names;
    for (const auto& signature : table)
        names += std::string(names.empty() ? "" : ", ") + signature.name;
    return names;
}

// Leaves flag alone when neither word matches. There is a single flag per command or expectation,
// so a signature can carry just one on/off, yes/no or down/up argument; a second would overwrite
// the first.
bool ReadFlag(std::string_view text, const char* yes, const char* no, bool& flag,
              std::string& error) {
    if (text == yes || text == no) {
        flag = text == yes;
        return true;
    }
    error = std::string("expected ") + yes + " or " + no + ", got " + Quote(text);
    return false;
}

// Checks one argument against what it must be and stores it.
bool ReadArg(Arg type, const Token& token, Arguments& out,
             std::shared_ptr<const std::regex>* pattern, std::string& error) {
    const std::string& text = token.text;
    double number = 0;
    // Texts and numbers go to separate lists, so an index counts arguments of its own sort: `pos
    // Car 1 2 3` gives words {"Car"} and numbers {1, 2, 3}.
    switch (type) {
        case Arg::Path: {
            // The split names are thrown away and the path is stored whole. Splitting here just
            // makes a path like "Shop//Buy" an error at parse time, before any command of the
            // script has run.
            std::vector<std::string> names;
            if (!SplitPath(text, names)) {
                error = "empty name in path " + Quote(text);
                return false;
            }
            out.words.push_back(text);
            return true;
        }
        case Arg::Word:
            if (text.empty()) {
                error = "empty name";
                return false;
            }
            out.words.push_back(text);
            return true;
        // Unlike Word, an empty text passes: `text Label ""` is a valid way to expect a blank
        // label.
        case Arg::Text:
            out.words.push_back(text);
            return true;
        case Arg::Number:
            if (!ParseScriptNumber(text, number)) {
                error = Quote(text) + " is not a number";
                return false;
            }
            out.numbers.push_back(number);
            return true;
        // Zero frames is accepted; a negative count is not.
        case Arg::Count:
            if (!ParseWholeNumber(text, number) || number < 0) {
                error = Quote(text) + " is not a whole number of frames";
                return false;
            }
            out.numbers.push_back(number);
            return true;
        case Arg::Players:
            if (!ParseWholeNumber(text, number) || number < 0) {
                error = Quote(text) + " is not a number of players";
                return false;
            }
            out.numbers.push_back(number);
            return true;
        case Arg::Seconds:
            // The upper limit is inclusive: 1000000 passes and 1000000.5 does not.
            // ParseScriptNumber has already refused NaN, which would slip through both
            // comparisons.
            if (!ParseScriptNumber(text, number) || number < 0 || number > kMaxSeconds) {
                error = Quote(text) + " is not a number of seconds";
                return false;
            }
            out.numbers.push_back(number);
            return true;
        case Arg::OnOff:
            return ReadFlag(text, "on", "off", out.flag, error);
        case Arg::YesNo:
            return ReadFlag(text, "yes", "no", out.flag, error);
        case Arg::DownUp:
            return ReadFlag(text, "down", "up", out.flag, error);
        case Arg::Regex:
            // std::regex reports a bad pattern by throwing; catching it here turns it into an
            // ordinary parse error. The pattern is compiled once and held by shared_ptr, so copies
            // of the expectation share it, and its source text is kept in words as well.
            try {
                *pattern = std::make_shared<const std::regex>(text, std::regex::ECMAScript);
            } catch (const std::regex_error& e) {
                error = "bad regex " + Quote(text) + ": " + e.what();
                return false;
            }
            out.words.push_back(text);
            return true;
    }
    // Each Arg value returns inside the switch; this line is for a value outside the enum.
    return false;
}

template <class Kind>
bool ReadArgs(const Signature<Kind>& signature, std::span<const Token> tokens, Arguments& out,
              std::shared_ptr<const std::regex>* pattern, std::string& error) {
    size_t most = signature.args.size();
    // Optional is added on the left rather than subtracted on the right, so the unsigned sizes
    // cannot wrap. For `drive` (5 arguments, 3 optional) one token gives 1 + 3 < 5 and fails, two
    // give 5 and pass, and six exceed the most allowed.
    if (tokens.size() > most || tokens.size() + signature.optional < most) {
        error = std::string("wrong number of arguments; usage: ") + signature.usage;
        return false;
    }
    // Runs over the tokens given, not the signature, so arguments left out add no entry: `drive 1
    // 0` leaves two numbers, and their count tells how many were written.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!ReadArg(signature.args[i], tokens[i], out, pattern, error)) return false;
    }
    return true;
}

// pref KEY [OP] VALUE
bool ParsePrefExpectation(std::span<const Token> tokens, Expectation& out, std::string& error) {
    if (tokens.size() != 2 && tokens.size() != 3) {
        error = "wrong number of arguments; usage: pref KEY [OP] VALUE";
        return false;
    }
    // With two tokens there is no operator and out.op keeps the value the expectation was created
    // with.
    if (tokens.size() == 3) {
        std::optional<CompareOp> op = ParseCompareOp(tokens[1].text);
        if (!op) {
            error = "bad operator " + Quote(tokens[1].text) + "; use = != < <= > >=";
            return false;
        }
        out.op = *op;
    }
    if (tokens.front().text.empty()) {
        error = "empty key";
        return false;
    }
    // front and back are KEY and VALUE in both forms: `coins 50` and `coins >= 50` each give
    // {"coins", "50"}. The value stays text because the syntax doesn't say what type the pref has.
    out.words = {tokens.front().text, tokens.back().text};
    return true;
}

// body PATH QUANTITY OP VALUE
bool ParseBodyExpectation(std::span<const Token> tokens, Expectation& out, std::string& error) {
    static const char* const kUsage =
        "wrong number of arguments; usage: body PATH speed|forward|sideways|moved|turned|gained "
        "OP VALUE";
    if (tokens.size() != 4) {
        error = kUsage;
        return false;
    }
    // No pattern is needed for a path, hence the nullptr here and in the similar calls below.
    if (!ReadArg(Arg::Path, tokens[0], out, nullptr, error)) return false;
    const NamedQuantity* found = nullptr;
    for (const NamedQuantity& q : kBodyQuantities) {
        if (tokens[1].text == q.name) found = &q;
    }
    if (!found) {
        error = "unknown body reading " + Quote(tokens[1].text) +
                "; use speed, forward, sideways, moved, turned or gained";
        return false;
    }
    out.quantity = found->quantity;
    std::optional<CompareOp> op = ParseCompareOp(tokens[2].text);
    if (!op) {
        error = "bad operator " + Quote(tokens[2].text) + "; use = != < <= > >=";
        return false;
    }
    out.op = *op;
    // Example: `body @player speed >= 10` ends with words {"@player"}, quantity Speed, op
    // GreaterEqual and numbers {10}.
    return ReadArg(Arg::Number, tokens[3], out, nullptr, error);
}

// near PATH X Y Z TOLERANCE | near PATH NICKNAME KEY TOLERANCE
bool ParseNearExpectation(std::span<const Token> tokens, Expectation& out, std::string& error) {
    static const char* const kUsage =
        "wrong number of arguments; usage: near PATH X Y Z TOLERANCE | near PATH NICKNAME KEY "
        "TOLERANCE";
    if (tokens.size() != 4 && tokens.size() != 5) {
        error = kUsage;
        return false;
    }
    if (!ReadArg(Arg::Path, tokens[0], out, nullptr, error)) return false;
    // The token count alone tells the forms apart. `near @player 10 0 5 2` gives words {"@player"}
    // and numbers {10, 0, 5, 2}; `near @player Bob spot 2` gives words {"@player", "Bob", "spot"}
    // and numbers {2}. The size of either list therefore shows later which form was written.
    if (tokens.size() == 5) {
        for (size_t i = 1; i < 4; ++i) {
            if (!ReadArg(Arg::Number, tokens[i], out, nullptr, error)) return false;
        }
    } else if (!ReadArg(Arg::Word, tokens[1], out, nullptr, error) ||
               !ReadArg(Arg::Word, tokens[2], out, nullptr, error)) {
        return false;
    }
    double tolerance = 0;
    // Read directly instead of as Arg::Number because a distance may not be negative; zero is
    // allowed. It is the last number in both forms.
    if (!ParseScriptNumber(tokens.back().text, tolerance) || tolerance < 0) {
        error = Quote(tokens.back().text) + " is not a distance";
        return false;
    }
    out.numbers.push_back(tolerance);
    return true;
}

// net players|rooms OP N
bool ParseNetCount(const char* what, std::span<const Token> tokens, Expectation& out,
                   std::string& error) {
    if (tokens.size() != 2) {
        error = std::string("wrong number of arguments; usage: net ") + what + " OP N";
        return false;
    }
    std::optional<CompareOp> op = ParseCompareOp(tokens[0].text);
    if (!op) {
        error = "bad operator " + Quote(tokens[0].text) + "; use = != < <= > >=";
        return false;
    }
    out.op = *op;
    double count = 0;
    // Zero is allowed, so `net players = 0` can be written.
    if (!ParseWholeNumber(tokens[1].text, count) || count < 0) {
        error = Quote(tokens[1].text) + " is not a whole number";
        return false;
    }
    out.numbers.push_back(count);
    return true;
}

// The words after `net` in an expectation.
bool ParseNetExpectation(std::span<const Token> tokens, Expectation& out, std::string& error) {
    // With nothing after `net` this is empty, matches no row and leads to the message that lists
    // the choices.
    const std::string what = tokens.empty() ? "" : tokens.front().text;
    if (what == "players" || what == "rooms") {
        out.netQuery = what == "players" ? NetQuery::Players : NetQuery::Rooms;
        return ParseNetCount(what == "players" ? "players" : "rooms", tokens.subspan(1), out,
                             error);
    }
    const Signature<NetQuery>* signature = Lookup(NetExpectations(), what);
    if (!signature) {
        error = "net what? (" + Names(NetExpectations()) + ", players, rooms)";
        return false;
    }
    out.netQuery = signature->kind;
    if (!ReadArgs(*signature, tokens.subspan(1), out, nullptr, error)) return false;
    // ReadArgs must have succeeded first: State takes exactly one word, so words[0] exists here.
    if (out.netQuery == NetQuery::State && IndexOf(kNetStates, out.words[0]) < 0) {
        error = "expected disconnected, connecting, connected or disconnecting, got " +
                Quote(out.words[0]);
        return false;
    }
    return true;
}

// The words after `expect` (or after `until SECONDS`).
bool ParseExpectation(std::span<const Token> tokens, Expectation& out, std::string& error) {
    if (tokens.empty()) {
        error = "missing expectation (" + Names(Expectations()) + ", pref, body, net, near)";
        return false;
    }
    // The four words tested next have their own parsers and are missing from Expectations(); the
    // error text above names them by hand for that reason.
    const std::string& name = tokens.front().text;
    if (name == "pref") {
        out.kind = ExpectKind::Pref;
        return ParsePrefExpectation(tokens.subspan(1), out, error);
    }
    if (name == "body") {
        out.kind = ExpectKind::Body;
        return ParseBodyExpectation(tokens.subspan(1), out, error);
    }
    if (name == "net") {
        out.kind = ExpectKind::Net;
        return ParseNetExpectation(tokens.subspan(1), out, error);
    }
    if (name == "near") {
        out.kind = ExpectKind::Near;
        return ParseNearExpectation(tokens.subspan(1), out, error);
    }
    const Signature<ExpectKind>* signature = Lookup(Expectations(), name);
    if (!signature) {
        error = "unknown expectation " + Quote(name);
        return false;
    }
    out.kind = signature->kind;
    // The pattern is passed for the sake of `text~`; the other rows leave it as it was.
    return ReadArgs(*signature, tokens.subspan(1), out, &out.pattern, error);
}

// KEY TYPE VALUE, the words of both typed setters: exactly three, and a key that is not empty.
bool CheckKeyTypeValue(std::span<const Token> tokens, const char* usage, std::string& error) {
    // Both callers index tokens 0 to 2 right after this check, so the count has to be exact. VALUE
    // may be empty, which suits the text type.
    if (tokens.size() != 3) {
        error = std::string("wrong number of arguments; usage: ") + usage;
        return false;
    }
    if (tokens[0].text.empty()) {
        error = "empty key";
        return false;
    }
    return true;
}

// set pref KEY int|float|text VALUE
bool ParseSetPref(std::span<const Token> tokens, Command& out, std::string& error) {
    if (!CheckKeyTypeValue(tokens, "set pref KEY int|float|text VALUE", error)) return false;
    const std::string& key = tokens[0].text;
    const std::string& type = tokens[1].text;
    const std::string& value = tokens[2].text;
    // Stays 0 for a text, so a `set pref` command has one number whatever its type.
    double number = 0;
    if (type == "int") {
        out.prefKind = PrefKind::Int;
        if (!ParseWholeNumber(value, number)) {
            error = Quote(value) + " is not an int";
            return false;
        }
    } else if (type == "float") {
        out.prefKind = PrefKind::Float;
        if (!ParseScriptNumber(value, number)) {
            error = Quote(value) + " is not a float";
            return false;
        }
    } else if (type == "text") {
        out.prefKind = PrefKind::Text;
    } else {
        error = "expected int, float or text, got " + Quote(type);
        return false;
    }
    // The value is kept both as written and as a number: `set pref volume float 0.5` gives words
    // {"volume", "0.5"} and numbers {0.5}. prefKind tells which of the two counts.
    out.words = {key, value};
    out.numbers = {number};
    return true;
}

// net setprop KEY bool|int|text VALUE
bool ParseSetProp(std::span<const Token> tokens, Command& out, std::string& error) {
    if (!CheckKeyTypeValue(tokens, "net setprop KEY bool|int|text VALUE", error)) return false;
    const std::string& key = tokens[0].text;
    const std::string& type = tokens[1].text;
    const std::string& value = tokens[2].text;
    if (type == "bool") {
        if (value != "true" && value != "false") {
            error = "expected true or false, got " + Quote(value);
            return false;
        }
        // The comparison yields a real bool, so the Value is built from a bool and not from the
        // text "true".
        out.netValue = engine::net::Value(value == "true");
    } else if (type == "int") {
        int number = 0;
        // Uses ParseInt, not ParseWholeNumber, because the property is built from a 32-bit integer
        // and needs no trip through double.
        if (!ParseInt(value, number)) {
            error = Quote(value) + " is not an int";
            return false;
        }
        out.netValue = engine::net::Value(static_cast<int32_t>(number));
    } else if (type == "text") {
        out.netValue = engine::net::Value(value);
    } else {
        error = "expected bool, int or text, got " + Quote(type);
        return false;
    }
    // Just the key goes to words; the typed value travels in netValue.
    out.words = {key};
    return true;
}

// The words after `net` in a command.
bool ParseNetCommand(std::span<const Token> tokens, Command& out, std::string& error) {
    out.kind = CommandKind::Net;
    const std::string what = tokens.empty() ? "" : tokens.front().text;
    if (what == "setprop") {
        out.netAction = NetAction::SetProp;
        return ParseSetProp(tokens.subspan(1), out, error);
    }
    const Signature<NetAction>* signature = Lookup(NetCommands(), what);
    if (!signature) {
        error = "net what? (" + Names(NetCommands()) + ", setprop)";
        return false;
    }
    out.netAction = signature->kind;
    if (!ReadArgs(*signature, tokens.subspan(1), out, nullptr, error)) return false;
    // Fills in a 0 when MAXPLAYERS is left out, so `net create Race` and `net create Race 0` give
    // the same command and numbers[0] exists for both.
    if (out.netAction == NetAction::Create && out.numbers.empty()) out.numbers = {0};
    return true;
}

// ad finished|skipped|failed [SECONDS]
bool ParseAd(std::span<const Token> tokens, Command& out, std::string& error) {
    if (tokens.empty() || tokens.size() > 2) {
        error = "wrong number of arguments; usage: ad finished|skipped|failed [SECONDS]";
        return false;
    }
    std::optional<engine::ShowResult> result = engine::ShowResultFromName(tokens[0].text);
    if (!result) {
        error = "expected finished, skipped or failed, got " + Quote(tokens[0].text);
        return false;
    }
    out.adResult = *result;
    // Without SECONDS the delay is stored as 0, so an `ad` command has one number in either form.
    if (tokens.size() == 1) {
        out.numbers = {0};
        return true;
    }
    return ReadArg(Arg::Seconds, tokens[1], out, nullptr, error);
}

// gamepad connect|disconnect | gamepad axis AXIS VALUE | gamepad button BUTTON down|up
bool ParseGamepad(std::span<const Token> tokens, Command& out, std::string& error) {
    const std::string what = tokens.empty() ? "" : tokens.front().text;
    // The token count is part of each form's condition, so a right word with too many or too few
    // arguments falls through to the usage text at the end.
    if ((what == "connect" || what == "disconnect") && tokens.size() == 1) {
        out.kind = CommandKind::Gamepad;
        out.flag = what == "connect";
        return true;
    }
    if (what == "axis" && tokens.size() == 3) {
        out.kind = CommandKind::GamepadAxis;
        out.gamepadIndex = IndexOf(kAxisNames, tokens[1].text);
        if (out.gamepadIndex < 0) {
            error = "unknown gamepad axis " + Quote(tokens[1].text) + "; use " + Listed(kAxisNames);
            return false;
        }
        if (!ReadArg(Arg::Number, tokens[2], out, nullptr, error)) return false;
        // The name is known to be one of kAxisNames by now, so this suffix picks out exactly
        // lefttrigger and righttrigger. Those run from 0 to 1 and the stick axes from -1 to 1:
        // `leftx -0.5` passes, `lefttrigger -0.5` is refused.
        const bool trigger = tokens[1].text.ends_with("trigger");
        const double value = out.numbers.back();
        if (value > 1 || value < (trigger ? 0 : -1)) {
            error = Quote(tokens[2].text) + " is out of range for " + tokens[1].text +
                    (trigger ? " (0..1)" : " (-1..1)");
            return false;
        }
        return true;
    }
    if (what == "button" && tokens.size() == 3) {
        out.kind = CommandKind::GamepadButton;
        out.gamepadIndex = IndexOf(kButtonNames, tokens[1].text);
        if (out.gamepadIndex < 0) {
            error =
                "unknown gamepad button " + Quote(tokens[1].text) + "; use " + Listed(kButtonNames);
            return false;
        }
        // "down" sets the flag to true and "up" to false.
        return ReadArg(Arg::DownUp, tokens[2], out, nullptr, error);
    }
    error =
        "usage: gamepad connect|disconnect | gamepad axis AXIS VALUE | gamepad button BUTTON "
        "down|up";
    return false;
}

// finger ID down PATH [DX DY] | finger ID move PATH DX DY | finger ID up
bool ParseFinger(std::span<const Token> tokens, Command& out, std::string& error) {
    static const char* const kUsage =
        "usage: finger ID down PATH [DX DY] | finger ID move PATH DX DY | finger ID up";
    out.kind = CommandKind::Finger;
    if (tokens.size() < 2) {
        error = std::string("wrong number of arguments; ") + kUsage;
        return false;
    }
    if (!ParseInt(tokens[0].text, out.pointerId) || out.pointerId < 0) {
        error = Quote(tokens[0].text) + " is not a pointer id (0, 1, 2, ...)";
        return false;
    }
    const std::string& action = tokens[1].text;
    std::span<const Token> rest = tokens.subspan(2);
    using A = Command::FingerAction;
    // `up` leaves both at 0, as it takes nothing after the action.
    size_t least = 0, most = 0;
    if (action == "down") {
        out.fingerAction = A::Down;
        least = 1;
        most = 3;
    } else if (action == "move") {
        out.fingerAction = A::Move;
        least = most = 3;
    } else if (action == "up") {
        out.fingerAction = A::Up;
    } else {
        error = "expected down, move or up, got " + Quote(action);
        return false;
    }
    // Two leftover tokens would be a path with DX but no DY, and offsets come in pairs. That
    // leaves one or three for `down`, three for `move` and none for `up`.
    if (rest.size() < least || rest.size() > most || rest.size() == 2) {
        error = std::string("wrong number of arguments; ") + kUsage;
        return false;
    }
    // Just `up` gets here with nothing left, as the other actions need at least a path.
    if (rest.empty()) return true;
    if (!ReadArg(Arg::Path, rest[0], out, nullptr, error)) return false;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (!ReadArg(Arg::Number, rest[i], out, nullptr, error)) return false;
    }
    // A plain `finger 0 down PATH` gets a zero offset, so `down` and `move` both carry two numbers
    // and `up` carries none.
    if (out.numbers.empty()) out.numbers = {0, 0};
    return true;
}

// tokens must not be empty, since the first one is read at once; ParseScript skips blank lines and
// comments before calling.
bool ParseCommand(std::span<const Token> tokens, Command& out, std::string& error) {
    const std::string& name = tokens.front().text;
    std::span<const Token> rest = tokens.subspan(1);
    if (name == "expect") {
        out.kind = CommandKind::Expect;
        return ParseExpectation(rest, out.expectation, error);
    }
    if (name == "until") {
        out.kind = CommandKind::Until;
        if (rest.size() < 2) {
            error = "wrong number of arguments; usage: until SECONDS EXPECTATION";
            return false;
        }
        // The time limit goes to the command's own numbers and the condition to the nested
        // expectation, so they don't mix: `until 5 alpha Fade 1` gives numbers {5} outside and {1}
        // inside.
        return ReadArg(Arg::Seconds, rest.front(), out, nullptr, error) &&
               ParseExpectation(rest.subspan(1), out.expectation, error);
    }
    if (name == "ad") {
        out.kind = CommandKind::Ad;
        return ParseAd(rest, out, error);
    }
    if (name == "gamepad") return ParseGamepad(rest, out, error);
    if (name == "net") return ParseNetCommand(rest, out, error);
    if (name == "finger") return ParseFinger(rest, out, error);
    if (name == "set") {
        out.kind = CommandKind::SetPref;
        // Quotes both words when there is a second one, so `set speed 3` is reported as unknown
        // command "set speed".
        if (rest.empty() || rest.front().text != "pref") {
            error = "unknown command " + Quote(rest.empty() ? "set" : "set " + rest.front().text);
            return false;
        }
        return ParseSetPref(rest.subspan(1), out, error);
    }
    const Signature<CommandKind>* signature = nullptr;
    if (name == "print") {
        signature = rest.empty() ? nullptr : Lookup(PrintCommands(), rest.front().text);
        if (!signature) {
            error = "print what? (" + Names(PrintCommands()) + ")";
            return false;
        }
        // The subcommand has served its purpose; ReadArgs must see the arguments alone. `print
        // text Menu/Title` leaves {"Menu/Title"}, which fits the one Path in its row.
        rest = rest.subspan(1);
    } else {
        signature = Lookup(Commands(), name);
        if (!signature) {
            error = "unknown command " + Quote(name);
            return false;
        }
    }
    out.kind = signature->kind;
    return ReadArgs(*signature, rest, out, nullptr, error);
}

}  // namespace

// Refusing infinities and NaN here is what lets callers check ranges with plain comparisons, which
// NaN would pass unnoticed. One leading '+' is dropped, but a lone "+" is left for ParseNumber as
// it stands. value is written just on success.
bool ParseScriptNumber(std::string_view text, double& value) {
    if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
    double parsed = 0.0;
    if (!ParseNumber(text, parsed) || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// Parses into int32_t so the accepted range is the 32-bit one. As above, value is untouched on
// failure.
bool ParseInt(std::string_view text, int& value) {
    if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
    int32_t parsed = 0;
    if (!ParseNumber(text, parsed)) return false;
    value = parsed;
    return true;
}

// Quotes may open in the middle of a token, and what they hold joins the text around them:
// Menu/"Big Button"/Ok is the single token Menu/Big Button/Ok. On success withoutComment is a view
// into line, valid as long as line's characters are; on failure it is not set.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error,
              std::string_view* withoutComment) {
    tokens.clear();
    size_t i = 0;
    size_t end = line.size();
    while (i < line.size()) {
        if (IsSpace(line[i])) {
            ++i;
            continue;
        }
        // Tested just where a token could begin, so `a #b` has a comment while `a#b` is one token.
        // A '#' inside quotes is ordinary text.
        if (line[i] == '#') {
            end = i;
            break;
        }
        Token token;
        while (i < line.size() && !IsSpace(line[i])) {
            if (line[i] != '"') {
                token.text += line[i++];
                continue;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Only \" and \\ are escapes; any other backslash stays, so regexes read as
                // written ("\d+").
                if (c == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token.text += line[i + 1];
                    i += 2;
                    continue;
                }
                token.text += c;
                ++i;
            }
            // A quote has to close on its own line, because ParseScript hands over one line at a
            // time.
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        }
        // Pushed even when its text is empty, which is how "" becomes an argument of its own.
        tokens.push_back(std::move(token));
    }
    if (withoutComment) *withoutComment = Trim(line.substr(0, end));
    return true;
}

// Matches the whole text, so "==" is not accepted as "=".
std::optional<CompareOp> ParseCompareOp(std::string_view text) {
    if (text == "=") return CompareOp::Equal;
    if (text == "!=") return CompareOp::NotEqual;
    if (text == "<") return CompareOp::Less;
    if (text == "<=") return CompareOp::LessEqual;
    if (text == ">") return CompareOp::Greater;
    if (text == ">=") return CompareOp::GreaterEqual;
    return std::nullopt;
}

ParsedScript ParseScript(std::istream& script) {
    ParsedScript parsed;
    std::string line;
    std::vector<Token> tokens;
    std::string error;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // script file.
    for (int number = 1; std::getline(script, line); ++number) {
        std::string_view source;
        // A new command for each line keeps arguments from one line from showing up in the next,
        // since ReadArg appends.
        Command command;
        if (Tokenize(line, tokens, error, &source)) {
            if (tokens.empty()) continue;
            command.line = number;
            // Has to be a copy: source points into line, which the next std::getline overwrites.
            command.source = std::string(source);
            if (ParseCommand(tokens, command, error)) {
                parsed.commands.push_back(std::move(command));
                continue;
            }
        }
        // Reached when either tokenizing or parsing fails. Earlier commands are dropped so that a
        // script with a mistake yields nothing to run, and reading stops at this first error.
        parsed.commands.clear();
        parsed.error = ParseError{number, error};
        return parsed;
    }
    return parsed;
}

}  // namespace automation
