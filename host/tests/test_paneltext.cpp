// test_paneltext.cpp: the texts written for other panels: JSON strings, XML character data and
// setup values read as a widget reads them.
#include "paneltext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The input is a std::string, not a char pointer, so that a row can give its length explicitly and
// hold control bytes; name labels the row in a failure message.
struct Case {
    const char *name;
    std::string in, json, xml;
};

TEST(HostPanelText, JsonAndXmlEscaping) {
    const Case cases[] = {
        {"plain", "CPU 12%", "\"CPU 12%\"", "CPU 12%"},
        {"markup", "<&\">'", "\"<&\\\">'\"", "&lt;&amp;&quot;&gt;&apos;"},
        {"backslash", "a\\b", "\"a\\\\b\"", "a\\b"},
        {"line ends and tab", "a\nb\r\tc", "\"a\\nb\\r\\tc\"", "a\nb\r\tc"},
        {"control characters", std::string("a\x01\x1f\x7f", 4), "\"a\\u0001\\u001f\\u007f\"",
         "a  \x7f"},
        {"UTF-8 kept", "\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80\"", "\xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Latin-1 byte", "\xe4!", "\"\\u00e4!\"", "&#xE4;!"},
        {"cut sequence", "\xe2\x82", "\"\\u00e2\\u0082\"", "&#xE2;&#x82;"},
        {"overlong", "\xc0\xaf", "\"\\u00c0\\u00af\"", "&#xC0;&#xAF;"},
        {"surrogate", "\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\"", "&#xED;&#xA0;&#x80;"},
        {"empty", "", "\"\"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(host::JsonString(c.in), c.json) << c.name;
        EXPECT_EQ(host::XmlText(c.in), c.xml) << c.name;
    }
}

// Only a percent sign with two upper-case hex digits is decoded: %3B gives a semicolon, but %3b,
// x%2 and a final % stay literal. A decoded %00 ends the value, so the text after it is dropped.
TEST(HostPanelText, SetupValuesDecodedAsTheWidgetReadsThem) {
    const std::pair<const char *, const char *> cases[] = {
        {"50%25 load", "50% load"}, {"a%3Bb%3Dc", "a;b=c"}, {"%3b", "%3b"},
        {"end%", "end%"},           {"x%2", "x%2"},         {"cut%00here", "cut"},
        {"%0D%0A", "\r\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(host::DecodeSetupValue(c.first), c.second) << c.first;
}

// Letters are lowered, and a run of other characters, non-ASCII bytes included, becomes one
// hyphen, dropped at either end. A name that would start with a digit gets the prefix kymo-, and
// one with nothing left becomes kymo.
TEST(HostPanelText, CssNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"cpu", "cpu"},           {"CPU load", "cpu-load"}, {"Load 50%", "load-50"},
        {"  a -- b  ", "a-b"},    {"50%", "kymo-50"},       {"", "kymo"},
        {"%%%", "kymo"},          {"\xc3\xa4rger", "rger"}, {"Net\tIn/Out", "net-in-out"},
        {"RexxKymr", "rexxkymr"},
    };
    for (auto &c : cases)
        EXPECT_EQ(host::CssName(c.first), c.second) << c.first;
}

// Halves round up: 5 of 1000 is 0.5 % and gives 1, while 1 of 1000 gives 0. Results are held to
// 0..100, and a zero or negative scale gives 0. The INT64_MAX row fails if value * 100 is computed
// in 64 bits, as that overflows.
TEST(HostPanelText, PercentageOfTheScale) {
    struct Row {
        int64_t value, scale;
        int pct;
    };
    // clang-format off
    const Row rows[] = {{0, 100, 0},     {37, 100, 37},  {100, 100, 100}, {150, 100, 100},
                        {-5, 100, 0},    {1, 3, 33},     {2, 3, 67},      {450, 900, 50},
                        {5, 0, 0},       {5, -1, 0},     {INT64_MAX - 1, INT64_MAX, 100},
                        {1, 1000, 0},    {5, 1000, 1}};
    // clang-format on
    for (const Row &r : rows)
        EXPECT_EQ(host::ScalePercentage(r.value, r.scale), r.pct) << r.value << " of " << r.scale;
}

// A known history as the line of blocks: each sample's height in eighths of the scale.
TEST(HostPanelText, SparklineOfAKnownHistory) {
    // 120 and -20 lie outside the scale and must clamp to the full and the lowest block.
    const std::vector<int32_t> history = {0, 14, 29, 43, 57, 71, 86, 100, 120, -20};
    EXPECT_EQ(host::Sparkline(history, 100, 10),
              "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588\u2588\u2581");
    // The newest sample is last in the vector, so a width of 3 takes 100, 120 and -20.
    EXPECT_EQ(host::Sparkline(history, 100, 3), "\u2588\u2588\u2581") << "the newest three";
    EXPECT_EQ(host::Sparkline(std::vector<int32_t>{100, 50}, 100, 4), "\u2581\u2581\u2588\u2585")
        << "fewer samples than asked: the lowest block on the left";
    EXPECT_EQ(host::Sparkline(std::vector<int32_t>{450, 900}, 900, 2), "\u2585\u2588")
        << "autoscale";
    EXPECT_EQ(host::Sparkline(std::vector<int32_t>{5, 9}, 0, 2), "\u2581\u2581") << "scale 0";
    EXPECT_EQ(host::Sparkline({}, 100, 0), "");
}

// An entry is widget:warning:critical with limits from 0 to 100. Either limit may be empty but not
// both, and a widget may appear only once.
TEST(HostPanelText, ThresholdsParseFormatAndState) {
    struct Row {
        const char *text;
        bool ok;
        const char *formatted;
    };
    const Row rows[] = {
        {"0:70:90", true, "0:70:90"},
        {"  0:70:90   2::95 ", true, "0:70:90 2::95"},
        {"1:50:", true, "1:50:"},
        {"0:0:100", true, "0:0:100"},
        {"0::", false, ""},
        {"0:101:", false, ""},
        {"0:70", false, ""},
        {"0:70:90:1", false, ""},
        {"x:70:90", false, ""},
        {"-1:70:90", false, ""},
        {"0:7a:90", false, ""},
        {"0:70:90 0:1:2", false, ""},
        {"", false, ""},
    };
    for (const Row &r : rows) {
        std::vector<host::PanelThreshold> t;
        EXPECT_EQ(host::ParseThresholds(r.text, t), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(host::FormatThresholds(t), r.formatted) << r.text;
            std::vector<host::PanelThreshold> again;
            // Formatted text must parse again and format to the same text.
            ASSERT_TRUE(host::ParseThresholds(host::FormatThresholds(t), again));
            EXPECT_EQ(host::FormatThresholds(again), r.formatted);
        }
    }
    std::vector<host::PanelThreshold> t;
    ASSERT_TRUE(host::ParseThresholds("0:70:90 2::95 3:40:", t));
    // Limits are inclusive and critical wins over warning: with 0:70:90, 69 has no state, 70 is a
    // warning and 90 is critical. An empty limit is never reached, so widget 2 has no state at 94,
    // and widget 1 has no entry at all.
    const struct {
        int widget, pct;
        const char *state;
    } states[] = {{0, 69, ""},          {0, 70, "warning"}, {0, 89, "warning"}, {0, 90, "critical"},
                  {0, 100, "critical"}, {1, 100, ""},       {2, 94, ""},        {2, 95, "critical"},
                  {3, 40, "warning"},   {3, 100, "warning"}};
    for (auto &s : states)
        EXPECT_STREQ(host::PanelState(t, s.widget, s.pct), s.state) << s.widget << " " << s.pct;
    unsigned w = 0;
    EXPECT_TRUE(host::ParseSparklineWidth("1", w));
    EXPECT_EQ(w, 1u);
    // This leaves 100 in w, which the check after the rejected widths relies on.
    EXPECT_TRUE(host::ParseSparklineWidth("100", w));
    for (const char *bad : {"0", "101", "", "8x", "-3"})
        EXPECT_FALSE(host::ParseSparklineWidth(bad, w)) << bad;
    EXPECT_EQ(w, 100u) << "a bad width leaves the old one";
}

} // namespace
