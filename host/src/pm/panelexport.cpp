// panelexport.cpp: the widgets' pictures, JSON and generic-monitor texts for other panels.
#include "panelexport.h"

#include "paneltext.h"
#include "widgetwatch.h"

#include <pmdriver.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

const ULONG MinIntervalMs = 100; // at most 10 exports a second per widget

struct ExportState {
    bool due = false;      // repainted since its last export
    bool exported = false; // exported at least once
    ULONG lastMs = 0;      // bar clock of the last export
};

std::string Dir;                 // absolute; empty: no export
std::vector<ExportState> States; // by widget index
bool Exporting = false;          // paints caused by the export itself do not count
bool Failing = false;            // the last write failed (reported once)

// The value of `key` in a setup string (an item start, case-insensitive, as ctrScanSetupString).
std::string SetupValue(const std::string &setup, const char *key) {
    PSZ v = ctrScanSetupString(setup.c_str(), key);
    if (v == nullptr)
        return {};
    std::string text = v;
    ctrFreeSetupValue(v);
    return text;
}

// What the widget hands its tooltip (7001/1000): its tooltip text, or its title.
std::string TooltipOf(WidgetRec &w) {
    Host &h = TheHost();
    HostToolTipText ttt{};
    ttt.hwndFrom = h.hwndTooltip;
    ttt.idFrom = HOST_ID_TOOLTIP;
    WinSendMsg(w.hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT), MPFROMP(&ttt));
    if (ttt.ulFormat != HOST_TOOLTIP_FORMAT_TEXT || ttt.pszText == nullptr)
        return {};
    return ttt.pszText;
}

void Report(const std::string &error) {
    if (!Failing) {
        Complain("--export: " + error);
        TheHost().log.Write(Event("error").Str("file", Dir).Str("text", error));
    }
    Failing = true;
}

// A temporary file of its own beside `name` (a unique name made with O_EXCL, so that nothing
// placed in the folder beforehand, a link for one, is written through), readable by others as
// the final file is. -1 on failure, reported.
int MakeTemp(const std::string &name, std::string &temp) {
    temp = Dir + "/." + name + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        Report("cannot write a file in '" + Dir + "': " + std::strerror(errno));
        return -1;
    }
    fchmod(fd, 0644);
    return fd;
}

bool Rename(const std::string &temp, const std::string &name) {
    if (rename(temp.c_str(), (Dir + "/" + name).c_str()) != 0) {
        Report("cannot write '" + Dir + "/" + name + "': " + std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string &name, const std::string &content) {
    std::string temp;
    int fd = MakeTemp(name, temp);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Report("cannot write '" + temp + "': " + std::strerror(n == 0 ? ENOSPC : errno));
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) {
        Report("cannot write '" + temp + "': " + std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return Rename(temp, name);
}

bool ReplacePicture(HWND hwnd, const std::string &name) {
    std::string temp;
    int fd = MakeTemp(name, temp);
    if (fd < 0)
        return false;
    close(fd); // the snapshot writes the file it made, which stays this process's own
    errno = 0;
    if (!DrvSnapshotWindow(hwnd, temp.c_str())) {
        if (errno != 0)
            Report("cannot write '" + temp + "': " + std::strerror(errno));
        unlink(temp.c_str());
        return false; // also when nothing of the window is on the screen
    }
    return Rename(temp, name);
}

std::string FirstLine(const std::string &text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

bool ExportWidget(WidgetRec &w, ULONG now, bool atEnd) {
    const std::string n = std::to_string(w.index);
    std::string tooltip = TooltipOf(w);
    if (!w.alive)
        return false;
    std::string title = DecodeSetupValue(SetupValue(w.setup, "TITLE"));
    if (title.empty())
        title = w.className;
    bool ok = ReplacePicture(w.hwnd, n + ".png");
    ok = ReplaceFile(n + ".json", "{\"text\":" + JsonString(FirstLine(tooltip)) +
                                      ",\"tooltip\":" + JsonString(tooltip) +
                                      ",\"class\":" + JsonString(title) + "}\n") &&
         ok;
    ok = ReplaceFile(n + ".genmon", "<img>" + XmlText(Dir + "/" + n + ".png") + "</img><tool>" +
                                        XmlText(tooltip) + "</tool>\n") &&
         ok;
    Event ev("export");
    ev.Widget(w.index).Num("clock", now);
    if (atEnd)
        ev.Bool("end", true);
    TheHost().log.Write(ev);
    return ok;
}

void Export(bool force) {
    Host &h = TheHost();
    if (Dir.empty() || Exporting)
        return;
    Exporting = true;
    const ULONG now = WinGetCurrentTime(h.hab);
    bool any = false, ok = true;
    for (size_t i = 0; i < States.size() && i < h.widgets.size(); ++i) {
        ExportState &s = States[i];
        WidgetRec &w = *h.widgets[i];
        if (!s.due || !w.alive)
            continue;
        if (!force && s.exported && now - s.lastMs < MinIntervalMs)
            continue;
        s.due = false;
        s.exported = true;
        s.lastMs = now;
        ok = ExportWidget(w, now, force) && ok;
        any = true;
    }
    if (any)
        ok = ReplacePicture(h.hwndBar, "bar.png") && ok;
    if (any && ok)
        Failing = false;
    Exporting = false;
}

void OnEnd(void *, WidgetRec &w, ULONG msg, int, WatchClock::duration) {
    if (msg != WM_PAINT || Exporting || w.index < 0)
        return;
    size_t i = static_cast<size_t>(w.index);
    if (States.size() <= i)
        States.resize(i + 1);
    States[i].due = true;
}

} // namespace

bool StartExport(const std::string &dir, std::string &error) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot make the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) == nullptr) {
        error = "cannot use the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    std::string probe = std::string(real) + "/.kymobar-probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write into the export folder '" + dir + "': " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    Dir = real;
    WatchObserver o;
    o.end = OnEnd;
    AddWatchObserver(o);
    return true;
}

bool ExportActive() {
    return !Dir.empty();
}

void ExportDue() {
    Export(false);
}

void FlushExports() {
    Export(true);
}

void ForgetExport(const WidgetRec &w) {
    if (Dir.empty() || w.index < 0)
        return;
    const std::string n = Dir + "/" + std::to_string(w.index);
    for (const char *ext : {".png", ".json", ".genmon"})
        unlink((n + ext).c_str());
    if (static_cast<size_t>(w.index) < States.size())
        States[static_cast<size_t>(w.index)] = ExportState();
}

} // namespace host
