// scenario.h: scenario files: one command a line, parsed and checked before anything runs. Every
// command is one row of KYMO_SCENARIO_COMMANDS; the command enum, the parser, the help text and
// the runner's executors are all made from those rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace host {

enum class PresParamKind { Font, Background, Foreground };
enum class AnswerKind { Ok, Help, Hold, Yes, No };
// The items of the widget menu (`menu ITEM`), in menu order; `menu hidden N` is the Nth "Show
// hidden" item (num[0]).
enum class MenuItemKind {
    Properties,
    Help,
    Remove,
    Add,
    MoveLeft,
    MoveRight,
    BarProperties,
    CloseBar,
    ShowHidden
};
// What `snapshot FILE [WINDOW]` pictures: the bar (inside settings: the dialog) or a host window.
enum class SnapWindow { Default, Bar, Help, Menu, Tooltip, Box };

// Where a command may stand and what it acts on.
enum class Scope {
    Bar,    // anywhere: the bar, the clock, the host's windows or the focus window
    Widget, // anywhere: widget @N, else the newest living widget
    Dialog, // only between settings and end: the open settings dialog
};

// What a command does to the settings block around the lines that follow it.
enum class Block {
    None,
    Opens, // the lines up to end run in its dialog; not inside another block
    Ends,  // ends the block
};

// The kinds of argument a command takes, each one group of words of the line.
enum class ArgKind {
    Numbers,        // `count` integers in [lo, hi], appended to num
    OptionalNumber, // one integer in [lo, hi], or `fallback` when the line ends here
    Rest,           // the rest of the line after one blank, kept as it is, into text
    Word,           // one word, required, into text
    Line,           // the rest of the line after the blanks, not empty, into text
    Quoted,         // a text in double quotes with escapes, into text
    Colours,        // `count` colours RRGGBB, appended to num
    Choice,         // one of `options`, its value into kind; optional when `count` is 0
    KeySpec,        // [shift+][ctrl+][alt+]KEY, the key into text, the modifiers into keys
    Modifiers,      // any of the words shift, ctrl, alt to the end of the line, into keys
    Control,        // a dialog control: its id in [MinId, MaxId] or a known name, into num
};

struct Arg;

// One word of a Choice: the value it gives and what it takes after it.
struct Option {
    const char *word;
    int value;
    const Arg *then = nullptr; // the argument that follows this word, if any
    bool opensDialog = false;  // the lines up to end run in the dialog this opens
};

struct Arg {
    ArgKind kind;
    const char *name = "";    // in the help: "CX CY", "SETUP"
    int count = 1;            // Numbers, Colours; Choice: 0 when it may be left out
    long long lo = 0, hi = 0; // Numbers, OptionalNumber: the range
    long long fallback = 0;   // OptionalNumber: the value when it is left out
    const char *needs = "";   // Word, Line: what is missing ("a file name"); Choice: the error
                              // of a word that is not an option ({} stands for the word)
    std::span<const Option> options = {};
};

// A command's arguments in line order (at most four groups).
struct ArgList {
    Arg items[4];
    int count = 0;
};

template <class... A> constexpr ArgList Args(const A &...args) {
    static_assert(sizeof...(A) <= 4, "a command takes at most four argument groups");
    return ArgList{{args...}, static_cast<int>(sizeof...(A))};
}

constexpr Arg Numbers(int count, long long lo, long long hi, const char *names) {
    return Arg{.kind = ArgKind::Numbers, .name = names, .count = count, .lo = lo, .hi = hi};
}
constexpr Arg OptionalNumber(long long lo, long long hi, long long fallback, const char *name) {
    return Arg{
        .kind = ArgKind::OptionalNumber, .name = name, .lo = lo, .hi = hi, .fallback = fallback};
}
constexpr Arg Rest(const char *name) {
    return Arg{.kind = ArgKind::Rest, .name = name};
}
constexpr Arg Word(const char *name, const char *needs) {
    return Arg{.kind = ArgKind::Word, .name = name, .needs = needs};
}
constexpr Arg Line(const char *name, const char *needs) {
    return Arg{.kind = ArgKind::Line, .name = name, .needs = needs};
}
constexpr Arg Quoted() {
    return Arg{.kind = ArgKind::Quoted, .name = "\"TEXT\""};
}
constexpr Arg Colours(int count) {
    return Arg{
        .kind = ArgKind::Colours, .name = count == 1 ? "RRGGBB" : "RRGGBB RRGGBB", .count = count};
}
constexpr Arg Choice(std::span<const Option> options, const char *error) {
    return Arg{.kind = ArgKind::Choice, .needs = error, .options = options};
}
constexpr Arg OptionalChoice(std::span<const Option> options, const char *error) {
    return Arg{.kind = ArgKind::Choice, .count = 0, .needs = error, .options = options};
}
constexpr Arg KeySpec() {
    return Arg{.kind = ArgKind::KeySpec, .name = "[shift+][ctrl+][alt+]KEY"};
}
constexpr Arg Modifiers() {
    return Arg{.kind = ArgKind::Modifiers, .name = "[shift] [ctrl] [alt]"};
}
constexpr Arg Control() {
    return Arg{.kind = ArgKind::Control, .name = "ID"};
}

// Ranges: coordinates, dialog control ids, milliseconds.
inline constexpr long long MaxCoord = 32767;
inline constexpr long long MinId = -32768, MaxId = 65535;
inline constexpr long long MaxMs = 0xFFFFFFFFll;

inline constexpr Arg FontName = Line("NAME", "a font name");
inline constexpr Arg OneColour = Colours(1);
inline constexpr Arg HiddenIndex = Numbers(1, 0, 1000000, "N");

inline constexpr Option PresParams[] = {
    {"font", static_cast<int>(PresParamKind::Font), &FontName},
    {"background", static_cast<int>(PresParamKind::Background), &OneColour},
    {"foreground", static_cast<int>(PresParamKind::Foreground), &OneColour},
};
inline constexpr Option ShowHide[] = {{"show", 1}, {"hide", 0}};
inline constexpr Option UpDown[] = {{"up", 1}, {"down", 0}};
inline constexpr Option Answers[] = {
    {"ok", static_cast<int>(AnswerKind::Ok)},     {"help", static_cast<int>(AnswerKind::Help)},
    {"hold", static_cast<int>(AnswerKind::Hold)}, {"yes", static_cast<int>(AnswerKind::Yes)},
    {"no", static_cast<int>(AnswerKind::No)},
};
inline constexpr Option BoxAnswers[] = {
    {"ok", static_cast<int>(AnswerKind::Ok)},
    {"help", static_cast<int>(AnswerKind::Help)},
    {"yes", static_cast<int>(AnswerKind::Yes)},
    {"no", static_cast<int>(AnswerKind::No)},
};
inline constexpr Option SnapWindows[] = {
    {"bar", static_cast<int>(SnapWindow::Bar)},
    {"help", static_cast<int>(SnapWindow::Help)},
    {"menu", static_cast<int>(SnapWindow::Menu)},
    {"tooltip", static_cast<int>(SnapWindow::Tooltip)},
    {"box", static_cast<int>(SnapWindow::Box)},
};
// Properties, Add and Bar properties open a dialog: the lines up to end run in it.
inline constexpr Option MenuItems[] = {
    {"properties", static_cast<int>(MenuItemKind::Properties), nullptr, true},
    {"help", static_cast<int>(MenuItemKind::Help)},
    {"remove", static_cast<int>(MenuItemKind::Remove)},
    {"add", static_cast<int>(MenuItemKind::Add), nullptr, true},
    {"left", static_cast<int>(MenuItemKind::MoveLeft)},
    {"right", static_cast<int>(MenuItemKind::MoveRight)},
    {"bar", static_cast<int>(MenuItemKind::BarProperties), nullptr, true},
    {"close", static_cast<int>(MenuItemKind::CloseBar)},
    {"hidden", static_cast<int>(MenuItemKind::ShowHidden), &HiddenIndex},
};

// Every command, one row: ROW(Enum, name, Scope, Block, ArgList, help). The enum value is
// Cmd::Enum and the runner's executor Runner::ExecEnum; the help line is the name, the
// arguments' names and the text. Rows are in the help's order.
#define KYMO_SCENARIO_COMMANDS(ROW)                                                                \
    ROW(Widget, "widget", Scope::Bar, Block::None, Args(Rest("SETUP")),                            \
        "new widget of the current class (the first class loaded, or class NAME)")                 \
    ROW(Class, "class", Scope::Bar, Block::None, Args(Word("NAME", "a widget class name")),        \
        "class of the later widget lines")                                                         \
    ROW(Setup, "setup", Scope::Widget, Block::None, Args(Rest("SETUP")),                           \
        "gives the widget a setup string (as ctrSetSetupString)")                                  \
    ROW(Resize, "resize", Scope::Widget, Block::None, Args(Numbers(2, 0, MaxCoord, "CX CY")),      \
        "sizes a sizeable widget, then lays the bar out")                                          \
    ROW(Move, "move", Scope::Widget, Block::None, Args(Numbers(2, -MaxCoord, MaxCoord, "X Y")),    \
        "moves the widget's window (no layout)")                                                   \
    ROW(Tick, "tick", Scope::Widget, Block::None, Args(OptionalNumber(0, 1000000, 1, "[N]")),      \
        "advances the clock to the widget's next timer, N times")                                  \
    ROW(Advance, "advance", Scope::Bar, Block::None, Args(Numbers(1, 0, MaxMs, "MS")),             \
        "advances the virtual clock")                                                              \
    ROW(DblClick, "dblclick", Scope::Widget, Block::None,                                          \
        Args(Numbers(2, -MaxCoord, MaxCoord, "X Y"), Modifiers()),                                 \
        "double-click at the widget's window coordinates")                                         \
    ROW(PresParam, "presparam", Scope::Widget, Block::None,                                        \
        Args(Choice(PresParams, "'presparam' needs font, background or foreground")),              \
        "sets the widget's font or colour")                                                        \
    ROW(Tooltip, "tooltip", Scope::Widget, Block::None,                                            \
        Args(Choice(ShowHide, "'tooltip' needs show or hide")), "shows or hides its tooltip")      \
    ROW(Answer, "answer", Scope::Bar, Block::None,                                                 \
        Args(Choice(Answers, "'answer' needs ok, help or hold (yes or no for a question)")),       \
        "answer of the later message boxes (default ok); hold keeps them open")                    \
    ROW(Box, "box", Scope::Bar, Block::None,                                                       \
        Args(Choice(BoxAnswers, "'box' needs ok or help (yes or no for a question)")),             \
        "answers the message box held open")                                                       \
    ROW(Settings, "settings", Scope::Widget, Block::Opens, Args(),                                 \
        "opens the widget's settings dialog; the lines up to end run in it")                       \
    ROW(End, "end", Scope::Dialog, Block::Ends, Args(),                                            \
        "ends the lines of the dialog (one still open gets Cancel)")                               \
    ROW(Display, "display", Scope::Bar, Block::None,                                               \
        Args(Numbers(2, 1, 16384, "CX CY"), Numbers(1, 1, 32, "BITS")),                            \
        "size and colour depth of the display")                                                    \
    ROW(BarFlags, "barflags", Scope::Bar, Block::None, Args(Numbers(1, 0, MaxMs, "N")),            \
        "the bar's display style flags")                                                           \
    ROW(FrameColors, "framecolors", Scope::Bar, Block::None, Args(Colours(2)),                     \
        "the bar's dark and light frame colours")                                                  \
    ROW(Snapshot, "snapshot", Scope::Bar, Block::None,                                             \
        Args(Word("FILE", "a file name"),                                                          \
             OptionalChoice(SnapWindows, "'snapshot FILE' takes bar, help, menu, tooltip or box "  \
                                         "after the file, not '{}'")),                             \
        "PNG of the bar (inside settings: of the dialog) or of the window named")                  \
    ROW(Destroy, "destroy", Scope::Widget, Block::None, Args(), "destroys the widget")             \
    ROW(Pointer, "pointer", Scope::Bar, Block::None, Args(Numbers(2, -MaxCoord, MaxCoord, "X Y")), \
        "moves the pointer to a point of the bar (origin its bottom-left)")                        \
    ROW(Press, "press", Scope::Bar, Block::None, Args(Numbers(2, -MaxCoord, MaxCoord, "X Y")),     \
        "button 1 down and up at a point of the bar")                                              \
    ROW(ContextMenu, "contextmenu", Scope::Widget, Block::None,                                    \
        Args(Numbers(2, -MaxCoord, MaxCoord, "X Y")),                                              \
        "menu request from the pointer at the widget's window coordinates")                        \
    ROW(BarMenu, "barmenu", Scope::Bar, Block::None, Args(Numbers(2, -MaxCoord, MaxCoord, "X Y")), \
        "menu request from the pointer at a point of the bar")                                     \
    ROW(Menu, "menu", Scope::Bar, Block::None,                                                     \
        Args(Choice(MenuItems, "'menu' needs properties, help, remove, add, left, right, bar, "    \
                               "close or hidden N")),                                              \
        "clicks the item of the open menu (properties, add, bar: the lines up to end run in "      \
        "their dialog)")                                                                           \
    ROW(Drag, "drag", Scope::Bar, Block::None, Args(Numbers(2, -MaxCoord, MaxCoord, "X1 X2")),     \
        "at half the bar's height: to X1, button 1 down, to X2, up")                               \
    ROW(Wheel, "wheel", Scope::Bar, Block::None,                                                   \
        Args(Choice(UpDown, "'wheel' needs up or down"), OptionalNumber(1, 1000, 1, "[N]")),       \
        "N wheel steps to the focus window")                                                       \
    ROW(Key, "key", Scope::Bar, Block::None, Args(KeySpec()),                                      \
        "a key to the focus window (shift+tab is the back tab)")                                   \
    ROW(Names, "names", Scope::Bar, Block::None, Args(Line("FILE", "a file name")),                \
        "names for the later ID arguments: the #define NAME NUMBER lines of a C header (a "        \
        "dialog's ids; FILE beside the scenario); DID_OK and DID_CANCEL need none")                \
    ROW(Text, "text", Scope::Dialog, Block::None, Args(Control(), Quoted()),                       \
        "sets the control's text")                                                                 \
    ROW(Type, "type", Scope::Dialog, Block::None, Args(Control(), Quoted()),                       \
        "focuses the control and types the text")                                                  \
    ROW(Click, "click", Scope::Dialog, Block::None, Args(Control()),                               \
        "button 1 down and up in the middle of the control")                                       \
    ROW(Focus, "focus", Scope::Dialog, Block::None, Args(Control()),                               \
        "gives the control the focus")                                                             \
    ROW(Cursor, "cursor", Scope::Dialog, Block::None,                                              \
        Args(Control(), Numbers(2, 1, 1000000, "LINE COL")),                                       \
        "puts the cursor of a multi-line entry field")                                             \
    ROW(Wait, "wait", Scope::Dialog, Block::None, Args(Numbers(1, 0, MaxMs, "MS")),                \
        "advances the virtual clock")                                                              \
    ROW(Color, "color", Scope::Dialog, Block::None, Args(Control(), Colours(1)),                   \
        "sets the control's background colour")                                                    \
    ROW(Close, "close", Scope::Dialog, Block::None, Args(), "closes the dialog from its menu")     \
    ROW(Show, "show", Scope::Dialog, Block::None, Args(Control()),                                 \
        "logs the control's text, check state, visibility and rectangle")                          \
    ROW(Focused, "focused", Scope::Dialog, Block::None, Args(),                                    \
        "logs the dialog's control that has the focus")

enum class Cmd {
#define KYMO_SCENARIO_ENUM(Enum, ...) Enum,
    KYMO_SCENARIO_COMMANDS(KYMO_SCENARIO_ENUM)
#undef KYMO_SCENARIO_ENUM
};

// One row of the table, as the parser and the help read it.
struct CommandSyntax {
    Cmd cmd;
    const char *name;
    Scope scope;
    Block block;
    ArgList args;
    const char *help;
};

// The rows of KYMO_SCENARIO_COMMANDS in order (row i is Cmd i).
std::span<const CommandSyntax> ScenarioCommands();

struct Command {
    int line = 0;
    Cmd cmd = Cmd::Widget;
    long target = -1;           // @N: widget index; -1: the newest widget
    std::vector<long long> num; // numeric arguments in order
    std::string text;           // setup string, file, font, class, key name, quoted text
    uint32_t keys = 0;          // dblclick, key: KC_SHIFT 8, KC_CTRL 16, KC_ALT 32
    int kind = 0;               // PresParamKind, AnswerKind, tooltip 1 show / 0 hide, box,
                                // MenuItemKind, wheel 1 up / 0 down, SnapWindow
    bool inSettings = false;    // lies between settings and end
};

// Reads the file that a `names FILE` line gives; false with a message in `error` when it
// cannot. Without one, `names` lines are refused.
using ScenarioFileReader =
    std::function<bool(const std::string &file, std::string &content, std::string &error)>;

// Parses the scenario text. On a mistake returns false with "line N: ..." in `error`. A
// control argument (ID) is a number or a name: DID_OK, DID_CANCEL, or one that a `names FILE`
// line above it read, through `readFile`.
bool ParseScenario(const std::string &content, std::vector<Command> &commands, std::string &error,
                   const ScenarioFileReader &readFile = {});

// Control names and their ids.
using ControlNames = std::map<std::string, long long>;

// Adds the `#define NAME NUMBER` lines of a C header to `names` (NUMBER decimal, an L suffix
// and a comment after it allowed); other lines, and names defined as anything else, are passed
// over.
void ReadDefinedNames(const std::string &header, ControlNames &names);

// The scenario language, one line a command with its arguments, made from the table.
std::string ScenarioHelpText();

// Undoes the escapes of a quoted text argument: \n line break, \t tab, \" and \\.
bool UnquoteText(const std::string &quoted, std::string &text);

// True for the key names that `key NAME` accepts: esc, enter, newline, tab, backtab, backspace,
// delete, left, right, up, down, home, end, pageup, pagedown, space.
bool IsKeyName(const std::string &name);

// A key of `key [shift+][ctrl+][alt+]KEY`: KEY is a key name (IsKeyName) or one printable
// character other than a blank; `mods` gets KC_SHIFT 8, KC_CTRL 16, KC_ALT 32. False when it
// is neither.
bool ParseKeySpec(const std::string &spec, std::string &key, uint32_t &mods);

} // namespace host
