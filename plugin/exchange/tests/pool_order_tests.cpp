// pool_order_tests.cpp: which variable-pool requests the exits make, in which order and with
// which offered capacity, seen through a RexxVariablePool of this program that records every
// request of the module's exits and hands it on to the interpreter's own.
#include "exitrun.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace exchange_test;

namespace {

struct PoolRequestSeen {
    int code;              // RXSHV_PRIV, RXSHV_FETCH, RXSHV_SET
    std::string name;      // as offered
    unsigned long offered; // shvvaluelen on entry: the capacity the buffer offers
    bool single;           // one block, no chain
    bool operator==(const PoolRequestSeen &) const = default;
};

std::vector<PoolRequestSeen> *gRecording = nullptr;

using PoolFn = unsigned long (*)(PSHVBLOCK);

PoolFn InterpreterPool() {
    static PoolFn next = reinterpret_cast<PoolFn>(dlsym(RTLD_NEXT, "RexxVariablePool"));
    return next;
}

} // namespace

// Every call of the exits compiled into this program reaches this one first.
extern "C" unsigned long RexxVariablePool(PSHVBLOCK pRequest) {
    if (gRecording && pRequest)
        gRecording->push_back({pRequest->shvcode,
                               std::string(pRequest->shvname.strptr ? pRequest->shvname.strptr : "",
                                           pRequest->shvname.strlength),
                               pRequest->shvvaluelen, pRequest->shvnext == NULL});
    PoolFn next = InterpreterPool();
    return next ? next(pRequest) : RXSHV_NOAVL;
}

namespace {

class ExchangePoolOrder : public ExitFixture {
  protected:
    std::vector<PoolRequestSeen> Record(const std::string &script,
                                        const std::vector<std::optional<std::string>> &args) {
        std::vector<PoolRequestSeen> seen;
        gRecording = &seen;
        RunScript(script, args);
        gRecording = nullptr;
        return seen;
    }
};

PoolRequestSeen Priv(const char *name) {
    return {RXSHV_PRIV, name, 250, true};
}
PoolRequestSeen Fetch(const char *name, unsigned long offered = 250) {
    return {RXSHV_FETCH, name, offered, true};
}
PoolRequestSeen SetUser(unsigned long length) {
    return {RXSHV_SET, "KYMR.USER", length, true};
}

// Requests of the initialisation exit of a sampling run (kept value "kept", 4 characters),
// then those of the termination exit up to the sampling values.
std::vector<PoolRequestSeen> SamplingStart() {
    return {Priv("PARM"), Priv("PARM.1"), SetUser(4), Priv("PARM"), Priv("PARM.1")};
}

std::vector<PoolRequestSeen> Joined(std::vector<PoolRequestSeen> a,
                                    const std::vector<PoolRequestSeen> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct OrderCase {
    const char *name;
    const char *script;
    std::vector<PoolRequestSeen> termination; // after the two PARM requests of the exit
};

const PoolRequestSeen kText = Fetch("KYMR.TEXT", 100);
const PoolRequestSeen kUser = Fetch("KYMR.USER", 101);

const OrderCase kOrderCases[] = {
    {"nothing set: no colour, no text colour",
     "/* */ nop",
     {Fetch("KYMR.1"), Fetch("KYMR.2"), Fetch("KYMR.3"), Fetch("KYMR.BACKGROUND"), kText,
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
    {"every sample and a text: every colour, in series order",
     "/* */ kymr.1 = 1; kymr.2 = -2; kymr.3 = 3; kymr.text = 'x'",
     {Fetch("KYMR.1"), Fetch("KYMR.COLOR1"), Fetch("KYMR.2"), Fetch("KYMR.COLOR2"), Fetch("KYMR.3"),
      Fetch("KYMR.COLOR3"), Fetch("KYMR.BACKGROUND"), kText, Fetch("KYMR.FOREGROUND"),
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
    {"samples of 0 and below 1: their colours are not read",
     "/* */ kymr.1 = 0; kymr.2 = 0.9; kymr.3 = 'word'; kymr.color1 = 'FF0000'",
     {Fetch("KYMR.1"), Fetch("KYMR.2"), Fetch("KYMR.3"), Fetch("KYMR.BACKGROUND"), kText,
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
    {"a sample too long to be present: its colour is not read",
     "/* */ kymr.2 = copies(5, 250); kymr.color2 = 'FF0000'",
     {Fetch("KYMR.1"), Fetch("KYMR.2"), Fetch("KYMR.3"), Fetch("KYMR.BACKGROUND"), kText,
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
    {"an empty text: its colour is not read",
     "/* */ kymr.text = ''; kymr.foreground = 'FF0000'",
     {Fetch("KYMR.1"), Fetch("KYMR.2"), Fetch("KYMR.3"), Fetch("KYMR.BACKGROUND"), kText,
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
    {"a text too long to be present: its colour is not read",
     "/* */ kymr.text = copies('t', 100); kymr.foreground = 'FF0000'",
     {Fetch("KYMR.1"), Fetch("KYMR.2"), Fetch("KYMR.3"), Fetch("KYMR.BACKGROUND"), kText,
      Fetch("KYMR.TOOLTIP"), Fetch("KYMR.BITMAP"), kUser}},
};

TEST_F(ExchangePoolOrder, SamplingRunsRequestEveryVariableInOrder) {
    for (const OrderCase &c : kOrderCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Record(c.script, {priv.windowIdText}), Joined(SamplingStart(), c.termination));
    }
}

TEST_F(ExchangePoolOrder, TheKeptValueIsSetWithItsLength) {
    Sample("/* */ kymr.user = copies('k', 100)");
    std::vector<PoolRequestSeen> seen = Record("/* */ nop", {priv.windowIdText});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2], SetUser(100));
    priv.userValueLength = 0;
    seen = Record("/* */ nop", {priv.windowIdText});
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2], SetUser(0));
}

TEST_F(ExchangePoolOrder, DoubleClickRunsReadOnlyTheUserValue) {
    std::vector<PoolRequestSeen> expected = {Priv("PARM"), Priv("PARM.4"), SetUser(4),
                                             Priv("PARM"), Priv("PARM.4"), kUser};
    EXPECT_EQ(Record("/* */ kymr.1 = 5; kymr.text = 'x'",
                     {"1", "2", "0", std::string(priv.windowIdText)}),
              expected);
}

TEST_F(ExchangePoolOrder, WithoutAWidgetOnlyTheArgumentsAreAsked) {
    std::vector<PoolRequestSeen> expected = {Priv("PARM"), Priv("PARM.1"), Priv("PARM"),
                                             Priv("PARM.1")};
    EXPECT_EQ(Record("/* */ kymr.1 = 5", {std::string("zz")}), expected);
    // A missing fourth argument comes back as a null pointer: no handle, nothing else asked.
    std::vector<PoolRequestSeen> dblclk = {Priv("PARM"), Priv("PARM.4"), Priv("PARM"),
                                           Priv("PARM.4")};
    EXPECT_EQ(Record("/* */ kymr.user = 'x'", {"1", "2", "3", std::nullopt}), dblclk);
}

} // namespace
