// cursor.h: a cursor over the tokens of a script, with the first error it met, and the
// expressions (values, ranges, styles) read at the cursor.
#pragma once

#include "rc.h"

namespace kymorc {

// Keywords compare without regard to case.
bool keyword(const Token &t, std::string_view word);
std::string describe(const Token &t);

class Cursor {
  public:
    explicit Cursor(std::vector<Token> tokens) : toks_(std::move(tokens)) {
        if (toks_.empty() || toks_.back().kind != Tok::End)
            toks_.push_back(Token{});
    }

    const Token &cur() const { return toks_[pos_]; }
    const Token &ahead(std::size_t n) const { return toks_[std::min(pos_ + n, toks_.size() - 1)]; }
    void next() {
        if (pos_ + 1 < toks_.size())
            ++pos_;
    }
    static bool isPunct(const Token &t, std::string_view p) {
        return t.kind == Tok::Punct && t.text == p;
    }
    bool accept(std::string_view p) {
        if (isPunct(cur(), p)) {
            next();
            return true;
        }
        return false;
    }
    // Keeps the first error; always false, so that callers can return it.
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
    const std::optional<Error> &error() const { return error_; }

  private:
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    std::optional<Error> error_;
};

// ---- Expressions (expr.cpp) --------------------------------------------------------------
// C operators and precedence on 64-bit values (NOT is the complement, casts such as
// (PCSZ)0xffff0005L are read past, WC_* names have the values of PM's WC_* pointers).
bool expression(Cursor &c, std::int64_t &v);
// A value that must fit in 32 bits, signed or unsigned.
bool value32(Cursor &c, std::uint32_t &out);
// A value within [lo, hi]; what names it in the error.
bool ranged(Cursor &c, std::int64_t lo, std::int64_t hi, const char *what, std::int64_t &out);
// Terms joined by |, each OR-ed into st; "NOT term" removes the term's bits instead.
bool style(Cursor &c, std::uint32_t &st);

} // namespace kymorc
