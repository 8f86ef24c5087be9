// lexer.cpp: splits preprocessed resource-script text into tokens with their file and line.
#include "rc.h"

#include <map>

namespace kymorc {
namespace {

// Turns preprocessed script text into a flat token list closed by an end token. One loop walks the
// text and hands over to a reader for each kind of token; a reader starts on the first character
// and, on success, leaves the position after the last. Line markers left by the preprocessor steer
// the current file and line, which are stamped on the tokens. Files are kept in a table and marked
// as header or not, and the parser later drops tokens by that mark. The first error ends the run.
bool isIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentChar(unsigned char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// C declarations come from headers (and from the preprocessor's own pseudo-files); scripts
// included with another extension (.dlg, .rc) hold resource statements.
bool looksLikeHeader(std::string_view name) {
    // The leading < covers names such as <built-in>. Endings are compared as written, so "a.H"
    // counts as a header but "a.HPP" does not.
    return name.empty() || name.front() == '<' || endsWith(name, ".h") || endsWith(name, ".hh") ||
           endsWith(name, ".hpp") || endsWith(name, ".hxx") || endsWith(name, ".H");
}

class Lexer {
  public:
    Lexer(std::string_view text, std::string_view mainFile, Lexed &out) : s_(text), out_(out) {
        // The script is registered first and so gets index 0. This is done in the body because
        // fileIndex uses index_, which is declared last and must already be constructed.
        current_ = fileIndex(std::string(mainFile), false);
    }

    std::optional<Error> run() {
        // True while only blanks have been seen on the line. A # starts a directive only then;
        // elsewhere it reaches punct(), which rejects it.
        bool lineStart = true;
        while (pos_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '\n') {
                ++line_;
                ++pos_;
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
                continue;
            }
            if (lineStart && c == '#') {
                if (auto err = directive())
                    return err;
                continue; // directive() stops at the newline
            }
            lineStart = false;
            if (c == '/' && peek(1) == '/') {
                while (pos_ < s_.size() && s_[pos_] != '\n')
                    ++pos_;
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                // The start is kept because a missing end is noticed only at the end of the text,
                // far from its cause. Newlines inside the comment are counted so that later tokens
                // keep their right line.
                Location start = here();
                pos_ += 2;
                while (pos_ < s_.size() && !(s_[pos_] == '*' && peek(1) == '/')) {
                    if (s_[pos_] == '\n')
                        ++line_;
                    ++pos_;
                }
                if (pos_ >= s_.size())
                    return Error{start, "unterminated comment"};
                pos_ += 2;
                continue;
            }
            std::optional<Error> err;
            if (c == '"')
                err = string();
            else if (c == '\'')
                err = character();
            else if (isDigit(c))
                err = number();
            else if (isIdentStart(c))
                ident();
            else
                err = punct();
            if (err)
                return err;
        }
        Token end;
        end.kind = Tok::End;
        // The end token gets the last position reached, which gives messages such as a missing END
        // a place to point to.
        end.loc = here();
        out_.tokens.push_back(end);
        return std::nullopt;
    }

  private:
    // Past the end this yields NUL, which is none of the characters the readers look for, so they
    // can look ahead without a bounds test.
    char peek(std::size_t ahead) const {
        return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
    }
    Location here() const { return Location{current_, line_}; }

    int fileIndex(const std::string &name, bool system) {
        auto it = index_.find(name);
        if (it != index_.end()) {
            // A marker flagged as system can turn a known file into a header, and later markers do
            // not turn it back. Tokens hold the index of their file, so the mark also covers those
            // already read from it.
            if (system)
                out_.files[static_cast<std::size_t>(it->second)].header = true;
            return it->second;
        }
        int idx = static_cast<int>(out_.files.size());
        out_.files.push_back(SourceFile{name, system || looksLikeHeader(name)});
        if (out_.files.size() == 1)
            out_.files[0].header = false; // the script itself is always parsed
        index_.emplace(name, idx);
        return idx;
    }

    // "# 12 "file" 1 3" and "#line 12 "file"" set the position of the next line; other
    // directives (#pragma, #ident) are skipped.
    std::optional<Error> directive() {
        std::size_t end = s_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = s_.size();
        std::string_view d = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end; // the newline itself is counted by run()
        std::size_t i = 0;
        auto skipBlanks = [&] {
            while (i < d.size() && (d[i] == ' ' || d[i] == '\t'))
                ++i;
        };
        skipBlanks();
        if (d.substr(i, 4) == "line") {
            i += 4;
            skipBlanks();
        }
        if (i >= d.size() || !isDigit(static_cast<unsigned char>(d[i])))
            return std::nullopt;
        long n = 0;
        // The limit is tested after each digit, so n cannot overflow even a 32-bit long: it is at
        // most 100000000 before a step and 1000000009 after it.
        while (i < d.size() && isDigit(static_cast<unsigned char>(d[i]))) {
            n = n * 10 + (d[i] - '0');
            if (n > 100000000)
                return Error{here(), "line marker out of range"};
            ++i;
        }
        skipBlanks();
        if (i < d.size() && d[i] == '"') {
            std::string name;
            ++i;
            while (i < d.size() && d[i] != '"') {
                // A backslash in the name is dropped and the character after it taken as it is, so
                // a doubled backslash gives one and an escaped quote does not end the name.
                if (d[i] == '\\' && i + 1 < d.size())
                    ++i;
                name.push_back(d[i++]);
            }
            // Looks among the flags after the closing quote for 3, with which GNU-style
            // preprocessors mark system headers. A marker without a name changes the line and
            // keeps the file.
            bool system = d.find(" 3", i) != std::string_view::npos;
            current_ = fileIndex(name, system);
        }
        line_ = static_cast<int>(n) - 1; // the newline that ends the directive adds one
        return std::nullopt;
    }

    void push(Tok kind, std::string text, std::int64_t value, Location loc) {
        out_.tokens.push_back(Token{kind, std::move(text), value, loc});
    }

    void ident() {
        Location loc = here();
        std::size_t start = pos_;
        while (pos_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        push(Tok::Ident, std::string(s_.substr(start, pos_ - start)), 0, loc);
    }

    // Decimal, 0x hexadecimal and 0 octal numbers with optional U and L suffixes.
    std::optional<Error> number() {
        Location loc = here();
        std::size_t start = pos_;
        // Letters and underscores are taken as well, so 12abc is one malformed number and not 12
        // followed by a name.
        while (pos_ < s_.size() && isIdentChar(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        std::string_view t = s_.substr(start, pos_ - start);
        std::string_view digits = t;
        // U and L are not hexadecimal digits, so they can be stripped before the base is known:
        // 0xFFUL becomes 0xFF.
        while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' ||
                                   digits.back() == 'l' || digits.back() == 'L'))
            digits.remove_suffix(1);
        int base = 10;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        } else if (digits.size() > 1 && digits[0] == '0') {
            base = 8;
            digits.remove_prefix(1);
        }
        if (digits.empty())
            return Error{loc, "malformed number '" + std::string(t) + "'"};
        std::uint64_t v = 0;
        // With base 8, 010 gives 8 and 08 is malformed; a lone 0 is read as decimal.
        for (char ch : digits) {
            int d = hexValue(static_cast<unsigned char>(ch));
            if (d < 0 || d >= base)
                return Error{loc, "malformed number '" + std::string(t) + "'"};
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Testing after each digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit sum cannot wrap. Values carry no sign: a minus is a token of its own,
            // applied by the expression code.
            if (v > 0xFFFFFFFFull)
                return Error{loc, "number '" + std::string(t) + "' does not fit in 32 bits"};
        }
        push(Tok::Number, std::string(t), static_cast<std::int64_t>(v), loc);
        return std::nullopt;
    }

    // One escape after a backslash: \t \n \r \a \b \f \v \\ \" \' \? \ooo \xhh. An unknown
    // escape keeps the backslash and the character, so a path such as C:\OS2 survives.
    void escape(std::string &outText) {
        // The caller has consumed the backslash, so pos_ is on the character after it. A
        // recognised escape is stepped over; otherwise the backslash is added and pos_ stays, and
        // the caller's loop then reads the character as plain text.
        char e = peek(0);
        switch (e) {
        case 't':
            outText.push_back('\t');
            ++pos_;
            return;
        case 'n':
            outText.push_back('\n');
            ++pos_;
            return;
        case 'r':
            outText.push_back('\r');
            ++pos_;
            return;
        case 'a':
            outText.push_back('\x08');
            ++pos_;
            return; // rc's right-alignment mark
        case 'b':
            outText.push_back('\b');
            ++pos_;
            return;
        case 'f':
            outText.push_back('\f');
            ++pos_;
            return;
        case 'v':
            outText.push_back('\v');
            ++pos_;
            return;
        case '\\':
        case '"':
        case '\'':
        case '?':
            outText.push_back(e);
            ++pos_;
            return;
        case 'x': {
            int v = 0, n = 0;
            // At most two digits are taken, so \x41B gives A followed by B. peek(0) is the x
            // itself, hence the 1 + n.
            while (n < 2 && hexValue(static_cast<unsigned char>(peek(1 + n))) >= 0) {
                v = v * 16 + hexValue(static_cast<unsigned char>(peek(1 + n)));
                ++n;
            }
            if (n == 0) {
                outText.push_back('\\');
                return;
            }
            outText.push_back(static_cast<char>(v));
            pos_ += 1 + n;
            return;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = 0, n = 0;
                while (n < 3 && peek(n) >= '0' && peek(n) <= '7') {
                    v = v * 8 + (peek(n) - '0');
                    ++n;
                }
                // Three octal digits can exceed a byte: \101 is 65, but \777 is 511, of which the
                // mask keeps 255.
                outText.push_back(static_cast<char>(v & 0xFF));
                pos_ += n;
                return;
            }
            outText.push_back('\\');
        }
    }

    // "text": "" stands for one quote; the bytes are kept as they are (code page 437).
    // Adjacent strings join into one.
    std::optional<Error> string() {
        Location loc = here();
        ++pos_;
        std::string text;
        for (;;) {
            if (pos_ >= s_.size() || s_[pos_] == '\n')
                return Error{loc, "unterminated string"};
            char c = s_[pos_++];
            if (c == '"') {
                // Two quotes in direct contact do not end the string: "a""b" is the single text
                // a"b. With a blank between them, "a" "b" is read as two strings and joined below
                // into ab.
                if (peek(0) == '"') {
                    text.push_back('"');
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\\') {
                if (pos_ >= s_.size() || s_[pos_] == '\n')
                    return Error{loc, "unterminated string"};
                escape(text);
                continue;
            }
            text.push_back(c);
        }
        // The earlier token is extended and keeps its own location. Two texts stay separate only
        // if another token, such as a comma, stands between them.
        if (!out_.tokens.empty() && out_.tokens.back().kind == Tok::String) {
            out_.tokens.back().text += text;
            return std::nullopt;
        }
        push(Tok::String, std::move(text), 0, loc);
        return std::nullopt;
    }

    // Yields a number token. After escapes exactly one byte must remain, so '' and 'ab' are
    // errors. The byte is read as unsigned, which keeps values above 127 positive; 'A' gives 65.
    std::optional<Error> character() {
        Location loc = here();
        ++pos_;
        std::string text;
        while (pos_ < s_.size() && s_[pos_] != '\'' && s_[pos_] != '\n') {
            char c = s_[pos_++];
            if (c == '\\')
                escape(text);
            else
                text.push_back(c);
        }
        if (pos_ >= s_.size() || s_[pos_] != '\'' || text.size() != 1)
            return Error{loc, "malformed character constant"};
        ++pos_;
        push(Tok::Number, "'", static_cast<unsigned char>(text[0]), loc);
        return std::nullopt;
    }

    std::optional<Error> punct() {
        Location loc = here();
        char c = s_[pos_];
        // Includes characters that no resource statement uses, because header text is tokenized
        // too and dropped only in the parser.
        static constexpr std::string_view singles = ",|&^~+-*/%(){};!=?:.[]<>";
        // Only << and >> become two-character tokens, and they must be tried before the single
        // characters. Others come out one by one, so || is two tokens.
        if ((c == '<' || c == '>') && peek(1) == c) {
            pos_ += 2;
            push(Tok::Punct, std::string(2, c), 0, loc);
            return std::nullopt;
        }
        if (singles.find(c) == std::string_view::npos) {
            char buf[8];
            // The unsigned copy keeps u >> 4 within 0 to 15, the range of the hex table. Byte 0x9C
            // is shown as \x9C.
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7F) {
                buf[0] = c;
                buf[1] = '\0';
            } else {
                static const char hex[] = "0123456789ABCDEF";
                buf[0] = '\\';
                buf[1] = 'x';
                buf[2] = hex[u >> 4];
                buf[3] = hex[u & 15];
                buf[4] = '\0';
            }
            return Error{loc, std::string("unexpected character '") + buf + "'"};
        }
        ++pos_;
        push(Tok::Punct, std::string(1, c), 0, loc);
        return std::nullopt;
    }

    std::string_view s_;
    Lexed &out_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int current_ = 0;
    std::map<std::string, int> index_;
};

} // namespace

std::optional<Error> lex(std::string_view text, std::string_view mainFile, Lexed &out) {
    // The result must start empty, since fileIndex knows the script by its being the first entry
    // in the table. After an error, out holds the tokens read so far and no end token.
    out = Lexed{};
    Lexer lexer(text, mainFile, out);
    return lexer.run();
}

} // namespace kymorc
