// expr.cpp: the expressions of a resource script: numbers, C operators, casts, WC_* names,
// and styles with NOT.
#include "cursor.h"

#include <limits>

namespace kymorc {

// Evaluates resource-script expressions while reading them from the caller's cursor, with no
// syntax tree in between. The free functions at the end wrap the cursor in a short-lived Expr,
// whose methods call down from the loosest operator to a single operand and combine the values on
// the way back up. Values travel as signed 64-bit integers and are checked against narrower ranges
// once they are complete. A false result stops the parse and is passed straight up. The keyword
// test and the token description also serve the statement parser.
bool keyword(const Token &t, std::string_view word) {
    if (t.kind != Tok::Ident || t.text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = t.text[i];
        // Only the token is folded, and only its ASCII letters, so word must be given in upper
        // case.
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
    default:
        return "'" + t.text + "'";
    }
}

namespace {

// Type names that casts in the platform's constants use (WC_* are (PCSZ)0xffff000nL).
bool isTypeName(std::string_view name) {
    static constexpr std::string_view names[] = {
        "PCSZ",    "PSZ",      "PCH",      "PCHAR",    "PVOID",    "ULONG",   "LONG",    "USHORT",
        "SHORT",   "UCHAR",    "CHAR",     "BYTE",     "BOOL",     "LHANDLE", "HWND",    "HMODULE",
        "COLOR",   "int",      "unsigned", "long",     "short",    "char",    "int32_t", "uint32_t",
        "int16_t", "uint16_t", "uint8_t",  "intptr_t", "uintptr_t"};
    for (auto n : names)
        if (n == name)
            return true;
    return false;
}

// Recursive descent over the cursor, one method a precedence level.
class Expr {
  public:
    explicit Expr(Cursor &c) : c_(c) {}

    // Tells whether a token can begin an operand; primary looks past "(NAME)" with it before
    // taking that for a cast. Any identifier counts, which covers NOT and the WC_* names.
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
            if (ahead(1).kind == Tok::Ident && isTypeName(ahead(1).text) &&
                isPunct(ahead(2), ")") && startsUnary(ahead(3))) {
                // Steps over "(", the type name and ")". The cast then covers one unary operand,
                // so it binds tighter than the binary operators, as in C. Nothing is truncated:
                // (USHORT)0x12345 stays 0x12345.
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
                // The constant is unsigned, so class 3 becomes the positive value 0xFFFF0003 and
                // not a sign-extended one. windowClass in the parser relies on the upper 32 bits
                // being zero.
                v = 0xFFFF0000 | cls; // the value of PM's WC_* pointers
                next();
                return true;
            }
            return fail(t, "undefined symbol '" + t.text + "'");
        }
        return fail(t, "expected a number but found " + describe(t));
    }
    bool unary(std::int64_t &v) {
        // Every nesting (parentheses, prefix operators, casts) passes through here; a bound on
        // it keeps a hostile script from exhausting the stack.
        if (depth_ >= kMaxDepth)
            return fail(cur(), "expression nested too deeply (more than " +
                                   std::to_string(kMaxDepth) + " levels)");
        // depth_ counts the unary calls that are open now, not the operands: 1+2+3 falls back
        // between terms, while ((5)) reaches 3 more than at its start. Holding the result in ok
        // lets the count be restored on failure too.
        ++depth_;
        const bool ok = unaryAt(v);
        --depth_;
        return ok;
    }
    bool unaryAt(std::int64_t &v) {
        const Token &t = cur();
        if (isPunct(t, "-") || isPunct(t, "+") || isPunct(t, "~") || isPunct(t, "!") ||
            kw(t, "NOT")) {
            // The operator is noted before its operand is parsed and applied afterwards, so
            // prefixes work from the inside out: -~5 is -(-6), which is 6.
            std::string op = t.kind == Tok::Ident ? "~" : t.text;
            next();
            if (!unary(v))
                return false;
            // Negation goes through the unsigned type because negating the smallest int64 as a
            // signed value is undefined.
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
        // Looping over the right operands makes operators of one level group from the left: 20 / 3
        // * 2 is 6 * 2, which is 12. The other binary levels use the same pattern.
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
            // This test and the next one catch the two cases that C++ leaves undefined for signed
            // division: a zero divisor, and the smallest int64 divided by -1, whose quotient does
            // not fit.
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
            // The left shift is done unsigned, so bits pushed out at the top are dropped. The
            // right shift uses the signed v: with the usual arithmetic shift, -8 >> 1 is -4.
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
    // The loosest level, and so the entry for whole expressions and for parentheses. As in C, &
    // binds before ^ and ^ before |: 6 | 5 & 3 is 6 | 1, which is 7. No level takes a comma, so an
    // expression ends at the comma between two arguments.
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
        // Both readings of 32 bits are allowed, so -1 and 0xFFFFFFFF are stored alike.
        if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFll)
            return fail(start, "value " + std::to_string(v) + " does not fit in 32 bits");
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    // Both bounds are inclusive. On a range error out already holds the rejected value, so use it
    // only after a true result.
    bool ranged(std::int64_t lo, std::int64_t hi, const char *what, std::int64_t &out) {
        const Token start = cur();
        if (!orExpr(out))
            return false;
        if (out < lo || out > hi)
            return fail(start, std::string(what) + " " + std::to_string(out) + " out of range (" +
                                   std::to_string(lo) + ".." + std::to_string(hi) + ")");
        return true;
    }
    // Style: terms joined by |, each OR-ed into the defaults; "NOT term" removes its bits.
    bool style(std::uint32_t &st) {
        // st must hold the defaults on entry, and terms apply from left to right: starting at
        // 0x80000000, "0x10 | NOT 0x80000000" gives 0x80000010 and then 0x10. A later failure
        // leaves the earlier terms applied.
        do {
            bool remove = false;
            // NOT is caught here before unary can turn it into a complement, whose bits would then
            // be OR-ed in instead of cleared.
            if (kw(cur(), "NOT")) {
                remove = true;
                next();
            }
            const Token start = cur();
            std::int64_t v;
            // Parsing starts one level below |, so the loop sees the separators itself and NOT
            // covers a single term. NOT (1 | 2) still removes both bits, because parentheses
            // restart at orExpr.
            if (!xorExpr(v))
                return false;
            if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFll)
                return fail(start, "style does not fit in 32 bits");
            auto bits = static_cast<std::uint32_t>(v);
            st = remove ? (st & ~bits) : (st | bits);
        } while (accept("|"));
        return true;
    }

  private:
    const Token &cur() const { return c_.cur(); }
    const Token &ahead(std::size_t n) const { return c_.ahead(n); }
    void next() { c_.next(); }
    static bool isPunct(const Token &t, std::string_view p) { return Cursor::isPunct(t, p); }
    static bool kw(const Token &t, std::string_view w) { return keyword(t, w); }
    bool accept(std::string_view p) { return c_.accept(p); }
    bool expect(std::string_view p) { return c_.expect(p); }
    bool fail(const Token &at, std::string message) { return c_.fail(at, std::move(message)); }

    static constexpr int kMaxDepth = 256;
    Cursor &c_;
    int depth_ = 0;
};

} // namespace

bool expression(Cursor &c, std::int64_t &v) {
    return Expr(c).orExpr(v);
}
bool value32(Cursor &c, std::uint32_t &out) {
    return Expr(c).value32(out);
}
bool ranged(Cursor &c, std::int64_t lo, std::int64_t hi, const char *what, std::int64_t &out) {
    return Expr(c).ranged(lo, hi, what, out);
}
bool style(Cursor &c, std::uint32_t &st) {
    return Expr(c).style(st);
}

} // namespace kymorc
