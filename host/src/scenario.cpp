// scenario.cpp: the scenario parser: words, numbers, quoted texts, block structure.
#include "scenario.h"

#include "textutil.h"

namespace host {

namespace {

// Key names of `key NAME`; the runner maps them to PM's virtual keys.
const char *const KeyNames[] = {"esc",  "enter", "newline", "tab",  "backtab", "backspace",
                                "delete", "left", "right", "up",    "down",    "home",
                                "end",   "pageup", "pagedown", "space"};

struct Cursor {
    const std::string &s;
    size_t pos = 0;
    void SkipBlanks() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
    std::string Word() {
        SkipBlanks();
        size_t start = pos;
        while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t')
            ++pos;
        return s.substr(start, pos - start);
    }
    // The rest of the line after one separating blank (kept as it is otherwise).
    std::string Rest() {
        if (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        std::string r = s.substr(pos);
        pos = s.size();
        return r;
    }
};

struct Syntax {
    const char *name;
    Cmd cmd;
    bool dialog; // only inside settings ... end
};

const Syntax Syntaxes[] = {
    {"widget", Cmd::Widget, false},   {"class", Cmd::Class, false},
    {"setup", Cmd::Setup, false},     {"resize", Cmd::Resize, false},
    {"move", Cmd::Move, false},       {"tick", Cmd::Tick, false},
    {"advance", Cmd::Advance, false}, {"dblclick", Cmd::DblClick, false},
    {"presparam", Cmd::PresParam, false}, {"tooltip", Cmd::Tooltip, false},
    {"answer", Cmd::Answer, false},   {"box", Cmd::Box, false},
    {"settings", Cmd::Settings, false}, {"end", Cmd::End, true},
    {"display", Cmd::Display, false}, {"barflags", Cmd::BarFlags, false},
    {"framecolors", Cmd::FrameColors, false}, {"snapshot", Cmd::Snapshot, false},
    {"destroy", Cmd::Destroy, false}, {"text", Cmd::Text, true},
    {"type", Cmd::Type, true},        {"click", Cmd::Click, true},
    {"focus", Cmd::Focus, true},      {"cursor", Cmd::Cursor, true},
    {"wait", Cmd::Wait, true},        {"color", Cmd::Color, true},
    {"key", Cmd::Key, false},         {"close", Cmd::Close, true},
    {"show", Cmd::Show, true},        {"pointer", Cmd::Pointer, false},
    {"press", Cmd::Press, false},     {"contextmenu", Cmd::ContextMenu, false},
    {"menu", Cmd::Menu, false},       {"drag", Cmd::Drag, false},
    {"barmenu", Cmd::BarMenu, false},
    {"wheel", Cmd::Wheel, false},     {"focused", Cmd::Focused, true},
};

// Commands that act on a widget and so accept @N.
bool TakesWidget(Cmd c) {
    switch (c) {
    case Cmd::Setup: case Cmd::Resize: case Cmd::Move: case Cmd::Tick: case Cmd::DblClick:
    case Cmd::PresParam: case Cmd::Tooltip: case Cmd::Settings: case Cmd::Destroy:
    case Cmd::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsKeyName(const std::string &name) {
    for (const char *k : KeyNames)
        if (name == k)
            return true;
    return false;
}

bool ParseKeySpec(const std::string &spec, std::string &key, uint32_t &mods) {
    static const struct {
        const char *prefix;
        uint32_t flag;
    } Modifiers[] = {{"shift+", 0x08}, {"ctrl+", 0x10}, {"alt+", 0x20}};
    mods = 0;
    size_t at = 0;
    for (bool more = true; more;) {
        more = false;
        for (const auto &m : Modifiers) {
            const size_t n = std::char_traits<char>::length(m.prefix);
            // "alt++" names the key '+' with Alt: a prefix needs something after it.
            if (spec.size() > at + n && spec.compare(at, n, m.prefix) == 0 && !(mods & m.flag)) {
                mods |= m.flag;
                at += n;
                more = true;
            }
        }
    }
    key = spec.substr(at);
    if (IsKeyName(key))
        return true;
    return key.size() == 1 && key[0] > ' ' && key[0] < 0x7F;
}

bool UnquoteText(const std::string &quoted, std::string &text) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return false;
    text.clear();
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"')
            return false; // an unescaped quote inside
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i + 2 >= quoted.size())
            return false; // a backslash escaping the closing quote
        char e = quoted[++i];
        switch (e) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        default: return false;
        }
    }
    return true;
}

bool ParseScenario(const std::string &content, std::vector<Command> &commands, std::string &error) {
    commands.clear();
    size_t pos = 0;
    int lineNo = 0;
    int settingsLine = 0; // line of the open settings command; 0: none
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        Cursor c{line};
        if (c.AtEnd() || line[c.pos] == '#')
            continue;
        Command cmd;
        cmd.line = lineNo;
        std::string word = c.Word();
        if (word[0] == '@') {
            long long n;
            if (!ParseLong(word.substr(1), n) || n < 0 || n > 100000)
                return fail("bad widget index '" + word + "'");
            cmd.target = static_cast<long>(n);
            word = c.Word();
            if (word.empty())
                return fail("a command must follow " + std::string("@") + std::to_string(n));
        }
        const Syntax *syntax = nullptr;
        for (const Syntax &s : Syntaxes)
            if (word == s.name)
                syntax = &s;
        if (syntax == nullptr)
            return fail("unknown command '" + word + "'");
        cmd.cmd = syntax->cmd;
        if (cmd.target >= 0 && !TakesWidget(cmd.cmd))
            return fail("'" + word + "' does not act on a widget and takes no @N");
        if (syntax->dialog && settingsLine == 0)
            return fail("'" + word + "' is allowed only between settings and end");
        cmd.inSettings = settingsLine != 0;

        // Numeric arguments: exactly `count` of them, each within [lo, hi].
        auto numbers = [&](int count, long long lo, long long hi) -> bool {
            for (int i = 0; i < count; ++i) {
                std::string w = c.Word();
                long long v;
                if (w.empty())
                    return fail("'" + word + "' needs " + std::to_string(count) + " number(s)");
                if (!ParseLong(w, v) || v < lo || v > hi)
                    return fail("bad number '" + w + "' for '" + word + "'");
                cmd.num.push_back(v);
            }
            return true;
        };
        auto noMore = [&]() -> bool {
            if (!c.AtEnd())
                return fail("unexpected '" + c.Word() + "' after '" + word + "'");
            return true;
        };
        auto quoted = [&]() -> bool {
            c.SkipBlanks();
            std::string q = line.substr(c.pos);
            c.pos = line.size();
            while (!q.empty() && (q.back() == ' ' || q.back() == '\t'))
                q.pop_back();
            if (!UnquoteText(q, cmd.text))
                return fail("'" + word + "' needs a text in double quotes (escapes \\n \\t \\\" \\\\)");
            return true;
        };
        const long long maxCoord = 32767, maxMs = 0xFFFFFFFFll;
        bool ok = true;
        switch (cmd.cmd) {
        case Cmd::Widget:
        case Cmd::Setup:
            cmd.text = c.Rest();
            break;
        case Cmd::Class:
            cmd.text = c.Word();
            ok = cmd.text.empty() ? fail("'class' needs a widget class name") : noMore();
            break;
        case Cmd::Resize:
            ok = numbers(2, 0, maxCoord) && noMore();
            break;
        case Cmd::Move:
            ok = numbers(2, -maxCoord, maxCoord) && noMore();
            break;
        case Cmd::Tick:
            if (c.AtEnd())
                cmd.num.push_back(1);
            else
                ok = numbers(1, 0, 1000000) && noMore();
            break;
        case Cmd::Advance:
        case Cmd::Wait:
            ok = numbers(1, 0, maxMs) && noMore();
            break;
        case Cmd::DblClick:
            ok = numbers(2, -maxCoord, maxCoord);
            while (ok && !c.AtEnd()) {
                std::string k = c.Word();
                if (k == "shift")
                    cmd.keys |= 0x08;
                else if (k == "ctrl")
                    cmd.keys |= 0x10;
                else if (k == "alt")
                    cmd.keys |= 0x20;
                else
                    ok = fail("unknown key '" + k + "' for dblclick (shift, ctrl, alt)");
            }
            break;
        case Cmd::PresParam: {
            std::string what = c.Word();
            if (what == "font") {
                cmd.kind = static_cast<int>(PresParamKind::Font);
                c.SkipBlanks();
                cmd.text = line.substr(c.pos);
                if (cmd.text.empty())
                    ok = fail("'presparam font' needs a font name");
            } else if (what == "background" || what == "foreground") {
                cmd.kind = static_cast<int>(what == "background" ? PresParamKind::Background
                                                                 : PresParamKind::Foreground);
                uint32_t rgb;
                std::string w = c.Word();
                if (!ParseRgb(w, rgb))
                    ok = fail("'presparam " + what + "' needs a colour RRGGBB, not '" + w + "'");
                else {
                    cmd.num.push_back(rgb);
                    ok = noMore();
                }
            } else {
                ok = fail("'presparam' needs font, background or foreground");
            }
            break;
        }
        case Cmd::Tooltip: {
            std::string w = c.Word();
            if (w != "show" && w != "hide")
                ok = fail("'tooltip' needs show or hide");
            else {
                cmd.kind = w == "show";
                ok = noMore();
            }
            break;
        }
        case Cmd::Answer: {
            std::string w = c.Word();
            if (w == "ok")
                cmd.kind = static_cast<int>(AnswerKind::Ok);
            else if (w == "help")
                cmd.kind = static_cast<int>(AnswerKind::Help);
            else if (w == "hold")
                cmd.kind = static_cast<int>(AnswerKind::Hold);
            else if (w == "yes")
                cmd.kind = static_cast<int>(AnswerKind::Yes);
            else if (w == "no")
                cmd.kind = static_cast<int>(AnswerKind::No);
            else
                ok = fail("'answer' needs ok, help or hold (yes or no for a question)");
            ok = ok && noMore();
            break;
        }
        case Cmd::Box: {
            std::string w = c.Word();
            if (w == "ok")
                cmd.kind = static_cast<int>(AnswerKind::Ok);
            else if (w == "help")
                cmd.kind = static_cast<int>(AnswerKind::Help);
            else if (w == "yes")
                cmd.kind = static_cast<int>(AnswerKind::Yes);
            else if (w == "no")
                cmd.kind = static_cast<int>(AnswerKind::No);
            else
                ok = fail("'box' needs ok or help (yes or no for a question)");
            ok = ok && noMore();
            break;
        }
        case Cmd::Settings:
            if (settingsLine != 0)
                ok = fail("settings inside settings (line " + std::to_string(settingsLine) +
                          " is not ended)");
            else {
                ok = noMore();
                settingsLine = lineNo;
            }
            break;
        case Cmd::End:
            ok = noMore();
            settingsLine = 0;
            break;
        case Cmd::Display:
            ok = numbers(2, 1, 16384) && numbers(1, 1, 32) && noMore();
            break;
        case Cmd::BarFlags:
            ok = numbers(1, 0, 0xFFFFFFFFll) && noMore();
            break;
        case Cmd::FrameColors:
            for (int i = 0; i < 2 && ok; ++i) {
                uint32_t rgb;
                std::string w = c.Word();
                if (!ParseRgb(w, rgb))
                    ok = fail("'framecolors' needs two colours RRGGBB, not '" + w + "'");
                else
                    cmd.num.push_back(rgb);
            }
            ok = ok && noMore();
            break;
        case Cmd::Snapshot: {
            cmd.text = c.Word();
            if (cmd.text.empty()) {
                ok = fail("'snapshot' needs a file name");
                break;
            }
            std::string w = c.Word();
            if (w == "bar")
                cmd.kind = static_cast<int>(SnapWindow::Bar);
            else if (w == "help")
                cmd.kind = static_cast<int>(SnapWindow::Help);
            else if (w == "menu")
                cmd.kind = static_cast<int>(SnapWindow::Menu);
            else if (w == "tooltip")
                cmd.kind = static_cast<int>(SnapWindow::Tooltip);
            else if (w == "box")
                cmd.kind = static_cast<int>(SnapWindow::Box);
            else if (!w.empty())
                ok = fail("'snapshot FILE' takes bar, help, menu, tooltip or box after the file, not '" +
                          w + "'");
            ok = ok && noMore();
            break;
        }
        case Cmd::Pointer:
        case Cmd::Press:
        case Cmd::ContextMenu:
        case Cmd::BarMenu:
            ok = numbers(2, -maxCoord, maxCoord) && noMore();
            break;
        case Cmd::Drag:
            ok = numbers(2, -maxCoord, maxCoord) && noMore();
            break;
        case Cmd::Menu: {
            static const struct {
                const char *word;
                MenuItemKind kind;
            } items[] = {{"properties", MenuItemKind::Properties}, {"help", MenuItemKind::Help},
                         {"remove", MenuItemKind::Remove},         {"add", MenuItemKind::Add},
                         {"left", MenuItemKind::MoveLeft},         {"right", MenuItemKind::MoveRight},
                         {"bar", MenuItemKind::BarProperties},     {"close", MenuItemKind::CloseBar},
                         {"hidden", MenuItemKind::ShowHidden}};
            std::string w = c.Word();
            bool known = false;
            for (const auto &item : items)
                if (w == item.word) {
                    cmd.kind = static_cast<int>(item.kind);
                    known = true;
                }
            if (!known) {
                ok = fail("'menu' needs properties, help, remove, add, left, right, bar, close "
                          "or hidden N");
                break;
            }
            if (cmd.kind == static_cast<int>(MenuItemKind::ShowHidden))
                ok = numbers(1, 0, 1000000) && noMore();
            else
                ok = noMore();
            // Properties, Add and Bar properties open a dialog: the lines up to end run in it.
            const bool dialog = cmd.kind == static_cast<int>(MenuItemKind::Properties) ||
                                cmd.kind == static_cast<int>(MenuItemKind::Add) ||
                                cmd.kind == static_cast<int>(MenuItemKind::BarProperties);
            if (ok && dialog) {
                if (settingsLine != 0)
                    ok = fail("menu " + w + " inside settings (line " +
                              std::to_string(settingsLine) + " is not ended)");
                else
                    settingsLine = lineNo;
            }
            break;
        }
        case Cmd::Wheel: {
            std::string w = c.Word();
            if (w != "up" && w != "down") {
                ok = fail("'wheel' needs up or down");
                break;
            }
            cmd.kind = w == "up";
            if (c.AtEnd())
                cmd.num.push_back(1);
            else
                ok = numbers(1, 1, 1000);
            ok = ok && noMore();
            break;
        }
        case Cmd::Destroy:
        case Cmd::Close:
        case Cmd::Focused:
            ok = noMore();
            break;
        case Cmd::Text:
        case Cmd::Type:
            ok = numbers(1, -32768, 65535) && quoted();
            break;
        case Cmd::Click:
        case Cmd::Focus:
        case Cmd::Show:
            ok = numbers(1, -32768, 65535) && noMore();
            break;
        case Cmd::Cursor:
            ok = numbers(1, -32768, 65535) && numbers(2, 1, 1000000) && noMore();
            break;
        case Cmd::Color: {
            ok = numbers(1, -32768, 65535);
            uint32_t rgb;
            std::string w = ok ? c.Word() : std::string();
            if (ok && !ParseRgb(w, rgb))
                ok = fail("'color' needs a colour RRGGBB, not '" + w + "'");
            else if (ok) {
                cmd.num.push_back(rgb);
                ok = noMore();
            }
            break;
        }
        case Cmd::Key: {
            const std::string spec = c.Word();
            if (!ParseKeySpec(spec, cmd.text, cmd.keys))
                ok = fail("unknown key '" + spec + "' (esc, enter, newline, tab, backtab, "
                          "backspace, delete, left, right, up, down, home, end, pageup, "
                          "pagedown, space or one character, after shift+, ctrl+, alt+)");
            else
                ok = noMore();
            break;
        }
        }
        if (!ok)
            return false;
        commands.push_back(std::move(cmd));
    }
    if (settingsLine != 0) {
        error = "line " + std::to_string(settingsLine) + ": settings without end";
        return false;
    }
    return true;
}

} // namespace host
