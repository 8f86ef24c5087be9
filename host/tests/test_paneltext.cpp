// test_paneltext.cpp: the texts written for other panels: JSON strings, XML character data and
// setup values read as a widget reads them.
#include "paneltext.h"

#include <gtest/gtest.h>

namespace {

// Table tests for the text escapers and the setup value decoder. Each Case gives one input and the
// exact output expected from both JsonString, quotes included, and XmlText.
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

TEST(HostPanelText, SetupValuesDecodedAsTheWidgetReadsThem) {
    // Only complete escapes with uppercase hex digits are decoded, so "%3b" and "x%2" stay as they
    // are. A decoded zero byte ends the value.
    const std::pair<const char *, const char *> cases[] = {
        {"50%25 load", "50% load"}, {"a%3Bb%3Dc", "a;b=c"}, {"%3b", "%3b"},
        {"end%", "end%"},           {"x%2", "x%2"},         {"cut%00here", "cut"},
        {"%0D%0A", "\r\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(host::DecodeSetupValue(c.first), c.second) << c.first;
}

} // namespace
