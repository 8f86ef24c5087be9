// parser.cpp: the statements of a resource script (STRINGTABLE, BITMAP, POINTER, RESOURCE,
// DLGTEMPLATE/DIALOG with controls, CODEPAGE) and their expressions, into resources.
#include "rc.h"

#include <os2/resources.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace kymorc {
namespace {

constexpr std::uintmax_t kMaxFileResource = 16u * 1024u * 1024u; // bytes

bool kw(const Token &t, std::string_view word) {
    if (t.kind != Tok::Ident || t.text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = t.text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    return true;
}

std::string describe(const Token &t) {
    switch (t.kind) {
    case Tok::End:
        return "end of file";
    case Tok::String:
        return "a string";
    case Tok::Number:
        return "'" + t.text + "'";
    default:
        return "'" + t.text + "'";
    }
}

void append16(Bytes &b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append32(Bytes &b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes textBytes(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

class Parser {
  public:
    Parser(const Lexed &lexed, const std::string &baseDir, std::uint16_t codepage, Compiled &out)
        : lexed_(lexed), baseDir_(baseDir), codepage_(codepage), out_(out) {
        // Declarations from headers are not resource statements: only the script's tokens
        // (macro expansions included, the preprocessor puts them where they are used).
        for (const Token &t : lexed.tokens)
            if (t.kind == Tok::End || !lexed.files[static_cast<std::size_t>(t.loc.file)].header)
                toks_.push_back(t);
    }

    std::optional<Error> run() {
        while (cur().kind != Tok::End) {
            if (!statement())
                return error_;
        }
        return std::nullopt;
    }

  private:
    // ---- Cursor ----------------------------------------------------------------------
    const Token &cur() const { return toks_[pos_]; }
    const Token &ahead(std::size_t n) const { return toks_[std::min(pos_ + n, toks_.size() - 1)]; }
    void next() {
        if (pos_ + 1 < toks_.size())
            ++pos_;
    }
    bool isPunct(const Token &t, std::string_view p) const {
        return t.kind == Tok::Punct && t.text == p;
    }
    bool accept(std::string_view p) {
        if (isPunct(cur(), p)) {
            next();
            return true;
        }
        return false;
    }
    bool fail(const Token &at, std::string message) {
        if (!error_)
            error_ = Error{at.loc, std::move(message)};
        return false;
    }
    bool expect(std::string_view p) {
        if (accept(p))
            return true;
        return fail(cur(), "expected '" + std::string(p) + "' but found " + describe(cur()));
    }
    bool beginBlock() {
        if (kw(cur(), "BEGIN") || isPunct(cur(), "{")) {
            next();
            return true;
        }
        return fail(cur(), "expected BEGIN but found " + describe(cur()));
    }
    bool atBlockEnd() const { return kw(cur(), "END") || isPunct(cur(), "}"); }
    bool stringToken(std::string &text, const char *what) {
        if (cur().kind != Tok::String)
            return fail(cur(), std::string("expected ") + what + " but found " + describe(cur()));
        text = cur().text;
        next();
        return true;
    }

    // ---- Expressions -------------------------------------------------------------------
    // C precedence, 64-bit wrapping arithmetic; NOT is the complement. Values end up 32-bit.
    bool startsUnary(const Token &t) const {
        return t.kind == Tok::Number || t.kind == Tok::Ident || isPunct(t, "(") ||
               isPunct(t, "-") || isPunct(t, "+") || isPunct(t, "~") || isPunct(t, "!");
    }
    bool primary(std::int64_t &v) {
        const Token &t = cur();
        if (t.kind == Tok::Number) {
            v = t.value;
            next();
            return true;
        }
        if (isPunct(t, "(")) {
            // A cast such as (PCSZ)0xffff0005L or (ULONG)5: the type name is ignored.
            if (ahead(1).kind == Tok::Ident && !kw(ahead(1), "NOT") && isPunct(ahead(2), ")") &&
                predefinedClassByName(ahead(1).text) == 0 && startsUnary(ahead(3))) {
                next();
                next();
                next();
                return unary(v);
            }
            next();
            return orExpr(v) && expect(")");
        }
        if (t.kind == Tok::Ident) {
            if (std::uint16_t cls = predefinedClassByName(t.text)) {
                v = 0xFFFF0000 | cls; // the value of PM's WC_* pointers
                next();
                return true;
            }
            return fail(t, "undefined symbol '" + t.text + "'");
        }
        return fail(t, "expected a number but found " + describe(t));
    }
    bool unary(std::int64_t &v) {
        const Token &t = cur();
        if (isPunct(t, "-") || isPunct(t, "+") || isPunct(t, "~") || isPunct(t, "!") ||
            kw(t, "NOT")) {
            std::string op = t.kind == Tok::Ident ? "~" : t.text;
            next();
            if (!unary(v))
                return false;
            auto u = static_cast<std::uint64_t>(v);
            if (op == "-")
                v = static_cast<std::int64_t>(0 - u);
            else if (op == "~")
                v = static_cast<std::int64_t>(~u);
            else if (op == "!")
                v = v == 0 ? 1 : 0;
            return true;
        }
        return primary(v);
    }
    bool mulExpr(std::int64_t &v) {
        if (!unary(v))
            return false;
        while (isPunct(cur(), "*") || isPunct(cur(), "/") || isPunct(cur(), "%")) {
            const Token op = cur();
            next();
            std::int64_t r;
            if (!unary(r))
                return false;
            if (op.text == "*") {
                v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) *
                                              static_cast<std::uint64_t>(r));
                continue;
            }
            if (r == 0)
                return fail(op, "division by zero");
            if (v == std::numeric_limits<std::int64_t>::min() && r == -1)
                return fail(op, "arithmetic overflow");
            v = op.text == "/" ? v / r : v % r;
        }
        return true;
    }
    bool addExpr(std::int64_t &v) {
        if (!mulExpr(v))
            return false;
        while (isPunct(cur(), "+") || isPunct(cur(), "-")) {
            bool plus = cur().text == "+";
            next();
            std::int64_t r;
            if (!mulExpr(r))
                return false;
            auto a = static_cast<std::uint64_t>(v), b = static_cast<std::uint64_t>(r);
            v = static_cast<std::int64_t>(plus ? a + b : a - b);
        }
        return true;
    }
    bool shiftExpr(std::int64_t &v) {
        if (!addExpr(v))
            return false;
        while (isPunct(cur(), "<<") || isPunct(cur(), ">>")) {
            const Token op = cur();
            next();
            std::int64_t r;
            if (!addExpr(r))
                return false;
            if (r < 0 || r > 63)
                return fail(op, "shift count out of range");
            auto a = static_cast<std::uint64_t>(v);
            v = op.text == "<<" ? static_cast<std::int64_t>(a << r) : (v >> r);
        }
        return true;
    }
    bool andExpr(std::int64_t &v) {
        if (!shiftExpr(v))
            return false;
        while (accept("&")) {
            std::int64_t r;
            if (!shiftExpr(r))
                return false;
            v &= r;
        }
        return true;
    }
    bool xorExpr(std::int64_t &v) {
        if (!andExpr(v))
            return false;
        while (accept("^")) {
            std::int64_t r;
            if (!andExpr(r))
                return false;
            v ^= r;
        }
        return true;
    }
    bool orExpr(std::int64_t &v) {
        if (!xorExpr(v))
            return false;
        while (accept("|")) {
            std::int64_t r;
            if (!xorExpr(r))
                return false;
            v |= r;
        }
        return true;
    }
    // A value that must fit in 32 bits, signed or unsigned.
    bool value32(std::uint32_t &out) {
        const Token start = cur();
        std::int64_t v;
        if (!orExpr(v))
            return false;
        if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFll)
            return fail(start, "value " + std::to_string(v) + " does not fit in 32 bits");
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool ranged(std::int64_t lo, std::int64_t hi, const char *what, std::int64_t &out) {
        const Token start = cur();
        if (!orExpr(out))
            return false;
        if (out < lo || out > hi)
            return fail(start, std::string(what) + " " + std::to_string(out) + " out of range (" +
                                   std::to_string(lo) + ".." + std::to_string(hi) + ")");
        return true;
    }
    bool resourceId(std::uint32_t &id, const char *what = "resource id") {
        std::int64_t v;
        if (!ranged(0, 0xFFFF, what, v))
            return false;
        id = static_cast<std::uint32_t>(v);
        return true;
    }
    bool coord(std::int16_t &out) {
        std::int64_t v;
        if (!ranged(-32768, 32767, "coordinate", v))
            return false;
        out = static_cast<std::int16_t>(v);
        return true;
    }
    // Window ids are 16-bit; -1 (DID none) is stored as 0xFFFF.
    bool windowId(std::uint16_t &out) {
        std::int64_t v;
        if (!ranged(-32768, 0xFFFF, "window id", v))
            return false;
        out = static_cast<std::uint16_t>(v);
        return true;
    }
    // Style: terms joined by |, each OR-ed into the defaults; "NOT term" removes its bits.
    bool style(std::uint32_t &st) {
        do {
            bool remove = false;
            if (kw(cur(), "NOT")) {
                remove = true;
                next();
            }
            const Token start = cur();
            std::int64_t v;
            if (!xorExpr(v))
                return false;
            if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFll)
                return fail(start, "style does not fit in 32 bits");
            auto bits = static_cast<std::uint32_t>(v);
            st = remove ? (st & ~bits) : (st | bits);
        } while (accept("|"));
        return true;
    }

    // ---- Statements ----------------------------------------------------------------------
    void loadOptions() {
        static constexpr std::string_view words[] = {"PRELOAD", "LOADONCALL",  "MOVEABLE",
                                                     "FIXED",   "DISCARDABLE", "PURE",
                                                     "IMPURE",  "SEGALIGN"};
        for (;;) {
            bool any = false;
            for (auto w : words)
                if (kw(cur(), w)) {
                    next();
                    any = true;
                }
            if (!any)
                return;
        }
    }

    bool statement() {
        const Token &t = cur();
        if (kw(t, "STRINGTABLE"))
            return stringTable();
        if (kw(t, "BITMAP"))
            return fileResource(RT_BITMAP, true);
        if (kw(t, "POINTER") || kw(t, "ICON"))
            return fileResource(RT_POINTER, true);
        if (kw(t, "RESOURCE"))
            return userResource();
        if (kw(t, "DLGTEMPLATE"))
            return dlgTemplate();
        if (kw(t, "DLGINCLUDE"))
            return dlgInclude();
        if (kw(t, "CODEPAGE")) {
            next();
            std::int64_t cp;
            if (!ranged(1, 0xFFFF, "code page", cp))
                return false;
            codepage_ = static_cast<std::uint16_t>(cp);
            return true;
        }
        static constexpr std::string_view unsupported[] = {
            "MENU",       "ACCELTABLE", "RCDATA",       "HELPTABLE", "HELPSUBTABLE",
            "ASSOCTABLE", "FONT",       "MESSAGETABLE", "RCINCLUDE", "WINDOWTEMPLATE"};
        for (auto u : unsupported)
            if (kw(t, u))
                return fail(t, "statement " + t.text + " is not supported");
        return fail(t, "expected a resource statement but found " + describe(t));
    }

    void add(std::uint32_t type, std::uint32_t id, Bytes bytes, Location loc) {
        out_.resources.push_back(Resource{type, id, std::move(bytes), loc});
    }

    bool stringTable() {
        next();
        loadOptions();
        if (!beginBlock())
            return false;
        while (!atBlockEnd()) {
            if (cur().kind == Tok::End)
                return fail(cur(), "STRINGTABLE without END");
            Location loc = cur().loc;
            std::uint32_t id;
            if (!resourceId(id, "string id"))
                return false;
            accept(",");
            std::string text;
            if (!stringToken(text, "the text of the string"))
                return false;
            add(RT_STRING, id, textBytes(text), loc);
        }
        next();
        return true;
    }

    // A file named by a statement: relative names are taken from the statement's file's
    // folder (the script's folder).
    std::filesystem::path resolve(const std::string &name, Location loc) const {
        std::filesystem::path p(name);
        if (p.is_absolute())
            return p;
        std::filesystem::path from(lexed_.files[static_cast<std::size_t>(loc.file)].name);
        std::filesystem::path dir =
            from.has_parent_path() ? from.parent_path() : std::filesystem::path(baseDir_);
        return dir / p;
    }
    bool readFile(const std::string &name, const Token &at, Bytes &bytes) {
        std::filesystem::path p = resolve(name, at.loc);
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(p, ec);
        out_.inputs.push_back((ec ? p : abs).lexically_normal().string());
        auto size = std::filesystem::file_size(p, ec);
        if (ec)
            return fail(at, "cannot read '" + p.string() + "': " + ec.message());
        if (size > kMaxFileResource)
            return fail(at, "'" + p.string() + "' is larger than 16 MiB");
        std::ifstream in(p, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(size));
        if (!in || !in.read(reinterpret_cast<char *>(bytes.data()),
                            static_cast<std::streamsize>(bytes.size())))
            return fail(at, "cannot read '" + p.string() + "'");
        return true;
    }

    // BITMAP / POINTER / ICON id [options] "file": the file's bytes, checked to be an OS/2
    // bitmap, bitmap array, icon or pointer file.
    bool fileResource(std::uint32_t type, bool checkMagic) {
        const Token stmt = cur();
        next();
        std::uint32_t id;
        if (!resourceId(id))
            return false;
        loadOptions();
        const Token nameTok = cur();
        std::string name;
        if (!stringToken(name, "a file name"))
            return false;
        Bytes bytes;
        if (!readFile(name, nameTok, bytes))
            return false;
        if (checkMagic) {
            std::string magic =
                bytes.size() >= 2 ? std::string(bytes.begin(), bytes.begin() + 2) : "";
            bool okMagic = type == RT_BITMAP ? (magic == "BM" || magic == "BA")
                                             : (magic == "IC" || magic == "CI" || magic == "PT" ||
                                                magic == "CP" || magic == "BA");
            if (!okMagic)
                return fail(nameTok, "'" + name + "' is not an OS/2 " +
                                         (type == RT_BITMAP ? "bitmap" : "icon or pointer") +
                                         " file");
        }
        add(type, id, std::move(bytes), stmt.loc);
        return true;
    }

    // RESOURCE type id [options] "file": the file's bytes as they are.
    bool userResource() {
        const Token stmt = cur();
        next();
        std::uint32_t type, id;
        if (!resourceId(type, "resource type"))
            return false;
        accept(",");
        if (!resourceId(id))
            return false;
        loadOptions();
        const Token nameTok = cur();
        std::string name;
        Bytes bytes;
        if (!stringToken(name, "a file name") || !readFile(name, nameTok, bytes))
            return false;
        add(type, id, std::move(bytes), stmt.loc);
        return true;
    }

    bool dlgInclude() {
        const Token stmt = cur();
        next();
        std::uint32_t id;
        std::string name;
        if (!resourceId(id) || !stringToken(name, "a file name"))
            return false;
        add(RT_DLGINCLUDE, id, textBytes(name), stmt.loc);
        return true;
    }

    // ---- Dialogs -------------------------------------------------------------------------
    bool dlgTemplate() {
        const Token stmt = cur();
        next();
        std::uint32_t id;
        if (!resourceId(id))
            return false;
        loadOptions();
        if (!beginBlock())
            return false;
        DialogTemplate dlg;
        dlg.codepage = codepage_;
        if (!kw(cur(), "DIALOG"))
            return fail(cur(), "expected DIALOG but found " + describe(cur()));
        if (!dialog(dlg))
            return false;
        if (!atBlockEnd())
            return fail(cur(), "expected END of DLGTEMPLATE but found " + describe(cur()));
        next();
        auto bytes = buildDialogTemplate(dlg);
        if (!bytes)
            return fail(stmt, "dialog template is larger than 64 KiB");
        add(RT_DIALOG, id, std::move(*bytes), stmt.loc);
        return true;
    }

    // "text", id, x, y, cx, cy: the common head of DIALOG and the control statements.
    bool itemGeometry(DialogItem &it) {
        return windowId(it.id) && expect(",") && coord(it.x) && expect(",") && coord(it.y) &&
               expect(",") && coord(it.cx) && expect(",") && coord(it.cy);
    }

    // DIALOG "title", id, x, y, cx, cy [, style [, frame flags]] [CTLDATA/PRESPARAMS]
    //   BEGIN controls END
    bool dialog(DialogTemplate &dlg) {
        next();
        DialogItem frame;
        frame.classNumber = 1;
        frame.style = kDialogDefaultStyle;
        if (!stringToken(frame.text, "the dialog title") || !expect(",") || !itemGeometry(frame))
            return false;
        bool haveFlags = false;
        std::uint32_t fcf = 0;
        if (accept(",")) {
            if (!style(frame.style))
                return false;
            if (accept(",")) {
                if (!value32(fcf))
                    return false;
                haveFlags = true;
            }
        }
        const Token attrs = cur();
        if (!itemAttributes(frame))
            return false;
        if (haveFlags) {
            if (frame.hasCtlData)
                return fail(attrs, "CTLDATA and frame flags on one DIALOG");
            frame.hasCtlData = true;
            append16(frame.ctlData, sizeof(FRAMECDATA));
            append32(frame.ctlData, fcf);
            append16(frame.ctlData, 0);
            append16(frame.ctlData, frame.id);
        }
        dlg.items.push_back(std::move(frame));
        if (!beginBlock())
            return false;
        while (!atBlockEnd()) {
            if (cur().kind == Tok::End)
                return fail(cur(), "DIALOG without END");
            DialogItem item;
            if (!control(item))
                return false;
            dlg.items.push_back(std::move(item));
        }
        next();
        return true;
    }

    // The text of a control: a string, or a number standing for "#number" (icons).
    bool controlText(std::string &text) {
        if (cur().kind == Tok::String) {
            text = cur().text;
            next();
            return true;
        }
        std::uint32_t n;
        if (!resourceId(n, "text id"))
            return false;
        text = "#" + std::to_string(n);
        return true;
    }

    // A window class: a string, a WC_* name or a value such as ((PCSZ)0xffff0003L).
    bool windowClass(DialogItem &it) {
        if (cur().kind == Tok::String) {
            it.className = cur().text;
            it.classNumber = 0;
            next();
            // "#3" names the predefined class 3.
            const std::string &c = it.className;
            if (c.size() >= 2 && c.size() <= 6 && c[0] == '#' &&
                c.find_first_not_of("0123456789", 1) == std::string::npos) {
                unsigned long n = std::stoul(c.substr(1));
                if (n > 0 && n <= 0xFFFF) {
                    it.classNumber = static_cast<std::uint16_t>(n);
                    it.className.clear();
                }
            }
            return true;
        }
        const Token start = cur();
        std::int64_t v;
        if (!orExpr(v))
            return false;
        if ((static_cast<std::uint64_t>(v) & 0xFFFFFFFFFFFF0000ull) != 0xFFFF0000ull ||
            (v & 0xFFFF) == 0)
            return fail(start, "window class must be a WC_* class or a string");
        it.classNumber = static_cast<std::uint16_t>(v & 0xFFFF);
        return true;
    }

    bool control(DialogItem &it) {
        const Token t = cur();
        if (kw(t, "CONTROL")) {
            next();
            if (!controlText(it.text) || !expect(",") || !itemGeometry(it) || !expect(",") ||
                !windowClass(it) || !expect(",") || !style(it.style))
                return false;
            return itemAttributes(it) && noChildren();
        }
        const ControlKeyword *k = t.kind == Tok::Ident ? findControlKeyword(t.text) : nullptr;
        if (!k)
            return fail(t, "expected a control statement but found " + describe(t));
        next();
        it.classNumber = k->classNumber;
        it.style = k->defaultStyle;
        if (k->hasText || cur().kind == Tok::String) {
            if (!controlText(it.text) || !expect(","))
                return false;
        }
        if (!itemGeometry(it))
            return false;
        if (accept(",") && !style(it.style))
            return false;
        return itemAttributes(it) && noChildren();
    }

    bool noChildren() {
        if (kw(cur(), "BEGIN") || isPunct(cur(), "{"))
            return fail(cur(), "child windows of a control are not supported");
        return true;
    }

    // CTLDATA and PRESPARAMS lines after an item.
    bool itemAttributes(DialogItem &it) {
        for (;;) {
            if (kw(cur(), "PRESPARAMS")) {
                next();
                if (!presParam(it.presParams))
                    return false;
            } else if (kw(cur(), "CTLDATA")) {
                const Token at = cur();
                next();
                if (it.hasCtlData)
                    return fail(at, "second CTLDATA for one window");
                it.hasCtlData = true;
                if (!ctlData(it.ctlData))
                    return false;
            } else {
                return true;
            }
        }
    }

    // PRESPARAMS id, value[, value...]: one PARAM; numbers are 4 bytes, texts end with NUL.
    bool presParam(Bytes &pp) {
        std::uint32_t id;
        if (!value32(id) || !expect(","))
            return false;
        Bytes data;
        do {
            if (cur().kind == Tok::String) {
                Bytes t = textBytes(cur().text);
                data.insert(data.end(), t.begin(), t.end());
                next();
            } else {
                std::uint32_t v;
                if (!value32(v))
                    return false;
                append32(data, v);
            }
        } while (accept(","));
        append32(pp, id);
        append32(pp, static_cast<std::uint32_t>(data.size()));
        pp.insert(pp.end(), data.begin(), data.end());
        return true;
    }

    // CTLDATA word[, word...]: numbers are 16-bit words, texts end with NUL.
    bool ctlData(Bytes &cd) {
        do {
            if (cur().kind == Tok::String) {
                Bytes t = textBytes(cur().text);
                cd.insert(cd.end(), t.begin(), t.end());
                next();
            } else {
                std::int64_t v;
                if (!ranged(-32768, 0xFFFF, "CTLDATA word", v))
                    return false;
                append16(cd, static_cast<std::uint32_t>(v));
            }
        } while (accept(","));
        return true;
    }

    const Lexed &lexed_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    std::string baseDir_;
    std::uint16_t codepage_;
    Compiled &out_;
    std::optional<Error> error_;
};

} // namespace

std::optional<Error> parse(const Lexed &lexed, const std::string &baseDir, std::uint16_t codepage,
                           Compiled &out) {
    Parser p(lexed, baseDir, codepage, out);
    return p.run();
}

} // namespace kymorc
