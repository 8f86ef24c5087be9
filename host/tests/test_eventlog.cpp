// test_eventlog.cpp: JSON escaping of the event log keeps every byte.
#include "eventlog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

struct JsonCase {
    std::string in;
    std::string out;
};

TEST(HostEventLog, EscapingTable) {
    const JsonCase cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"x\r\ny\t", "\"x\\u000d\\u000ay\\u0009\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"\x7f", "\"\\u007f\""},
        {"\x80\xe4\xff", "\"\\u0080\\u00e4\\u00ff\""},
        // Valid UTF-8 kept as the characters it encodes; bytes that are not UTF-8 one by one.
        {"45\xc2\xb0"
         "C",
         "\"45\xc2\xb0"
         "C\""},
        {"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"\xe2\x82", "\"\\u00e2\\u0082\""},
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"\xc3\xa4\xe4", "\"\xc3\xa4\\u00e4\""},
        {"\xb0\xc2\xb0", "\"\\u00b0\xc2\xb0\""},
    };
    for (const JsonCase &c : cases) {
        std::string out;
        host::AppendJsonString(out, c.in);
        EXPECT_EQ(out, c.out) << "input of " << c.in.size() << " bytes";
    }
}

TEST(HostEventLog, EveryByteSurvives) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string json;
    host::AppendJsonString(json, all);
    // Decode \u00XX and \" \\ back and compare.
    std::string back;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') {
            back += json[i];
            continue;
        }
        if (json[i + 1] == 'u') {
            back += static_cast<char>(std::stoi(json.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            back += json[i + 1];
            ++i;
        }
    }
    EXPECT_EQ(back, all);
    for (char c : json) // nothing but printable ASCII in the file
        EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

TEST(HostEventLog, EventFieldsInOrderAndFlushed) {
    char path[] = "/tmp/hostlogXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    host::EventLog log;
    ASSERT_TRUE(log.Open(path));
    log.Write(host::Event("init").Str("module", "/p/Q.DLL").Num("result", 1).Str("error", ""));
    log.Write(host::Event("tooltip").Widget(2).Str("text", nullptr).Bool("b", true).Num("n", -5));
    // Read while the log is still open: lines are flushed at once.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "{\"ev\":\"init\",\"module\":\"/p/Q.DLL\",\"result\":1,\"error\":\"\"}\n"
                        "{\"ev\":\"tooltip\",\"widget\":2,\"text\":null,\"b\":true,\"n\":-5}\n");
    log.Close();
    unlink(path);
}

} // namespace
