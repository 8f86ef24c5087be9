// dialog_run.cpp: running kymobar on a scenario file and reading its event log and snapshots.
#include "dialog_run.h"

#include <png.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dialog_test {

namespace {

std::string Quote(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One log line: a flat JSON object of strings, numbers and booleans.
Event ParseEvent(const std::string &line) {
    Event ev;
    size_t i = 0;
    auto skip = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '{' ||
                                   line[i] == '}' || line[i] == ':'))
            ++i;
    };
    auto text = [&] {
        std::string s;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] != '\\') {
                s += line[i];
                continue;
            }
            char e = line[++i];
            if (e == 'u') {
                s += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            } else {
                s += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
        }
        ++i;
        return s;
    };
    for (skip(); i < line.size(); skip()) {
        std::string key = text();
        skip();
        std::string value;
        if (i < line.size() && line[i] == '"')
            value = text();
        else
            while (i < line.size() && line[i] != ',' && line[i] != '}')
                value += line[i++];
        ev[key] = value;
    }
    return ev;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

namespace {

std::string RunFolder(const std::string &name, const std::string &extraArgs) {
    std::string dir = std::string(KYMO_DIALOG_WORKDIR) + "/" + name;
    for (char c : extraArgs) // a folder of its own for each set of arguments
        dir += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

ScenarioRun Run(const std::string &dir, const std::string &scenario, const std::string &extraArgs) {
    ScenarioRun run;
    run.dir = dir;
    const std::string log = run.dir + "/events.log";
    const std::string out = run.dir + "/output.txt";
    const std::string cmd = "cd " + Quote(run.dir) + " && " + Quote(KYMO_KYMOBAR) +
                            " --headless --scenario " + Quote(scenario) + " --log " + Quote(log) +
                            (extraArgs.empty() ? "" : " " + extraArgs) + " > " + Quote(out) + " 2>&1";
    int rc = std::system(cmd.c_str());
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream o(out);
    std::stringstream text;
    text << o.rdbuf();
    run.output = text.str();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            run.log.push_back(ParseEvent(line));
    return run;
}

} // namespace

ScenarioRun RunScenario(const std::string &name, const std::string &extraArgs) {
    return Run(RunFolder(name, extraArgs),
               std::string(KYMO_DIALOG_SCENARIOS) + "/" + name + ".scn", extraArgs);
}

ScenarioRun RunScenarioText(const std::string &name, const std::string &text) {
    const std::string dir = RunFolder(name, "");
    const std::string scenario = dir + "/scenario.scn";
    std::ofstream(scenario) << text;
    return Run(dir, scenario, "");
}

std::vector<Event> Events(const ScenarioRun &run, const std::string &ev) {
    std::vector<Event> out;
    for (const Event &e : run.log)
        if (e.count("ev") && e.at("ev") == ev)
            out.push_back(e);
    return out;
}

std::string OpenedSetup(const ScenarioRun &run) {
    std::string opened;
    for (const Event &e : run.log) {
        const std::string ev = e.count("ev") ? e.at("ev") : "";
        if (ev == "set-setup" || ev == "settings")
            break;
        if (ev == "save-setup")
            opened = e.at("setup");
    }
    return opened;
}

namespace {
size_t FindKey(const std::string &setup, const std::string &key) {
    for (size_t at = 0; at < setup.size();) {
        if (setup.compare(at, key.size() + 1, key + "=") == 0)
            return at;
        size_t end = setup.find(';', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string::npos;
}
} // namespace

bool HasKey(const std::string &setup, const std::string &key) {
    return FindKey(setup, key) != std::string::npos;
}

std::string KeyValue(const std::string &setup, const std::string &key) {
    size_t at = FindKey(setup, key);
    if (at == std::string::npos)
        return std::string();
    at += key.size() + 1;
    size_t end = setup.find(';', at);
    return setup.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Unescape(const std::string &value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
            HexDigit(value[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::vector<Event> Shown(const ScenarioRun &run, int id) {
    std::vector<Event> out;
    for (const Event &e : Events(run, "control"))
        if (e.at("id") == std::to_string(id))
            out.push_back(e);
    return out;
}

std::vector<unsigned> SnapshotPels(const ScenarioRun &run, const std::string &file) {
    return SnapshotPicture(run, file).pels;
}

Picture SnapshotPicture(const ScenarioRun &run, const std::string &file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = run.dir + "/" + file;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return Picture{};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return Picture{};
    Picture pic;
    pic.cx = static_cast<int>(image.width);
    pic.cy = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        pic.pels.push_back((unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2]);
    return pic;
}

} // namespace dialog_test
