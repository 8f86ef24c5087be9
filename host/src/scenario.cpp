// scenario.cpp: the scenario parser and help, read from the table of commands: words, numbers,
// colours, quoted texts, keys, choices and the settings blocks.
#include "scenario.h"

#include "textutil.h"

#include <os2.h>

namespace host {

namespace {

// Key names of `key NAME`; the runner maps them to PM's virtual keys.
const char *const KeyNames[] = {"esc",    "enter",  "newline",  "tab",  "backtab", "backspace",
                                "delete", "left",   "right",    "up",   "down",    "home",
                                "end",    "pageup", "pagedown", "space"};

// Reads one line from left to right. It keeps a reference, so the string must outlive the cursor.
// Blanks are spaces and tabs only.
struct Cursor {
    const std::string &s;
    size_t pos = 0;
    void SkipBlanks() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
    }
    // Moves past blanks as a side effect, so `pos` then stands on the next word; ParseScenario
    // relies on this to look for '#'.
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
    // An empty result means that the line has ended; the callers take it as a missing argument.
    std::string Word() {
        SkipBlanks();
        size_t start = pos;
        while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t')
            ++pos;
        return s.substr(start, pos - start);
    }
    // The rest of the line after one separating blank (kept as it is otherwise).
    std::string Rest() {
        // Only one blank is the separator: after the command word, "  a " yields " a ", with its
        // other blanks kept. Called after SkipBlanks there is none left to drop.
        if (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        std::string r = s.substr(pos);
        pos = s.size();
        return r;
    }
};

// Turns each entry of the command list into one table row. The parser and the help both read this
// table, so a command added to the list reaches both at once.
#define KYMO_SCENARIO_ROW(Enum, name, scope, block, args, help)                                    \
    CommandSyntax{Cmd::Enum, name, scope, block, args, help},
constexpr CommandSyntax Table[] = {KYMO_SCENARIO_COMMANDS(KYMO_SCENARIO_ROW)};
#undef KYMO_SCENARIO_ROW

const CommandSyntax *FindCommand(const std::string &word) {
    // The comparison is exact, so command names are case-sensitive.
    for (const CommandSyntax &s : Table)
        if (word == s.name)
            return &s;
    return nullptr;
}

// The modifier words of dblclick and their KC_ flags.
const struct {
    // ParseKeySpec has the same flags for its prefixes "shift+", "ctrl+" and "alt+"; both lists
    // must agree, as both fill the `keys` of a command.
    const char *word;
    uint32_t flag;
} ModifierWords[] = {{"shift", 0x08}, {"ctrl", 0x10}, {"alt", 0x20}};

// Each name is added with ", " after it, and the resize cuts the last separator off again.
std::string KeyError(const std::string &spec) {
    std::string names;
    for (const char *k : KeyNames)
        names += std::string(k) + ", ";
    names.resize(names.size() - 2);
    return "unknown key '" + spec + "' (" + names + " or one character, after shift+, ctrl+, alt+)";
}

// A digit may stand in a name but not begin it, which lets ParseControl tell a name from a number
// by the first character.
bool IsNameChar(char c, bool first) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (!first && c >= '0' && c <= '9');
}

// The pattern with its first {} replaced by `word`.
std::string WithWord(const char *pattern, const std::string &word) {
    // A pattern without {} comes back unchanged.
    std::string s = pattern;
    if (size_t at = s.find("{}"); at != std::string::npos)
        s.replace(at, 2, word);
    return s;
}

// Parses one command line (not blank, not a comment) into `cmd`, tracking the settings block
// that `settingsLine` (0: none) holds open. Every mistake ends it with false and `error`.
class LineParser {
  public:
    LineParser(const std::string &line, int lineNo, const ControlNames &names, std::string &error)
        : c_{line}, lineNo_(lineNo), names_(names), error_(error) {}

    // The row found by Head drives the rest: Placed checks where the command stands, then each
    // argument of the row takes its part of the line in order, and whatever is left over is a
    // mistake. `settingsLine` changes only after all checks have passed.
    bool Parse(Command &cmd, int &settingsLine) {
        cmd.line = lineNo_;
        const CommandSyntax *row = nullptr;
        if (!Head(cmd, row) || !Placed(cmd, *row, settingsLine))
            return false;
        for (int i = 0; i < row->args.count; ++i)
            if (!Argument(row->args.items[i], cmd))
                return false;
        if (!c_.AtEnd())
            return Fail("unexpected '" + c_.Word() + "' after '" + word_ + "'");
        if (opensDialog_ && settingsLine != 0)
            return Fail(phrase_ + " inside settings (line " + std::to_string(settingsLine) +
                        " is not ended)");
        // The opener's own line number marks the block as open, so that a later message can name
        // it. Line numbers start at 1, which keeps 0 free for "none".
        if (row->block == Block::Ends)
            settingsLine = 0;
        if (row->block == Block::Opens || opensDialog_)
            settingsLine = lineNo_;
        return true;
    }

  private:
    bool Fail(const std::string &what) {
        error_ = "line " + std::to_string(lineNo_) + ": " + what;
        return false;
    }

    // [@N] NAME: the widget index and the command's row.
    bool Head(Command &cmd, const CommandSyntax *&row) {
        // The line is not blank, so the first word has at least one character. For "@3 NAME" the
        // target becomes 3 and the next word is taken as the command; without @N the target is
        // left as it was.
        word_ = c_.Word();
        if (word_[0] == '@') {
            long long n;
            if (!ParseLong(word_.substr(1), n) || n < 0 || n > 100000)
                return Fail("bad widget index '" + word_ + "'");
            cmd.target = static_cast<long>(n);
            word_ = c_.Word();
            if (word_.empty())
                return Fail("a command must follow @" + std::to_string(n));
        }
        row = FindCommand(word_);
        if (row == nullptr)
            return Fail("unknown command '" + word_ + "'");
        cmd.cmd = row->cmd;
        // ParseChoice adds the chosen words to `phrase_`, while `word_` stays the bare name.
        phrase_ = word_;
        return true;
    }

    // Whether the command may stand here: @N only for a widget, dialog commands in a block.
    bool Placed(Command &cmd, const CommandSyntax &row, int settingsLine) {
        // A target of 0 or more means that the line gave @N; @0 is a real index and counts too.
        if (cmd.target >= 0 && row.scope != Scope::Widget)
            return Fail("'" + word_ + "' does not act on a widget and takes no @N");
        if (row.scope == Scope::Dialog && settingsLine == 0)
            return Fail("'" + word_ + "' is allowed only between settings and end");
        // Recorded for commands of each scope, since others than dialog commands may stand in a
        // block as well.
        cmd.inSettings = settingsLine != 0;
        if (row.block == Block::Opens && settingsLine != 0)
            return Fail(phrase_ + " inside settings (line " + std::to_string(settingsLine) +
                        " is not ended)");
        return true;
    }

    // Reads one argument by its kind: numbers, colours and control ids are appended to `num`,
    // texts go to `text`, modifier flags to `keys`, the choice to `kind`. ParseChoice calls back
    // here for the argument that follows a chosen word.
    bool Argument(const Arg &a, Command &cmd) {
        switch (a.kind) {
        case ArgKind::Numbers:
            return ParseNumbers(a.count, a.lo, a.hi, cmd);
        case ArgKind::OptionalNumber:
            // The fallback is stored like a number that was typed, so `num` has its entry either
            // way.
            if (!c_.AtEnd())
                return ParseNumbers(1, a.lo, a.hi, cmd);
            cmd.num.push_back(a.fallback);
            return true;
        // May be empty, unlike Word and Line, and keeps blanks beyond the separating one.
        case ArgKind::Rest:
            cmd.text = c_.Rest();
            return true;
        case ArgKind::Word:
            cmd.text = c_.Word();
            return !cmd.text.empty() || Fail("'" + phrase_ + "' needs " + a.needs);
        case ArgKind::Line:
            // Blanks before the text are dropped, those at its end stay part of it.
            c_.SkipBlanks();
            cmd.text = c_.Rest();
            return !cmd.text.empty() || Fail("'" + phrase_ + "' needs " + a.needs);
        case ArgKind::Quoted:
            return ParseQuoted(cmd);
        case ArgKind::Colours:
            return ParseColours(a.count, cmd);
        case ArgKind::Choice:
            return ParseChoice(a, cmd);
        case ArgKind::KeySpec: {
            const std::string spec = c_.Word();
            return ParseKeySpec(spec, cmd.text, cmd.keys) || Fail(KeyError(spec));
        }
        case ArgKind::Modifiers:
            return ParseModifiers(cmd);
        case ArgKind::Control:
            return ParseControl(cmd);
        }
        return Fail("'" + word_ + "' has an argument of no known kind");
    }

    // Exactly `count` numbers, each within [lo, hi].
    bool ParseNumbers(int count, long long lo, long long hi, Command &cmd) {
        // The bounds are inclusive. Numbers are appended, so those of an earlier argument keep
        // their places in `num`.
        for (int i = 0; i < count; ++i) {
            const std::string w = c_.Word();
            long long v;
            if (w.empty())
                return Fail("'" + word_ + "' needs " + std::to_string(count) + " number(s)");
            if (!ParseLong(w, v) || v < lo || v > hi)
                return Fail("bad number '" + w + "' for '" + word_ + "'");
            cmd.num.push_back(v);
        }
        return true;
    }

    // A control id, or a name that stands for one.
    bool ParseControl(Command &cmd) {
        c_.SkipBlanks();
        // The position is kept because the word must be read to see its kind. If it does not begin
        // like a name, the cursor goes back and ParseNumbers reads the same word, which also
        // yields the message for a missing one.
        const size_t at = c_.pos;
        const std::string w = c_.Word();
        if (w.empty() || !IsNameChar(w[0], true)) {
            c_.pos = at;
            return ParseNumbers(1, MinId, MaxId, cmd);
        }
        const auto named = names_.find(w);
        if (named == names_.end())
            return Fail("unknown control '" + w + "' for '" + word_ +
                        "' (a number, DID_OK, DID_CANCEL or a name that 'names FILE' read)");
        // ReadDefinedNames takes constants of any size, so the range is checked here, where a name
        // is used as a control id.
        if (named->second < MinId || named->second > MaxId)
            return Fail("control '" + w + "' is " + std::to_string(named->second) +
                        ", not a control id, for '" + word_ + "'");
        cmd.num.push_back(named->second);
        return true;
    }

    bool ParseColours(int count, Command &cmd) {
        for (int i = 0; i < count; ++i) {
            // A missing colour arrives as an empty word and is reported by the same message as a
            // malformed one.
            const std::string w = c_.Word();
            uint32_t rgb;
            if (!ParseRgb(w, rgb))
                return Fail("'" + phrase_ + "' needs " + (count == 1 ? "a colour" : "two colours") +
                            " RRGGBB, not '" + w + "'");
            cmd.num.push_back(rgb);
        }
        return true;
    }

    // The rest of the line, blanks around it dropped, as one quoted text.
    bool ParseQuoted(Command &cmd) {
        c_.SkipBlanks();
        std::string q = c_.Rest();
        // UnquoteText expects the closing quote as the last character, so blanks after it must go
        // first.
        while (!q.empty() && (q.back() == ' ' || q.back() == '\t'))
            q.pop_back();
        if (!UnquoteText(q, cmd.text))
            return Fail("'" + word_ +
                        "' needs a text in double quotes (escapes \\n \\t \\\" \\\\)");
        return true;
    }

    bool ParseChoice(const Arg &a, Command &cmd) {
        const std::string w = c_.Word();
        // For a choice, a count of 0 marks it as optional; `kind` then keeps its value. A word
        // that is there but matches no option is still an error.
        if (w.empty() && a.count == 0)
            return true; // left out
        for (const Option &o : a.options) {
            if (w != o.word)
                continue;
            cmd.kind = o.value;
            // Later messages then name the whole phrase. The option's own argument is read at
            // once, as its kind depends on the word chosen.
            phrase_ += " " + w;
            opensDialog_ = opensDialog_ || o.opensDialog;
            return o.then == nullptr || Argument(*o.then, cmd);
        }
        return Fail(WithWord(a.needs, w));
    }

    bool ParseModifiers(Command &cmd) {
        // Takes all words to the end of the line in whatever order. None at all is allowed, and a
        // repeated one sets the same flag again: "shift ctrl" and "ctrl shift ctrl" both add 0x18.
        while (!c_.AtEnd()) {
            const std::string k = c_.Word();
            bool known = false;
            for (const auto &m : ModifierWords)
                if (k == m.word) {
                    cmd.keys |= m.flag;
                    known = true;
                }
            if (!known)
                return Fail("unknown key '" + k + "' for " + word_ + " (shift, ctrl, alt)");
        }
        return true;
    }

    // The cursor and the two references point to objects of ParseScenario, so a parser must not
    // outlive the line it was made for.
    Cursor c_;
    int lineNo_;
    const ControlNames &names_;
    std::string &error_;
    std::string word_;   // the command's name
    std::string phrase_; // the name with the choices made after it: "presparam font"
    bool opensDialog_ = false;
};
} // namespace

// Takes the simple constants of a C header and passes over everything else without an error. A
// name defined again gets the later value, also when it was in `names` before the call.
void ReadDefinedNames(const std::string &header, ControlNames &names) {
    size_t pos = 0;
    while (pos < header.size()) {
        const size_t nl = header.find('\n', pos);
        const std::string line =
            header.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? header.size() : nl + 1;
        Cursor c{line};
        if (c.Word() != "#define")
            continue;
        const std::string name = c.Word();
        std::string value = c.Word();
        // A macro with parameters reads as one word such as "F(x)", whose parenthesis makes it not
        // plain, so it is left out.
        bool plain = !name.empty() && IsNameChar(name[0], true);
        for (char ch : name)
            plain = plain && IsNameChar(ch, false);
        // A long constant such as 100L is read as 100.
        if (!value.empty() && (value.back() == 'L' || value.back() == 'l'))
            value.pop_back();
        const std::string after = c.Word();
        // More than a comment after the value means an expression: "100 + 1" leaves "+" here and
        // is skipped, where taking 100 would give a wrong id.
        const bool commentOnly =
            after.empty() || after.rfind("/*", 0) == 0 || after.rfind("//", 0) == 0;
        long long v;
        if (plain && commentOnly && ParseLong(value, v))
            names[name] = v;
    }
}

bool IsKeyName(const std::string &name) {
    for (const char *k : KeyNames)
        if (name == k)
            return true;
    return false;
}

// `key` and `mods` are written even when the result is false, so the caller must test the result
// before using them.
bool ParseKeySpec(const std::string &spec, std::string &key, uint32_t &mods) {
    static const struct {
        const char *prefix;
        uint32_t flag;
    } Modifiers[] = {{"shift+", 0x08}, {"ctrl+", 0x10}, {"alt+", 0x20}};
    mods = 0;
    size_t at = 0;
    // Repeats until a pass takes no prefix, so their order is free. For "ctrl+shift+a" the first
    // pass takes "ctrl+" (0x10), the second "shift+" (0x08), the third nothing; the key is "a"
    // with 0x18. A prefix given twice is not taken again, so it stays in the key and is refused.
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
    // One printable ASCII character other than the blank, which has the name "space". A character
    // of several UTF-8 bytes fails on the size.
    return key.size() == 1 && key[0] > ' ' && key[0] < 0x7F;
}

bool UnquoteText(const std::string &quoted, std::string &text) {
    // The size test comes first because a lone quote would otherwise pass as both the opening and
    // the closing one.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return false;
    text.clear();
    // Runs between the outer quotes only. `text` may hold a part of the result when a mistake ends
    // the loop.
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"')
            return false; // an unescaped quote inside
        if (c != '\\') {
            text += c;
            continue;
        }
        // With the backslash as the last character inside, the next one is the closing quote: in
        // "a\" it stands at index 2 of 4, and 2 + 2 >= 4 refuses it.
        if (i + 2 >= quoted.size())
            return false; // a backslash escaping the closing quote
        char e = quoted[++i];
        switch (e) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case '"':
            text += '"';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The table is a constant of the program, so the span stays valid for the whole run.
std::span<const CommandSyntax> ScenarioCommands() {
    return Table;
}

bool ParseScenario(const std::string &content, std::vector<Command> &commands, std::string &error,
                   const ScenarioFileReader &readFile) {
    // After a failure `commands` still holds the commands of the lines before the mistake, so only
    // a true result makes the list usable.
    commands.clear();
    // These two names are known without a header; a names file that defines them again replaces
    // their values.
    ControlNames names = {{"DID_OK", DID_OK}, {"DID_CANCEL", DID_CANCEL}};
    size_t pos = 0;
    int lineNo = 0;
    int settingsLine = 0; // line of the open settings block; 0: none
    while (pos < content.size()) {
        const size_t nl = content.find('\n', pos);
        std::string line =
            content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // The last line needs no newline: without one the line reaches to the end and `pos` ends
        // the loop. Blank and comment lines count too, so that `lineNo` matches what an editor
        // shows.
        pos = nl == std::string::npos ? content.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Cursor c{line};
        if (c.AtEnd() || line[c.pos] == '#')
            continue;
        Command cmd;
        // A new parser for each line starts with empty words and no dialog opened; `settingsLine`
        // and `names` are what carries over.
        if (!LineParser(line, lineNo, names, error).Parse(cmd, settingsLine))
            return false;
        if (cmd.cmd == Cmd::Names) {
            // The names serve the lines below it, so they are read now.
            std::string header, why;
            // An empty reader is allowed and makes a names command fail, with no reason added to
            // the message. The command stays in the list after its file is read.
            if (!readFile || !readFile(cmd.text, header, why)) {
                error = "line " + std::to_string(lineNo) + ": cannot read the names of '" +
                        cmd.text + "'" + (why.empty() ? "" : ": " + why);
                return false;
            }
            ReadDefinedNames(header, names);
        }
        commands.push_back(std::move(cmd));
    }
    // A block still open at the end is reported at the line that opened it, as the last line would
    // not help to find it.
    if (settingsLine != 0) {
        error = "line " + std::to_string(settingsLine) + ": settings without end";
        return false;
    }
    return true;
}

namespace {

// How an argument reads in the help: its name, or a choice's words with what follows them.
std::string Usage(const Arg &a) {
    // Other kinds show the name from the table. A choice joins its words with '|', each followed
    // by the name of its own argument, and stands in brackets when its count of 0 makes it
    // optional.
    if (a.kind != ArgKind::Choice)
        return a.name;
    std::string s;
    for (const Option &o : a.options) {
        if (!s.empty())
            s += '|';
        s += o.word;
        if (o.then != nullptr)
            s += std::string(" ") + o.then->name;
    }
    return a.count == 0 ? "[" + s + "]" : s;
}

// `text` folded at blanks into lines of at most `width` characters, each after `indent` blanks.
std::string Folded(const std::string &text, size_t indent, size_t width) {
    // The first line gets no indent, since the caller has already moved to that column; only the
    // lines begun here are indented.
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank before the word. With indent 32 and width 80 a line holds 48
        // characters. A single longer word is not split and gets a line to itself.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line;
}

} // namespace

std::string ScenarioHelpText() {
    // The help texts start at this column, and no folded line passes the width unless one word
    // alone does.
    const size_t column = 32, width = 80;
    std::string intro =
        "A scenario holds one command a line; a line whose first non-blank character "
        "is # is a comment. [@N] marks a command that acts on widget N when @N "
        "comes before it, else on the newest widget; (dialog) marks one that "
        "stands only between settings and end. A \"TEXT\" knows \\n, \\t, \\\" "
        "and \\\\; a KEY is ";
    for (const char *k : KeyNames)
        intro += std::string(k) + ", ";
    std::string s = Folded(intro + "or one character.", 0, width) + "\n\n";
    for (const CommandSyntax &row : Table) {
        std::string head =
            std::string("  ") + (row.scope == Scope::Widget ? "[@N] " : "") + row.name;
        for (int i = 0; i < row.args.count; ++i)
            head += " " + Usage(row.args.items[i]);
        const std::string help =
            std::string(row.scope == Scope::Dialog ? "(dialog) " : "") + row.help;
        // A head of up to 30 characters is padded to the column, with at least two blanks between;
        // from 31 on the help text starts on the next line, indented to the same column.
        head += head.size() + 1 < column ? std::string(column - head.size(), ' ')
                                         : "\n" + std::string(column, ' ');
        s += head + Folded(help, column, width) + "\n";
    }
    return s;
}

} // namespace host
