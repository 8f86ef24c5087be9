// parser.cpp: the statements of a resource script (STRINGTABLE, BITMAP, POINTER, RESOURCE,
// DLGTEMPLATE/DIALOG with controls, CODEPAGE) into resources.
#include "cursor.h"

#include <os2/resources.h>

#include <filesystem>
#include <fstream>

namespace kymorc {
namespace {

// Turns the token list into resources, one statement at a time. The parser is itself a cursor over
// the script's tokens and passes itself to the expression functions, so statements and numbers
// advance one shared position. A statement method is entered with its keyword still current and,
// on success, leaves the cursor after its last token. Finished bytes go to the output with a type,
// an id and a location. A dialog is first gathered as a list of items, the frame ahead of its
// controls, and then encoded as a whole. The first failure ends parsing.
constexpr std::uintmax_t kMaxFileResource = 16u * 1024u * 1024u; // bytes

bool kw(const Token &t, std::string_view word) {
    return keyword(t, word);
}

// Stores the low 16 bits, low byte first, whatever the byte order of the host: 0x1234 becomes 34
// 12, and -1 converted to unsigned becomes FF FF.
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

class Parser : private Cursor {
  public:
    // lexed and out are kept by reference and must outlive the parser. The tokens are filtered in
    // the base initializer, before the members exist, which is why scriptTokens is static and is
    // given lexed as an argument.
    Parser(const Lexed &lexed, const std::string &baseDir, std::uint16_t codepage, Compiled &out)
        : Cursor(scriptTokens(lexed)), lexed_(lexed), baseDir_(baseDir), codepage_(codepage),
          out_(out) {}

    std::optional<Error> run() {
        while (cur().kind != Tok::End) {
            if (!statement())
                return error();
        }
        return std::nullopt;
    }

  private:
    // Declarations from headers are not resource statements: only the script's tokens
    // (macro expansions included: the preprocessor puts them where they are used).
    static std::vector<Token> scriptTokens(const Lexed &lexed) {
        std::vector<Token> toks;
        // The end token is kept even when its location lies in a header, because run() and the
        // block loops stop on it.
        for (const Token &t : lexed.tokens)
            if (t.kind == Tok::End || !lexed.files[static_cast<std::size_t>(t.loc.file)].header)
                toks.push_back(t);
        return toks;
    }

    bool beginBlock() {
        if (kw(cur(), "BEGIN") || isPunct(cur(), "{")) {
            next();
            return true;
        }
        return fail(cur(), "expected BEGIN but found " + describe(cur()));
    }
    // END and } are interchangeable, whichever form opened the block. This is false at the end of
    // the file, so the block loops test for that themselves.
    bool atBlockEnd() const { return kw(cur(), "END") || isPunct(cur(), "}"); }
    bool stringToken(std::string &text, const char *what) {
        if (cur().kind != Tok::String)
            return fail(cur(), std::string("expected ") + what + " but found " + describe(cur()));
        text = cur().text;
        next();
        return true;
    }

    // ---- Numbers of statements -----------------------------------------------------------
    bool resourceId(std::uint32_t &id, const char *what = "resource id") {
        std::int64_t v;
        if (!ranged(*this, 0, 0xFFFF, what, v))
            return false;
        id = static_cast<std::uint32_t>(v);
        return true;
    }
    bool coord(std::int16_t &out) {
        std::int64_t v;
        if (!ranged(*this, -32768, 32767, "coordinate", v))
            return false;
        out = static_cast<std::int16_t>(v);
        return true;
    }
    // Window ids are 16-bit; -1 (DID none) is stored as 0xFFFF.
    bool windowId(std::uint16_t &out) {
        std::int64_t v;
        if (!ranged(*this, -32768, 0xFFFF, "window id", v))
            return false;
        out = static_cast<std::uint16_t>(v);
        return true;
    }

    // ---- Statements ----------------------------------------------------------------------
    void loadOptions() {
        static constexpr std::string_view words[] = {"PRELOAD", "LOADONCALL",  "MOVEABLE",
                                                     "FIXED",   "DISCARDABLE", "PURE",
                                                     "IMPURE",  "SEGALIGN"};
        // Options may come in any order and may repeat; they are skipped and leave no trace in the
        // output. One pass tries the words in list order, so "MOVEABLE PRELOAD" needs a second
        // pass for PRELOAD, and a pass without a match ends the loop.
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
            // The new code page applies to the dialog templates that follow; dlgTemplate copies
            // the value that is current when it runs.
            next();
            std::int64_t cp;
            if (!ranged(*this, 1, 0xFFFF, "code page", cp))
                return false;
            codepage_ = static_cast<std::uint16_t>(cp);
            return true;
        }
        static constexpr std::string_view unsupported[] = {
            "MENU",       "ACCELTABLE", "RCDATA",       "HELPTABLE", "HELPSUBTABLE",
            "ASSOCTABLE", "FONT",       "MESSAGETABLE", "RCINCLUDE", "WINDOWTEMPLATE"};
        // Naming these statements gives a clearer message than the general one below.
        for (auto u : unsupported)
            if (kw(t, u))
                return fail(t, "statement " + t.text + " is not supported");
        return fail(t, "expected a resource statement but found " + describe(t));
    }

    void add(std::uint32_t type, std::uint32_t id, Bytes bytes, Location loc) {
        // Resources are appended in script order, with no check for a type and id that are already
        // present.
        out_.resources.push_back(Resource{type, id, std::move(bytes), loc});
    }

    bool stringTable() {
        next();
        loadOptions();
        if (!beginBlock())
            return false;
        while (!atBlockEnd()) {
            // The end of the file is not a block end, so it is tested here to report the missing
            // END and not a missing number.
            if (cur().kind == Tok::End)
                return fail(cur(), "STRINGTABLE without END");
            // Taken from the id before the cursor moves on, so each string carries its own
            // location and not that of the table.
            Location loc = cur().loc;
            std::uint32_t id;
            if (!resourceId(id, "string id"))
                return false;
            // The comma is optional: "5, "text"" and "5 "text"" read the same.
            accept(",");
            std::string text;
            if (!stringToken(text, "the text of the string"))
                return false;
            // Each string becomes a resource of its own, with its script id and a closing NUL.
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
        // With the statement in res/app.rc, "logo.bmp" becomes res/logo.bmp. If the file is known
        // just as app.rc, baseDir_ supplies the folder. The caller passes the location of the name
        // token, so a name in an included script is looked up beside that script.
        std::filesystem::path dir =
            from.has_parent_path() ? from.parent_path() : std::filesystem::path(baseDir_);
        return dir / p;
    }
    bool readFile(const std::string &name, const Token &at, Bytes &bytes) {
        std::filesystem::path p = resolve(name, at.loc);
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(p, ec);
        // The path is recorded before the file is opened, so one that cannot be read is listed as
        // well. If no absolute form can be made, the path is kept as resolved.
        out_.inputs.push_back((ec ? p : abs).lexically_normal().string());
        auto size = std::filesystem::file_size(p, ec);
        // ec must be tested before size, since file_size returns the largest possible value on
        // failure. The size limit then applies before the buffer is allocated.
        if (ec)
            return fail(at, "cannot read '" + p.string() + "': " + ec.message());
        if (size > kMaxFileResource)
            return fail(at, "'" + p.string() + "' is larger than 16 MiB");
        std::ifstream in(p, std::ios::binary);
        bytes.resize(static_cast<std::size_t>(size));
        // A file that shrank after it was measured gives a short read and fails here. An empty
        // file passes with zero bytes.
        if (!in || !in.read(reinterpret_cast<char *>(bytes.data()),
                            static_cast<std::streamsize>(bytes.size())))
            return fail(at, "cannot read '" + p.string() + "'");
        return true;
    }

    // BITMAP / POINTER / ICON id [options] "file": the file's bytes, checked to be an OS/2
    // bitmap, bitmap array, icon or pointer file.
    bool fileResource(std::uint32_t type, bool checkMagic) {
        // Copied because its location is needed at the end, when the cursor is long past the
        // keyword.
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
            // With fewer than two bytes magic is empty and matches nothing, so an empty or
            // one-byte file is refused. "BA" is accepted for both kinds of resource.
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
        // The comma is optional, but without it a sign would join the two numbers: "300 +1" is
        // read as the single type 301.
        accept(",");
        if (!resourceId(id))
            return false;
        loadOptions();
        const Token nameTok = cur();
        std::string name;
        Bytes bytes;
        if (!stringToken(name, "a file name") || !readFile(name, nameTok, bytes))
            return false;
        // The type is any number from 0 to 65535, and the content is not checked, not even for a
        // type that fileResource would check.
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
        // Only the name is stored, as text with a closing NUL; the file itself is neither opened
        // nor added to the inputs.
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
        // A template holds exactly one DIALOG, so a second one is reported here. dialog() has
        // already consumed its own END, and this one belongs to DLGTEMPLATE.
        if (!atBlockEnd())
            return fail(cur(), "expected END of DLGTEMPLATE but found " + describe(cur()));
        next();
        auto bytes = buildDialogTemplate(dlg);
        // The size is known only once the whole dialog is encoded, so the error points back to the
        // DLGTEMPLATE keyword.
        if (!bytes)
            return fail(stmt, "dialog template is larger than 64 KiB");
        add(RT_DIALOG, id, std::move(*bytes), stmt.loc);
        return true;
    }

    // "text", id, x, y, cx, cy: the common head of DIALOG and the control statements.
    bool itemGeometry(DialogItem &it) {
        // The chain stops at the first failure, and its order is the order of the script. A comma
        // after the last number is left to the caller, for whom it announces a style.
        return windowId(it.id) && expect(",") && coord(it.x) && expect(",") && coord(it.y) &&
               expect(",") && coord(it.cx) && expect(",") && coord(it.cy);
    }

    // DIALOG "title", id, x, y, cx, cy [, style [, frame flags]] [CTLDATA/PRESPARAMS]
    //   BEGIN controls END
    bool dialog(DialogTemplate &dlg) {
        next();
        DialogItem frame;
        frame.classNumber = 1;
        // Set before the style is parsed, because style() changes the value it is given: the
        // script's terms add to these defaults, and NOT terms remove from them.
        frame.style = kDialogDefaultStyle;
        if (!stringToken(frame.text, "the dialog title") || !expect(",") || !itemGeometry(frame))
            return false;
        bool haveFlags = false;
        std::uint32_t fcf = 0;
        if (accept(",")) {
            if (!style(*this, frame.style))
                return false;
            if (accept(",")) {
                if (!value32(*this, fcf))
                    return false;
                // A separate flag is needed because 0 is a valid value for the frame flags and
                // still has to produce control data.
                haveFlags = true;
            }
        }
        const Token attrs = cur();
        if (!itemAttributes(frame))
            return false;
        if (haveFlags) {
            // Frame flags and CTLDATA would both fill ctlData, so only one of them may be given.
            // attrs was saved before the attributes were read, to mark where they begin.
            if (frame.hasCtlData)
                return fail(attrs, "CTLDATA and frame flags on one DIALOG");
            frame.hasCtlData = true;
            // After the size word come four bytes of flags, a zero word and the frame's id. Flags
            // 1 and id 256 give 01 00 00 00, 00 00, 00 01. Writing field by field keeps the layout
            // independent of the host's byte order.
            append16(frame.ctlData, sizeof(FRAMECDATA));
            append32(frame.ctlData, fcf);
            append16(frame.ctlData, 0);
            append16(frame.ctlData, frame.id);
        }
        // The frame must be the first item, and its control data must be complete, since it is
        // moved away here. The controls follow in script order.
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
        // Text id 5 becomes the text "#5", the same as if the script had given that string.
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
            // At most five digits follow the #, so stoul cannot overflow. "#65535" becomes a class
            // number, while "#0" and "#70000" fail the range test below and remain class names.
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
        if (!expression(*this, v))
            return false;
        // The value must be 0xFFFF in bits 16 to 31, zero above and not zero below: 0xFFFF0003
        // gives class 3. A sign-extended form such as -65533 is refused, because its upper bits
        // are set.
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
            // CONTROL spells everything out, so text, class and style are all required here; the
            // keyword statements below take class and default style from their table entry.
            if (!controlText(it.text) || !expect(",") || !itemGeometry(it) || !expect(",") ||
                !windowClass(it) || !expect(",") || !style(*this, it.style))
                return false;
            return itemAttributes(it) && noChildren();
        }
        const ControlKeyword *k = t.kind == Tok::Ident ? findControlKeyword(t.text) : nullptr;
        if (!k)
            return fail(t, "expected a control statement but found " + describe(t));
        next();
        it.classNumber = k->classNumber;
        it.style = k->defaultStyle;
        // A keyword that normally has no text still accepts one if a string follows. A number is
        // taken as text only when the table says so, since otherwise it is the window id.
        if (k->hasText || cur().kind == Tok::String) {
            if (!controlText(it.text) || !expect(","))
                return false;
        }
        if (!itemGeometry(it))
            return false;
        // The style may be left out, which keeps the default, but after a comma it must be
        // present.
        if (accept(",") && !style(*this, it.style))
            return false;
        return itemAttributes(it) && noChildren();
    }

    bool noChildren() {
        // Tested here so that a nested block gets its own message; otherwise control() would meet
        // BEGIN as an unknown statement.
        if (kw(cur(), "BEGIN") || isPunct(cur(), "{"))
            return fail(cur(), "child windows of a control are not supported");
        return true;
    }

    // CTLDATA and PRESPARAMS lines after an item.
    bool itemAttributes(DialogItem &it) {
        // The two kinds of line may be mixed in any order. PRESPARAMS lines add up in one buffer,
        // while a second CTLDATA is an error.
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
        if (!value32(*this, id) || !expect(","))
            return false;
        // Values are collected apart because their total size is written in front of them.
        // "PRESPARAMS 1, 5, "ab"" gives id 1, size 7 (four bytes for 5, three for ab and its NUL)
        // and then the data.
        Bytes data;
        do {
            if (cur().kind == Tok::String) {
                Bytes t = textBytes(cur().text);
                data.insert(data.end(), t.begin(), t.end());
                next();
            } else {
                std::uint32_t v;
                if (!value32(*this, v))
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
                // The text is copied before next() moves the cursor off the token. Bytes follow
                // one another without padding, so "ab" takes three.
                Bytes t = textBytes(cur().text);
                cd.insert(cd.end(), t.begin(), t.end());
                next();
            } else {
                std::int64_t v;
                // Signed and unsigned words are both allowed, so -1 and 65535 are each stored as
                // FF FF.
                if (!ranged(*this, -32768, 0xFFFF, "CTLDATA word", v))
                    return false;
                append16(cd, static_cast<std::uint32_t>(v));
            }
        } while (accept(","));
        return true;
    }

    const Lexed &lexed_;
    std::string baseDir_;
    // Starts as the caller's value and is replaced by each CODEPAGE statement.
    std::uint16_t codepage_;
    Compiled &out_;
};

} // namespace

std::optional<Error> parse(const Lexed &lexed, const std::string &baseDir, std::uint16_t codepage,
                           Compiled &out) {
    Parser p(lexed, baseDir, codepage, out);
    return p.run();
}

} // namespace kymorc
