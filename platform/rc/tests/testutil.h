// testutil.h: helpers of the resource compiler tests: temporary folders, compiling a script
// text, reading the resources back, little-endian byte builders and readable byte dumps.
#pragma once

#include "rc.h"
#include "resparse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace rctest {

using kymorc::Bytes;

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kymorc-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void writeFile(const std::string &path, const Bytes &bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}
inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Key = std::pair<std::uint32_t, std::uint32_t>; // type, id
using ResourceMap = std::map<Key, Bytes>;

// The resources of a blob, read back through the same reader that DosGetResource uses.
inline ResourceMap readBlob(const Bytes &blob) {
    ResourceMap m;
    std::vector<kymo::res::Entry> entries;
    EXPECT_EQ(kymo::res::parseBlobs(blob, entries), kymo::res::Status::ok);
    for (const auto &e : entries)
        m[{e.type, e.id}] = Bytes(blob.begin() + e.offset, blob.begin() + e.offset + e.size);
    return m;
}

// Compiles script text without the preprocessor; files it names are looked up in dir.
inline kymorc::Result compile(const std::string &script, const std::string &dir = ".") {
    return kymorc::compileText(script, "test.rc", dir);
}

inline std::string hex(const Bytes &b) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i && i % 16 == 0)
            s += "\n";
        else if (i)
            s += " ";
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Byte builder: b.u16(x).u32(y).str("text")...
struct Le {
    Bytes b;
    Le &u8(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Le &u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    Le &u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    Le &u16s(std::initializer_list<std::uint32_t> vs) {
        for (auto v : vs)
            u16(v);
        return *this;
    }
    Le &u32s(std::initializer_list<std::uint32_t> vs) {
        for (auto v : vs)
            u32(v);
        return *this;
    }
    Le &str(const std::string &s) {
        b.insert(b.end(), s.begin(), s.end());
        return u8(0);
    }
    Le &raw(const Bytes &x) {
        b.insert(b.end(), x.begin(), x.end());
        return *this;
    }
    Le &pad(std::size_t align) {
        while (b.size() % align)
            u8(0);
        return *this;
    }
};

inline Bytes text(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

} // namespace rctest
