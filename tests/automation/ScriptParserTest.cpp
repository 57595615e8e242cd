/*
 * Tests the language of automation scripts at three depths: one line cut into tokens, a script
 * turned into commands, and a script run through the ScriptTest fixture for its exit code and
 * output. The parsing tests look at the fields a kind of command fills, often through a table of
 * lines that ExpectEachLine parses as one script. The malformed lines go through Run instead,
 * because they must also show that nothing ran. A command's own words and numbers are kept apart
 * from those of the expectation inside it, and many checks rest on that split.
 */
#include "app/automation/ScriptParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptFixture.h"

namespace automation_test {
namespace {

using automation::BodyQuantity;
using automation::CommandKind;
using automation::CompareOp;
using automation::ExpectKind;
using automation::ParsedScript;
using automation::PrefKind;
using automation::Token;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ParseScript reads from a stream, so the text is wrapped in one. The result carries an optional
// error beside the commands, and the tests assert that no error is set before they index the
// commands.
ParsedScript Parse(const std::string& script) {
    std::istringstream in(script);
    return automation::ParseScript(in);
}

// Reduces a line to the texts of its tokens. The check is an EXPECT because the ASSERT macros
// return without a value and cannot stand in a function that returns one. After a failure the
// caller still gets whatever tokens were filled in.
std::vector<std::string> Words(const std::string& line) {
    std::vector<Token> tokens;
    std::string error;
    EXPECT_TRUE(automation::Tokenize(line, tokens, error)) << error;
    std::vector<std::string> words;
    for (const Token& token : tokens) words.push_back(token.text);
    return words;
}

TEST(TokenizeTest, QuotesEscapesAndComments) {
    EXPECT_THAT(Words("click Play"), ElementsAre("click", "Play"));
    // Spaces and tabs separate words, and blanks at either end add no empty word. Inside quotes a
    // space is plain text, so the path with "Main Menu" in it stays one token.
    EXPECT_THAT(Words("  type   \"Main Menu/Name\"\t\"Ann Lee\"  "),
                ElementsAre("type", "Main Menu/Name", "Ann Lee"));
    // The raw string shows what the tokenizer sees: a backslash before each inner quote and two
    // backslashes before the o. An escaped quote becomes text and does not end the token, and the
    // double backslash becomes a single one.
    EXPECT_THAT(Words(R"(expect text T "say \"hi\" \\o/")"),
                ElementsAre("expect", "text", "T", R"(say "hi" \o/)"));
    // Other backslashes stay, so regexes read as written.
    EXPECT_THAT(Words(R"(expect text~ T "\d+ coins")"),
                ElementsAre("expect", "text~", "T", R"(\d+ coins)"));
    // A # that starts a word outside quotes ends the line, so the three words after it are
    // dropped.
    EXPECT_THAT(Words("frames 3 # three frames"), ElementsAre("frames", "3"));
    // Within quotes a # is text, both at the start of the token and after a space.
    EXPECT_THAT(Words("expect text T \"#1 # not a comment\""),
                ElementsAre("expect", "text", "T", "#1 # not a comment"));
    // A # in the middle of a word does not start a comment; only the start of a word counts.
    EXPECT_THAT(Words("key a#b down"), ElementsAre("key", "a#b", "down"));
    // An empty pair of quotes is a token with no text, not nothing. Commands rely on this to tell
    // an empty argument from a left-out one, as with net create "".
    EXPECT_THAT(Words("expect text T \"\""), ElementsAre("expect", "text", "T", ""));
    // A line holding just a comment is no error and gives no tokens.
    EXPECT_THAT(Words("   # only a comment"), ElementsAre());
    // The carriage return that a script with Windows line ends leaves on each line is treated as a
    // blank. Kept, it would make the last word "1\r", which is no number.
    EXPECT_THAT(Words("frames 1\r"), ElementsAre("frames", "1"));
}

TEST(TokenizeTest, UnterminatedQuoteIsAnError) {
    // Three ways to leave a quote open: no closing quote, a closing quote that the backslash turns
    // into text, and a lone quote with nothing after it.
    for (const char* line : {"type Name \"Ann", R"(type Name "Ann\")", "\""}) {
        std::vector<Token> tokens;
        std::string error;
        EXPECT_FALSE(automation::Tokenize(line, tokens, error)) << line;
        // The whole message is compared here. MalformedScriptTest looks for the same text behind
        // its line number.
        EXPECT_EQ(error, "unterminated quote");
    }
}

TEST(ParseScriptTest, KeepsLineNumbersAndSourceWithoutComments) {
    ParsedScript parsed = Parse("# boot\n\nframes 2   # settle\n  click \"Play Button\"\n");
    ASSERT_FALSE(parsed.error);
    ASSERT_EQ(parsed.commands.size(), 2u);
    EXPECT_EQ(parsed.commands[0].kind, CommandKind::Frames);
    EXPECT_EQ(parsed.commands[0].line, 3);
    // The source loses the comment and the blanks before it, and further down the indentation of
    // click, but it keeps quotes as they were written.
    EXPECT_EQ(parsed.commands[0].source, "frames 2");
    EXPECT_THAT(parsed.commands[0].numbers, ElementsAre(2));
    EXPECT_EQ(parsed.commands[1].kind, CommandKind::Click);
    EXPECT_EQ(parsed.commands[1].line, 4);
    EXPECT_EQ(parsed.commands[1].source, "click \"Play Button\"");
    // The words hold the arguments without the command's own name and with the quotes taken off.
    EXPECT_THAT(parsed.commands[1].words, ElementsAre("Play Button"));
}

// One line of a script and what its command must hold.
struct LineCase {
    // Written without a line break, since ExpectEachLine adds one.
    const char* line;
    // Receives the command at the same position as the line, so a line must yield exactly one
    // command.
    std::function<void(const automation::Command&)> check;
};

// Parses the lines as one script, in order (a later line may use a name an earlier one marks),
// and checks each line's command.
void ExpectEachLine(const std::vector<LineCase>& cases) {
    std::string script;
    for (const LineCase& c : cases) script += std::string(c.line) + "\n";
    ParsedScript parsed = Parse(script);
    // The message is streamed only when the assertion fails, which is when the error is set, so
    // reading through it here is sound.
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    // A blank or comment line in the table would shift the pairing of lines and commands. Stopping
    // here also keeps the loop below from indexing past the end.
    ASSERT_EQ(parsed.commands.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The checks know nothing of the text they came from, so the trace puts the script line
        // into the message of a failure.
        SCOPED_TRACE(cases[i].line);
        // An ASSERT that fails inside a check leaves just that check, and the remaining lines are
        // still looked at.
        cases[i].check(parsed.commands[i]);
    }
}

using Cmd = const automation::Command&;

TEST(ParseScriptTest, ReadsArgumentsByKind) {
    // drive keeps as many numbers as were given, two in the first case and four in the second, and
    // does not pad the list with defaults. Code that reads the numbers must therefore look at
    // their count.
    ExpectEachLine({
        {"drive 1 -0.5", [](Cmd c) { EXPECT_THAT(c.numbers, ElementsAre(1, -0.5)); }},
        {"drive 0.2 0 1 0.5", [](Cmd c) { EXPECT_THAT(c.numbers, ElementsAre(0.2, 0, 1, 0.5)); }},
        {"toggle Music off", [](Cmd c) { EXPECT_FALSE(c.flag); }},
        {"key escape down", [](Cmd c) { EXPECT_TRUE(c.flag); }},
        {"set pref money int -12",
         [](Cmd c) {
             // The type word of set pref decides where the value goes: an int is converted and
             // stored in the numbers.
             EXPECT_EQ(c.prefKind, PrefKind::Int);
             EXPECT_THAT(c.numbers, ElementsAre(-12));
         }},
        {"set pref name text \"Ann Lee\"",
         [](Cmd c) {
             EXPECT_EQ(c.prefKind, PrefKind::Text);
             // A text value stays with the key in the words, so the key is first and the value
             // second.
             EXPECT_THAT(c.words, ElementsAre("name", "Ann Lee"));
         }},
        {"until 2.5 pref money >= 100",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Until);
             // The number of an until command is its time limit. What it waits for sits in the
             // expectation, which has words and numbers of its own.
             EXPECT_THAT(c.numbers, ElementsAre(2.5));
             EXPECT_EQ(c.expectation.kind, ExpectKind::Pref);
             EXPECT_EQ(c.expectation.op, CompareOp::GreaterEqual);
             // The value of a pref comparison stays text, "100" and not 100, unlike the threshold
             // of a body expectation, which is parsed into the numbers.
             EXPECT_THAT(c.expectation.words, ElementsAre("money", "100"));
         }},
        {"expect pref volume 0.5",
         [](Cmd c) {
             // With no operator between key and value the comparison is for equality.
             EXPECT_EQ(c.expectation.op, CompareOp::Equal);
             EXPECT_THAT(c.expectation.words, ElementsAre("volume", "0.5"));
         }},
        {"expect text~ Title \"Race [0-9]+\"",
         [](Cmd c) {
             // Asserted because the next line reads through it. The regex is compiled while
             // parsing, which is why a bad one is reported as a malformed line and not as a failed
             // expectation.
             ASSERT_TRUE(c.expectation.pattern);
             // regex_match needs the whole text to match, so this also shows that the quotes
             // around the pattern were removed.
             EXPECT_TRUE(std::regex_match("Race 12", *c.expectation.pattern));
         }},
        {"print tree", [](Cmd c) { EXPECT_TRUE(c.words.empty()); }},
        {"print tree Canvas/Menu", [](Cmd c) { EXPECT_THAT(c.words, ElementsAre("Canvas/Menu")); }},
    });
}

TEST(ParseScriptTest, ReadsTheDeviceAndMotionForms) {
    using Finger = automation::Command::FingerAction;
    // Beyond the arguments, these cases pin which field holds what. Commands that share a kind are
    // told apart by a flag, an index or an action.
    ExpectEachLine({
        {"drive 1 0 0 0 1", [](Cmd c) { EXPECT_THAT(c.numbers, ElementsAre(1, 0, 0, 0, 1)); }},
        {"gamepad connect",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Gamepad);
             // Both gamepad connect and gamepad disconnect have the Gamepad kind, and the flag
             // tells which is meant.
             EXPECT_TRUE(c.flag);
         }},
        {"gamepad disconnect", [](Cmd c) { EXPECT_FALSE(c.flag); }},
        {"gamepad axis righttrigger 0.75",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::GamepadAxis);
             EXPECT_EQ(c.gamepadIndex, 5);  // the engine's RightTrigger
             EXPECT_THAT(c.numbers, ElementsAre(0.75));
         }},
        {"gamepad axis leftx -1",
         [](Cmd c) {
             // Index 0 is leftx here and button a further down, so the index means something only
             // together with the command's kind. The value -1 is the lowest this axis takes; the
             // malformed lines show 1.5 refused for the range -1..1.
             EXPECT_EQ(c.gamepadIndex, 0);
             EXPECT_THAT(c.numbers, ElementsAre(-1));
         }},
        {"gamepad button dpadright down",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::GamepadButton);
             EXPECT_EQ(c.gamepadIndex, 14);  // the engine's DPadRight
             EXPECT_TRUE(c.flag);
         }},
        {"gamepad button a up",
         [](Cmd c) {
             // The same flag as for a key: down is true and up is false.
             EXPECT_EQ(c.gamepadIndex, 0);
             EXPECT_FALSE(c.flag);
         }},
        {"tilt -0.5 0.8 0.2",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Tilt);
             EXPECT_THAT(c.numbers, ElementsAre(-0.5, 0.8, 0.2));
         }},
        {"finger 2 down Controls/Gas",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Finger);
             // The finger's number goes to pointerId and not into the numbers, which are left to
             // the offset alone.
             EXPECT_EQ(c.pointerId, 2);
             EXPECT_EQ(c.fingerAction, Finger::Down);
             EXPECT_THAT(c.words, ElementsAre("Controls/Gas"));
             // A left-out offset is filled in as 0 0, so a reader finds two numbers after a down
             // in either form. Giving one of the two is a malformed line.
             EXPECT_THAT(c.numbers, ElementsAre(0, 0));  // the control's centre
         }},
        {"finger 3 down Wheel 0 -150", [](Cmd c) { EXPECT_THAT(c.numbers, ElementsAre(0, -150)); }},
        {"finger 3 move Wheel 150 0",
         [](Cmd c) {
             EXPECT_EQ(c.fingerAction, Finger::Move);
             // A move has no default offset: without both numbers the line is malformed.
             EXPECT_THAT(c.numbers, ElementsAre(150, 0));
         }},
        {"finger 3 up",
         [](Cmd c) {
             EXPECT_EQ(c.fingerAction, Finger::Up);
             EXPECT_EQ(c.pointerId, 3);
             // Lifting a finger names no control, and "finger 1 up Gas" is refused. The pointer id
             // is all there is to say which finger it was.
             EXPECT_TRUE(c.words.empty());
         }},
        {"mark @player",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Mark);
             // The @ is kept as part of the name, so a mark and the lines that use it spell the
             // name alike.
             EXPECT_THAT(c.words, ElementsAre("@player"));
         }},
        {"print body Crate", [](Cmd c) { EXPECT_EQ(c.kind, CommandKind::PrintBody); }},
        {"expect body @player speed >= 12.5",
         [](Cmd c) {
             const auto& speed = c.expectation;
             EXPECT_EQ(speed.kind, ExpectKind::Body);
             EXPECT_EQ(speed.quantity, BodyQuantity::Speed);
             EXPECT_EQ(speed.op, CompareOp::GreaterEqual);
             // The reading's name became the quantity and the operator became op, so the path is
             // the one word left.
             EXPECT_THAT(speed.words, ElementsAre("@player"));
             EXPECT_THAT(speed.numbers, ElementsAre(12.5));
         }},
        {"until 3 body Car/Body turned < -15",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Until);
             EXPECT_EQ(c.expectation.quantity, BodyQuantity::Turned);
             EXPECT_EQ(c.expectation.op, CompareOp::Less);
             // Two numbers in one line end up in two places: the limit of 3 seconds in the command
             // and the threshold of -15 in its expectation. Mixing the two lists up would compare
             // the body with the time limit.
             EXPECT_THAT(c.expectation.numbers, ElementsAre(-15));
         }},
        {"expect body Car moved = 0",
         [](Cmd c) {
             // Moved is compared with a written "=" here, while pref may leave the operator out. A
             // body line without one is malformed.
             EXPECT_EQ(c.expectation.quantity, BodyQuantity::Moved);
             EXPECT_EQ(c.expectation.op, CompareOp::Equal);
         }},
        {"expect body Car gained != -2",
         [](Cmd c) {
             // The threshold may be negative for this reading too.
             EXPECT_EQ(c.expectation.quantity, BodyQuantity::Gained);
             EXPECT_EQ(c.expectation.op, CompareOp::NotEqual);
         }},
    });
}

// The forms that compare a copy of a car with its owner's car in another game.
TEST(ParseScriptTest, ReadsTheCarComparingForms) {
    using automation::NetAction;
    // Here near comes in two forms, and they are told apart by how many words and numbers they
    // leave behind.
    ExpectEachLine({
        {"print pos @car:Ann",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::PrintPos);
             EXPECT_THAT(c.words, ElementsAre("@car:Ann"));
         }},
        {"net sharepos @player spot",
         [](Cmd c) {
             EXPECT_EQ(c.netAction, NetAction::SharePos);
             // Path first, then the key under which the position is shared. The second form of
             // near names the same key, "spot".
             EXPECT_THAT(c.words, ElementsAre("@player", "spot"));
         }},
        {"net loaddelay 3",
         [](Cmd c) {
             EXPECT_EQ(c.netAction, NetAction::LoadDelay);
             // The delay is kept in the command's numbers, as the seconds of other commands are.
             EXPECT_THAT(c.numbers, ElementsAre(3));
         }},
        {"expect near @car:Ann 1 -2 3.5 4",
         [](Cmd c) {
             EXPECT_EQ(c.expectation.kind, ExpectKind::Near);
             EXPECT_THAT(c.expectation.words, ElementsAre("@car:Ann"));
             // The form with a written position: x, y and z come first and the tolerance last, so
             // 4 is the distance allowed around (1, -2, 3.5).
             EXPECT_THAT(c.expectation.numbers, ElementsAre(1, -2, 3.5, 4));
         }},
        {"until 5 near @car:Ann/frontBumpers Ann spot 5",
         [](Cmd c) {
             EXPECT_EQ(c.kind, CommandKind::Until);
             EXPECT_EQ(c.expectation.kind, ExpectKind::Near);
             // The form that takes the position from another player: the path, then the nickname,
             // then the key it was shared under.
             EXPECT_THAT(c.expectation.words, ElementsAre("@car:Ann/frontBumpers", "Ann", "spot"));
             // With no coordinates in the line the tolerance is the sole number. A reader must
             // take it from index 0 here and from index 3 in the written form.
             EXPECT_THAT(c.expectation.numbers, ElementsAre(5));
         }},
        {"expect skin @car:Ann car1skin2",
         [](Cmd c) {
             EXPECT_EQ(c.expectation.kind, ExpectKind::Skin);
             // The picture's name is kept as text behind the path.
             EXPECT_THAT(c.expectation.words, ElementsAre("@car:Ann", "car1skin2"));
         }},
    });
}

TEST(ParseScriptTest, ReadsTheNetForms) {
    using automation::NetAction;
    using automation::NetQuery;
    // The twenty lines are checked by index: 0 to 9 are net commands, 10 is print net, and 11 to
    // 19 are expectations. A line added in the middle moves the indices behind it, so the two
    // arrays and the single checks must move as well.
    ParsedScript parsed = Parse(
        "net connect\n"
        "net disconnect\n"
        "net joinlobby\n"
        "net create \"Ann's room\" 5\n"
        "net create \"\"\n"
        "net join \"Ann's room\"\n"
        "net leave\n"
        "net setprop PLAYER_READY bool true\n"
        "net setprop car int -2\n"
        "net setprop colour text \"deep red\"\n"
        "print net\n"
        "until 10 net state connected\n"
        "expect net inlobby yes\n"
        "expect net inroom no\n"
        "expect net room \"Ann's room\"\n"
        "expect net master no\n"
        "expect net players >= 2\n"
        "expect net prop Ann PLAYER_READY true\n"
        "expect net rooms = 0\n"
        "expect net listed \"Ann's room\" yes\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const auto& c = parsed.commands;
    // Asserted before anything is indexed: ten commands, one print and nine expectations.
    ASSERT_EQ(c.size(), 20u);
    // In the order of the script, with Create twice and SetProp three times because their forms
    // differ in the arguments.
    const NetAction actions[] = {NetAction::Connect, NetAction::Disconnect, NetAction::JoinLobby,
                                 NetAction::Create,  NetAction::Create,     NetAction::Join,
                                 NetAction::Leave,   NetAction::SetProp,    NetAction::SetProp,
                                 NetAction::SetProp};
    for (size_t i = 0; i < std::size(actions); ++i) {
        EXPECT_EQ(c[i].kind, CommandKind::Net) << c[i].source;
        EXPECT_EQ(c[i].netAction, actions[i]) << c[i].source;
    }
    EXPECT_THAT(c[3].words, ElementsAre("Ann's room"));
    EXPECT_THAT(c[3].numbers, ElementsAre(5));
    EXPECT_THAT(c[4].words, ElementsAre(""));   // the server names the room
    EXPECT_THAT(c[4].numbers, ElementsAre(0));  // as many players as the server allows
    EXPECT_THAT(c[5].words, ElementsAre("Ann's room"));
    // setprop leaves just the key in the words, since the value is typed and goes to netValue.
    EXPECT_THAT(c[7].words, ElementsAre("PLAYER_READY"));
    EXPECT_EQ(c[7].netValue, engine::net::Value(true));
    // The type is part of the comparison's right side: the word int yields a 32-bit integer value
    // and not the text "-2".
    EXPECT_EQ(c[8].netValue, engine::net::Value(int32_t{-2}));
    EXPECT_EQ(c[9].netValue, engine::net::Value("deep red"));
    EXPECT_EQ(c[10].kind, CommandKind::PrintNet);

    EXPECT_EQ(c[11].kind, CommandKind::Until);
    EXPECT_THAT(c[11].numbers, ElementsAre(10));
    const NetQuery queries[] = {NetQuery::State, NetQuery::InLobby, NetQuery::InRoom,
                                NetQuery::Room,  NetQuery::Master,  NetQuery::Players,
                                NetQuery::Prop,  NetQuery::Rooms,   NetQuery::Listed};
    // Expectations start at command 11, so query i belongs to command 11 + i, and the last, i = 8,
    // is command 19.
    for (size_t i = 0; i < std::size(queries); ++i) {
        const automation::Expectation& e = c[11 + i].expectation;
        EXPECT_EQ(e.kind, ExpectKind::Net) << c[11 + i].source;
        EXPECT_EQ(e.netQuery, queries[i]) << c[11 + i].source;
    }
    // The state is kept by its name. It was checked while parsing, which is why "online" and
    // "Connected" are among the malformed lines.
    EXPECT_THAT(c[11].expectation.words, ElementsAre("connected"));
    // A yes or no answer becomes the flag: yes for inlobby is true, no for inroom is false.
    EXPECT_TRUE(c[12].expectation.flag);
    EXPECT_FALSE(c[13].expectation.flag);
    EXPECT_THAT(c[14].expectation.words, ElementsAre("Ann's room"));
    EXPECT_FALSE(c[15].expectation.flag);
    EXPECT_EQ(c[16].expectation.op, CompareOp::GreaterEqual);
    EXPECT_THAT(c[16].expectation.numbers, ElementsAre(2));
    // The expected value stays the text "true" here, although setprop stored a typed true for the
    // same key.
    EXPECT_THAT(c[17].expectation.words, ElementsAre("Ann", "PLAYER_READY", "true"));
    EXPECT_EQ(c[18].expectation.op, CompareOp::Equal);
    EXPECT_THAT(c[18].expectation.numbers, ElementsAre(0));
    // listed uses both stores: the room's name in the words and the yes or no in the flag.
    EXPECT_THAT(c[19].expectation.words, ElementsAre("Ann's room"));
    EXPECT_TRUE(c[19].expectation.flag);
}

// Every malformed line stops the script before anything runs: the frames and the pref write
// above it never happen.
struct MalformedLine {
    // Goes into the script as its fourth line.
    const char* line;
    const char* why;  // part of the message
};

// GoogleTest finds this function through the type of its argument, so it has to live in the same
// namespace as MalformedLine. Without it a parameter would be printed as raw bytes instead of the
// script line.
void PrintTo(const MalformedLine& c, std::ostream* os) {
    *os << c.line;
}

// The fixture already is a GoogleTest test class, so the parameter comes from WithParamInterface.
// TestWithParam would bring in that base a second time.
class MalformedScriptTest : public ScriptTest,
                            public ::testing::WithParamInterface<MalformedLine> {};

TEST_P(MalformedScriptTest, ReportsTheLineAndRunsNothing) {
    const MalformedLine& c = GetParam();
    RunResult result =
        Run("frames 5\nset pref touched int 1\n# note\n" + std::string(c.line) + "\nframes 5\n");
    // Code 2 stands for a script that could not be parsed, and a run that succeeds gives 0.
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.output, ::testing::StartsWith("ERROR 4: "));
    EXPECT_THAT(result.output, HasSubstr(c.why));
    // A single line break means a single line of output: no second error and no closing OK.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
    EXPECT_EQ(frames(), 0);
    EXPECT_FALSE(prefs.HasKey("touched"));
}

// Every entry becomes a test of its own. Some pin less obvious rules: names are case-sensitive
// ("Frames 3"), and a number that parses can still be no duration, as with nan, 1e300 and -1.
// 99999999999 is refused as an int because 32 bits end at 2147483647. Since the text is looked for
// as a substring, an entry may give just the telling part of a long message.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedScriptTest,
    ::testing::Values(
        MalformedLine{"jump 3", "unknown command \"jump\""},
        MalformedLine{"Frames 3", "unknown command"}, MalformedLine{"frames", "usage: frames N"},
        MalformedLine{"frames 1 2", "usage: frames N"},
        MalformedLine{"frames two", "\"two\" is not a whole number"},
        MalformedLine{"frames -1", "not a whole number"},
        MalformedLine{"frames 1.5", "not a whole number"},
        MalformedLine{"wait soon", "not a number of seconds"},
        MalformedLine{"wait -1", "not a number of seconds"},
        MalformedLine{"wait 1e300", "not a number of seconds"},
        MalformedLine{"wait nan", "not a number of seconds"},
        MalformedLine{"load", "usage: load SCENE"}, MalformedLine{"quit now", "usage: quit"},
        MalformedLine{"click", "usage: click PATH"},
        MalformedLine{"click Menu//Play", "empty name in path"},
        MalformedLine{"click Menu/", "empty name in path"},
        MalformedLine{"click \"\"", "empty name in path"},
        MalformedLine{"tap 10", "usage: tap X Y"},
        MalformedLine{"tap 10 up", "\"up\" is not a number"},
        MalformedLine{"type Name", "usage: type PATH TEXT"},
        MalformedLine{"type Name \"Ann", "unterminated quote"},
        MalformedLine{"slide Volume loud", "not a number"},
        MalformedLine{"toggle Music yes", "expected on or off, got \"yes\""},
        MalformedLine{"drive 1", "usage: drive THROTTLE STEER"},
        MalformedLine{"drive 1 0 0 0 1 0", "usage: drive"},
        MalformedLine{"drive 1 left", "not a number"},
        MalformedLine{"autopilot", "usage: autopilot on|off"},
        MalformedLine{"autopilot true", "expected on or off"},
        MalformedLine{"key space pressed", "expected down or up"},
        MalformedLine{"drive 1 0 0 0 on", "\"on\" is not a number"},
        MalformedLine{"gamepad", "usage: gamepad connect|disconnect"},
        MalformedLine{"gamepad plug", "usage: gamepad connect|disconnect"},
        MalformedLine{"gamepad connect now", "usage: gamepad connect|disconnect"},
        MalformedLine{"gamepad axis leftx", "usage: gamepad"},
        MalformedLine{"gamepad axis throttle 1", "unknown gamepad axis \"throttle\"; use leftx"},
        MalformedLine{"gamepad axis leftx full", "\"full\" is not a number"},
        MalformedLine{"gamepad axis leftx 1.5", "out of range for leftx (-1..1)"},
        MalformedLine{"gamepad axis lefttrigger -0.5", "out of range for lefttrigger (0..1)"},
        MalformedLine{"gamepad button z down", "unknown gamepad button \"z\"; use a b"},
        MalformedLine{"gamepad button a pressed", "expected down or up"},
        MalformedLine{"tilt 0 1", "usage: tilt X Y Z"},
        MalformedLine{"tilt 0 1 up", "\"up\" is not a number"},
        MalformedLine{"finger", "usage: finger ID down PATH"},
        MalformedLine{"finger 1", "usage: finger ID down PATH"},
        MalformedLine{"finger one down Gas", "\"one\" is not a pointer id"},
        MalformedLine{"finger -1 down Gas", "is not a pointer id"},
        MalformedLine{"finger 1 press Gas", "expected down, move or up, got \"press\""},
        MalformedLine{"finger 1 down", "usage: finger"},
        MalformedLine{"finger 1 down Gas 10", "usage: finger"},
        MalformedLine{"finger 1 down Gas 10 20 30", "usage: finger"},
        MalformedLine{"finger 1 down Gas left 0", "\"left\" is not a number"},
        MalformedLine{"finger 1 down Menu//Gas", "empty name in path"},
        MalformedLine{"finger 1 move Wheel", "usage: finger"},
        MalformedLine{"finger 1 move Wheel 10", "usage: finger"},
        MalformedLine{"finger 1 up Gas", "usage: finger"},
        MalformedLine{"mark", "usage: mark PATH"},
        MalformedLine{"mark Car Bus", "usage: mark PATH"},
        MalformedLine{"print body", "usage: print body PATH"},
        MalformedLine{"expect body Car speed 10", "usage: body PATH"},
        MalformedLine{"expect body Car > 10", "usage: body PATH"},
        MalformedLine{"expect body Car velocity > 10", "unknown body reading \"velocity\""},
        MalformedLine{"expect body Car speed => 10", "bad operator \"=>\""},
        MalformedLine{"expect body Car speed > fast", "\"fast\" is not a number"},
        MalformedLine{"expect body Car/ speed > 1", "empty name in path"},
        MalformedLine{"set money int 1", "unknown command \"set money\""},
        MalformedLine{"set pref money int", "usage: set pref KEY"},
        MalformedLine{"set pref money long 1", "expected int, float or text"},
        MalformedLine{"set pref money int 1.5", "\"1.5\" is not an int"},
        MalformedLine{"set pref money int 99999999999", "is not an int"},
        MalformedLine{"set pref volume float half", "is not a float"},
        MalformedLine{"expect", "missing expectation"},
        MalformedLine{"expect colour Play red", "unknown expectation \"colour\""},
        MalformedLine{"expect scene", "usage: scene NAME"},
        MalformedLine{"expect text Title", "usage: text PATH TEXT"},
        MalformedLine{"expect text~ Title \"(\"", "bad regex \"(\""},
        MalformedLine{"expect active Play maybe", "expected yes or no"},
        MalformedLine{"expect alpha Menu opaque", "not a number"},
        MalformedLine{"expect pos Car 1 2", "usage: pos PATH X Y Z"},
        MalformedLine{"expect pref money => 5", "bad operator \"=>\""},
        MalformedLine{"expect pref money == 5", "bad operator"},
        MalformedLine{"expect pref money", "usage: pref KEY [OP] VALUE"},
        MalformedLine{"expect pref money > 5 6", "usage: pref KEY [OP] VALUE"},
        MalformedLine{"expect nopref", "usage: nopref KEY"},
        MalformedLine{"expect log", "usage: log"},
        MalformedLine{"until 5", "usage: until SECONDS EXPECTATION"},
        MalformedLine{"until soon scene Garage", "not a number of seconds"},
        MalformedLine{"until 5 expect scene Garage", "unknown expectation \"expect\""},
        MalformedLine{"until 5 text~ T \"[\"", "bad regex"}, MalformedLine{"print", "print what?"},
        MalformedLine{"print money", "print what?"},
        MalformedLine{"print scene now", "usage: print scene"},
        MalformedLine{"print tree A B", "usage: print tree [PATH]"},
        MalformedLine{"screenshot", "usage: screenshot FILE"},
        MalformedLine{"ad", "usage: ad finished|skipped|failed [SECONDS]"},
        MalformedLine{"ad finished 1 2", "usage: ad finished|skipped|failed [SECONDS]"},
        MalformedLine{"ad watched", "expected finished, skipped or failed, got \"watched\""},
        MalformedLine{"ad Finished", "expected finished, skipped or failed"},
        MalformedLine{"ad 2 finished", "expected finished, skipped or failed"},
        MalformedLine{"ad skipped soon", "\"soon\" is not a number of seconds"},
        MalformedLine{"ad failed -1", "not a number of seconds"},
        MalformedLine{"net",
                      "net what? (connect, disconnect, joinlobby, create, join, leave, "
                      "sharepos, loaddelay, setprop)"},
        MalformedLine{"net dance", "net what?"}, MalformedLine{"Net connect", "unknown command"},
        MalformedLine{"net connect now", "usage: net connect"},
        MalformedLine{"net disconnect 1", "usage: net disconnect"},
        MalformedLine{"net joinlobby main", "usage: net joinlobby"},
        MalformedLine{"net create", "usage: net create NAME [MAXPLAYERS]"},
        MalformedLine{"net create R 5 6", "usage: net create NAME [MAXPLAYERS]"},
        MalformedLine{"net create R many", "\"many\" is not a number of players"},
        MalformedLine{"net create R -1", "is not a number of players"},
        MalformedLine{"net create R 2.5", "is not a number of players"},
        MalformedLine{"net create \"R", "unterminated quote"},
        MalformedLine{"net join", "usage: net join NAME"},
        MalformedLine{"net join R S", "usage: net join NAME"},
        MalformedLine{"net leave R", "usage: net leave"},
        MalformedLine{"net setprop ready", "usage: net setprop KEY bool|int|text VALUE"},
        MalformedLine{"net setprop ready bool", "usage: net setprop"},
        MalformedLine{"net setprop \"\" int 1", "empty key"},
        MalformedLine{"net setprop ready flag true", "expected bool, int or text, got \"flag\""},
        MalformedLine{"net setprop ready bool yes", "expected true or false, got \"yes\""},
        MalformedLine{"net setprop car int 1.5", "\"1.5\" is not an int"},
        MalformedLine{"print net now", "usage: print net"},
        MalformedLine{"print pos", "usage: print pos PATH"},
        MalformedLine{"net sharepos @player", "usage: net sharepos PATH KEY"},
        MalformedLine{"net loaddelay soon", "\"soon\" is not a number of seconds"},
        MalformedLine{"expect near @player 1 2", "usage: near PATH X Y Z TOLERANCE"},
        MalformedLine{"expect near @player 1 2 3 -1", "\"-1\" is not a distance"},
        MalformedLine{"expect near @player Ann spot far", "\"far\" is not a distance"},
        MalformedLine{"expect skin @player", "usage: skin PATH PICTURE"},
        MalformedLine{"expect net",
                      "net what? (state, inlobby, inroom, room, master, prop, "
                      "listed, players, rooms)"},
        MalformedLine{"expect net mood calm", "net what?"},
        MalformedLine{"expect net state", "usage: net state"},
        MalformedLine{"expect net state online",
                      "expected disconnected, connecting, connected or disconnecting, got "
                      "\"online\""},
        MalformedLine{"expect net state Connected", "got \"Connected\""},
        MalformedLine{"expect net inlobby", "usage: net inlobby yes|no"},
        MalformedLine{"expect net inlobby maybe", "expected yes or no"},
        MalformedLine{"expect net inroom on", "expected yes or no"},
        MalformedLine{"expect net room", "usage: net room NAME"},
        MalformedLine{"expect net master", "usage: net master yes|no"},
        MalformedLine{"expect net players 2", "usage: net players OP N"},
        MalformedLine{"expect net players = 2 3", "usage: net players OP N"},
        MalformedLine{"expect net players => 2", "bad operator \"=>\""},
        MalformedLine{"expect net players = two", "\"two\" is not a whole number"},
        MalformedLine{"expect net players = -1", "is not a whole number"},
        MalformedLine{"expect net rooms >", "usage: net rooms OP N"},
        MalformedLine{"expect net rooms > 0.5", "is not a whole number"},
        MalformedLine{"expect net prop Ann ready", "usage: net prop NICKNAME KEY VALUE"},
        MalformedLine{"expect net prop \"\" ready true", "empty name"},
        MalformedLine{"expect net listed R", "usage: net listed NAME yes|no"},
        MalformedLine{"until 5 net", "net what?"}));

TEST_F(ScriptTest, OnlyTheFirstMalformedLineIsReported) {
    RunResult result = Run("frames 1\nbogus\nalso bogus\n");
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.output, "ERROR 2: unknown command \"bogus\"\n");
}

TEST_F(ScriptTest, CommentsAndBlankLinesAreNotCommands) {
    RunResult result = Run("# a script\n\n   \nframes 1 # one\n# done\n");
    EXPECT_EQ(result.code, 0);
    // The count covers commands and not lines: of the five lines one is a command. The wording
    // does not change for a count of one.
    EXPECT_EQ(result.output, "OK 1 commands\n");
}

// No commands is a valid script, reported as a success with a count of zero.
TEST_F(ScriptTest, AnEmptyScriptSucceeds) {
    RunResult result = Run("");
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.output, "OK 0 commands\n");
}

}  // namespace
}  // namespace automation_test
