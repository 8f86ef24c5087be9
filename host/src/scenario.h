// scenario.h: scenario files: one command a line, parsed and checked before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Cmd {
    // bar and widget commands
    Widget, Class, Setup, Resize, Move, Tick, Advance, DblClick, PresParam, Tooltip, Answer,
    Box, Settings, End, Display, BarFlags, FrameColors, Snapshot, Destroy,
    // pointer and keyboard input on the bar, its menu and the help window
    Pointer, Press, ContextMenu, BarMenu, Menu, Drag, Wheel,
    // commands inside settings ... end, acting on the open dialog
    Text, Type, Click, Focus, Cursor, Wait, Color, Key, Close, Show, Focused,
};

enum class PresParamKind { Font, Background, Foreground };
enum class AnswerKind { Ok, Help, Hold, Yes, No };
// The items of the widget menu (`menu ITEM`), in menu order; `menu hidden N` is the Nth "Show
// hidden" item (num[0]).
enum class MenuItemKind {
    Properties, Help, Remove, Add, MoveLeft, MoveRight, BarProperties, CloseBar, ShowHidden
};
// What `snapshot FILE [WINDOW]` pictures: the bar (inside settings: the dialog) or a host window.
enum class SnapWindow { Default, Bar, Help, Menu, Tooltip, Box };

struct Command {
    int line = 0;
    Cmd cmd = Cmd::Widget;
    long target = -1;             // @N: widget index; -1: the newest widget
    std::vector<long long> num;   // numeric arguments in order
    std::string text;             // setup string, file, font, class, key name, quoted text
    uint32_t keys = 0;            // dblclick, key: KC_SHIFT 8, KC_CTRL 16, KC_ALT 32
    int kind = 0;                 // PresParamKind, AnswerKind, tooltip 1 show / 0 hide, box,
                                  // MenuItemKind, wheel 1 up / 0 down, SnapWindow
    bool inSettings = false;      // lies between settings and end
};

// Parses the scenario text. On a mistake returns false with "line N: ..." in `error`.
bool ParseScenario(const std::string &content, std::vector<Command> &commands, std::string &error);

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
